// Cost of the parameter-derivative kernels per point: the double-precision
// path at an ordinary dip, the extended-precision path within a few degrees
// of vertical, and the vertical dip itself (two extended-precision sums).
#include <benchmark/benchmark.h>

#include <vector>

#include "dip_derivative.h"
#include "parameter_derivatives.h"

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

template <class Kernel>
void run(benchmark::State& state, Kernel kernel) {
  const std::vector<Point> pts = points();
  const double dip = static_cast<double>(state.range(0)) / 1000 * kPi / 180;
  std::size_t k = 0;
  for (auto _ : state) {
    const Point& p = pts[k];
    benchmark::DoNotOptimize(kernel(p.x, p.y, dip, 12.0, 1000.0, 2000.0, 500.0, 30.0, 15.0, 30000.0, 30000.0));
    k = (k + 1) % pts.size();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_DeruL(benchmark::State& state) { run(state, korvel::deru_l); }
void BM_DeruW(benchmark::State& state) { run(state, korvel::deru_w); }
void BM_DeruD(benchmark::State& state) { run(state, korvel::deru_d); }
void BM_DeruDelta(benchmark::State& state) { run(state, korvel::deru_delta); }
void BM_DeruU(benchmark::State& state) {
  run(state, [](double x, double y, double dip, double d, double u1, double u2, double u3, double l, double w,
                double lambda, double mu) {
    return korvel::deru_u(x, y, dip * 180 / kPi, d, u1, u2, u3, l, w, lambda, mu);
  });
}

// Dips in thousandths of a degree: 60 (double precision), 88.5 and 89.5
// (extended precision), 90 (interpolated between two extended-precision sums).
BENCHMARK(BM_DeruL)->Arg(60000)->Arg(90000);
BENCHMARK(BM_DeruW)->Arg(60000)->Arg(89500)->Arg(90000);
BENCHMARK(BM_DeruD)->Arg(60000)->Arg(89500)->Arg(90000);
BENCHMARK(BM_DeruDelta)->Arg(60000)->Arg(88500)->Arg(90000);
BENCHMARK(BM_DeruU)->Arg(60000)->Arg(90000);

}  // namespace
