#include "spw_writer.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>

namespace quillabrand {

namespace {

constexpr std::uint64_t kPow10[] = {1,      10,      100,      1000,     10000,
                                    100000, 1000000, 10000000, 100000000};

// Widths and decimals of the file's fields.
constexpr int kGridWidth = 9, kGridDecimals = 2;      // F9.2: grid values
constexpr int kShortWidth = 10, kShortDecimals = 1;   // F10.1: radius, time, eye pressure drop
constexpr int kEyeWidth = 14, kEyeDecimals = 4;       // F14.4: eye position
constexpr int kCountWidth = 4;                        // I4: n_cols, n_rows
constexpr std::int64_t kValuesPerLine = 1000;         // a longer grid row goes on over more lines

void fill_asterisks(char* out, int w) { std::memset(out, '*', static_cast<std::size_t>(w)); }

// A text right-justified in w columns, or asterisks when it is longer.
void right_justify(char* out, int w, std::string_view text) {
  const auto width = static_cast<std::size_t>(w);
  if (text.size() > width) {
    fill_asterisks(out, w);
    return;
  }
  const std::size_t pad = width - text.size();
  std::memset(out, ' ', pad);
  std::memcpy(out + pad, text.data(), text.size());
}

std::string system_reason(int err) {
  return err != 0 ? std::generic_category().message(err) : std::string("unknown error");
}

// The one buffered output stream of a spiderweb file. Lines are assembled in our own buffer and
// handed to an unbuffered stdio stream in large blocks, so that every failure of the system's
// write shows up at the call that caused it (a full disk is not hidden in a stdio buffer until
// close). The file is closed on every path; close() also checks the close itself.
class SpwStream {
 public:
  explicit SpwStream(std::string path) : path_(std::move(path)), buffer_(new char[kBufferSize]) {
    errno = 0;
    file_ = std::fopen(path_.c_str(), "wb");
    if (file_ == nullptr) {
      throw SpwFileError("cannot open '" + path_ + "' for writing: " + system_reason(errno));
    }
    std::setvbuf(file_, nullptr, _IONBF, 0);
  }
  SpwStream(const SpwStream&) = delete;
  SpwStream& operator=(const SpwStream&) = delete;
  ~SpwStream() {
    if (file_ != nullptr) std::fclose(file_);  // only after a failure already being reported
  }

  // Room for n characters (n <= kBufferSize) at the returned address; commit(n) keeps them.
  char* reserve(std::size_t n) {
    if (kBufferSize - used_ < n) flush();
    return buffer_.get() + used_;
  }
  void commit(std::size_t n) { used_ += n; }

  void put(char c) {
    *reserve(1) = c;
    ++used_;
  }
  void text(std::string_view t) {
    while (!t.empty()) {
      if (used_ == kBufferSize) flush();
      const std::size_t n = std::min(t.size(), kBufferSize - used_);
      std::memcpy(buffer_.get() + used_, t.data(), n);
      used_ += n;
      t.remove_prefix(n);
    }
  }
  void fixed(double value, int w, int d) {
    format_fixed(reserve(static_cast<std::size_t>(w)), value, w, d);
    commit(static_cast<std::size_t>(w));
  }
  void integer(std::int64_t value, int w) {
    format_int(reserve(static_cast<std::size_t>(w)), value, w);
    commit(static_cast<std::size_t>(w));
  }

  void close() {
    flush();
    std::FILE* file = file_;
    file_ = nullptr;
    errno = 0;
    if (std::fclose(file) != 0) {
      throw SpwFileError("cannot close '" + path_ + "': " + system_reason(errno));
    }
  }

 private:
  static constexpr std::size_t kBufferSize = std::size_t{1} << 16;

  void flush() {
    if (used_ == 0) return;
    errno = 0;
    if (std::fwrite(buffer_.get(), 1, used_, file_) != used_) {
      throw SpwFileError("cannot write '" + path_ + "': " + system_reason(errno));
    }
    used_ = 0;
  }

  std::string path_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::FILE* file_ = nullptr;
};

// One quantity grid of one step: n_rows lines of n_cols F9.2 fields, a row longer than 1000
// values going on over further lines of 1000. Rows without a column are empty lines, and then
// `quantity` is not used at all: an empty grid may be handed over as a null pointer.
void write_grid(SpwStream& out, const double* quantity, std::int64_t it, std::int64_t nt,
                std::int64_t n_rows, std::int64_t n_cols) {
  const auto column_stride = static_cast<std::size_t>(nt) * static_cast<std::size_t>(n_rows);
  for (std::int64_t i = 0; i < n_rows; ++i) {
    if (n_cols <= 0) {
      out.put('\n');
      continue;
    }
    const double* value = quantity + static_cast<std::size_t>(it) +
                          static_cast<std::size_t>(i) * static_cast<std::size_t>(nt);
    std::int64_t on_line = 0;
    for (std::int64_t j = 0; j < n_cols; ++j) {
      if (on_line == kValuesPerLine) {
        out.put('\n');
        on_line = 0;
      }
      out.fixed(*value, kGridWidth, kGridDecimals);
      value += column_stride;
      ++on_line;
    }
    out.put('\n');
  }
}

}  // namespace

std::string_view trim_trailing_blanks(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

void format_int(char* out, std::int64_t value, int w) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  right_justify(out, w, std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

void format_fixed(char* out, double value, int w, int d) {
  // Not a number and the infinities are written as words (the Fortran convention, also used by
  // the deformation program's records); a flow model reading the file then stops at a clear token
  // instead of taking a made-up number. NODATA_value is never substituted: values go unchanged.
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  const int biased_exponent = static_cast<int>((bits >> 52) & 0x7ff);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased_exponent == 0x7ff) {
    right_justify(out, w, fraction != 0 ? "NaN" : negative ? "-Infinity" : "Infinity");
    return;
  }
  if (w < d + 2) {  // not even "0." and the decimals fit
    fill_asterisks(out, w);
    return;
  }
  if (biased_exponent >= 1023 + 36) {
    // |value| >= 2^36: far beyond every field of the file, so this path only decides between
    // asterisks and a long number; std::to_chars rounds the exact binary value like the fast path.
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, d);
    if (result.ec != std::errc()) {
      fill_asterisks(out, w);
    } else {
      right_justify(out, w, std::string_view(text, static_cast<std::size_t>(result.ptr - text)));
    }
    return;
  }
  // |value| = m * 2^-s exactly, with s >= 17. Then |value| * 10^d = m * 10^d / 2^s, rounded to
  // the nearest integer q (ties to even) in 128-bit integer arithmetic: exact for every double, and
  // several times faster than a general decimal conversion. m * 10^d < 2^53 * 10^8 < 2^80 and
  // q < 2^36 * 10^8 < 2^63.
  const std::uint64_t mantissa = biased_exponent != 0 ? fraction | (std::uint64_t{1} << 52) : fraction;
  const int shift = biased_exponent != 0 ? 1075 - biased_exponent : 1074;
  std::uint64_t q = 0;
  if (shift < 128) {
    const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * kPow10[d];
    q = static_cast<std::uint64_t>(scaled >> shift);
    const unsigned __int128 rest = scaled - (static_cast<unsigned __int128>(q) << shift);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    if (rest > half || (rest == half && (q & 1) != 0)) ++q;
  }  // else |value| * 10^d < 2^80 / 2^128: rounds to 0
  // Every value below zero keeps its minus sign, also when it rounds to zero (-0.004 gives
  // "-0.00"): a reader must not take a small negative value for a positive one. Negative zero is
  // no value below zero and is written as "0.00".
  const bool minus = negative && (bits << 1) != 0;
  char* p = out + w;
  for (int k = 0; k < d; ++k) {
    *--p = static_cast<char>('0' + q % 10);
    q /= 10;
  }
  *--p = '.';
  do {
    if (p == out) {
      fill_asterisks(out, w);
      return;
    }
    *--p = static_cast<char>('0' + q % 10);
    q /= 10;
  } while (q != 0);
  if (minus) {
    if (p == out) {
      fill_asterisks(out, w);
      return;
    }
    *--p = '-';
  }
  std::memset(out, ' ', static_cast<std::size_t>(p - out));
}

void write_spw_file(std::int64_t nt, std::int64_t n_rows, std::int64_t n_cols, const double* times,
                    const double* x_eye, const double* y_eye, const double* wind_speed,
                    const double* wind_from_direction, const double* p_drop,
                    std::string_view file_name, std::string_view reference_time,
                    double spw_radius) {
  const std::string_view path = trim_trailing_blanks(file_name);
  if (path.find('\0') != std::string_view::npos) {
    // The system would open the path cut at the NUL: another file.
    throw SpwFileError("cannot open '" + std::string(path.substr(0, path.find('\0'))) +
                       "' for writing: the file name holds a NUL character");
  }
  const std::string_view reference = trim_trailing_blanks(reference_time);

  SpwStream out{std::string(path)};
  out.text(
      "FileVersion    = 1.03\n"
      "filetype       = meteo_on_spiderweb_grid\n"
      "NODATA_value   = -999.000\n"
      "n_cols         = ");
  out.integer(n_cols, kCountWidth);
  out.text("\nn_rows         = ");
  out.integer(n_rows, kCountWidth);
  out.text(
      "\ngrid_unit      = m\n"
      "spw_radius     = ");
  out.fixed(spw_radius, kShortWidth, kShortDecimals);
  out.text(
      "\nspw_rad_unit   = m\n"
      "n_quantity     = 3\n"
      "quantity1      = wind_speed\n"
      "quantity2      = wind_from_direction\n"
      "quantity3      = p_drop\n"
      "unit1          = m s-1\n"
      "unit2          = degree\n"
      "unit3          = Pa\n");

  for (std::int64_t it = 0; it < nt; ++it) {
    out.text("TIME           = ");
    out.fixed(times[it], kShortWidth, kShortDecimals);
    out.text(" minutes since ");
    out.text(reference);
    out.text(" +00:00\nx_spw_eye      = ");
    out.fixed(x_eye[it], kEyeWidth, kEyeDecimals);
    out.text("\ny_spw_eye      = ");
    out.fixed(y_eye[it], kEyeWidth, kEyeDecimals);
    out.text("\np_drop_spw_eye = ");
    // The eye's pressure drop: step it, row 1, column 1 of the p_drop grids.
    out.fixed(p_drop[it], kShortWidth, kShortDecimals);
    out.put('\n');
    write_grid(out, wind_speed, it, nt, n_rows, n_cols);
    write_grid(out, wind_from_direction, it, nt, n_rows, n_cols);
    write_grid(out, p_drop, it, nt, n_rows, n_cols);
  }
  out.close();
}

}  // namespace quillabrand
