// Fuzz target: the tokenizer and the text helpers (read_line, nblen, trimlen,
// casefold, the FERROR texts, one-record free-format reads and fixed-format
// fields). The first bytes choose the type code, the padded length and the
// start position; the rest is the line. A plain decimal token must convert to
// exactly the value the C library reads from it (both round correctly).
#include <fuzzer/FuzzedDataProvider.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "text_input.h"
#include "tokenizer.h"

namespace {

// Feeds one line of arbitrary bytes to the korvel text routines and aborts on the first broken
// rule, which the fuzzer records as a crash. The entry point splits the input into settings and a
// line, then runs tokens and helpers on that line. tokens walks the line with read_line, passing
// the position left by one call to the next, and compares results with the C library where
// plain_decimal admits the token. helpers draws from the same settings provider, so the order of
// the two calls decides which bytes each one gets.
void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "read_line check failed: %s\n", what);
    std::abort();
  }
}

// True for an optional sign, digits with at most one point, an optional E
// exponent: the forms strtod reads the same way as the free-format read.
bool plain_decimal(const std::string& t, bool integer) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  int digits = 0;
  bool point = false;
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9') ++digits;
    else if (t[i] == '.' && !point && !integer) point = true;
    else break;
  }
  // A lone sign or point has no digits and is refused here. Leading zeros count towards the 40.
  if (digits == 0 || digits > 40) return false;
  if (i == t.size()) return true;
  // The scan stopped at a character that is neither digit nor allowed point, so only an exponent
  // letter may stand here; the second point of "1.2.3" is refused.
  if (integer || (t[i] != 'E' && t[i] != 'e')) return false;
  ++i;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  const std::size_t e0 = i;
  for (; i < t.size(); ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  // At least one and at most four exponent digits: "1.5E+03" has e0 = 5 and i = 7 and passes,
  // while "1.5E" has i equal to e0 and fails.
  return i > e0 && i - e0 <= 4;
}

// The index modulo 6 selects the target in tokens, so entry 8 ("i4") gets the I4 target but entry
// 7 ("r8 ") gets the I2 one. The value checks name exact indices, so reordering this table
// silently changes what they compare.
const char* const kCodes[] = {"CH", "I2", "I4", "R4", "R8", "R6", "ch", "r8 ", "i4", "XX", "", "R"};

void tokens(const std::string& line, FuzzedDataProvider& in) {
  const int code_index = in.ConsumeIntegralInRange(0, 11);
  const std::string code = kCodes[code_index];
  // The free padding is drawn even when a fixed one is chosen, so the draws that follow do not
  // depend on the choice.
  const int paddings[] = {0, 128, 132, in.ConsumeIntegralInRange(-4, 300)};
  const int padded = paddings[in.ConsumeIntegralInRange(0, 3)];
  int pos = in.ConsumeIntegralInRange(-3, 140);
  std::string console;
  for (int n = 0; n < 200; ++n) {
    const int before = pos;
    // Fresh marker values for each token let the check on failed reads see any write to a target.
    std::int16_t i2 = 7;
    std::int32_t i4 = 7;
    float r4 = 7;
    double r8 = 7;
    korvel::R6Cell r6{7, 7};
    std::string text = "unchanged";
    int st;
    switch (code_index % 6) {
      case 0: st = korvel::read_line(line, pos, code, korvel::LineTarget(text, 12), padded, &console); break;
      case 1: st = korvel::read_line(line, pos, code, korvel::LineTarget(i2), padded, &console); break;
      case 2: st = korvel::read_line(line, pos, code, korvel::LineTarget(i4), padded, &console); break;
      case 3: st = korvel::read_line(line, pos, code, korvel::LineTarget(r4), padded, &console); break;
      case 4: st = korvel::read_line(line, pos, code, korvel::LineTarget(r8), padded, &console); break;
      default: st = korvel::read_line(line, pos, code, korvel::LineTarget(r6), padded, &console); break;
    }
    if (st == -1) {
      if (pos != (before < 1 ? 1 : before)) std::fprintf(stderr, "before %d after %d padded %d size %zu\n", before, pos, padded, line.size());
      // Positions are 1-based: a start below 1 must come back as 1, and any other must come back
      // unchanged when no token is left.
      check(pos == (before < 1 ? 1 : before), "no token moved the position");
      break;
    }
    check(pos > before, "a token did not move the position");
    // The token just taken: from the first non-blank at or after the old position.
    std::size_t b = static_cast<std::size_t>(before < 1 ? 0 : before - 1);
    while (b < line.size() && line[b] == ' ') ++b;
    // pos is the column just after the token. For "  12 7" read from position 1, b becomes 2 and
    // pos 5, so e is 4 and the token is "12". A pos of 0 would wrap to a huge e and fail the range
    // check.
    const std::size_t e = static_cast<std::size_t>(pos - 1);
    check(b < line.size() && e <= line.size() && e > b, "token outside the line");
    const std::string token = line.substr(b, e - b);
    check(token.find(' ') == std::string::npos, "token holds a blank");
    if (st == 0 && code_index == 0) {
      // The target is 12 characters wide: a longer token is cut and a shorter one filled with
      // blanks.
      std::string want = token.substr(0, 12);
      want.resize(12, ' ');
      check(text == want, "CH target");
    }
    if (st == 0 && code_index == 4 && plain_decimal(token, false)) {
      errno = 0;
      const double want = std::strtod(token.c_str(), nullptr);
      // Tokens too large for a double are left out of the comparison.
      if (!std::isinf(want)) check(r8 == want || (r8 == 0 && want == 0), "R8 value");
    }
    if (st == 0 && code_index == 3 && plain_decimal(token, false)) {
      const float want = std::strtof(token.c_str(), nullptr);
      if (!std::isinf(want)) check(r4 == want, "R4 value");
    }
    // Unlike the real checks this one does not require st == 0, because the failure itself is
    // checked: "2147483648" is one above INT32_MAX and must give kReadOverflow. errno catches
    // digit strings that are too long even for long long.
    if (code_index == 2 && plain_decimal(token, true)) {
      errno = 0;
      const long long want = std::strtoll(token.c_str(), nullptr, 10);
      const bool fits = errno == 0 && want >= INT32_MIN && want <= INT32_MAX;
      check(fits ? (st == 0 && i4 == want) : st == korvel::kReadOverflow, "I4 value");
    }
    if (st != 0) {
      check(i2 == 7 && i4 == 7 && r4 == 7 && r8 == 7 && r6.value == 7 && text == "unchanged",
            "a failed read changed its target");
    }
    // The cell started with 7 in both members, so a read that left zero alone would fail here.
    if (code_index == 5 && st == 0) check(r6.zero == 0, "R6 cell");
    if (console.size() > 4096) console.clear();
  }
}

void helpers(std::string line, FuzzedDataProvider& in) {
  const int nb = korvel::nblen(line), tl = korvel::trimlen(line);
  check(nb <= tl && tl <= static_cast<int>(line.size()), "nblen/trimlen range");
  check(tl == 0 || line[static_cast<std::size_t>(tl - 1)] != ' ', "trimlen");
  // Bytes past nblen may be blanks or NULs, while trimlen must end on a non-blank. For "ab"
  // followed by a NUL and a blank, 2 and 3 are an accepted pair.
  for (std::size_t i = static_cast<std::size_t>(nb); i < line.size(); ++i)
    check(line[i] == ' ' || line[i] == '\0', "nblen");
  std::string folded = line;
  korvel::casefold(folded);
  check(folded.size() == line.size(), "casefold length");
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // Only a to z inside the trimmed length may change, by 32 ('a' 97 to 'A' 65); every other byte
    // must stay as it was.
    const bool up = static_cast<int>(i) < tl && c >= 'a' && c <= 'z';
    check(folded[i] == (up ? static_cast<char>(c - 32) : c), "casefold");
  }
  const int status = in.ConsumeIntegralInRange(-2, 5020);
  check(korvel::ferror_text(status).size() == 127, "FERROR text length");
  std::string rec;
  korvel::ferror_record(status, rec);
  check(!rec.empty() && rec.back() == '\n', "FERROR record");

  // One free-format record into a mix of targets.
  std::int32_t i4[3] = {1, 2, 3};
  double r8[4] = {4, 5, 6, 7};
  float r4 = 8;
  std::string text;
  std::int16_t i2 = 9;
  const std::size_t len = in.ConsumeIntegralInRange<std::size_t>(0, 20);
  const korvel::FreeTarget targets[] = {korvel::FreeTarget::i4s(i4, 3), korvel::FreeTarget::text(text, len),
                                        korvel::FreeTarget::r8s(r8, 4), korvel::FreeTarget::r4(r4),
                                        korvel::FreeTarget::i2(i2)};
  // The targets ask for ten values in order: three integers, a text, four doubles, a float and a
  // short integer. A line may run out or hold a bad value at any of them, so several statuses are
  // accepted.
  const int st = korvel::read_free_record(line, targets);
  check(st == 0 || st == -1 || st == korvel::kReadBadValue || st == korvel::kReadOverflow, "free read status");
  check(text.empty() || text.size() == len, "text target length");

  double v = 42;
  const int col = in.ConsumeIntegralInRange(-5, 200), w = in.ConsumeIntegralInRange(-2, 100),
            d = in.ConsumeIntegralInRange(-3, 30);
  const int fs = korvel::read_fixed_real(line, col, w, d, v);
  check(fs == 0 || fs == korvel::kReadBadValue || fs == korvel::kReadOverflow, "fixed field status");
  // 42 is a marker: a rejected field must leave the caller's value alone.
  if (fs != 0) check(v == 42, "a failed fixed field changed its value");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string settings = in.ConsumeBytesAsString(8);
  const std::string line = in.ConsumeRemainingBytesAsString();
  // The provider keeps a pointer into settings, which must therefore outlive it. Once its bytes
  // are used up, each draw gives the lower end of its range.
  FuzzedDataProvider s1(reinterpret_cast<const std::uint8_t*>(settings.data()), settings.size());
  tokens(line, s1);
  helpers(line, s1);
  return 0;
}
