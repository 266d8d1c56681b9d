// Throughput of the Okada displacement kernel: evaluations (one segment at one
// point) per second, for the twelve-argument entry and for the entry that
// takes a segment's precomputed constants, at an ordinary dip, near-vertical
// dips on both sides (89.7 and -89.7 degrees) and a vertical dip, and for a
// range-row-like loop over 20 segments.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "okada.h"

namespace {

struct Point {
  double x, y;
};

// The observation points: a 32 by 32 grid, row by row as the grid cards
// generate them, over 140 km by 140 km around a 20 km by 10 km segment (near
// field, far field, both sides of the up-dip projection).
std::vector<Point> points() {
  std::vector<Point> p;
  p.reserve(1024);
  for (int row = 0; row < 32; ++row)
    for (int col = 0; col < 32; ++col) p.push_back({-60.3 + 4.5 * col, -70.1 + 4.5 * row});
  return p;
}

struct Fault {
  double u1, u2, u3, l, w, d, dip, lambda, mu;
};

void run_plain(benchmark::State& state, const Fault& f) {
  const std::vector<Point> pts = points();
  for (auto _ : state) {
    for (const Point& p : pts) {
      korvel::SlipResponse u = korvel::okada_patch(f.u1, f.u2, f.u3, p.x, p.y, f.l, f.w, f.d, f.dip, f.lambda, f.mu);
      benchmark::DoNotOptimize(u);
    }
  }
  state.counters["evals/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * pts.size()), benchmark::Counter::kIsRate);
}

void run_segment(benchmark::State& state, const Fault& f) {
  const std::vector<Point> pts = points();
  const korvel::OkadaSegment seg = korvel::okada_segment(f.u1, f.u2, f.u3, f.l, f.w, f.d, f.dip, f.lambda, f.mu);
  for (auto _ : state) {
    for (const Point& p : pts) {
      korvel::SlipResponse u = korvel::okada_patch(seg, p.x, p.y);
      benchmark::DoNotOptimize(u);
    }
  }
  state.counters["evals/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * pts.size()), benchmark::Counter::kIsRate);
}

const Fault kOblique{1.0, 2.0, 0.5, 20.0, 10.0, 12.0, 60.0, 30.0, 30.0};
const Fault kNearVertical{1.0, 2.0, 0.5, 20.0, 10.0, 12.0, 89.7, 30.0, 30.0};
const Fault kNearVerticalNegative{1.0, 2.0, 0.5, 20.0, 10.0, 2.0, -89.7, 30.0, 30.0};
const Fault kVertical{1.0, 2.0, 0.5, 20.0, 10.0, 12.0, 90.0, 30.0, 30.0};
const Fault kStrikeSlipOnly{1.0, 0.0, 0.0, 20.0, 10.0, 12.0, 60.0, 30.0, 30.0};

void BM_OkadaPatch_Dip60(benchmark::State& s) { run_plain(s, kOblique); }
void BM_OkadaPatch_Dip89_7(benchmark::State& s) { run_plain(s, kNearVertical); }
void BM_OkadaPatch_DipMinus89_7(benchmark::State& s) { run_plain(s, kNearVerticalNegative); }
void BM_OkadaPatch_Dip90(benchmark::State& s) { run_plain(s, kVertical); }
void BM_OkadaSegment_Dip60(benchmark::State& s) { run_segment(s, kOblique); }
void BM_OkadaSegment_Dip89_7(benchmark::State& s) { run_segment(s, kNearVertical); }
void BM_OkadaSegment_DipMinus89_7(benchmark::State& s) { run_segment(s, kNearVerticalNegative); }
void BM_OkadaSegment_Dip90(benchmark::State& s) { run_segment(s, kVertical); }
void BM_OkadaSegment_StrikeSlipOnly(benchmark::State& s) { run_segment(s, kStrikeSlipOnly); }

BENCHMARK(BM_OkadaPatch_Dip60);
BENCHMARK(BM_OkadaPatch_Dip89_7);
BENCHMARK(BM_OkadaPatch_DipMinus89_7);
BENCHMARK(BM_OkadaPatch_Dip90);
BENCHMARK(BM_OkadaSegment_Dip60);
BENCHMARK(BM_OkadaSegment_Dip89_7);
BENCHMARK(BM_OkadaSegment_DipMinus89_7);
BENCHMARK(BM_OkadaSegment_Dip90);
BENCHMARK(BM_OkadaSegment_StrikeSlipOnly);

// The per-point work of a range row: 20 segments of assorted strike and dip,
// each point moved into every segment's frame, the kernel called and the
// three slip types rotated back to east, north and up and summed.
void BM_RangeLoop20Segments(benchmark::State& state) {
  constexpr double pi = 3.141592653589793;
  struct Seg {
    korvel::OkadaSegment okada;
    double x0, y0, sin_s, cos_s;
  };
  std::vector<Seg> segs;
  for (int k = 0; k < 20; ++k) {
    const double strike = 10.0 + 17.0 * k;
    const double dip = 30.0 + 3.0 * k;
    Seg s;
    s.okada = korvel::okada_segment(1.0 + 0.1 * k, 0.5, 0.2, 15.0, 8.0, 10.0, dip, 30.0, 30.0);
    s.x0 = 5.0 * k;
    s.y0 = -3.0 * k;
    s.sin_s = std::cos((90 - strike) * pi / 180);
    s.cos_s = std::sin((90 - strike) * pi / 180);
    segs.push_back(s);
  }
  const std::vector<Point> pts = points();
  for (auto _ : state) {
    for (const Point& p : pts) {
      double ue = 0, un = 0, uu = 0;
      for (const Seg& s : segs) {
        const double dx = p.x - s.x0, dy = p.y - s.y0;
        const double xf = dx * s.sin_s + dy * s.cos_s;
        const double yf = dy * s.sin_s - dx * s.cos_s;
        const korvel::SlipResponse u = korvel::okada_patch(s.okada, xf, yf);
        for (int j = 0; j < 3; ++j) {
          ue += u[3 * j] * s.sin_s - u[3 * j + 1] * s.cos_s;
          un += u[3 * j] * s.cos_s + u[3 * j + 1] * s.sin_s;
          uu += u[3 * j + 2];
        }
      }
      benchmark::DoNotOptimize(ue);
      benchmark::DoNotOptimize(un);
      benchmark::DoNotOptimize(uu);
    }
  }
  state.counters["evals/s"] = benchmark::Counter(static_cast<double>(state.iterations() * pts.size() * segs.size()),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RangeLoop20Segments);

}  // namespace
