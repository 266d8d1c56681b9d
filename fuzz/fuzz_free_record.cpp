// Fuzz target: free-format records (FreeRecord). The input is a sequence of
// items (texts, I4, R4 and R8 values). The record's lines are checked: each
// begins with a blank, ends with a line end and holds at most 80 columns; the
// items come back in order, each numeric field in its own width and, read back
// as a number, equal to the item within its precision.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "records.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "free record check failed: %s\n", what);
    std::abort();
  }
}

struct Item {
  int kind;  // 0 text, 1 i4, 2 r4, 3 r8
  std::string text;
  double value = 0;
};

// A numeric field read back: "NaN", "Infinity", "-Infinity" or a number (in
// long double: the largest doubles, rounded to 15 digits, lie beyond DBL_MAX).
long double read_back(const std::string& field) {
  std::size_t b = field.find_first_not_of(' ');
  check(b != std::string::npos, "blank numeric field");
  const std::string t = field.substr(b, field.find(' ', b) == std::string::npos ? std::string::npos : field.find(' ', b) - b);
  if (t == "NaN") return std::nan("");
  if (t == "Infinity") return HUGE_VAL;
  if (t == "-Infinity") return -HUGE_VAL;
  char* end = nullptr;
  const long double v = std::strtold(t.c_str(), &end);
  check(end != nullptr && *end == '\0', "numeric field does not read as a number");
  return v;
}

void check_close(long double got, double want, long double rel) {
  if (std::isnan(want)) {
    check(std::isnan(got), "NaN not written as NaN");
    return;
  }
  if (std::isinf(want)) {
    check(got == want, "infinity not written as such");
    return;
  }
  const long double tol = rel * std::fabs(static_cast<long double>(want)) + 1e-300L;
  if (!(std::fabs(got - want) <= tol)) {
    std::fprintf(stderr, "want %.17g got %.17Lg\n", want, got);
    check(false, "numeric field value");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  korvel::FreeRecord r;
  std::vector<Item> items;
  while (in.remaining_bytes() > 0 && items.size() < 48) {
    Item it;
    it.kind = in.ConsumeIntegralInRange(0, 3);
    switch (it.kind) {
      case 0:
        // Texts without line ends or blanks, so that the items can be told apart again.
        it.text = in.ConsumeRandomLengthString(200);
        for (char& c : it.text)
          if (c == '\n' || c == ' ') c = '_';
        r.text(it.text);
        break;
      case 1: {
        const auto v = in.ConsumeIntegral<std::int32_t>();
        it.value = v;
        r.i4(v);
        break;
      }
      case 2: {
        const float v = in.ConsumeFloatingPoint<float>();
        it.value = v;
        r.r4(v);
        break;
      }
      default: {
        const double v = in.ConsumeFloatingPoint<double>();
        it.value = v;
        r.r8(v);
        break;
      }
    }
    items.push_back(it);
  }

  // Split into lines; each begins with a blank and holds at most 80 columns.
  const std::string all(r.str());
  check(!all.empty() && all.back() == '\n', "record does not end with a line end");
  std::vector<std::string> lines;
  for (std::size_t b = 0; b < all.size();) {
    const std::size_t e = all.find('\n', b);
    lines.push_back(all.substr(b, e - b));
    b = e + 1;
  }
  for (const std::string& l : lines) {
    check(!l.empty() && l[0] == ' ', "line does not begin with a blank");
    check(l.size() <= 80, "line longer than 80 columns");
  }
  if (items.empty()) {
    check(all == " \n", "empty record");
    return 0;
  }

  // Walk the items through the lines: an item that does not fit starts a new
  // line, a long text runs on over further lines.
  std::size_t li = 0, col = 1;
  for (const Item& it : items) {
    const std::size_t w = it.kind == 0 ? it.text.size() : it.kind == 1 ? 12 : it.kind == 2 ? 15 : 24;
    if (col + w > 80 && col > 1) {
      check(lines[li].size() == col, "line continues after an item that did not fit");
      ++li;
      col = 1;
    }
    if (it.kind == 0) {
      std::size_t done = 0;
      for (;;) {
        check(li < lines.size(), "record ends early");
        const std::size_t take = std::min(it.text.size() - done, 80 - col);
        check(lines[li].compare(col, take, it.text, done, take) == 0, "text item");
        done += take;
        col += take;
        if (done == it.text.size()) break;
        check(lines[li].size() == 80, "text line not filled");
        ++li;
        col = 1;
      }
      continue;
    }
    check(li < lines.size() && lines[li].size() >= col + w, "numeric item missing");
    const std::string field = lines[li].substr(col, w);
    const long double got = read_back(field);
    if (it.kind == 1) check(got == static_cast<long double>(it.value), "I4 item");
    else check_close(got, it.value, it.kind == 2 ? 5.1e-7 : 5.2e-15);
    col += w;
  }
  check(li + 1 == lines.size() && lines[li].size() == col, "record holds more than its items");
  return 0;
}
