// Fixed-format fields and free-format records: exact bytes.
#include "records.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace korvel {
namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

enum class Form { F, E, G };

struct RealCase {
  Form form;
  double value;
  int w, d;
  const char* expected;
};

std::string field(const RealCase& c) {
  FixedRecord r;
  switch (c.form) {
    case Form::F: r.f(c.value, c.w, c.d); break;
    case Form::E: r.e(c.value, c.w, c.d); break;
    case Form::G: r.g(c.value, c.w, c.d); break;
  }
  return std::string(r.str());
}

TEST(FixedRecord, RealFields) {
  const RealCase cases[] = {
      // F forms
      {Form::F, 123.45678, 10, 4, "  123.4568"},
      {Form::F, -0.5, 10, 4, "   -0.5000"},
      {Form::F, 123456.0, 10, 4, "**********"},
      {Form::F, -0.5, 6, 4, "-.5000"},        // no room for the 0 before the point
      {Form::F, 0.5, 5, 4, ".5000"},
      {Form::F, -0.5, 5, 4, "*****"},
      {Form::F, 12345678.9, 10, 1, "12345678.9"},  // exactly fills the field
      {Form::F, 123456789.0, 10, 1, "**********"},
      {Form::F, 3.7, 4, 0, "  4."},           // F w.0 keeps its point
      {Form::F, 0.3, 4, 0, "  0."},
      {Form::F, 1.0 / 3.0, 14, 6, "      0.333333"},
      {Form::F, -2.0 / 3.0, 14, 8, "   -0.66666667"},
      {Form::F, 0.04, 6, 1, "   0.0"},
      {Form::F, -0.04, 6, 1, "  -0.0"},       // a negative value rounded to zero keeps its sign
      {Form::F, -0.0, 6, 1, "  -0.0"},
      {Form::F, 1e300, 14, 1, "**************"},
      {Form::F, kInf, 14, 8, "      Infinity"},
      {Form::F, -kInf, 14, 8, "     -Infinity"},
      {Form::F, kNaN, 14, 8, "           NaN"},
      {Form::F, kInf, 6, 1, "   Inf"},        // narrow fields: the short form
      {Form::F, -kInf, 6, 1, "  -Inf"},
      {Form::F, -kInf, 8, 1, "    -Inf"},
      {Form::F, kInf, 8, 1, "Infinity"},
      {Form::F, kNaN, 2, 1, "**"},
      {Form::F, -kInf, 3, 1, "***"},
      // 1P,E forms
      {Form::E, 1234.5, 20, 10, "    1.2345000000E+03"},
      {Form::E, 1.0e-120, 20, 10, "    1.0000000000-120"},
      {Form::E, 0.0, 20, 10, "    0.0000000000E+00"},
      {Form::E, -0.000123, 13, 3, "   -1.230E-04"},
      {Form::E, 9.9996, 13, 3, "    1.000E+01"},   // the rounding carries into the exponent
      {Form::E, 1.0e99, 20, 10, "    1.0000000000E+99"},
      {Form::E, 1.0e100, 20, 10, "    1.0000000000+100"},
      {Form::E, -1.0e-300, 13, 3, "   -1.000-300"},
      {Form::E, 5e-324, 13, 3, "    4.941-324"},   // smallest subnormal
      {Form::E, -1234.6, 10, 3, "-1.235E+03"},
      {Form::E, -1234.6, 9, 3, "*********"},
      {Form::E, 7.0, 6, 0, "7.E+00"},
      {Form::E, kInf, 13, 3, "     Infinity"},
      {Form::E, -kInf, 20, 10, "           -Infinity"},
      {Form::E, kNaN, 13, 3, "          NaN"},
      // G forms
      {Form::G, 1234.56, 11, 4, "  1235.    "},
      {Form::G, 0.1, 11, 4, " 0.1000    "},
      {Form::G, -3.14159, 11, 4, " -3.142    "},
      {Form::G, 0.05, 11, 4, " 0.5000E-01"},
      {Form::G, 12346.0, 11, 4, " 0.1235E+05"},
      {Form::G, 9999.6, 11, 4, " 0.1000E+05"},  // rounds to 10^4: E form
      {Form::G, 0.099996, 11, 4, " 0.1000    "},  // rounds up to 0.1000: F form
      {Form::G, 0.0, 11, 4, " 0.0000E+00"},
      {Form::G, -1.0e-120, 11, 4, "-0.1000-119"},
      {Form::G, kNaN, 11, 4, "        NaN"},
  };
  for (const RealCase& c : cases) {
    EXPECT_EQ(field(c), c.expected) << "form " << static_cast<int>(c.form) << " value " << c.value
                                    << " w " << c.w << " d " << c.d;
  }
}

TEST(FixedRecord, IntegerAndTextFields) {
  struct Case {
    long long v;
    int w;
    const char* expected;
  };
  const Case ints[] = {{42, 5, "   42"},   {12, 1, "*"},     {-999, 4, "-999"},
                       {-999, 3, "***"},  {0, 6, "     0"}, {2147483647, 10, "2147483647"},
                       {-2147483648LL, 11, "-2147483648"}};
  for (const Case& c : ints) {
    FixedRecord r;
    r.i(c.v, c.w);
    EXPECT_EQ(r.str(), c.expected) << c.v << " in I" << c.w;
  }

  FixedRecord r;
  EXPECT_EQ(r.clear().a("label", 10).str(), "     label");
  EXPECT_EQ(r.clear().a("abcdefghijkl", 10).str(), "abcdefghij");
  EXPECT_EQ(r.clear().a("ab  ").str(), "ab  ");  // trailing blanks belong to form A
  EXPECT_EQ(r.clear().a("").str(), "");
}

TEST(FixedRecord, SkipsWriteNothingOfTheirOwn) {
  FixedRecord r;
  EXPECT_EQ(r.lit("*").a("X(km)", 10).x(1).str(), "*     X(km)");
  EXPECT_EQ(r.clear().lit("a").x(2).lit("b").str(), "a  b");
  EXPECT_EQ(r.clear().x(3).i(7, 2).str(), "    7");
  EXPECT_EQ(r.clear().x(5).str(), "");

  // A header of seven labels, each A10 followed by 1X, ends with its last
  // label and not with a blank.
  r.clear().lit("*");
  for (const char* label : {"X(km)", "Y(km)", "uEast(mm)", "uNorth(mm)", "uUp(mm)", "normu(mm)", "korvel(mm)"})
    r.a(label, 10).x(1);
  EXPECT_EQ(r.str(),
            "*     X(km)      Y(km)  uEast(mm) uNorth(mm)    uUp(mm)  normu(mm) korvel(mm)");
  EXPECT_EQ(r.size(), 77u);

  // A count line of the console: forms A, 1X, I5.
  r.clear().a("Number of fault segments read in: ").x(1).i(3, 5);
  EXPECT_EQ(r.str(), "Number of fault segments read in:      3");
  std::string out = "x";
  r.append_line(out);
  EXPECT_EQ(out, "xNumber of fault segments read in:      3\n");
}

TEST(FixedRecord, LongRecordsHaveNoLengthLimit) {
  FixedRecord r;
  for (int k = 0; k < 12; ++k) r.e(1.0 + k, 20, 10).x(1);
  EXPECT_EQ(r.size(), 12u * 21u - 1u);
  EXPECT_EQ(r.str().substr(231), "    1.2000000000E+01");
}

// The C library's correctly rounded conversions, as an independent oracle.
std::string c_fixed(double v, int w, int d) {
  char ref[512];
  std::snprintf(ref, sizeof ref, "%#*.*f", w, d, v);  // # keeps the point of d = 0
  std::string s = ref;
  return s.size() > static_cast<std::size_t>(w) ? std::string(static_cast<std::size_t>(w), '*') : s;
}

// Mantissa with d decimals and the decimal exponent, from %.*e.
std::string c_mantissa(double v, int d, int& ex) {
  char ref[512];
  std::snprintf(ref, sizeof ref, "%.*e", d, v);
  std::string c = ref;
  const std::size_t e = c.find('e');
  ex = std::atoi(c.c_str() + e + 1);
  return c.substr(0, e);
}

std::string c_exponent(int ex, int digits, bool drop_letter) {
  std::string t = ex < 0 ? "-" : "+";
  std::string mag = std::to_string(ex < 0 ? -ex : ex);
  if (drop_letter && mag.size() > 2) return t + mag;
  while (mag.size() < static_cast<std::size_t>(digits)) mag = "0" + mag;
  return "E" + t + mag;
}

std::string right(const std::string& s, int w) {
  return s.size() > static_cast<std::size_t>(w) ? std::string(static_cast<std::size_t>(w), '*')
                                                : std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// The digits of F and E fields and of double-precision free-format items,
// checked on random values of many magnitudes (ties between two results are
// practically never met by such values).
TEST(FixedRecord, DigitsAgreeWithIndependentConversion) {
  std::mt19937_64 gen(12345);
  std::uniform_real_distribution<double> mant(-10.0, 10.0);
  std::uniform_int_distribution<int> expo(-40, 40);
  FixedRecord r;
  for (int n = 0; n < 40000; ++n) {
    const double v = mant(gen) * std::pow(10.0, n % 4 == 0 ? expo(gen) : expo(gen) / 5);
    ASSERT_EQ(r.clear().f(v, 14, 6).str(), c_fixed(v, 14, 6)) << v;
    ASSERT_EQ(r.clear().f(v, 30, 10).str(), c_fixed(v, 30, 10)) << v;
    int ex;
    std::string m = c_mantissa(v, 10, ex);
    ASSERT_EQ(r.clear().e(v, 20, 10).str(), right(m + c_exponent(ex, 2, true), 20)) << v;
    m = c_mantissa(v, 3, ex);
    ASSERT_EQ(r.clear().e(v, 13, 3).str(), right(m + c_exponent(ex, 2, true), 13)) << v;

    // Free-format double: 15 significant digits in F form when the rounded
    // value lies from 0.1 to below 10^15, otherwise 1P,E24.15 with E+nnn.
    FreeRecord fr;
    fr.r8(v);
    c_mantissa(v, 14, ex);
    std::string want;
    if (ex >= -1 && ex <= 14) {
      want = c_fixed(v, 19, 14 - ex) + "     ";
    } else {
      m = c_mantissa(v, 15, ex);
      want = right(m + c_exponent(ex, 3, false), 24);
    }
    ASSERT_EQ(fr.str(), " " + want + "\n") << v;
  }
}

// The expected F field from the C library: the value rounded by printf, the 0
// before the point dropped when only that makes the field fit.
std::string expect_f(double v, int w, int d) {
  if (!std::isfinite(v)) {
    std::string t = std::isnan(v) ? "NaN" : (v < 0 ? "-Infinity" : "Infinity");
    if (static_cast<int>(t.size()) > w && !std::isnan(v)) t = v < 0 ? "-Inf" : "Inf";
    return right(t, w);
  }
  char ref[512];
  std::snprintf(ref, sizeof ref, "%#.*f", d, v);
  std::string s = ref;
  if (static_cast<int>(s.size()) > w) {
    const std::size_t z = s[0] == '-' ? 1 : 0;
    if (s.compare(z, 2, "0.") == 0 && static_cast<int>(s.size()) - 1 <= w) s.erase(z, 1);
  }
  return right(s, w);
}

// The expected 1P,Ew.d field: printf's %.*E digits, the letter left out of a
// three-digit exponent.
std::string expect_e(double v, int w, int d) {
  if (!std::isfinite(v)) return expect_f(v, w, d);  // the same texts for Infinity and NaN
  char ref[512];
  std::snprintf(ref, sizeof ref, "%#.*E", d, v);
  std::string s = ref;
  const std::size_t e = s.find('E');
  if (s.size() - e - 2 == 3) s.erase(e, 1);
  return right(s, w);
}

// The expected double-precision free-format item (24 columns).
std::string expect_r8(double v) {
  if (!std::isfinite(v)) return expect_f(v, 24, 0);
  int ex = 0;
  if (v != 0.0) c_mantissa(v, 14, ex);
  if (v != 0.0 && ex >= -1 && ex <= 14) return c_fixed(v, 19, 14 - ex) + "     ";
  const std::string m = c_mantissa(v, 15, ex);
  return right(m + c_exponent(ex, 3, false), 24);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr int kHardValueRounds = 20000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kHardValueRounds = 20000;
#else
constexpr int kHardValueRounds = 200000;
#endif
#else
constexpr int kHardValueRounds = 200000;
#endif

// F and E fields and double-precision free-format items against the C
// library on values chosen to be hard to round: exact binary ties at the last
// digit kept, the doubles nearest decimal halfway points (whose rounding
// depends on the exact binary value), neighbours of powers of ten and of
// values that round up into one more digit, raw bit patterns (subnormals,
// huge values, infinities, NaNs), both signs and negative zero.
TEST(Records, HardValuesAgreeWithCLibrary) {
  std::mt19937_64 gen(20240601);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  auto digits = [&](int count) {  // a random integer of `count` digits, no leading zero
    std::string s(1, static_cast<char>('1' + uniform(0, 8)));
    for (int k = 1; k < count; ++k) s += static_cast<char>('0' + uniform(0, 9));
    return s;
  };
  // Field shapes of the program's rows and cards, and random ones.
  const int f_shapes[][2] = {{10, 4}, {10, 1}, {14, 8}, {14, 1}, {14, 6}, {6, 4}, {5, 4}, {4, 0}, {30, 10}};
  const int e_shapes[][2] = {{20, 10}, {13, 3}, {10, 3}, {24, 15}};
  FixedRecord r;
  FreeRecord fr;
  for (int round = 0; round < kHardValueRounds; ++round) {
    const int d = uniform(0, 19);  // the digit position the value is made hard for
    double v = 0.0;
    switch (round % 8) {
      case 0: {  // raw bits
        std::uint64_t bits = gen();
        std::memcpy(&v, &bits, sizeof v);
        break;
      }
      case 1: {  // exact tie at d decimals: odd * 2^-(d+1), below 2^53 in units of it
        const std::uint64_t odd = (gen() >> uniform(11, 60)) | 1;
        v = std::ldexp(static_cast<double>(odd), -(d + 1));
        break;
      }
      case 2: {  // nearest double to a decimal halfway point ...5 at d + 1 decimals
        const std::string s = digits(uniform(1, 17)) + "5e-" + std::to_string(d + 1);
        v = std::strtod(s.c_str(), nullptr);
        break;
      }
      case 3: {  // nearest double to a halfway point of 11, 15 or 16 significant digits
        const int sig = std::array<int, 3>{11, 15, 16}[static_cast<std::size_t>(uniform(0, 2))];
        const std::string s = digits(sig) + "5e" + std::to_string(uniform(-40, 40));
        v = std::strtod(s.c_str(), nullptr);
        break;
      }
      case 4: {  // next to a power of ten
        v = std::strtod(("1e" + std::to_string(uniform(-30, 30))).c_str(), nullptr);
        for (int k = uniform(-3, 3); k != 0; k += k < 0 ? 1 : -1) v = std::nextafter(v, k < 0 ? 0.0 : kInf);
        break;
      }
      case 5: {  // just below a carry into one more digit: 9...95 at d + 1 decimals
        const std::string s = std::string(static_cast<std::size_t>(uniform(1, 12)), '9') + "." +
                              std::string(static_cast<std::size_t>(d), '9') + "5";
        v = std::strtod(s.c_str(), nullptr);
        if (uniform(0, 1) == 0) v = std::nextafter(v, uniform(0, 1) == 0 ? 0.0 : kInf);
        break;
      }
      case 6: {  // integer plus a half (exact ties of whole-number fields)
        v = static_cast<double>(gen() >> uniform(12, 63)) + 0.5;
        break;
      }
      default: {  // tiny and huge magnitudes, zeros
        const int kind = uniform(0, 3);
        if (kind == 0) v = std::ldexp(static_cast<double>(gen() >> 11), uniform(-1126, -1000));
        if (kind == 1) v = std::ldexp(static_cast<double>(gen() >> 11), uniform(900, 971));
        if (kind == 2) v = std::ldexp(static_cast<double>(gen() >> 11), uniform(-140, 60));
        if (kind == 3) v = 0.0;
        break;
      }
    }
    if (uniform(0, 1) == 0) v = -v;

    const auto& fs = f_shapes[round % std::size(f_shapes)];
    ASSERT_EQ(r.clear().f(v, fs[0], fs[1]).str(), expect_f(v, fs[0], fs[1])) << v << " F" << fs[0] << "." << fs[1];
    const int fw = uniform(1, 45);
    ASSERT_EQ(r.clear().f(v, fw, d).str(), expect_f(v, fw, d)) << v << " F" << fw << "." << d;
    const auto& es = e_shapes[round % std::size(e_shapes)];
    ASSERT_EQ(r.clear().e(v, es[0], es[1]).str(), expect_e(v, es[0], es[1])) << v << " E" << es[0] << "." << es[1];
    const int ed = uniform(0, 19);
    const int ew = uniform(1, 30);
    ASSERT_EQ(r.clear().e(v, ew, ed).str(), expect_e(v, ew, ed)) << v << " E" << ew << "." << ed;
    ASSERT_EQ(fr.clear().r8(v).str(), " " + expect_r8(v) + "\n") << v;
  }
}

TEST(FreeRecord, RealForms) {
  struct Case {
    bool single;
    double v;
    const char* expected;  // the item, without the record's leading blank
  };
  const Case cases[] = {
      {false, 1.0, "   1.00000000000000     "},
      {false, 0.0, "  0.000000000000000E+000"},
      {false, -2.5, "  -2.50000000000000     "},
      {false, 0.1, "  0.100000000000000     "},
      {false, 999999999999999.0, "   999999999999999.     "},
      {false, 1.0e15, "  1.000000000000000E+015"},
      {false, -1.0e-300, " -1.000000000000000E-300"},
      {false, 0.05, "  5.000000000000000E-002"},
      {false, kInf, "                Infinity"},
      {false, kNaN, "                     NaN"},
      {true, 0.0, "  0.0000000E+00"},
      {true, 0.0123, "  1.2300000E-02"},
      {true, 1.0, "   1.000000    "},
      {true, -123.25, "  -123.2500    "},
      {true, 1.0e7, "  1.0000000E+07"},
      {true, 0.001, "  1.0000000E-03"},  // the float nearest 0.001 is 1.00000005e-3
      {true, -kInf, "      -Infinity"},
  };
  for (const Case& c : cases) {
    FreeRecord r;
    if (c.single) {
      r.r4(static_cast<float>(c.v));
    } else {
      r.r8(c.v);
    }
    EXPECT_EQ(r.str(), std::string(" ") + c.expected + "\n") << c.v << (c.single ? " r4" : " r8");
  }
}

TEST(FreeRecord, ItemsFillEightyColumnLines) {
  FreeRecord r;
  r.r8(1.0).r8(2.0).r8(3.0);
  ASSERT_EQ(r.str().size(), 74u);  // 73 columns and the line end
  r.r8(4.0);
  EXPECT_EQ(r.str().substr(74), "    4.00000000000000     \n");

  r.clear();
  for (int k = 0; k < 5; ++k) r.r4(0.0f);
  EXPECT_EQ(r.str().size(), 77u);  // 76 columns
  r.r4(0.0f);
  EXPECT_EQ(r.str().substr(77), "   0.0000000E+00\n");

  r.clear().i4(-7).i4(2147483647);
  EXPECT_EQ(r.str(), "           -7  2147483647\n");

  r.clear().text("FORM_RANGE: Write problem, ios = ").i4(5014);
  EXPECT_EQ(r.str(), " FORM_RANGE: Write problem, ios =         5014\n");

  r.clear().text("Unknown option: ").text("Residual        ");
  EXPECT_EQ(r.str(), " Unknown option: Residual        \n");

  r.clear().text(std::string(70, 'a')).i4(1);
  EXPECT_EQ(r.str(), std::string(" ").append(70, 'a').append("\n            1\n"));

  r.clear();
  EXPECT_EQ(r.str(), " \n");
}

TEST(FreeRecord, LongTextsAreBrokenAcrossLines) {
  std::string name(80, ' ');
  name.replace(0, 12, "faults.input");
  name[79] = 'Z';
  FreeRecord r;
  r.text("Error opening file: ").text(name);
  const std::string expected = " Error opening file: \n " + name.substr(0, 79) + "\n Z\n";
  EXPECT_EQ(r.str(), expected);

  // A text longer than a line at the start of a record fills that line.
  r.clear().text(std::string(127, 'e'));
  EXPECT_EQ(r.str(), std::string(" ").append(79, 'e').append("\n ").append(48, 'e').append("\n"));

  // A text that exactly fills what is left of the line stays on it.
  r.clear().text(std::string(40, 'a')).text(std::string(39, 'b'));
  EXPECT_EQ(r.str(), std::string(" ").append(40, 'a').append(39, 'b').append("\n"));

  std::string out = "<";
  r.clear().text("INPUT FAULTS").append_to(out);
  EXPECT_EQ(out, "< INPUT FAULTS\n");
}

}  // namespace
}  // namespace korvel
