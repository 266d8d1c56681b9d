#!/usr/bin/env bash
# Whole-program benchmark of korvel_init, and the throughput of the spiderweb
# writer. Not part of the test suite: run it by hand, after scripts/test.sh has
# installed the packages (cmake, g++, Google Benchmark):
#
#     bash bench/run_benchmarks.sh            # the full matrix, about a minute
#     bash bench/run_benchmarks.sh --quick    # without the 10^6 x 100 run
#
# It builds an optimised tree of its own in build-bench/ (the build type of the
# tests, RelWithDebInfo; BENCH_BUILD_TYPE overrides it), generates faults files
# of 1, 10 and 100 segments (one thrust rupture cut into 1, 5 x 2 and 20 x 5
# patches) and points files holding one "M" grid card of 10^4, 10^5 and 10^6
# points over the same 300 km square, runs korvel_init on every pair and
# reports the wall time, the segment-point evaluations per second and the peak
# resident memory of each run; the share of the time spent outside the
# displacement kernel; how the time scales with points and with segments; and
# the values per second of the spiderweb writer; and the analytic derivative
# rows per second (option "analytic") at dips 60, 89 and 90 degrees. The
# summary goes to standard output and to build-bench/summary.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

quick=0
for arg in "$@"; do
  case "$arg" in
    --quick) quick=1 ;;
    -h|--help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $arg (use --quick or --help)" >&2; exit 2 ;;
  esac
done

build="$root/build-bench"
build_type=${BENCH_BUILD_TYPE:-RelWithDebInfo}
work="$build/runs"
summary="$build/summary.txt"
jobs=$(nproc)

for tool in cmake "${CXX:-g++}" awk; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/test.sh first (as root)" >&2; exit 1; }
done

echo "== building korvel_init and the benchmarks ($build_type) in build-bench/" >&2
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="$build_type" -DKORVEL_TESTS=OFF -DKORVEL_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs" --target korvel_init korvel_core >/dev/null
have_bench=1
if ! cmake --build "$build" -j "$jobs" --target bench_okada bench_spw_writer bench_derivatives >/dev/null 2>&1; then
  have_bench=0
  echo "   (Google Benchmark not found: no kernel or spiderweb micro-benchmarks; install libbenchmark-dev)" >&2
fi
korvel="$build/deformation/korvel_init"

# A small helper, compiled with the flags of the build against the program's
# own library:
#   bench_tool run FILE CMD...
#                          runs CMD and writes "wall_seconds max_rss_kib" of the child to FILE
#   bench_tool kernel FAULTS X0 Y0 DX DY NX NY STRIDE
#                          times the displacement sum of every segment of FAULTS
#                          (the kernel of the range row, exactly as korvel_init
#                          calls it) over the points of that "M" grid, every
#                          STRIDE-th row of it, in process, for at least 0.3 s,
#                          and prints "evaluations seconds evaluations_per_second"
mkdir -p "$work"
cat > "$build/bench_tool.cpp" <<'EOF'
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "faults.h"
#include "range.h"

namespace {

int run_child(const char* result, char** argv) {
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) { std::perror("fork"); return 2; }
  if (pid == 0) {
    execvp(argv[0], argv);
    std::perror(argv[0]);
    _exit(127);
  }
  int status = 0;
  struct rusage ru {};
  if (wait4(pid, &status, 0, &ru) < 0) { std::perror("wait4"); return 2; }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (FILE* f = std::fopen(result, "w")) {
    std::fprintf(f, "%.6f %ld\n", wall, ru.ru_maxrss);
    std::fclose(f);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}

int time_kernel(char** argv) {
  std::ifstream in(argv[0]);
  korvel::SegmentTable segments;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != ' ') continue;
    std::istringstream f(line);
    korvel::Segment s;
    f >> s.x0 >> s.y0 >> s.strike >> s.kind >> s.depth >> s.dip >> s.lambda >> s.mu >> s.u1 >> s.u2 >>
        s.u3 >> s.l >> s.w;
    if (!f) continue;
    korvel::prepare_segment(s, 3.141592653589793);
    segments.push_back(s);
  }
  const double x0 = std::atof(argv[1]), y0 = std::atof(argv[2]);
  const double dx = std::atof(argv[3]), dy = std::atof(argv[4]);
  const int nx = std::atoi(argv[5]), ny = std::atoi(argv[6]), stride = std::atoi(argv[7]);
  const int nseg = static_cast<int>(segments.size());
  if (nseg == 0 || nx <= 0 || ny <= 0 || stride <= 0) { std::fprintf(stderr, "bench_tool kernel: nothing to time\n"); return 2; }
  double sink = 0.0, seconds = 0.0;
  long long evals = 0;
  // Whole passes over the chosen rows until at least 0.3 s has been timed.
  while (seconds < 0.3) {
    const auto t0 = std::chrono::steady_clock::now();
    long long rows = 0;
    for (int j = 0; j < ny; j += stride, ++rows) {
      for (int i = 0; i < nx; ++i) {
        const auto u = korvel::displacement_sum(segments, nseg, x0 + i * dx, y0 + j * dy);
        sink += u[0] + u[1] + u[2];
      }
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    evals += static_cast<long long>(nx) * rows * nseg;
  }
  std::printf("%lld %.6f %.6e\n", evals, seconds, evals / seconds);
  std::fprintf(stderr, "checksum %.17g\n", sink);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "run" && argc > 3) return run_child(argv[2], argv + 3);
  if (mode == "kernel" && argc == 10) return time_kernel(argv + 2);
  std::fprintf(stderr, "usage: bench_tool run FILE CMD... | bench_tool kernel FAULTS X0 Y0 DX DY NX NY STRIDE\n");
  return 2;
}
EOF
cxxflags=$(awk -F= -v t="CMAKE_CXX_FLAGS_$(echo "$build_type" | tr a-z A-Z):STRING" '$1 == t {print $2}' "$build/CMakeCache.txt")
"${CXX:-g++}" -std=gnu++20 $cxxflags -Wall -Wextra -ffp-contract=off -I deformation \
  "$build/bench_tool.cpp" "$build/deformation/libkorvel_core.a" -o "$build/bench_tool"
tool="$build/bench_tool"

# ---- inputs -----------------------------------------------------------------

# A thrust rupture 100 km along strike (N20E) by 40 km up-dip, dipping 25
# degrees, its lower edge 30 km deep (top edge 13.1 km deep), cut into na x nd
# patches; the slip (mm) peaks at 4000 reverse and 1000 left-lateral in the
# middle and falls to 30 % at the rim. Centred about the origin of the grids.
make_faults() {  # file na nd
  awk -v na="$2" -v nd="$3" 'BEGIN {
    pi = 3.141592653589793; strike = 20; dip = 25; L = 100; W = 40; depth = 30
    ss = sin(strike * pi / 180); cs = cos(strike * pi / 180)
    sd = sin(dip * pi / 180); cd = cos(dip * pi / 180)
    # Along strike (ss, cs); up-dip, 90 degrees counter-clockwise of it (-cs, ss).
    ox = -(L / 2 * ss - W * cd / 2 * cs); oy = -(L / 2 * cs + W * cd / 2 * ss)
    l = L / na; w = W / nd
    for (k = 0; k < nd; ++k) for (i = 0; i < na; ++i) {
      x = ox + i * l * ss - k * w * cd * cs
      y = oy + i * l * cs + k * w * cd * ss
      taper = 0.3 + 0.7 * sin(pi * (i + 0.5) / na) * sin(pi * (k + 0.5) / nd)
      printf " %.4f %.4f %.1f 1 %.4f %.1f 30 30 %.1f %.1f 0 %.4f %.4f patch%d\n",
             x, y, strike, depth - k * w * sd, dip, 1000 * taper, 4000 * taper, l, w, k * na + i + 1
    }
  }' > "$1"
}
make_faults "$work/faults_1.txt" 1 1
make_faults "$work/faults_10.txt" 5 2
make_faults "$work/faults_100.txt" 20 5

# The same 300 km square, -150..150 km east and north, at three spacings.
declare -A grid=(
  [10000]="-150 -150 3 3 100 100"
  [100000]="-150 -150 0.75 1.2 400 250"
  [1000000]="-150 -150 0.3 0.3 1000 1000"
)
for n in 10000 100000 1000000; do printf 'M %s\n' "${grid[$n]}" > "$work/points_$n.txt"; done

# ---- whole-program runs -------------------------------------------------------

# Everything timed runs on one processor: on a shared or virtual machine the
# speed of the processors differs and drifts, and the share of time outside the
# kernel is a ratio of two timings that must be taken under the same conditions.
# Each run of korvel_init is paired with a timing of the kernel on the same
# segments and grid (on a subset of its rows for the largest runs), and the
# fastest of the repetitions of each is kept.
cpu=${BENCH_CPU:-$(($(nproc) - 1))}
pin=()
if command -v taskset >/dev/null && taskset -c "$cpu" true 2>/dev/null; then pin=(taskset -c "$cpu"); else cpu="any"; fi

results="$work/results.txt"   # points segments seconds rss_kib print_bytes field_bytes kernel_evals_per_second share_outside
: > "$results"
echo "== korvel_init runs (option ascii: a range row per grid point, and disp.ini), processor $cpu" >&2
for n in 10000 100000 1000000; do
  for s in 1 10 100; do
    evals=$((n * s))
    if [ "$quick" = 1 ] && [ "$evals" -gt 20000000 ]; then
      echo "   skipped $n x $s (--quick)" >&2
      continue
    fi
    reps=3; [ "$evals" -gt 20000000 ] && reps=2
    read -r _ _ _ _ _ ny <<<"${grid[$n]}"
    stride=$((evals / 3000000)); [ "$stride" -lt 1 ] && stride=1; [ "$stride" -gt "$ny" ] && stride=$ny
    dir="$work/run_${n}_$s"; rm -rf "$dir"; mkdir -p "$dir"
    cp "$work/points_$n.txt" "$dir/points.txt"; cp "$work/faults_$s.txt" "$dir/faults.txt"
    best=""; rss=0; krate=0; shares=""
    kernel_rate() { "${pin[@]}" "$tool" kernel "$dir/faults.txt" ${grid[$n]} "$stride" 2>/dev/null | awk '{print $3}'; }
    for ((r = 0; r < reps; ++r)); do
      k1=$(kernel_rate)
      rm -f "$dir/out.prt" "$dir/disp.ini"   # not the truncation of an earlier run's files
      (cd "$dir" && "${pin[@]}" "$tool" run time.txt "$korvel" points.txt faults.txt out.prt ascii >console.txt 2>stderr.txt) || {
        echo "korvel_init failed on $n points x $s segments:" >&2; cat "$dir/console.txt" "$dir/stderr.txt" >&2; exit 1; }
      read -r t m < "$dir/time.txt"
      k2=$(kernel_rate)
      best=$(awk -v a="$best" -v b="$t" 'BEGIN { print (a == "" || b < a) ? b : a }')
      [ "$m" -gt "$rss" ] && rss=$m
      # This repetition's share outside the kernel, against the kernel timed just before and after it.
      shares="$shares $(awk -v e="$evals" -v t="$t" -v a="$k1" -v b="$k2" 'BEGIN { print 1 - e / ((a + b) / 2) / t }')"
      krate=$(awk -v a="$krate" -v b="$k1" -v c="$k2" 'BEGIN { m = (b > a) ? b : a; print (c > m) ? c : m }')
    done
    share=$(echo "$shares" | tr ' ' '\n' | awk 'NF' | sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
    rows=$(($(wc -l < "$dir/out.prt") - 3))
    [ "$rows" = "$n" ] || { echo "expected $n rows in the print file of $n x $s, found $rows" >&2; exit 1; }
    echo "$n $s $best $rss $(stat -c %s "$dir/out.prt") $(stat -c %s "$dir/disp.ini") $krate $share" >> "$results"
    echo "   $n points x $s segments: $best s" >&2
    rm -f "$dir/out.prt" "$dir/disp.ini"
  done
done

# Google Benchmark counters, as numbers (the k/M/G suffixes resolved).
bench_value() {  # output-file benchmark-name counter-name
  awk -v name="$2" -v key="$3" '$1 == name {
    for (i = 2; i <= NF; ++i) if (index($i, key "=") == 1) {
      v = substr($i, length(key) + 2); sub(/\/s$/, "", v)
      f = 1; c = substr(v, length(v))
      if (c == "k") f = 1e3; else if (c == "M") f = 1e6; else if (c == "G") f = 1e9
      if (f != 1) v = substr(v, 1, length(v) - 1)
      printf "%.4g\n", v * f; exit
    }
  }' "$1"
}
okada_seg="n/a"; okada_loop="n/a"; spw_format="n/a"; spw_null="n/a"; spw_file="n/a"
rows60="n/a"; rows89="n/a"; rows90="n/a"
if [ "$have_bench" = 1 ]; then
  echo "== bench_okada, bench_spw_writer, bench_derivatives" >&2
  "$build/bench/bench_okada" --benchmark_filter='BM_OkadaSegment_Dip60|BM_RangeLoop20Segments' \
    --benchmark_min_time=0.5 > "$work/bench_okada.txt" 2>/dev/null
  okada_seg=$(bench_value "$work/bench_okada.txt" BM_OkadaSegment_Dip60 evals/s)
  okada_loop=$(bench_value "$work/bench_okada.txt" BM_RangeLoop20Segments evals/s)
  "$build/bench/bench_spw_writer" --benchmark_min_time=0.5 > "$work/bench_spw_writer.txt" 2>/dev/null
  spw_format=$(bench_value "$work/bench_spw_writer.txt" BM_FormatF9_2 items_per_second)
  spw_null=$(bench_value "$work/bench_spw_writer.txt" BM_WriteSpwFile/0 items_per_second)
  spw_file=$(bench_value "$work/bench_spw_writer.txt" BM_WriteSpwFile/1 items_per_second)
  "${pin[@]}" "$build/bench/bench_derivatives" --benchmark_filter='BM_AnalyticRow/(60000|89000|90000)$' \
    --benchmark_min_time=0.5 > "$work/bench_derivatives.txt" 2>/dev/null
  rows60=$(bench_value "$work/bench_derivatives.txt" BM_AnalyticRow/60000 rows/s)
  rows89=$(bench_value "$work/bench_derivatives.txt" BM_AnalyticRow/89000 rows/s)
  rows90=$(bench_value "$work/bench_derivatives.txt" BM_AnalyticRow/90000 rows/s)
fi

# ---- summary ----------------------------------------------------------------------

{
  echo "korvel benchmark  $(date -u '+%Y-%m-%d %H:%M UTC')  $(git rev-parse --short HEAD 2>/dev/null || echo '?')"
  echo "machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo), load $(cut -d' ' -f1-3 /proc/loadavg); build $build_type; single-threaded runs on processor $cpu"
  echo
  awk '
    { n[NR] = $1; s[NR] = $2; t[NR] = $3; rss[NR] = $4; pb[NR] = $5; fb[NR] = $6; kr[NR] = $7; sh[NR] = $8; key[NR] = $1 SUBSEP $2 }
    END {
      # The speed of the processor drifts on a shared machine: for the scaling
      # the times are rescaled to one kernel speed, the median of the paired
      # kernel timings (t * kernel/s / median kernel/s).
      for (i = 1; i <= NR; ++i) sk[i] = kr[i]
      for (i = 2; i <= NR; ++i) for (j = i; j > 1 && sk[j - 1] > sk[j]; --j) { x = sk[j]; sk[j] = sk[j - 1]; sk[j - 1] = x }
      kref = NR % 2 ? sk[(NR + 1) / 2] : (sk[NR / 2] + sk[NR / 2 + 1]) / 2
      for (i = 1; i <= NR; ++i) T[key[i]] = t[i] * kr[i] / kref
      printf "korvel_init on an M grid card (range rows, option ascii)\n"
      printf "%9s %5s %11s %9s %10s %10s %8s %10s %8s %8s\n", "points", "segs", "evals", "seconds", "evals/s", "kernel/s", "RSS MiB", "print MiB", "outside", "ns/point"
      for (i = 1; i <= NR; ++i) {
        e = n[i] * s[i]; share[i] = sh[i]
        printf "%9d %5d %11.0f %9.3f %10.3g %10.3g %8.1f %10.1f %7.1f%% %8.0f\n", n[i], s[i], e, t[i], (t[i] > 0 ? e / t[i] : 0), kr[i], rss[i] / 1024, pb[i] / 1048576, 100 * share[i], share[i] * t[i] / n[i] * 1e9
      }
      printf "(seconds: the fastest repetition; kernel/s: the displacement sum alone, in process, same segments and grid,\n"
      printf " the fastest timing; outside: the median over the repetitions of 1 - evals / kernel/s / seconds, the kernel\n"
      printf " timed just before and after each run; ns/point: that share of the time per grid point. It is the look\n"
      printf " vector and ramp, formatting and writing the rows and disp.ini, reading the inputs, start-up. On a shared\n"
      printf " machine the processor speed drifts between timings: read the share to about +-10 points.)\n"

      # Memory: the grid card holds one double per point; the print file is streamed.
      if ((1000000, 1) in T && (10000, 1) in T) {
        for (i = 1; i <= NR; ++i) { if (n[i] == 10000 && s[i] == 1) r4 = rss[i]; if (n[i] == 1000000 && s[i] == 1) { r6 = rss[i]; p6 = pb[i] } }
        g = (r6 - r4) * 1024 / (1000000 - 10000)
        printf "\nmemory: peak RSS grows %.1f bytes per grid point (the grid value array is 8), print file %.1f bytes per point\n", g, p6 / 1000000
        mem_ok = g < 12
      } else mem_ok = -1

      # Linearity in points at fixed segments: each factor of 10 in points should cost 10x.
      printf "\nscaling, times rescaled to the median kernel speed %.3g evals/s\n", kref
      printf "linearity in points (time ratio for 10x the points, ideal 10; 10^4 points carry the start-up):\n"
      lin_p = 1
      for (k = 1; k <= 100; k *= 10) {
        line = ""
        if ((100000, k) in T && (10000, k) in T) line = line sprintf("  t(1e5)/t(1e4) = %5.2f", T[100000, k] / T[10000, k])
        if ((1000000, k) in T && (100000, k) in T) {
          r = T[1000000, k] / T[100000, k]; line = line sprintf("  t(1e6)/t(1e5) = %5.2f", r)
          # A run shorter than 0.1 s is too much at the mercy of the machine to judge by.
          if (T[100000, k] < 0.1) line = line " (short, not judged)"
          else if (!(r >= 7.5 && r <= 13.3)) lin_p = 0
        }
        if (line != "") printf "  %3d segments:%s\n", k, line
      }
      # Linearity in segments at fixed points: the time is a + b * segments per
      # point; the marginal cost per segment-evaluation from 1 to 10 and from 10
      # to 100 segments should agree.
      printf "\nlinearity in segments (time ratio for 10x the segments; marginal ns per segment-evaluation):\n"
      lin_s = 1
      for (m = 10000; m <= 1000000; m *= 10) {
        line = ""
        if ((m, 10) in T && (m, 1) in T) { b1 = (T[m, 10] - T[m, 1]) / (9 * m) * 1e9; line = line sprintf("  t(10)/t(1) = %5.2f", T[m, 10] / T[m, 1]) }
        else b1 = -1
        if ((m, 100) in T && (m, 10) in T) { b2 = (T[m, 100] - T[m, 10]) / (90 * m) * 1e9; line = line sprintf("  t(100)/t(10) = %5.2f", T[m, 100] / T[m, 10]) }
        else b2 = -1
        if (b1 > 0) line = line sprintf("  1->10: %.0f ns", b1)
        if (b2 > 0) line = line sprintf("  10->100: %.0f ns", b2)
        if (b1 > 0 && b2 > 0 && m >= 100000) { q = b2 / b1; line = line sprintf("  (ratio %.2f)", q); if (!(q >= 0.67 && q <= 1.5)) lin_s = 0 }
        if (line != "") printf "  %7d points:%s\n", m, line
      }
      worst = 0
      for (i = 1; i <= NR; ++i) if (s[i] >= 10 && n[i] >= 100000 && share[i] > worst) worst = share[i]
      # The bounds allow for the drift of a shared machine (20 to 30 % between timings seen).
      printf "\nverdict: time %s in points, %s in segments; memory %s; outside the kernel at most %.0f%% with 10 or more segments (%s)\n",
        lin_p ? "linear" : "NOT linear", lin_s ? "linear" : "NOT linear",
        mem_ok == 1 ? "does not grow with the print file" : (mem_ok == 0 ? "GROWS faster than the grid array" : "not measured"),
        100 * worst, worst <= 0.2 ? "ok" : "LARGE"
    }' "$results"
  echo
  echo "bench_okada: BM_OkadaSegment_Dip60 $okada_seg evals/s, BM_RangeLoop20Segments $okada_loop evals/s"
  echo "spiderweb writer (bench_spw_writer): F9.2 field $spw_format values/s;" \
       "whole file (24 steps x 36 x 72, 3 fields) to /dev/null $spw_null values/s, to a file $spw_file values/s"
  echo "analytic derivative rows (bench_derivatives, 20,000 points, without formatting): dip 60 $rows60 rows/s," \
       "dip 89 $rows89 rows/s, dip 90 $rows90 rows/s"
  if [ "$rows60" != "n/a" ]; then
    awk -v a="$rows60" -v b="$rows89" -v c="$rows90" 'BEGIN { m = (b < c) ? b : c
      printf "verdict: near-vertical analytic rows cost %.2f times the rows at dip 60 (%s at most 2)\n", a / m, (a / m <= 2 ? "ok," : "NOT") }'
  fi
  if [ "$spw_file" != "n/a" ]; then
    awk -v v="$spw_file" 'BEGIN { printf "verdict: spiderweb writer %s 10 M values/s\n", (v >= 1e7 ? "meets" : "does NOT meet") }'
  fi
} | tee "$summary"
