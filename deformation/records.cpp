#include "records.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace korvel {

namespace {

// Scratch space for one converted number.  Fixed notation of the largest
// double needs 309 digits before the point; with the sign, the point and the
// decimals this stays below kScratch as long as d <= kMaxInlineDecimals.
// Wider requests (never made by the program's records) go through a string.
constexpr int kScratch = 512;
constexpr int kMaxInlineDecimals = 180;

// Text of an infinity or a NaN that fits in w columns; empty when none fits.
std::string_view special_text(double v, int w) {
  if (std::isnan(v)) return w >= 3 ? std::string_view("NaN") : std::string_view();
  const bool neg = std::signbit(v);
  const std::string_view full = neg ? "-Infinity" : "Infinity";
  if (static_cast<int>(full.size()) <= w) return full;
  const std::string_view shorter = neg ? "-Inf" : "Inf";
  if (static_cast<int>(shorter.size()) <= w) return shorter;
  return {};
}

// Splits the output of to_chars(..., scientific, p) into its mantissa and its
// decimal exponent.  The mantissa is the text before the 'e'.
struct Scientific {
  std::string_view mantissa;
  int exponent = 0;
};

Scientific split_scientific(const char* first, const char* last) {
  const char* e = static_cast<const char*>(std::memchr(first, 'e', static_cast<std::size_t>(last - first)));
  Scientific s;
  s.mantissa = std::string_view(first, static_cast<std::size_t>(e - first));
  const char* p = e + 1;
  if (*p == '+') ++p;  // from_chars takes no plus sign
  std::from_chars(p, last, s.exponent);
  return s;
}

// Appends the exponent of an E form: the letter, the sign and `digits`
// digits; under the fixed-format rule an exponent outside -99..99 is written
// as its sign and three digits without the letter.
char* put_exponent(char* out, int exponent, int digits, bool fixed_rule) {
  const int mag = exponent < 0 ? -exponent : exponent;
  if (fixed_rule && mag > 99) {
    *out++ = exponent < 0 ? '-' : '+';
    digits = 3;
  } else {
    *out++ = 'E';
    *out++ = exponent < 0 ? '-' : '+';
  }
  char digs[8];
  int n = 0;
  int m = mag;
  do {
    digs[n++] = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0 && n < 8);
  for (int k = n; k < digits; ++k) *out++ = '0';
  while (n > 0) *out++ = digs[--n];
  return out;
}

// E form with a scale of one: sign, one digit, the point, d digits, exponent.
// Writes into out (room for kScratch characters) and returns the end.
char* format_e1(double v, int d, int exp_digits, bool fixed_rule, char* out) {
  char tmp[kScratch];
  const auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::scientific, d);
  const Scientific s = split_scientific(tmp, r.ptr);
  std::memcpy(out, s.mantissa.data(), s.mantissa.size());
  out += s.mantissa.size();
  if (d == 0) *out++ = '.';  // to_chars writes "1e+03" without the point
  return put_exponent(out, s.exponent, exp_digits, fixed_rule);
}

// E form with a scale of zero: sign, 0, the point, d significant digits and
// the exponent (the one of the Gw.d form).
char* format_e0(double v, int d, char* out) {
  char tmp[kScratch];
  const auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::scientific, d - 1);
  const Scientific s = split_scientific(tmp, r.ptr);
  const char* m = s.mantissa.data();
  const char* mend = m + s.mantissa.size();
  if (*m == '-') *out++ = *m++;
  *out++ = '0';
  *out++ = '.';
  const bool zero = (v == 0.0);
  for (; m != mend; ++m)
    if (*m != '.') *out++ = *m;
  return put_exponent(out, zero ? 0 : s.exponent + 1, 2, true);
}

// Decimal exponent of v after rounding to s significant digits (v finite and
// not zero).
int rounded_exponent(double v, int s) {
  char tmp[kScratch];
  const auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::scientific, s - 1);
  return split_scientific(tmp, r.ptr).exponent;
}

// F form without a width: the value rounded to d decimals, a point always
// present.  Returns the text in out (room for kScratch characters).
char* format_f(double v, int d, char* out) {
  const auto r = std::to_chars(out, out + kScratch - 1, v, std::chars_format::fixed, d);
  char* end = r.ptr;
  if (d == 0) *end++ = '.';
  return end;
}

// The free-format real form: width w, s significant digits, e exponent
// digits; writes exactly w characters.
void free_real_field(double v, int w, int s, int e, char* out) {
  std::memset(out, ' ', static_cast<std::size_t>(w));
  if (!std::isfinite(v)) {
    const std::string_view t = special_text(v, w);
    std::memcpy(out + (w - static_cast<int>(t.size())), t.data(), t.size());
    return;
  }
  char tmp[kScratch];
  char* end;
  int field = w;
  if (v != 0.0) {
    const int ex = rounded_exponent(v, s);
    if (ex >= -1 && ex <= s - 1) {
      // 0.1 <= |v| < 10^s after rounding: fixed point, s significant digits,
      // followed by e + 2 blanks in place of the exponent.
      end = format_f(v, s - 1 - ex, tmp);
      field = w - (e + 2);
      const int n = static_cast<int>(end - tmp);
      std::memcpy(out + (field - n), tmp, static_cast<std::size_t>(n));
      return;
    }
  }
  end = format_e1(v, s, e, false, tmp);
  const int n = static_cast<int>(end - tmp);
  std::memcpy(out + (field - n), tmp, static_cast<std::size_t>(n));
}

}  // namespace

// ---------------------------------------------------------------------------
// FixedRecord

FixedRecord& FixedRecord::clear() {
  buf_.clear();
  pos_ = 0;
  return *this;
}

char* FixedRecord::reserve_at_position(std::size_t n) {
  // Columns passed over by a skip become blanks now that a form writes
  // beyond them.
  buf_.resize(pos_ + n, ' ');
  char* p = buf_.data() + pos_;
  pos_ += n;
  return p;
}

void FixedRecord::place(std::string_view field, int w) {
  char* p = reserve_at_position(static_cast<std::size_t>(w));
  const std::size_t lead = static_cast<std::size_t>(w) - field.size();
  std::memset(p, ' ', lead);
  std::memcpy(p + lead, field.data(), field.size());
}

FixedRecord& FixedRecord::lit(std::string_view text) {
  if (!text.empty()) std::memcpy(reserve_at_position(text.size()), text.data(), text.size());
  return *this;
}

FixedRecord& FixedRecord::a(std::string_view text) { return lit(text); }

FixedRecord& FixedRecord::a(std::string_view text, int w) {
  if (w <= 0) return *this;
  if (text.size() > static_cast<std::size_t>(w)) text = text.substr(0, static_cast<std::size_t>(w));
  place(text, w);
  return *this;
}

FixedRecord& FixedRecord::x(int n) {
  if (n > 0) pos_ += static_cast<std::size_t>(n);
  return *this;
}

FixedRecord& FixedRecord::i(long long value, int w) {
  if (w <= 0) return *this;
  char tmp[24];
  const auto r = std::to_chars(tmp, tmp + sizeof tmp, value);
  const std::size_t n = static_cast<std::size_t>(r.ptr - tmp);
  if (n > static_cast<std::size_t>(w)) {
    std::memset(reserve_at_position(static_cast<std::size_t>(w)), '*', static_cast<std::size_t>(w));
  } else {
    place(std::string_view(tmp, n), w);
  }
  return *this;
}

FixedRecord& FixedRecord::f(double value, int w, int d) {
  if (w <= 0) return *this;
  if (d < 0) d = 0;
  if (!std::isfinite(value)) {
    const std::string_view t = special_text(value, w);
    if (t.empty()) {
      std::memset(reserve_at_position(static_cast<std::size_t>(w)), '*', static_cast<std::size_t>(w));
    } else {
      place(t, w);
    }
    return *this;
  }
  std::string big;
  char tmp[kScratch];
  char* first = tmp;
  char* end;
  if (d <= kMaxInlineDecimals) {
    end = format_f(value, d, tmp);
  } else {
    big.resize(static_cast<std::size_t>(d) + kScratch);
    first = big.data();
    end = std::to_chars(first, first + big.size(), value, std::chars_format::fixed, d).ptr;
  }
  std::size_t n = static_cast<std::size_t>(end - first);
  if (n > static_cast<std::size_t>(w)) {
    // The 0 before the point of a magnitude below 1 is optional.
    char* zero = (*first == '-') ? first + 1 : first;
    if (zero[0] == '0' && zero[1] == '.' && n - 1 <= static_cast<std::size_t>(w)) {
      std::memmove(zero, zero + 1, static_cast<std::size_t>(end - zero - 1));
      --n;
    }
  }
  if (n > static_cast<std::size_t>(w)) {
    std::memset(reserve_at_position(static_cast<std::size_t>(w)), '*', static_cast<std::size_t>(w));
  } else {
    place(std::string_view(first, n), w);
  }
  return *this;
}

FixedRecord& FixedRecord::e(double value, int w, int d) {
  if (w <= 0) return *this;
  if (d < 0) d = 0;
  if (d > kMaxInlineDecimals) {
    // Such a field cannot be shown usefully; it never occurs in the program.
    std::memset(reserve_at_position(static_cast<std::size_t>(w)), '*', static_cast<std::size_t>(w));
    return *this;
  }
  if (!std::isfinite(value)) {
    const std::string_view t = special_text(value, w);
    if (t.empty()) {
      std::memset(reserve_at_position(static_cast<std::size_t>(w)), '*', static_cast<std::size_t>(w));
    } else {
      place(t, w);
    }
    return *this;
  }
  char tmp[kScratch];
  char* end = format_e1(value, d, 2, true, tmp);
  const std::size_t n = static_cast<std::size_t>(end - tmp);
  if (n > static_cast<std::size_t>(w)) {
    std::memset(reserve_at_position(static_cast<std::size_t>(w)), '*', static_cast<std::size_t>(w));
  } else {
    place(std::string_view(tmp, n), w);
  }
  return *this;
}

FixedRecord& FixedRecord::g(double value, int w, int d) {
  if (w <= 0) return *this;
  if (d < 1) d = 1;
  if (d > kMaxInlineDecimals || !std::isfinite(value)) {
    const std::string_view t = std::isfinite(value) ? std::string_view() : special_text(value, w);
    if (t.empty()) {
      std::memset(reserve_at_position(static_cast<std::size_t>(w)), '*', static_cast<std::size_t>(w));
    } else {
      place(t, w);
    }
    return *this;
  }
  if (value != 0.0) {
    const int ex = rounded_exponent(value, d);
    if (ex >= -1 && ex <= d - 1) {
      // 0.1 <= |value| < 10^d after rounding to d significant digits.
      f(value, w - 4, d - 1 - ex);
      if (w - 4 <= 0) {
        std::memset(reserve_at_position(static_cast<std::size_t>(w)), '*', static_cast<std::size_t>(w));
        return *this;
      }
      // The 4 blanks that stand in place of the exponent are written, not
      // skipped: they belong to the field.
      std::memset(reserve_at_position(4), ' ', 4);
      return *this;
    }
  }
  char tmp[kScratch];
  char* end = format_e0(value, d, tmp);
  const std::size_t n = static_cast<std::size_t>(end - tmp);
  if (n > static_cast<std::size_t>(w)) {
    std::memset(reserve_at_position(static_cast<std::size_t>(w)), '*', static_cast<std::size_t>(w));
  } else {
    place(std::string_view(tmp, n), w);
  }
  return *this;
}

void FixedRecord::append_line(std::string& out) const {
  out.append(buf_);
  out.push_back('\n');
}

// ---------------------------------------------------------------------------
// FreeRecord

FreeRecord& FreeRecord::clear() {
  buf_.assign(" \n");
  col_ = 1;
  return *this;
}

void FreeRecord::new_line() {
  buf_.append(" \n");
  col_ = 1;
}

FreeRecord& FreeRecord::text(std::string_view text) {
  if (col_ + static_cast<int>(text.size()) > kLineWidth && col_ > 1) new_line();
  // Fill the lines; only a text longer than a whole line gets here more than
  // once.
  for (;;) {
    const std::size_t room = static_cast<std::size_t>(kLineWidth - col_);
    const std::size_t take = text.size() < room ? text.size() : room;
    buf_.pop_back();  // the line end goes after the new characters
    buf_.append(text.data(), take);
    buf_.push_back('\n');
    col_ += static_cast<int>(take);
    text.remove_prefix(take);
    if (text.empty()) break;
    new_line();
  }
  return *this;
}

void FreeRecord::put_numeric(std::string_view field) {
  if (col_ + static_cast<int>(field.size()) > kLineWidth && col_ > 1) new_line();
  buf_.pop_back();
  buf_.append(field);
  buf_.push_back('\n');
  col_ += static_cast<int>(field.size());
}

FreeRecord& FreeRecord::i4(std::int32_t value) {
  char field[12];
  std::memset(field, ' ', sizeof field);
  char tmp[12];
  const auto r = std::to_chars(tmp, tmp + sizeof tmp, value);
  const std::size_t n = static_cast<std::size_t>(r.ptr - tmp);
  std::memcpy(field + (sizeof field - n), tmp, n);
  put_numeric(std::string_view(field, sizeof field));
  return *this;
}

FreeRecord& FreeRecord::r4(float value) {
  char field[15];
  // The float's exact value, widened without change, rounded to 7 digits.
  free_real_field(static_cast<double>(value), 15, 7, 2, field);
  put_numeric(std::string_view(field, sizeof field));
  return *this;
}

FreeRecord& FreeRecord::r8(double value) {
  char field[24];
  free_real_field(value, 24, 15, 3, field);
  put_numeric(std::string_view(field, sizeof field));
  return *this;
}

}  // namespace korvel
