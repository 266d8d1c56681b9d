// Cost of the fixed-width fields that format every row of the print file, and
// of the free-format items of the grid field file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "records.h"

namespace {

// Values of the magnitudes the rows carry: map positions in km, displacements
// and derivatives in mm, from tiny to large, both signs.
std::vector<double> sample_values() {
  std::mt19937_64 gen(2024);
  std::uniform_real_distribution<double> mant(-1.0, 1.0);
  std::uniform_int_distribution<int> expo(-6, 5);
  std::vector<double> v(4096);
  for (double& x : v) x = mant(gen) * std::pow(10.0, expo(gen));
  return v;
}

constexpr int kFieldsPerRecord = 8;

// kFieldsPerRecord fields of the sample values a record, each laid down by
// field(record, value).
template <class Field>
void run_fields(benchmark::State& state, Field field) {
  const std::vector<double> v = sample_values();
  korvel::FixedRecord r;
  std::size_t k = 0;
  for (auto _ : state) {
    r.clear();
    for (int n = 0; n < kFieldsPerRecord; ++n) {
      field(r, v[k]).x(1);
      k = (k + 1) & (v.size() - 1);
    }
    benchmark::DoNotOptimize(r.str().data());
  }
  state.SetItemsProcessed(state.iterations() * kFieldsPerRecord);
}

void BM_FixedF14_6(benchmark::State& state) {
  run_fields(state, [](korvel::FixedRecord& r, double v) -> korvel::FixedRecord& { return r.f(v, 14, 6); });
}
BENCHMARK(BM_FixedF14_6);

void BM_FixedE20_10(benchmark::State& state) {
  run_fields(state, [](korvel::FixedRecord& r, double v) -> korvel::FixedRecord& { return r.e(v, 20, 10); });
}
BENCHMARK(BM_FixedE20_10);

void BM_FixedE13_3(benchmark::State& state) {
  run_fields(state, [](korvel::FixedRecord& r, double v) -> korvel::FixedRecord& { return r.e(v, 13, 3); });
}
BENCHMARK(BM_FixedE13_3);

// A range row of an "M" grid: the position as two F10.4 fields and the range
// change as F10.1, for the points of a 1000 x 1000 grid of 0.3 km spacing.
void BM_RangeRow(benchmark::State& state) {
  std::vector<double> range(4096);
  for (std::size_t k = 0; k < range.size(); ++k) range[k] = -150.0 * std::exp(-0.001 * static_cast<double>(k));
  korvel::FixedRecord r;
  std::string out;
  int i = 0, j = 0;
  std::size_t k = 0;
  for (auto _ : state) {
    const double x = 0.0 + i * 0.3, y = 0.0 + j * 0.3;
    r.clear().x(1).f(x, 10, 4).x(1).f(y, 10, 4).x(1).f(range[k], 10, 1);
    out.clear();
    r.append_line(out);
    benchmark::DoNotOptimize(out.data());
    if (++i == 1000) {
      i = 0;
      if (++j == 1000) j = 0;
    }
    k = (k + 1) & (range.size() - 1);
  }
  state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_RangeRow);

// A derivative row: two F10.4 positions and ten E20.10 derivatives, appended
// to an output buffer with its line end, as the row writers do.
void BM_DerivativeRow(benchmark::State& state) {
  const std::vector<double> v = sample_values();
  korvel::FixedRecord r;
  std::string out;
  std::size_t k = 0;
  for (auto _ : state) {
    r.clear().f(v[k], 10, 4).x(1).f(v[k + 1], 10, 4).x(1);
    for (int n = 0; n < 10; ++n) r.e(v[k + 2 + n], 20, 10).x(1);
    k = (k + 12) & (v.size() - 16);
    out.clear();
    r.append_line(out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 12);
}
BENCHMARK(BM_DerivativeRow);

// Double-precision free-format items of a grid field file row.
void BM_FreeR8(benchmark::State& state) {
  const std::vector<double> v = sample_values();
  korvel::FreeRecord r;
  std::size_t k = 0;
  for (auto _ : state) {
    r.clear();
    for (int n = 0; n < kFieldsPerRecord; ++n) {
      r.r8(v[k]);
      k = (k + 1) & (v.size() - 1);
    }
    benchmark::DoNotOptimize(r.str().data());
  }
  state.SetItemsProcessed(state.iterations() * kFieldsPerRecord);
}
BENCHMARK(BM_FreeR8);

// A grid field file row: range changes in metres, mostly below 0.2 in
// magnitude (fixed-point and E forms both occur), 3 items to the line.
void BM_GridFieldRow(benchmark::State& state) {
  std::vector<double> v(4096);
  for (std::size_t k = 0; k < v.size(); ++k) v[k] = -0.15 * std::exp(-0.001 * static_cast<double>(k));
  korvel::FreeRecord r;
  std::size_t k = 0;
  for (auto _ : state) {
    r.clear().r8(v[k]).r8(v[k + 1]).r8(v[k + 2]);
    k = (k + 3) & (v.size() - 4);
    benchmark::DoNotOptimize(r.str().data());
  }
  state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_GridFieldRow);

}  // namespace
