// Cost of the closed-form derivatives: whole analytic derivative rows (the
// ten derivatives of the range change at one point, as the option "analytic"
// computes them, without formatting) at ordinary, near-vertical and vertical
// dips, and the width, depth and dip kernels alone.
#include <benchmark/benchmark.h>

#include <vector>

#include "derivative_rows.h"
#include "dip_derivative.h"
#include "faults.h"
#include "parameter_derivatives.h"
#include "run.h"

namespace {

constexpr double kPi = 3.141592653589793;

struct Point {
  double x, y;
};

// A 16 x 16 patch of points around a 30 km by 15 km segment.
std::vector<Point> points() {
  std::vector<Point> v;
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j) v.push_back({-20.0 + 4.7 * i, -25.0 + 3.9 * j});
  return v;
}

// Dips are given in thousandths of a degree.
double dip_degrees(const benchmark::State& state) { return static_cast<double>(state.range(0)) / 1000; }

template <class Kernel>
void run(benchmark::State& state, Kernel kernel) {
  const std::vector<Point> pts = points();
  const double dip = dip_degrees(state) * kPi / 180;
  std::size_t k = 0;
  for (auto _ : state) {
    const Point& p = pts[k];
    benchmark::DoNotOptimize(kernel(p.x, p.y, dip, 12.0, 1000.0, 2000.0, 500.0, 30.0, 15.0, 30000.0, 30000.0));
    k = (k + 1) % pts.size();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_DeruW(benchmark::State& state) { run(state, korvel::deru_w); }
void BM_DeruD(benchmark::State& state) { run(state, korvel::deru_d); }
void BM_DeruDelta(benchmark::State& state) { run(state, korvel::deru_delta); }

// Analytic rows of a strike-slip segment 40 km long and 15 km wide (N30E,
// lower edge 16 km deep) over a grid of 20,000 points, 100 km square, around
// it; vertical look. Two more segments follow it in the table, as in a model
// of several segments; only the first enters a derivative row.
void BM_AnalyticRow(benchmark::State& state) {
  korvel::Run run;
  const double dip = dip_degrees(state);
  const double extra[2][3] = {{35.0, 25.0, 20.0}, {-30.0, -20.0, 60.0}};
  korvel::Segment first;
  first.x0 = -10;
  first.y0 = -17;
  first.strike = 30;
  first.depth = 16;
  first.dip = dip;
  first.lambda = first.mu = 30000;
  first.u1 = 2000;
  first.u2 = 300;
  first.u3 = 50;
  first.l = 40;
  first.w = 15;
  korvel::prepare_segment(first, kPi);
  run.segments.push_back(first);
  for (const auto& e : extra) {
    korvel::Segment s = first;
    s.x0 = e[0];
    s.y0 = e[1];
    s.dip = e[2];
    korvel::prepare_segment(s, kPi);
    run.segments.push_back(s);
  }
  std::vector<Point> pts;
  for (int i = 0; i < 100; ++i)
    for (int j = 0; j < 200; ++j) pts.push_back({-50.0 + 1.01 * i, -50.0 + 0.503 * j});
  std::size_t k = 0;
  for (auto _ : state) {
    run.point.x = pts[k].x;
    run.point.y = pts[k].y;
    benchmark::DoNotOptimize(korvel::analytic_derivatives(run));
    k = (k + 1) % pts.size();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_DeruW)->Arg(60000)->Arg(89500)->Arg(90000);
BENCHMARK(BM_DeruD)->Arg(60000)->Arg(89500)->Arg(90000);
BENCHMARK(BM_DeruDelta)->Arg(60000)->Arg(88500)->Arg(90000);
BENCHMARK(BM_AnalyticRow)->Arg(60000)->Arg(85000)->Arg(87500)->Arg(89000)->Arg(90000)->Arg(90500)->Arg(-90000)->Arg(270000);

}  // namespace
