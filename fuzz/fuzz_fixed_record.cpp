// Fuzz target: fixed-format records (FixedRecord). The input is a program of
// forms with their values, widths and decimals. After each form the record is
// checked against a model of its columns, and the F, E, I and A fields against
// the C library's own conversions (exact in glibc), so that a wrong digit, a
// field of the wrong width or a stray byte is found, not only a crash.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "records.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fixed record check failed: %s\n", what);
    std::abort();
  }
}

std::string justified(const std::string& text, int w) {
  if (static_cast<int>(text.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
  return std::string(static_cast<std::size_t>(w) - text.size(), ' ') + text;
}

std::string special(double v, int w) {
  if (std::isnan(v)) return w >= 3 ? "NaN" : "";
  const bool neg = std::signbit(v);
  const std::string full = neg ? "-Infinity" : "Infinity";
  if (static_cast<int>(full.size()) <= w) return full;
  const std::string shorter = neg ? "-Inf" : "Inf";
  if (static_cast<int>(shorter.size()) <= w) return shorter;
  return "";
}

std::string printed(const char* format, int d, double v) {
  const int n = std::snprintf(nullptr, 0, format, d, v);
  std::string s(static_cast<std::size_t>(n), '\0');
  std::snprintf(s.data(), s.size() + 1, format, d, v);
  return s;
}

// The expected F field.
std::string expect_f(double v, int w, int d) {
  if (d < 0) d = 0;
  if (!std::isfinite(v)) {
    const std::string t = special(v, w);
    return t.empty() ? std::string(static_cast<std::size_t>(w), '*') : justified(t, w);
  }
  std::string s = printed("%#.*f", d, v);
  if (static_cast<int>(s.size()) > w) {
    const std::size_t z = s[0] == '-' ? 1 : 0;
    if (s.compare(z, 2, "0.") == 0 && static_cast<int>(s.size()) - 1 <= w) s.erase(z, 1);
  }
  return justified(s, w);
}

// The expected 1P,E field: the letter is left out of an exponent of three digits.
std::string expect_e(double v, int w, int d) {
  if (d < 0) d = 0;
  if (d > 180) return std::string(static_cast<std::size_t>(w), '*');
  if (!std::isfinite(v)) {
    const std::string t = special(v, w);
    return t.empty() ? std::string(static_cast<std::size_t>(w), '*') : justified(t, w);
  }
  std::string s = printed("%#.*E", d, v);
  const std::size_t e = s.find('E');
  if (s.size() - e - 2 == 3) s.erase(e, 1);
  return justified(s, w);
}

std::string some_text(FuzzedDataProvider& in) { return in.ConsumeRandomLengthString(48); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  korvel::FixedRecord r;
  std::size_t len = 0, pos = 0;  // the model: length of the record, column of the next form
  int forms = 0;
  while (in.remaining_bytes() > 0 && forms++ < 64) {
    const int op = in.ConsumeIntegralInRange(0, 8);
    if (op == 8) {
      r.clear();
      len = pos = 0;
      continue;
    }
    if (op == 3) {
      const int n = in.ConsumeIntegralInRange(-3, 40);
      r.x(n);
      if (n > 0) pos += static_cast<std::size_t>(n);
      check(r.size() == len, "a skip changes the record");
      continue;
    }
    const std::string before(r.str());
    std::string field;  // the expected field, empty when the form writes nothing
    bool exact = true;  // false: only the width and the character set are checked
    if (op == 0 || op == 1) {
      field = some_text(in);
      if (op == 0) r.lit(field); else r.a(field);
    } else {
      const int w = in.ConsumeIntegralInRange(-2, 64);
      if (op == 2) {
        const std::string t = some_text(in);
        r.a(t, w);
        if (w > 0) field = static_cast<int>(t.size()) > w ? t.substr(0, static_cast<std::size_t>(w)) : justified(t, w);
      } else if (op == 4) {
        const long long v = in.ConsumeIntegral<long long>();
        r.i(v, w);
        if (w > 0) field = justified(std::to_string(v), w);
      } else {
        const int d = in.ConsumeBool() ? in.ConsumeIntegralInRange(-2, 24) : in.ConsumeIntegralInRange(-2, 400);
        const double v = in.ConsumeFloatingPoint<double>();
        if (op == 5) {
          r.f(v, w, d);
          if (w > 0) field = expect_f(v, w, d);
        } else if (op == 6) {
          r.e(v, w, d);
          if (w > 0) field = expect_e(v, w, d);
        } else {
          r.g(v, w, d);
          if (w > 0) field.assign(static_cast<std::size_t>(w), '?');
          exact = false;
        }
      }
    }
    if (field.empty()) {
      check(r.str() == before, "a form without a field changed the record");
      continue;
    }
    const std::size_t start = pos;
    pos += field.size();
    const std::size_t old_len = len;
    len = pos;
    const std::string_view s = r.str();
    check(s.size() == len, "record length");
    check(s.substr(0, old_len) == before.substr(0, old_len), "earlier columns changed");
    for (std::size_t c = old_len; c < start; ++c) check(s[c] == ' ', "skipped column not blank");
    const std::string_view got = s.substr(start, field.size());
    if (exact) {
      if (got != field) {
        std::fprintf(stderr, "expected [%s] got [%.*s]\n", field.c_str(), static_cast<int>(got.size()), got.data());
        check(false, "field text");
      }
    } else {
      for (char c : got) check(std::strchr(" 0123456789.+-E*InfityNa", c) != nullptr, "G field character");
    }
  }
  return 0;
}
