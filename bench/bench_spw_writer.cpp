// Throughput of the spiderweb writer, in grid values per second: the F9.2 field alone, and whole
// files of a realistic cyclone (a day of hourly steps on a 36-ring by 72-spoke polar grid).
// The target is at least 10 million values per second on one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "spw_writer.h"

namespace {

constexpr std::int64_t kSteps = 24, kRows = 36, kCols = 72;

// Values of the magnitudes the file carries: wind speeds (m/s), directions (degrees) and
// pressure drops (Pa), with a few negative values.
std::vector<double> sample(double low, double high, std::size_t n, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> value(low, high);
  std::vector<double> v(n);
  for (double& x : v) x = value(random);
  return v;
}

void BM_FormatF9_2(benchmark::State& state) {
  const std::vector<double> values = sample(-50.0, 6000.0, 4096, 1);
  char field[9];
  std::size_t k = 0;
  for (auto _ : state) {
    quillabrand::format_fixed(field, values[k], 9, 2);
    benchmark::DoNotOptimize(field);
    k = (k + 1) & 4095;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatF9_2);

// A whole file; the argument chooses the target: 0 the null device (formatting and the system's
// write), 1 a file in the temporary folder.
void BM_WriteSpwFile(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(kSteps * kRows * kCols);
  const std::vector<double> wind_speed = sample(0.0, 80.0, n, 2);
  const std::vector<double> wind_from_direction = sample(0.0, 360.0, n, 3);
  const std::vector<double> p_drop = sample(0.0, 6000.0, n, 4);
  std::vector<double> times(kSteps), x_eye(kSteps), y_eye(kSteps);
  for (std::int64_t it = 0; it < kSteps; ++it) {
    times[static_cast<std::size_t>(it)] = 60.0 * static_cast<double>(it);
    x_eye[static_cast<std::size_t>(it)] = -75.0 + 0.2 * static_cast<double>(it);
    y_eye[static_cast<std::size_t>(it)] = 20.0 + 0.1 * static_cast<double>(it);
  }
  const std::string path =
      state.range(0) == 0 ? std::string("/dev/null")
                          : (std::filesystem::temp_directory_path() / "bench_spw_writer.spw").string();
  for (auto _ : state) {
    quillabrand::write_spw_file(kSteps, kRows, kCols, times.data(), x_eye.data(), y_eye.data(),
                                wind_speed.data(), wind_from_direction.data(), p_drop.data(), path,
                                "2024-09-01 00:00:00", 600000.0);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(3 * n));
  if (state.range(0) != 0) std::filesystem::remove(path);
}
BENCHMARK(BM_WriteSpwFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
