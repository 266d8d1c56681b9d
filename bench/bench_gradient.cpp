// Cost of one evaluation of the gradient kernel (deru_x) against one of the
// displacement kernel (okada_patch) for the same segments and points: a strain
// row calls the first once per segment and point, a range row the second.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gradient.h"
#include "okada.h"

namespace {

constexpr double kPi = 3.141592653589793;

struct Point {
  double x, y;
};

// A grid of surface points around and beyond a 20 km by 12 km segment.
std::vector<Point> points() {
  std::vector<Point> p;
  for (int i = 0; i < 32; ++i)
    for (int j = 0; j < 32; ++j) p.push_back({-30.0 + 80.0 * i / 31.0 + 0.013, -40.0 + 80.0 * j / 31.0 + 0.017});
  return p;
}

struct Segment {
  double dip_degrees, d;
};

// Typical dips (general forms), a vertical one and one just off vertical on
// either side (near-vertical forms; -89 degrees through the turned
// description).
constexpr Segment kSegments[] = {{60.0, 10.0}, {35.0, 8.0}, {90.0, 15.0}, {89.0, 15.0}, {-89.0, 3.0}};

void BM_DeruX(benchmark::State& state) {
  const Segment seg = kSegments[state.range(0)];
  const std::vector<Point> pts = points();
  const double dip = seg.dip_degrees * kPi / 180;
  for (auto _ : state) {
    for (const Point& p : pts) {
      korvel::SlipGradient g = korvel::deru_x(p.x, p.y, dip, seg.d, 100, 200, 300, 20, 12, 30, 30);
      benchmark::DoNotOptimize(g);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(pts.size()));
  state.SetLabel("dip " + std::to_string(static_cast<int>(seg.dip_degrees)));
}

void BM_OkadaPatch(benchmark::State& state) {
  const Segment seg = kSegments[state.range(0)];
  const std::vector<Point> pts = points();
  for (auto _ : state) {
    for (const Point& p : pts) {
      korvel::SlipResponse u =
          korvel::okada_patch(100, 200, 300, p.x, p.y, 20, 12, seg.d, seg.dip_degrees, 30, 30);
      benchmark::DoNotOptimize(u);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(pts.size()));
  state.SetLabel("dip " + std::to_string(static_cast<int>(seg.dip_degrees)));
}

BENCHMARK(BM_DeruX)->DenseRange(0, 4);
BENCHMARK(BM_OkadaPatch)->DenseRange(0, 4);

}  // namespace
