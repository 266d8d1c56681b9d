// The line tokenizer and its text helpers.
#include "tokenizer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "text_input.h"

namespace korvel {
namespace {

using namespace std::string_literals;

TEST(ReadLine, BlankLineGivesEndOfLine) {
  const std::string line(132, ' ');
  int pos = 1;
  double v = 3.0;
  EXPECT_EQ(read_line(line, pos, "R8", v, 132), -1);
  EXPECT_EQ(pos, 1);
  EXPECT_EQ(v, 3.0);
  // An empty line counts as blanks as well; a position below 1 becomes 1.
  pos = -4;
  EXPECT_EQ(read_line("", pos, "R8", v, 132), -1);
  EXPECT_EQ(pos, 1);
}

TEST(ReadLine, TokensFromLeftToRight) {
  const std::string line = "  12.5  abc";
  for (int padded : {0, 128}) {
    int pos = 1;
    double v = 0.0;
    EXPECT_EQ(read_line(line, pos, "R8", v, padded), 0);
    EXPECT_EQ(v, 12.5);
    EXPECT_EQ(pos, 7);  // the blank after the token
    const int st = read_line(line, pos, "R8", v, padded);
    EXPECT_GT(st, 0);
    EXPECT_EQ(st, kReadBadValue);
    EXPECT_EQ(v, 12.5);  // kept
    EXPECT_EQ(pos, 12);
    EXPECT_EQ(read_line(line, pos, "R8", v, padded), -1);
    EXPECT_EQ(pos, 12);
  }
}

TEST(ReadLine, TokenInTheLastColumn) {
  std::string line(127, ' ');
  line += 'Q';
  int pos = 100;
  std::string text;
  EXPECT_EQ(read_line(line, pos, "CH", LineTarget(text, 2), 128), 0);
  EXPECT_EQ(text, "Q ");
  EXPECT_EQ(pos, 129);
  EXPECT_EQ(read_line(line, pos, "CH", LineTarget(text, 2), 128), -1);
  EXPECT_EQ(pos, 129);

  // A short line counts as padded: the position after its last token is the
  // padding blank that follows it.
  pos = 1;
  std::int32_t k = 0;
  EXPECT_EQ(read_line(" 7", pos, "I4", k, 132), 0);
  EXPECT_EQ(k, 7);
  EXPECT_EQ(pos, 3);
}

TEST(ReadLine, LongLinesAreReadWhole) {
  // A number straddling column 128 is read as the whole number.
  std::string line(124, ' ');
  line += "1234567890";
  int pos = 1;
  double v = 0;
  EXPECT_EQ(read_line(line, pos, "R8", v, 128), 0);
  EXPECT_EQ(v, 1234567890.0);
  EXPECT_EQ(pos, 135);
}

TEST(ReadLine, NumericConversionsFollowTheFreeFormat) {
  struct Case {
    const char* token;
    const char* code;
    int status;
    double value;  // the target starts at 5
  };
  const Case cases[] = {
      {",", "I4", 0, 0},     // no value: zero
      {"/", "R8", 0, 0},
      {"3*", "R8", 0, 0},
      {"2*9", "I4", 0, 9},
      {"1,2", "I4", 0, 1},
      {"-17", "i4", 0, -17},  // the code is folded
      {"2.5d1", "r8", 0, 25},
      {"1.5", "I4", kReadBadValue, 5},
      {"P", "R8", kReadBadValue, 5},
      {"1\t2", "I4", kReadBadValue, 5},  // a tab is part of the token
      {"99999999999", "I4", kReadOverflow, 5},
      // A text where a number is due is a bad value, delimited or not, closed
      // or not: an unclosed one is not the end of the line.
      {"'12'", "R8", kReadBadValue, 5},
      {"\"12", "R8", kReadBadValue, 5},
      {"'7", "I4", kReadBadValue, 5},
      {"\"\"\"", "r8", kReadBadValue, 5},
  };
  for (const Case& c : cases) {
    int pos = 1;
    int st;
    if (c.code[0] == 'I' || c.code[0] == 'i') {
      std::int32_t k = 5;
      st = read_line(c.token, pos, c.code, k);
      EXPECT_EQ(k, static_cast<std::int32_t>(c.value)) << c.token;
    } else {
      double v = 5;
      st = read_line(c.token, pos, c.code, v);
      EXPECT_EQ(v, c.value) << c.token;
    }
    EXPECT_EQ(st, c.status) << c.token;
    EXPECT_EQ(pos, static_cast<int>(std::strlen(c.token)) + 1) << c.token;
  }
}

TEST(ReadLine, OtherValueWidths) {
  int pos = 1;
  std::int16_t s = 0;
  EXPECT_EQ(read_line("123 40000", pos, "I2", s), 0);
  EXPECT_EQ(s, 123);
  EXPECT_EQ(read_line("123 40000", pos, "I2", s), kReadOverflow);
  EXPECT_EQ(s, 123);

  pos = 1;
  float f = 0;
  EXPECT_EQ(read_line("0.1", pos, "R4", f), 0);
  EXPECT_EQ(f, 0.1f);

  pos = 1;
  R6Cell cell;
  cell.zero = 0xFFFFFFFFu;
  EXPECT_EQ(read_line("2.5", pos, "R6", cell), 0);
  EXPECT_EQ(cell.value, 2.5);
  EXPECT_EQ(cell.zero, 0u);
  // An unclosed delimited text is a bad value for R4 and R6 too; the next
  // token is still delivered.
  pos = 1;
  EXPECT_EQ(read_line("'0.5 3", pos, "R4", f), kReadBadValue);
  EXPECT_EQ(f, 0.1f);
  EXPECT_EQ(pos, 5);
  EXPECT_EQ(read_line("'0.5 3", pos, "R6", cell), 0);
  EXPECT_EQ(cell.value, 3.0);
  pos = 1;
  EXPECT_EQ(read_line("\"4", pos, "R6", cell), kReadBadValue);
  EXPECT_EQ(cell.value, 3.0);
}

TEST(ReadLine, TextTargets) {
  int pos = 1;
  std::string t = "old";
  EXPECT_EQ(read_line(" abcdefghij xy", pos, "CH", LineTarget(t, 8)), 0);
  EXPECT_EQ(t, "abcdefgh");
  EXPECT_EQ(pos, 12);
  EXPECT_EQ(read_line(" abcdefghij xy", pos, "ch", LineTarget(t, 8)), 0);
  EXPECT_EQ(t, "xy      ");
}

TEST(ReadLine, UnknownTypeCode) {
  std::string console;
  int pos = 1;
  double v = 1.0;
  EXPECT_EQ(read_line(" 3.0 ", pos, "zz", v, 0, &console), 1);
  EXPECT_EQ(console, " *** Bad option ZZ passed to routine READ_LINE\n");
  EXPECT_EQ(v, 1.0);
  EXPECT_EQ(pos, 5);
  // With no token left the code is not looked at and nothing is written.
  console.clear();
  EXPECT_EQ(read_line(" 3.0 ", pos, "zz", v, 0, &console), -1);
  EXPECT_EQ(console, "");
}

TEST(TextHelpers, CasefoldTrimlenNblen) {
  std::string s = "abc-12xyz ";
  casefold(s);
  EXPECT_EQ(s, "ABC-12XYZ ");
  std::string t = "r8\0q"s;
  casefold(t);
  EXPECT_EQ(t, "R8\0Q"s);

  struct Case {
    std::string text;
    int trimlen, nblen;
  };
  const Case cases[] = {
      {"", 0, 0},          {"   ", 0, 0},         {"ab  ", 2, 2},
      {"ab\0"s, 3, 2},     {"ab\0 \0"s, 5, 2},    {" \0 "s, 2, 0},
      {"x", 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trimlen(c.text), c.trimlen) << c.text.size();
    EXPECT_EQ(nblen(c.text), c.nblen) << c.text.size();
  }
}

TEST(TextHelpers, BadOptionAndFerrorRecords) {
  std::string out;
  bad_option("XY", "READ_LINE", out);
  EXPECT_EQ(out, " *** Bad option XY passed to routine READ_LINE\n");

  const std::string text = ferror_text(ENOENT);
  ASSERT_EQ(text.size(), 127u);
  const std::string sys = std::strerror(ENOENT);
  EXPECT_EQ(text.substr(0, sys.size()), sys);
  EXPECT_EQ(text.find_first_not_of(' ', sys.size()), std::string::npos);

  out.clear();
  ferror_record(ENOENT, out);
  EXPECT_EQ(out, std::string(" ").append(text, 0, 79).append("\n ").append(text, 79).append("\n"));
}

// The report of an over-long line shows its first 80 characters up to the
// last that is neither a blank nor a NUL, then the reason in FERROR's layout;
// a name that makes the reason longer than 127 characters is not cut.
TEST(TextHelpers, LongLineReport) {
  const std::string dir = ::testing::TempDir() + "korvel_report_" + std::to_string(::getpid()) + "_";
  const std::string short_name = dir + "p.txt";
  const std::string long_name = dir + std::string(120, 'n') + ".txt";
  struct Case {
    std::string name;
    std::string line;  // the line of the file, the limit is 100
    std::string first_record;
  };
  const Case cases[] = {
      {short_name, " 1 2" + std::string(76, ' ') + "9" + std::string(40, '9'), " Error:  1 2\n"},
      {short_name, "ab" + std::string(78, '\0') + "x" + std::string(40, 'x'), " Error: ab\n"},
      {long_name, std::string(80, 'q') + std::string(40, 'r'),
       " Error: \n " + std::string(79, 'q') + "\n q\n"},
  };
  for (const Case& c : cases) {
    std::ofstream(c.name, std::ios::binary) << "first\n" << c.line << "\n";
    LineReader in;
    ASSERT_EQ(in.open(c.name), 0);
    in.set_line_limit(100);
    ASSERT_EQ(in.read(), 0);
    ASSERT_EQ(in.read(), kReadLineTooLong);
    std::string reason = "Line 2 of file " + c.name + " is longer than 100 characters";
    if (reason.size() < 127) reason.resize(127, ' ');
    std::string reason_lines;
    for (std::size_t at = 0; at < reason.size(); at += 79) reason_lines += " " + reason.substr(at, 79) + "\n";
    std::string out = "before\n";
    long_line_report("Error: ", in, out);
    EXPECT_EQ(out, "before\n" + c.first_record + reason_lines) << c.name;
    in.close();
    std::remove(c.name.c_str());
  }
}

}  // namespace
}  // namespace korvel
