// Cost of the input layer on the lines every run reads: the lines of a points
// file one by one (LineReader::read, alone and with the tokenizer), and the rows
// of an RGF grid block in free format (read_free over lines of five values).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "text_input.h"
#include "tokenizer.h"

namespace {

// A file in the temporary folder, written once per benchmark and removed after.
class BenchFile {
 public:
  explicit BenchFile(const std::string& text) {
    path_ = (std::filesystem::temp_directory_path() / ("korvel_bench_input_" + std::to_string(::getpid()))).string();
    std::ofstream(path_, std::ios::binary) << text;
  }
  ~BenchFile() { std::filesystem::remove(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

constexpr int kPointLines = 100000;

// Point lines as a survey writes them: x, y in km and a label.
std::string points_text() {
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> u(-50.0, 50.0);
  std::string text;
  char line[64];
  for (int k = 0; k < kPointLines; ++k) {
    std::snprintf(line, sizeof line, " %.4f %.4f P%d\n", u(gen), u(gen), k);
    text += line;
  }
  return text;
}

// Reads the whole points file once per iteration, handing every line to
// `take`.
template <class Take>
void run_points(benchmark::State& state, Take take) {
  const BenchFile f(points_text());
  korvel::LineReader in;
  for (auto _ : state) {
    if (in.open(f.path()) != 0) {
      state.SkipWithError("open");
      return;
    }
    while (in.read() == 0) take(in.line());
    in.close();
  }
  state.SetItemsProcessed(state.iterations() * kPointLines);
}

// The reader alone: every line of the points file, nothing done with it.
void BM_Lines(benchmark::State& state) {
  std::size_t bytes = 0;
  run_points(state, [&](const std::string& line) { bytes += line.size(); });
  benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_Lines)->Unit(benchmark::kMillisecond);

// The reader and the tokenizer: x and y of every point line.
void BM_PointLines(benchmark::State& state) {
  double x = 0, y = 0;
  run_points(state, [&](const std::string& line) {
    int pos = 1;
    korvel::read_line(line, pos, "R8", korvel::LineTarget(x), 132);
    korvel::read_line(line, pos, "R8", korvel::LineTarget(y), 132);
    benchmark::DoNotOptimize(x + y);
  });
}
BENCHMARK(BM_PointLines)->Unit(benchmark::kMillisecond);

constexpr int kGridM = 400, kGridN = 250;

// One coordinate block of an RGF grid: nmax rows of mmax values, five E25.17
// values a line, the row tag and number on the row's first line.
std::string rgf_block_text() {
  std::string text;
  char field[32];
  for (int j = 1; j <= kGridN; ++j) {
    std::snprintf(field, sizeof field, " ETA=%5d", j);
    text += field;
    for (int i = 1; i <= kGridM; ++i) {
      std::snprintf(field, sizeof field, "%25.17E", 1000.0 * i + 0.125 * j);
      text += field;
      if (i % 5 == 0 || i == kGridM) text += i == kGridM ? "\n" : "\n          ";
    }
  }
  return text;
}

void BM_RgfRows(benchmark::State& state) {
  const BenchFile f(rgf_block_text());
  korvel::LineReader in;
  std::vector<double> row(kGridM);
  std::string tag, number;
  for (auto _ : state) {
    if (in.open(f.path()) != 0) {
      state.SkipWithError("open");
      return;
    }
    for (int j = 0; j < kGridN; ++j) {
      korvel::read_free(in, {korvel::FreeTarget::text(tag, 5), korvel::FreeTarget::text(number, 5),
                             korvel::FreeTarget::r8s(row.data(), row.size())});
    }
    benchmark::DoNotOptimize(row.data());
    in.close();
  }
  state.SetItemsProcessed(state.iterations() * kGridM * kGridN);
}
BENCHMARK(BM_RgfRows)->Unit(benchmark::kMillisecond);

}  // namespace
