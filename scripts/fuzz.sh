#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer, no recovery), runs each for a few seconds from a
# corpus seeded with the test fixtures, then replays every saved input in
# fuzz/regressions/<target>/. Exits non-zero on any crash, sanitizer report,
# timeout, out-of-memory or failed check.
#
#   bash scripts/fuzz.sh                 every target, FUZZ_SECONDS (default 5) each
#   bash scripts/fuzz.sh fuzz_rgf ...    only the named targets
#
# FUZZ_JOBS (default: the number of processors) bounds the parallel compiles.
#
# Needs clang-14 and libclang-rt-14-dev (scripts/test.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

CXX=${CXX:-clang++-14}
command -v "$CXX" >/dev/null || CXX=clang++
seconds=${FUZZ_SECONDS:-5}
out=$root/build-fuzz
mkdir -p "$out/obj"

all_targets=()
for f in fuzz/fuzz_*.cpp; do all_targets+=("$(basename "$f" .cpp)"); done
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")

# The fuzz build reads lines up to 200 characters (the program's limit is
# 1 MiB), so that inputs of a few kilobytes reach the over-long lines.
common=(-include "$root/fuzz/clang_float128.h" -std=gnu++20 -g -O1 -fno-omit-frame-pointer -ffp-contract=off -Wall -Wextra -Werror
        -fsanitize=address,undefined -fno-sanitize-recover=all -DKORVEL_FUZZ_LINE_LIMIT=200)
includes=(-Ideformation -Ispiderweb -Ispiderweb/mx_standin)

# The program's sources, compiled once (again only when a source or header is
# newer, or the flags changed).
flags_file=$out/obj/flags
if [ "$(cat "$flags_file" 2>/dev/null)" != "$CXX ${common[*]}" ]; then
  rm -f "$out"/obj/*.o
  echo "$CXX ${common[*]}" > "$flags_file"
fi
sources=()
for f in deformation/*.cpp; do
  [ "$(basename "$f")" = main.cpp ] || sources+=("$f")
done
sources+=(spiderweb/spw_writer.cpp spiderweb/mex_gateway.cpp spiderweb/mx_standin/mx_standin.cpp)
newest_header=$(ls -t deformation/*.h spiderweb/*.h spiderweb/mx_standin/*.h fuzz/*.h | head -1)
stale=()
for f in "${sources[@]}"; do
  o=$out/obj/$(echo "$f" | tr / _).o
  if [ ! -f "$o" ] || [ "$f" -nt "$o" ] || [ "$newest_header" -nt "$o" ]; then stale+=("$f"); fi
done
if [ ${#stale[@]} -gt 0 ]; then
  echo "fuzz: compiling ${#stale[@]} sources with $CXX"
  printf '%s\n' "${stale[@]}" | xargs -P "${FUZZ_JOBS:-$(nproc)}" -I{} sh -c \
    'o="$0/obj/$(echo "$1" | tr / _).o"; '"$CXX"' '"${common[*]}"' -fsanitize=fuzzer-no-link '"${includes[*]}"' -c "$1" -o "$o"' \
    "$out" {}
fi
korvel_objs=()
for f in deformation/*.cpp; do
  [ "$(basename "$f")" = main.cpp ] || korvel_objs+=("$out/obj/$(echo "$f" | tr / _).o")
done
spw_objs=("$out/obj/spiderweb_spw_writer.cpp.o" "$out/obj/spiderweb_mex_gateway.cpp.o"
          "$out/obj/spiderweb_mx_standin_mx_standin.cpp.o")

# The targets, linked in parallel.
pids=()
for t in "${targets[@]}"; do
  [ -f "fuzz/$t.cpp" ] || { echo "fuzz: no target fuzz/$t.cpp" >&2; exit 1; }
  if [ "$t" = fuzz_mex_gateway ]; then objs=("${spw_objs[@]}"); else objs=("${korvel_objs[@]}"); fi
  "$CXX" "${common[@]}" -fsanitize=fuzzer "${includes[@]}" "fuzz/$t.cpp" "${objs[@]}" -o "$out/$t" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done

# Seeds: copies of the test fixtures in a scratch corpus of each target (tests/ is
# never written), and the target's own seeds in fuzz/seeds/<target>/ (over-long
# lines, which no fixture holds). A seed of a target that takes several files
# joins them with the separator byte 0x01, in the order the target splits them.
sep=$'\x01'
seed_dir() {  # target
  local d=$out/corpus/$1
  rm -rf "$d"
  mkdir -p "$d"
  local n=0 f c
  case $1 in
    fuzz_faults)
      for f in tests/e2e/cases/*/faults.txt; do cp "$f" "$d/seed$((n++))"; done ;;
    fuzz_points)
      for c in tests/e2e/cases/*/; do
        [ -f "$c/points.txt" ] || continue
        local grid="" dep=""
        for f in "$c"/*.grd "$c"/*.rgf; do [ -f "$f" ] && grid=$f && break; done
        for f in "$c"/*.dep; do [ -f "$f" ] && dep=$f && break; done
        # The target names its grid file g.grd and its depth file g.dep.
        { sed -e 's/^\([US]\) .*/\1 g.grd/' -e 's/^D .*/D g.dep/' "$c/points.txt"; printf '%s' "$sep"
          [ -n "$grid" ] && cat "$grid"; printf '%s' "$sep"
          [ -n "$dep" ] && cat "$dep"; true; } > "$d/seed$((n++))"
      done ;;
    fuzz_rgf)
      for f in tests/e2e/cases/*/*.grd tests/e2e/cases/*/*.rgf; do [ -f "$f" ] && cp "$f" "$d/seed$((n++))"; done ;;
    fuzz_text_input|fuzz_read_line)
      for f in tests/e2e/cases/*/points.txt tests/e2e/cases/*/faults.txt tests/e2e/cases/*/*.dep; do
        [ -f "$f" ] && cp "$f" "$d/seed$((n++))"
      done ;;
  esac
  if [ -d "fuzz/seeds/$1" ]; then
    for f in "fuzz/seeds/$1"/*; do [ -f "$f" ] && cp "$f" "$d/seed$((n++))"; done
  fi
  true
}

status=0
failed=0
run_target() {  # target
  local t=$1 log=$out/$1.log before=$status
  status=0
  seed_dir "$t"
  mkdir -p "$out/artifacts/$t"
  local opts=(-rss_limit_mb=1024 -timeout=5 -max_len="${max_len[$t]:-4096}" -seed=1
              -print_final_stats=0 -artifact_prefix="$out/artifacts/$t/")
  echo "fuzz: $t for ${seconds}s"
  if ! "$out/$t" "${opts[@]}" -max_total_time="$seconds" "$out/corpus/$t" >"$log" 2>&1; then
    echo "fuzz: $t FAILED; log $log, input in $out/artifacts/$t/" >&2
    tail -40 "$log" >&2
    status=1
  fi
  local reg=$root/fuzz/regressions/$t
  if [ -d "$reg" ] && [ -n "$(ls -A "$reg")" ]; then
    if ! "$out/$t" "${opts[@]}" "$reg"/* >"$log.regressions" 2>&1; then
      echo "fuzz: $t FAILED on a saved regression input; log $log.regressions" >&2
      tail -40 "$log.regressions" >&2
      status=1
    else
      echo "fuzz: $t replayed $(ls "$reg" | wc -l) regression inputs"
    fi
  fi
  [ $status -eq 0 ] || failed=$((failed + 1))
  [ $before -eq 0 ] || status=$before
}
declare -A max_len=([fuzz_mex_gateway]=2048 [fuzz_fixed_record]=1024 [fuzz_free_record]=2048)
for t in "${targets[@]}"; do run_target "$t"; done

echo "fuzz: $((${#targets[@]} - failed)) passed, $failed failed"
exit $status
