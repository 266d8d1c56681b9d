// Fuzz target: the RGF grid reader (header, free-format rows, the fallback to
// the fixed layout, the corner weights). The input is the grid file. Headers
// whose counts ask for more than kMaxEntries coordinates are skipped: the
// reader sizes its arrays from the counts by design, and the sizes a file may
// ask for are bounded here. The entries of the extra row and column (ndim and
// mdim) must keep the value they were given: the reader fills only
// 1..mmax by 1..nmax.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "out_stream.h"
#include "rgf.h"
#include "text_input.h"

namespace {

constexpr long long kMaxEntries = 1 << 16;
constexpr double kSentinel = 12345.5;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "rgf check failed: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korvel_fuzz::ScratchDir& dir = korvel_fuzz::ScratchDir::get();
  dir.write("grid.grd", std::string(reinterpret_cast<const char*>(data), size));
  korvel::LineReader in;
  int mmax = 0, nmax = 0;
  if (std::optional<korvel::Stop> stop = korvel::open_rgf(in, dir.file("grid.grd"), mmax, nmax)) {
    check(!in.is_open(), "grid file left open after a failed header");
    check(stop->status == korvel::kFailureStatus, "header stop status");
    return 0;
  }
  const long long mdim = mmax + 1LL, ndim = nmax + 1LL;
  if (mdim > kMaxEntries || ndim > kMaxEntries || (mdim > 0 && ndim > 0 && mdim * ndim > kMaxEntries)) return 0;

  std::vector<double> x, y;
  check(!korvel::allocate_grid_array(x, mdim, ndim, kSentinel), "allocate x");
  check(!korvel::allocate_grid_array(y, mdim, ndim, kSentinel), "allocate y");
  const std::size_t entries = mdim > 0 && ndim > 0 ? static_cast<std::size_t>(mdim * ndim) : 0;
  check(x.size() == entries && y.size() == entries, "array size");

  korvel::OutStream console;
  console.attach(korvel_fuzz::null_fd(), "standard output");
  const std::optional<korvel::Stop> stop =
      korvel::reargf(in, console, x, y, static_cast<int>(mdim), static_cast<int>(ndim));
  if (stop) check(stop->status != 0, "stop with status 0");
  if (entries > 0) {
    for (long long j = 1; j <= ndim; ++j) {
      for (long long i = 1; i <= mdim; ++i) {
        if (i < mdim && j < ndim) continue;
        const std::size_t at = korvel::grid_index(static_cast<int>(i), static_cast<int>(j), static_cast<int>(mdim));
        check(x[at] == kSentinel && y[at] == kSentinel, "an entry outside 1..mmax by 1..nmax changed");
      }
    }
    if (!stop) {
      for (double v : x) {
        const int w = korvel::weight(v);
        check(w == 0 || w == 1, "weight");
        if (v == 0.0 || (std::isfinite(v) && std::trunc(v) == -999.0)) check(w == 0, "missing point weight");
      }
    }
  }
  check(in.close() == 0, "close");
  return 0;
}
