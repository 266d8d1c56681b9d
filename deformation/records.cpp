#include "records.h"

#include <bit>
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

// ---------------------------------------------------------------------------
// Exact decimal rounding in integer arithmetic.
//
// A finite double is m * 2^q with an integer m < 2^53.  The digits of a field
// are round(|v| * 10^p) for the p that puts the last digit wanted in the units
// place; for the magnitudes the records carry this product or quotient fits
// in 128 bits and is computed exactly, which is several times faster than the
// general conversion.  Halfway cases go to the even neighbour, as they do in
// std::to_chars, which handles everything outside that range.

using u128 = unsigned __int128;

constexpr int kMaxUp = 22;    // 10^22 * 2^53 < 2^127
constexpr int kMaxDown = 27;  // 10^27 < 2^90

constexpr std::uint64_t kPow10u64[20] = {1ULL,
                                         10ULL,
                                         100ULL,
                                         1000ULL,
                                         10000ULL,
                                         100000ULL,
                                         1000000ULL,
                                         10000000ULL,
                                         100000000ULL,
                                         1000000000ULL,
                                         10000000000ULL,
                                         100000000000ULL,
                                         1000000000000ULL,
                                         10000000000000ULL,
                                         100000000000000ULL,
                                         1000000000000000ULL,
                                         10000000000000000ULL,
                                         100000000000000000ULL,
                                         1000000000000000000ULL,
                                         10000000000000000000ULL};

// n / 10^d (0 <= d <= 19) by a constant divisor per case: a multiplication
// in place of a hardware division.
inline std::uint64_t div_pow10(std::uint64_t n, int d) {
  switch (d) {
#define KORVEL_CASE(k) \
  case k:              \
    return n / kPow10u64[k];
    KORVEL_CASE(0) KORVEL_CASE(1) KORVEL_CASE(2) KORVEL_CASE(3) KORVEL_CASE(4)
    KORVEL_CASE(5) KORVEL_CASE(6) KORVEL_CASE(7) KORVEL_CASE(8) KORVEL_CASE(9)
    KORVEL_CASE(10) KORVEL_CASE(11) KORVEL_CASE(12) KORVEL_CASE(13) KORVEL_CASE(14)
    KORVEL_CASE(15) KORVEL_CASE(16) KORVEL_CASE(17) KORVEL_CASE(18) KORVEL_CASE(19)
#undef KORVEL_CASE
    default:
      return 0;  // not reached: every caller passes 0 <= d <= 19
  }
}

// For k from kPow10GuessMin to kPow10GuessMax, the least double not below
// 10^k (10^k itself where it is a double): |v| >= kPow10Guess[k] proves
// |v| >= 10^k, so that a guess of the decimal exponent made with it is never
// too large.
constexpr int kPow10GuessMin = -30;
constexpr int kPow10GuessMax = 30;
constexpr double kPow10Guess[] = {
    0x1.4484bfeebc2a0p-100, 0x1.95a5efea6b348p-97, 0x1.fb0f6be50601ap-94, 0x1.3ce9a36f23c10p-90,
    0x1.8c240c4aecb14p-87, 0x1.ef2d0f5da7dd9p-84, 0x1.357c299a88ea8p-80, 0x1.82db34012b252p-77,
    0x1.e392010175ee6p-74, 0x1.2e3b40a0e9b50p-70, 0x1.79ca10c924224p-67, 0x1.d83c94fb6d2adp-64,
    0x1.2725dd1d243acp-60, 0x1.70ef54646d497p-57, 0x1.cd2b297d889bdp-54, 0x1.203af9ee75616p-50,
    0x1.6849b86a12b9cp-47, 0x1.c25c268497682p-44, 0x1.19799812dea12p-40, 0x1.5fd7fe1796496p-37,
    0x1.b7cdfd9d7bdbbp-34, 0x1.12e0be826d695p-30, 0x1.5798ee2308c3ap-27, 0x1.ad7f29abcaf49p-24,
    0x1.0c6f7a0b5ed8ep-20, 0x1.4f8b588e368f1p-17, 0x1.a36e2eb1c432dp-14, 0x1.0624dd2f1a9fcp-10,
    0x1.47ae147ae147bp-7, 0x1.999999999999ap-4, 0x1.0000000000000p+0, 0x1.4000000000000p+3,
    0x1.9000000000000p+6, 0x1.f400000000000p+9, 0x1.3880000000000p+13, 0x1.86a0000000000p+16,
    0x1.e848000000000p+19, 0x1.312d000000000p+23, 0x1.7d78400000000p+26, 0x1.dcd6500000000p+29,
    0x1.2a05f20000000p+33, 0x1.74876e8000000p+36, 0x1.d1a94a2000000p+39, 0x1.2309ce5400000p+43,
    0x1.6bcc41e900000p+46, 0x1.c6bf526340000p+49, 0x1.1c37937e08000p+53, 0x1.6345785d8a000p+56,
    0x1.bc16d674ec800p+59, 0x1.158e460913d00p+63, 0x1.5af1d78b58c40p+66, 0x1.b1ae4d6e2ef50p+69,
    0x1.0f0cf064dd592p+73, 0x1.52d02c7e14af7p+76, 0x1.a784379d99db5p+79, 0x1.08b2a2c280291p+83,
    0x1.4adf4b7320335p+86, 0x1.9d971e4fe8402p+89, 0x1.027e72f1f1282p+93, 0x1.431e0fae6d722p+96,
    0x1.93e5939a08ceap+99,
};
static_assert(sizeof kPow10Guess / sizeof kPow10Guess[0] == kPow10GuessMax - kPow10GuessMin + 1);

u128 pow10_128(int p) {
  u128 r = kPow10u64[p < 19 ? p : 19];
  for (int k = 19; k < p; ++k) r *= 10;
  return r;
}

int bit_length(u128 x) {
  const std::uint64_t hi = static_cast<std::uint64_t>(x >> 64);
  if (hi != 0) return 128 - __builtin_clzll(hi);
  const std::uint64_t lo = static_cast<std::uint64_t>(x);
  return lo != 0 ? 64 - __builtin_clzll(lo) : 0;
}

// |v| = m * 2^q (v finite; m is 0 for a zero).
void decompose(double v, std::uint64_t& m, int& q) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const int be = static_cast<int>((bits >> 52) & 0x7ff);
  m = bits & ((1ULL << 52) - 1);
  if (be == 0) {
    q = -1074;  // subnormal
  } else {
    m |= 1ULL << 52;
    q = be - 1075;
  }
}

// n = round(m * 2^q * 10^p), halfway to even.  False when the exact
// computation would leave 128 bits or n exceeds 64 bits.
bool scaled_round(std::uint64_t m, int q, int p, std::uint64_t& n) {
  if (p > kMaxUp || p < -kMaxDown) return false;
  u128 a = m;
  u128 r;
  if (p >= 0) {
    a = p <= 19 ? a * kPow10u64[p] : a * pow10_128(p);
    if (q >= 0) {
      if (bit_length(a) + q > 126) return false;
      r = a << q;
    } else {
      const int s = -q;
      if (s >= 128) {
        r = 0;  // a < 2^127 <= half of 2^s
      } else {
        r = a >> s;
        const u128 rem = a - (r << s);
        const u128 half = static_cast<u128>(1) << (s - 1);
        if (rem > half || (rem == half && (r & 1) != 0)) ++r;
      }
    }
  } else {
    u128 b = pow10_128(-p);
    if (q >= 0) {
      if (bit_length(a) + q > 126) return false;
      a <<= q;
    } else {
      if (bit_length(b) - q > 126) return false;
      b <<= -q;
    }
    r = a / b;
    const u128 twice = (a - r * b) << 1;
    if (twice > b || (twice == b && (r & 1) != 0)) ++r;
  }
  if ((r >> 64) != 0) return false;
  n = static_cast<std::uint64_t>(r);
  return true;
}

// n = round(m * 2^q * 10^p), halfway to even, for the common case of a
// value with a fractional part (q < 0) and 0 <= p <= 19: the product
// m * 10^p < 2^53 * 10^19 < 2^117 is exact in 128 bits and the rounding is a
// shift and a look at the bits shifted out.  False outside that case or when
// n exceeds 64 bits; scaled_round covers the rest.
inline bool scaled_round_fast(std::uint64_t m, int q, int p, std::uint64_t& n) {
  if (q >= 0 || p < 0 || p > 19) return false;
  const int s = -q;
  if (s >= 118) {  // m * 10^p < 2^117 <= 2^(s-1): below one half
    n = 0;
    return true;
  }
  const u128 a = static_cast<u128>(m) * kPow10u64[p];
  u128 r = a >> s;
  const u128 rem = a & ((static_cast<u128>(1) << s) - 1);
  const u128 half = static_cast<u128>(1) << (s - 1);
  r += (rem > half || (rem == half && (r & 1) != 0)) ? 1 : 0;
  if ((r >> 64) != 0) return false;
  n = static_cast<std::uint64_t>(r);
  return true;
}

inline bool scaled_round_any(std::uint64_t m, int q, int p, std::uint64_t& n) {
  return scaled_round_fast(m, q, p, n) || scaled_round(m, q, p, n);
}

// |v| (finite, not zero) rounded to s significant digits (1 <= s <= 18):
// n holds exactly s digits and |v| ~ n * 10^(x - s + 1).  False outside the
// exact range.
bool round_significant(double v, int s, std::uint64_t& n, int& x) {
  std::uint64_t m;
  int q;
  decompose(v, m, q);
  const int e2 = q + 63 - __builtin_clzll(m);  // 2^e2 <= |v| < 2^(e2+1)
  x = (e2 * 78913) >> 18;                      // floor(e2 log10 2): x or x - 1
  // x is raised by one where |v| is surely at least 10^(x+1); the guess
  // stays at or below the exponent of |v|, from which the loop below moves
  // up to the exponent of the rounded value.
  if (x >= kPow10GuessMin - 1 && x < kPow10GuessMax && std::fabs(v) >= kPow10Guess[x + 1 - kPow10GuessMin]) ++x;
  for (int tries = 0; tries < 3; ++tries) {
    if (!scaled_round_any(m, q, s - 1 - x, n)) return false;
    if (n >= kPow10u64[s]) {
      if (n == kPow10u64[s]) {  // rounded up to the next power of ten
        n = kPow10u64[s - 1];
        ++x;
        return true;
      }
      ++x;
      continue;
    }
    if (n < kPow10u64[s - 1]) {
      --x;
      continue;
    }
    return true;
  }
  return false;
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of n to the left of `end`, at least `count` of
// them (leading zeros added); returns the first character written.
char* digits_backward(char* end, std::uint64_t n, int count) {
  char* p = end;
  while (n >= 100) {
    const std::size_t k = static_cast<std::size_t>(n % 100) * 2;
    n /= 100;
    p -= 2;
    p[0] = kDigitPairs[k];
    p[1] = kDigitPairs[k + 1];
  }
  if (n >= 10) {
    const std::size_t k = static_cast<std::size_t>(n) * 2;
    p -= 2;
    p[0] = kDigitPairs[k];
    p[1] = kDigitPairs[k + 1];
  } else {
    *--p = static_cast<char>('0' + n);
  }
  while (end - p < count) *--p = '0';
  return p;
}

// ---------------------------------------------------------------------------
// Digits by whole words.
//
// On a little-endian machine the bytes of an integer lie in memory from the
// least significant up, so a word whose low byte holds the first digit can be
// stored as text in one go.  A number below 10^15 becomes a 16-byte word of
// its 15 digits (leading zeros included) and the point, which is then stored
// into the record with a single unaligned store.

constexpr bool kWordDigits = std::endian::native == std::endian::little;

// The 8 decimal digits of v < 10^8, leading zeros included, the first digit
// in the low byte.  The number is split into two halves of 4 digits, each of
// those into 2 + 2 and each of these into 1 + 1, all halves side by side in
// one register: (y * 10486) >> 20 is y / 100 for y < 10^4 and (z * 103) >> 10
// is z / 10 for z < 100.
inline std::uint64_t eight_digits(std::uint32_t v) {
  const std::uint64_t x = v;
  const std::uint64_t y = (x / 10000) | ((x % 10000) << 32);
  const std::uint64_t h2 = ((y * 10486) >> 20) & 0x0000007F0000007FULL;
  const std::uint64_t z = h2 | ((y - 100 * h2) << 16);
  const std::uint64_t h1 = ((z * 103) >> 10) & 0x000F000F000F000FULL;
  return (h1 | ((z - 10 * h1) << 8)) + 0x3030303030303030ULL;
}

// The text of n * 10^-d (n < 10^15, 0 <= d <= 15) as 16 bytes: 15 - d digits
// before the point (leading zeros included), the point, d digits.
inline u128 fixed_word(std::uint64_t n, int d) {
  const std::uint64_t hi = n / 100000000;  // below 10^7: its first digit is a 0
  const u128 digits = (static_cast<u128>(eight_digits(static_cast<std::uint32_t>(n - hi * 100000000))) << 64 |
                       eight_digits(static_cast<std::uint32_t>(hi))) >>
                      8;  // the 15 digits, the leading 0 dropped
  const int at = 8 * (15 - d);  // bit offset of the point
  const u128 low = at == 0 ? 0 : (static_cast<u128>(1) << at) - 1;
  return (digits & low) | (static_cast<u128>('.') << at) | ((digits & ~low) << 8);
}

// Number of decimal digits of n (none for 0).
inline int decimal_length(std::uint64_t n) {
  const int t = ((64 - __builtin_clzll(n | 1)) * 1233) >> 12;  // floor or ceiling of log10
  return t + (n >= kPow10u64[t] ? 1 : 0);
}

// Decimal digits of n, exactly `count` of them (leading zeros added).
char* put_digits(char* out, std::uint64_t n, int count) {
  char tmp[24];
  char* first = digits_backward(tmp + sizeof tmp, n, count);
  const std::size_t len = static_cast<std::size_t>(tmp + sizeof tmp - first);
  std::memcpy(out, first, len);
  return out + len;
}

// Fixed-point text of n * 10^-dec with its sign: at least one digit before
// the point, the point always present.
char* layout_fixed(bool neg, std::uint64_t n, int dec, char* out) {
  char tmp[64];
  char* end = tmp + sizeof tmp;
  // The decimals, then the point, then the whole part (at least one digit).
  const std::uint64_t whole = div_pow10(n, dec);
  char* p = dec > 0 ? digits_backward(end, n - whole * kPow10u64[dec], dec) : end;
  *--p = '.';
  p = digits_backward(p, whole, 1);
  if (neg) *--p = '-';
  const std::size_t len = static_cast<std::size_t>(end - p);
  std::memcpy(out, p, len);
  return out + len;
}

// E form with a scale of one: sign, one digit, the point, d digits, exponent.
// Writes into out (room for kScratch characters) and returns the end.
char* format_e1(double v, int d, int exp_digits, bool fixed_rule, char* out) {
  std::uint64_t n = 0;
  int x = 0;  // a zero is written with the exponent 0
  if (d + 1 <= 18 && (v == 0.0 || round_significant(v, d + 1, n, x))) {
    if (std::signbit(v)) *out++ = '-';
    char digits[24];
    put_digits(digits, n, d + 1);
    *out++ = digits[0];
    *out++ = '.';
    std::memcpy(out, digits + 1, static_cast<std::size_t>(d));
    out += d;
    return put_exponent(out, x, exp_digits, fixed_rule);
  }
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
  std::uint64_t n = 0;
  int x = -1;  // a zero is written with the exponent 0
  const bool fast = v == 0.0 ? d <= 18 : (d <= 18 && round_significant(v, d, n, x));
  if (fast) {
    if (std::signbit(v)) *out++ = '-';
    *out++ = '0';
    *out++ = '.';
    out = put_digits(out, n, d);
    return put_exponent(out, x + 1, 2, true);
  }
  char tmp[kScratch];
  const auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::scientific, d - 1);
  const Scientific s = split_scientific(tmp, r.ptr);
  const char* m = s.mantissa.data();
  const char* mend = m + s.mantissa.size();
  if (*m == '-') *out++ = *m++;
  *out++ = '0';
  *out++ = '.';
  for (; m != mend; ++m)
    if (*m != '.') *out++ = *m;
  return put_exponent(out, v == 0.0 ? 0 : s.exponent + 1, 2, true);
}

// Decimal exponent of v after rounding to s significant digits (v finite and
// not zero).
int rounded_exponent(double v, int s) {
  std::uint64_t n;
  int x;
  if (s <= 18 && round_significant(v, s, n, x)) return x;
  char tmp[kScratch];
  const auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::scientific, s - 1);
  return split_scientific(tmp, r.ptr).exponent;
}

// F form without a width: the value rounded to d decimals, a point always
// present.  Returns the text in out (room for kScratch characters).
char* format_f(double v, int d, char* out) {
  std::uint64_t m;
  int q;
  decompose(v, m, q);
  std::uint64_t n;
  if (d <= 19 && scaled_round_any(m, q, d, n)) return layout_fixed(std::signbit(v), n, d, out);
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
  if (v != 0.0) {
    std::uint64_t n;
    int ex;
    const bool exact = round_significant(v, s, n, ex);
    if (kWordDigits && exact && s <= 15 && ex >= -1 && ex <= s - 1) {
      // The fixed-point form below, its s digits and the point made as one
      // word: ex + 1 digits before the point (none for ex = -1, where a 0
      // stands before it), s - 1 - ex after it.
      const u128 text = fixed_word(n, s - 1 - ex) >> (8 * (15 - s));
      char word[16];
      std::memcpy(word, &text, sizeof word);
      char* first = out + (w - (e + 2)) - (s + 1);
      std::memcpy(first, word, static_cast<std::size_t>(s + 1));
      if (ex == -1) *--first = '0';
      if (std::signbit(v)) first[-1] = '-';
      return;
    }
    if (!exact) ex = rounded_exponent(v, s);
    if (ex >= -1 && ex <= s - 1) {
      // 0.1 <= |v| < 10^s after rounding: fixed point, s significant digits,
      // followed by e + 2 blanks in place of the exponent.  The digits of the
      // rounding to s significant digits are the digits of this field.
      end = exact ? layout_fixed(std::signbit(v), n, s - 1 - ex, tmp) : format_f(v, s - 1 - ex, tmp);
      const int field = w - (e + 2);
      const int len = static_cast<int>(end - tmp);
      std::memcpy(out + (field - len), tmp, static_cast<std::size_t>(len));
      return;
    }
  }
  std::uint64_t n;
  int ex;
  if (kWordDigits && s == 15 && e == 3 && v != 0.0 && round_significant(v, 16, n, ex)) {
    // 1P,E24.15 with E+nnn: the 16 digits of n as one word, its first digit
    // moved before the point.
    const std::uint64_t hi = n / 100000000;
    const u128 digits = static_cast<u128>(eight_digits(static_cast<std::uint32_t>(n - hi * 100000000))) << 64 |
                        eight_digits(static_cast<std::uint32_t>(hi));
    char* first = out + (w - 22);
    if (std::signbit(v)) first[-1] = '-';
    first[0] = static_cast<char>(digits & 0xff);
    first[1] = '.';
    const u128 rest = digits >> 8;  // 15 digits and a zero byte, which the E replaces
    std::memcpy(first + 2, &rest, sizeof rest);
    const int mag = ex < 0 ? -ex : ex;  // at most 324
    first[17] = 'E';
    first[18] = ex < 0 ? '-' : '+';
    first[19] = static_cast<char>('0' + mag / 100);
    first[20] = static_cast<char>('0' + mag / 10 % 10);
    first[21] = static_cast<char>('0' + mag % 10);
    return;
  }
  end = format_e1(v, s, e, false, tmp);
  const int len = static_cast<int>(end - tmp);
  std::memcpy(out + (w - len), tmp, static_cast<std::size_t>(len));
}

// Spare bytes kept after the record, so that a field of blanks can be laid
// down in whole 8-byte words and a field's text stored as one 16-byte word.
constexpr std::size_t kSlack = 16;

// w blanks at p (with kSlack writable bytes after p + w).
inline void blank_fill(char* p, int w) {
  for (int k = 0; k < w; k += 8) std::memcpy(p + k, "        ", 8);
}

inline int count_digits(std::uint64_t x) {
  int c = 1;
  while (c < 20 && x >= kPow10u64[c]) ++c;
  return c;
}

}  // namespace

// ---------------------------------------------------------------------------
// FixedRecord

FixedRecord& FixedRecord::clear() {
  len_ = 0;
  pos_ = 0;
  return *this;
}

inline char* FixedRecord::reserve_at_position(std::size_t n) {
  const std::size_t need = pos_ + n;
  // kSlack spare bytes let blank_fill store whole words past the field.
  if (need + kSlack > buf_.size()) [[unlikely]]
    buf_.resize(need + kSlack < 256 ? 256 : 2 * (need + kSlack));
  char* data = buf_.data();
  // Columns passed over by a skip become blanks now that a form writes
  // beyond them (the words past pos_ fall in the field or the slack).
  if (pos_ > len_) blank_fill(data + len_, static_cast<int>(pos_ - len_));
  char* p = data + pos_;
  pos_ = need;
  len_ = need;
  return p;
}

void FixedRecord::place(std::string_view field, int w) {
  char* p = reserve_at_position(static_cast<std::size_t>(w));
  const std::size_t lead = static_cast<std::size_t>(w) - field.size();
  std::memset(p, ' ', lead);
  std::memcpy(p + lead, field.data(), field.size());
}

void FixedRecord::stars(int w) {
  std::memset(reserve_at_position(static_cast<std::size_t>(w)), '*', static_cast<std::size_t>(w));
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
    stars(w);
  } else {
    place(std::string_view(tmp, n), w);
  }
  return *this;
}

// Kept inline: it is on the path of every F field of every row.
[[gnu::always_inline]] inline char* FixedRecord::fixed_field(std::uint64_t n, int d, int w, bool neg, int& whole) {
  whole = decimal_length(n) - d;  // digits before the point
  if (whole < 1) whole = 1;
  const int len = (neg ? 1 : 0) + whole + 1 + d;
  if (len > w) {
    // The 0 before the point of a magnitude below 1 is optional.
    if (n >= kPow10u64[d] || len - 1 > w) {
      stars(w);
      return nullptr;
    }
    whole = 0;
  }
  char* p = reserve_at_position(static_cast<std::size_t>(w));
  blank_fill(p, w);
  return p;
}

FixedRecord& FixedRecord::f(double value, int w, int d) {
  if (w <= 0) return *this;
  if (d < 0) d = 0;
  if (!std::isfinite(value)) {
    const std::string_view t = special_text(value, w);
    if (t.empty()) {
      stars(w);
    } else {
      place(t, w);
    }
    return *this;
  }
  if (kWordDigits && d <= 14) {
    // Common case: n = round(|value| * 10^d) below 10^15, its text made as
    // one word and stored at the end of the field.
    std::uint64_t m;
    int q;
    decompose(value, m, q);
    std::uint64_t n;
    const bool exact = scaled_round_fast(m, q, d, n);
    if (exact && n < kPow10u64[8] && d >= 1 && d <= 7) {
      // Below 10^8, as most fields of the rows are: the 8 digits of n as one
      // word, stored twice, once for the digits before the point and once,
      // one column further right, for the d digits after it.
      const bool neg = std::signbit(value);
      int whole;
      char* p = fixed_field(n, d, w, neg, whole);
      if (p == nullptr) return *this;
      const std::uint64_t digits = eight_digits(static_cast<std::uint32_t>(n));
      char* point = p + w - d - 1;
      char* first = point - whole;
      // The bytes past the text land in the slack after the record.
      const std::uint64_t lead = digits >> (8 * (8 - d - whole));  // 8 - d - whole < 8
      std::memcpy(first, &lead, sizeof lead);
      const std::uint64_t tail = digits >> (8 * (8 - d));          // 1 <= d <= 7 here
      std::memcpy(point + 1, &tail, sizeof tail);
      *point = '.';
      if (neg) first[-1] = '-';
      return *this;
    }
    if (exact && n < kPow10u64[15]) {
      const bool neg = std::signbit(value);
      int whole;
      char* p = fixed_field(n, d, w, neg, whole);
      if (p == nullptr) return *this;
      // The word's bytes past the text land in the slack after the record.
      const u128 text = fixed_word(n, d) >> (8 * (15 - d - whole));
      char* first = p + w - (whole + 1 + d);
      std::memcpy(first, &text, sizeof text);
      if (neg) first[-1] = '-';
      return *this;
    }
  }
  if (d <= 19) {
    // Exact integer path: n = round(|value| * 10^d), written straight into
    // the record from its last column.
    std::uint64_t m;
    int q;
    decompose(value, m, q);
    std::uint64_t n;
    if (scaled_round_any(m, q, d, n)) {
      const bool neg = std::signbit(value);
      const std::uint64_t scale = kPow10u64[d];
      const std::uint64_t whole = div_pow10(n, d);
      int len = (neg ? 1 : 0) + count_digits(whole) + 1 + d;
      bool zero_dropped = false;
      if (len > w) {
        // The 0 before the point of a magnitude below 1 is optional.
        if (whole != 0 || len - 1 > w) {
          stars(w);
          return *this;
        }
        zero_dropped = true;
      }
      char* p = reserve_at_position(static_cast<std::size_t>(w));
      blank_fill(p, w);
      char* e = p + w;
      if (d > 0) e = digits_backward(e, n - whole * scale, d);
      *--e = '.';
      if (!zero_dropped) e = digits_backward(e, whole, 1);
      if (neg) *--e = '-';
      return *this;
    }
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
    stars(w);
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
    stars(w);
    return *this;
  }
  if (!std::isfinite(value)) {
    const std::string_view t = special_text(value, w);
    if (t.empty()) {
      stars(w);
    } else {
      place(t, w);
    }
    return *this;
  }
  if (d + 1 <= 18) {
    // Exact integer path: d + 1 significant digits and the exponent, written
    // straight into the record from its last column.
    std::uint64_t n = 0;
    int x = 0;
    if (value == 0.0 || round_significant(value, d + 1, n, x)) {
      const bool neg = std::signbit(value);
      const int len = (neg ? 1 : 0) + 2 + d + 4;
      if (len > w) {
        stars(w);
        return *this;
      }
      char* p = reserve_at_position(static_cast<std::size_t>(w));
      blank_fill(p, w);
      char* e = p + w;
      const int mag = x < 0 ? -x : x;
      if (mag > 99) {
        e = digits_backward(e, static_cast<std::uint64_t>(mag), 3);
        *--e = x < 0 ? '-' : '+';
      } else {
        e = digits_backward(e, static_cast<std::uint64_t>(mag), 2);
        *--e = x < 0 ? '-' : '+';
        *--e = 'E';
      }
      const std::uint64_t scale = kPow10u64[d];
      const std::uint64_t lead = div_pow10(n, d);
      if (d > 0) e = digits_backward(e, n - lead * scale, d);
      *--e = '.';
      *--e = static_cast<char>('0' + lead);
      if (neg) *--e = '-';
      return *this;
    }
  }
  char tmp[kScratch];
  char* end = format_e1(value, d, 2, true, tmp);
  const std::size_t n = static_cast<std::size_t>(end - tmp);
  if (n > static_cast<std::size_t>(w)) {
    stars(w);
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
      stars(w);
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
        stars(w);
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
    stars(w);
  } else {
    place(std::string_view(tmp, n), w);
  }
  return *this;
}

void FixedRecord::append_line(std::string& out) const {
  out.append(buf_.data(), len_);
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
  // The field goes where the line end stood; the line end follows it.
  const std::size_t at = buf_.size() - 1;
  buf_.resize(at + field.size() + 1);
  std::memcpy(buf_.data() + at, field.data(), field.size());
  buf_[at + field.size()] = '\n';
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
