#include "rgf.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string_view>

#include "records.h"

namespace korvel {
namespace {

// Header lines are taken as texts of 132 characters: the rest of a longer line
// is not looked at.
constexpr std::size_t kHeaderLength = 132;
// Row tags and row numbers are kept to this many characters, then ignored.
constexpr std::size_t kTagLength = 5;

// The fixed layout of a row: ten columns skipped (the row tag and number on
// the row's first line), then five F12.0 fields per line.
constexpr int kFixedSkip = 10;
constexpr int kFixedPerLine = 5;
constexpr int kFixedWidth = 12;
constexpr int kFixedDecimals = 0;

// Writes one free-format console record and gives the stop that follows it:
// the failure status and nothing on standard error.  A failed console write is
// kept by the stream itself and seen when the caller flushes it.
Stop report_and_stop(OutStream& console, std::string_view message) {
  FreeRecord record;
  record.text(message);
  console.write(record.str());
  return Stop{kFailureStatus, ""};
}

Stop premature_end(OutStream& console) {
  return report_and_stop(console, " *** ERROR *** premature EOF rgf encountered");
}

// Clears the entries (1..mdim-1, j) of the block.
void clear_row(std::span<double> a, int j, int mdim) {
  if (mdim - 1 <= 0) return;
  double* row = a.data() + grid_index(1, j, mdim);
  std::fill(row, row + (mdim - 1), 0.0);
}

// Reads the whole block again in the fixed layout, from `block_start`.
std::optional<Stop> read_block_fixed(std::span<double> a, LineReader& in, OutStream& console,
                                     int mdim, int ndim, const LineReader::Mark& block_start) {
  // Back to the block's first line: wherever the failed free-format row lay,
  // the fixed layout reads row 1 from there.
  if (const int st = in.seek(block_start); st != 0) {
    return Stop{IoFailure{}.status,
                "korvel_init: cannot reposition the grid file " + in.name() + ": " + io_error_text(st)};
  }
  const std::size_t count = mdim - 1 > 0 ? static_cast<std::size_t>(mdim - 1) : 0;
  for (int j = 1; j <= ndim - 1; ++j) {
    double* row = count > 0 ? a.data() + grid_index(1, j, mdim) : nullptr;
    const int st = read_fixed_row(in, row, count, kFixedSkip, kFixedPerLine, kFixedWidth, kFixedDecimals);
    if (st == -1) return premature_end(console);
    if (st != 0) return report_and_stop(console, " *** ERROR *** while reading record rgf");
  }
  return std::nullopt;
}

void check_array(std::span<double> a, int mdim, int ndim) {
  if (mdim <= 0 || ndim <= 0) return;
  const auto needed = static_cast<unsigned long long>(mdim) * static_cast<unsigned long long>(ndim);
  if (a.size() < needed) throw std::invalid_argument("RGF coordinate array smaller than mdim x ndim");
}

}  // namespace

int reargfhdr(LineReader& in, int& mmax, int& nmax) {
  for (;;) {
    const int st = in.read();
    if (st != 0) return st;
    const std::string_view line = std::string_view(in.line()).substr(0, kHeaderLength);
    if (!line.empty() && line.front() == '*') continue;  // comment line
    if (line.find("Coordinate System") == std::string_view::npos) return kRgfNoCoordinateSystem;
    break;
  }
  std::int32_t m = 0, n = 0;
  if (const int st = read_free(in, {FreeTarget::i4(m), FreeTarget::i4(n)}); st != 0) return st;
  mmax = m;
  nmax = n;
  // One more line, ignored.
  return in.read();
}

std::optional<Stop> open_rgf(LineReader& in, const std::string& name, int& mmax, int& nmax) {
  // Opened for reading only: a missing grid file is a header that cannot be
  // read, and no empty file is left behind.
  if (in.open(name) == 0 && reargfhdr(in, mmax, nmax) == 0) {
    in.set_line_limit(row_line_limit(mmax + 1LL));
    return std::nullopt;
  }
  in.close();
  return Stop{kFailureStatus, "*** ERROR readig grid file"};
}

std::optional<Stop> rgf_rows_present(LineReader& in, OutStream& console, int nmax) {
  if (nmax <= 0) return std::nullopt;
  const long long rows = 2LL * nmax;
  const LineReader::Mark block_start = in.mark();
  long long lines = 0;
  int st = 0;
  // Counting keeps no line whole: the rows are counted under the plain line
  // limit, so that a header promising enormous rows cannot make one line take
  // memory before the grid's size is checked. An over-long line is a line all
  // the same (its row is read, or fails, later under the grid's own limit).
  const std::size_t row_limit = in.line_limit();
  in.set_line_limit(kLineLimit);
  while (lines < rows && ((st = in.read()) == 0 || st == kReadLineTooLong)) ++lines;
  in.set_line_limit(row_limit);
  if (const int sk = in.seek(block_start); sk != 0) {
    return Stop{IoFailure{}.status,
                "korvel_init: cannot reposition the grid file " + in.name() + ": " + io_error_text(sk)};
  }
  if (lines < rows && st == -1) return premature_end(console);
  return std::nullopt;
}

std::optional<std::size_t> grid_entries(long long mdim, long long ndim) {
  constexpr long long kMaxExtent = std::numeric_limits<std::int32_t>::max();
  if (mdim > kMaxExtent || ndim > kMaxExtent) return std::nullopt;
  if (mdim <= 0 || ndim <= 0) return std::size_t{0};
  // Both extents fit 31 bits, so the product fits 62 bits without overflow.
  const auto entries = static_cast<unsigned long long>(mdim) * static_cast<unsigned long long>(ndim);
  if (entries > std::vector<double>().max_size()) return std::nullopt;
  return static_cast<std::size_t>(entries);
}

std::size_t row_line_limit(long long values) {
  constexpr long long kPerValue = 64;
  // Beyond 2^40 values no grid fits any memory; the bound keeps the sum exact.
  const long long n = std::clamp(values, 0LL, 1LL << 40);
  return kLineLimit + static_cast<std::size_t>(n * kPerValue);
}

unsigned long long physical_memory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  return static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(page_size);
}

namespace {

Stop not_enough_memory(long long mdim, long long ndim) {
  return Stop{kFailureStatus, "*** ERROR not enough memory for a grid of " + std::to_string(mdim) + " x " +
                                  std::to_string(ndim) + " points"};
}

}  // namespace

std::optional<Stop> check_grid_size(long long mdim, long long ndim, int arrays, unsigned long long memory) {
  const std::optional<std::size_t> entries = grid_entries(mdim, ndim);
  if (!entries) return not_enough_memory(mdim, ndim);
  if (memory == 0) return std::nullopt;
  // In floating point: entries x 8 bytes x arrays may pass 64 bits.
  const long double bytes = static_cast<long double>(*entries) * sizeof(double) * std::max(arrays, 1);
  if (bytes > static_cast<long double>(memory) * kGridMemoryShare) return not_enough_memory(mdim, ndim);
  return std::nullopt;
}

std::optional<Stop> allocate_grid_array(std::vector<double>& a, long long mdim, long long ndim,
                                        double fill) {
  a.clear();
  a.shrink_to_fit();
  const std::optional<std::size_t> entries = grid_entries(mdim, ndim);
  if (entries) {
    try {
      a.assign(*entries, fill);
      return std::nullopt;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
  }
  a.clear();
  a.shrink_to_fit();
  return not_enough_memory(mdim, ndim);
}

std::optional<Stop> ecrrea(std::span<double> a, LineReader& in, OutStream& console, int mdim, int ndim) {
  check_array(a, mdim, ndim);
  const LineReader::Mark block_start = in.mark();
  std::string tag, number;
  const std::size_t count = mdim - 1 > 0 ? static_cast<std::size_t>(mdim - 1) : 0;
  for (int j = 1; j <= ndim - 1; ++j) {
    clear_row(a, j, mdim);
    int st;
    if (count > 0) {
      st = read_free(in, {FreeTarget::text(tag, kTagLength), FreeTarget::text(number, kTagLength),
                          FreeTarget::r8s(a.data() + grid_index(1, j, mdim), count)});
    } else {
      st = read_free(in, {FreeTarget::text(tag, kTagLength), FreeTarget::text(number, kTagLength)});
    }
    if (st == -1) return premature_end(console);
    if (st != 0) return read_block_fixed(a, in, console, mdim, ndim, block_start);
  }
  return std::nullopt;
}

std::optional<Stop> reargf(LineReader& in, OutStream& console, std::span<double> x, std::span<double> y,
                           int mdim, int ndim) {
  check_array(x, mdim, ndim);
  check_array(y, mdim, ndim);
  if (std::optional<Stop> stop = ecrrea(x, in, console, mdim, ndim)) return stop;
  return ecrrea(y, in, console, mdim, ndim);
}

int weight(double value) {
  if (value == 0.0) return 0;  // either sign of zero
  // Truncation toward zero to a 32-bit integer; a NaN, or a value whose
  // integer part lies outside that range, has no such integer and counts as a
  // present point.
  if (std::isnan(value) || value <= -2147483649.0 || value >= 2147483648.0) return 1;
  return static_cast<std::int32_t>(value) == -999 ? 0 : 1;
}

}  // namespace korvel
