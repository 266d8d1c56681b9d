// Line reading, free-format (list-directed) reads and fixed-format fields.
#include "text_input.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace korvel {
namespace {

// A scratch file holding the given bytes, removed at the end of the test.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string& bytes) {
    static int counter = 0;
    path_ = (std::filesystem::temp_directory_path() /
             ("korvel_text_input_" + std::to_string(::getpid()) + "_" + std::to_string(counter++)))
                .string();
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  ~ScratchFile() { std::filesystem::remove(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(LineReader, ReadsWholeLinesAndDropsTheLineEnd) {
  const std::string long_line(300, 'x');
  const std::string huge_line(100000, 'y');  // longer than the read-ahead buffer
  ScratchFile f("abc\n\nwin\r\n" + long_line + "\n" + huge_line + "\nlast");
  LineReader in;
  ASSERT_EQ(in.open(f.path()), 0);
  EXPECT_EQ(in.name(), f.path());
  const std::string expected[] = {"abc", "", "win", long_line, huge_line, "last"};
  for (const std::string& e : expected) {
    ASSERT_EQ(in.read(), 0);
    EXPECT_EQ(in.line(), e);
  }
  EXPECT_EQ(in.line_number(), 6);
  std::string out = "stale";
  EXPECT_EQ(in.read(out), -1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(in.read(), -1);
  EXPECT_EQ(in.close(), 0);
  EXPECT_FALSE(in.is_open());
}

TEST(LineReader, EmptyFileAndLineEndAtTheEnd) {
  ScratchFile empty("");
  LineReader in;
  ASSERT_EQ(in.open(empty.path()), 0);
  EXPECT_EQ(in.read(), -1);

  ScratchFile one("only\n");
  ASSERT_EQ(in.open(one.path()), 0);
  EXPECT_EQ(in.read(), 0);
  EXPECT_EQ(in.read(), -1);  // the final line end starts no further line
}

TEST(LineReader, OpenAndReadErrorsGiveErrno) {
  LineReader in;
  EXPECT_EQ(in.open((std::filesystem::temp_directory_path() / "korvel_no_such_file_here").string()), ENOENT);
  EXPECT_EQ(in.last_errno(), ENOENT);
  EXPECT_FALSE(in.is_open());
  EXPECT_EQ(in.read(), EBADF);
  EXPECT_EQ(in.close(), 0);

  // A directory is refused at its open, with the system's reason.
  EXPECT_EQ(in.open(std::filesystem::temp_directory_path().string()), EISDIR);
  EXPECT_EQ(in.last_errno(), EISDIR);
  EXPECT_FALSE(in.is_open());
}

TEST(LineReader, StepsBackOverRecentLines) {
  const std::string huge(70000, 'h');
  ScratchFile f("one\n" + huge + "\nthree\n");
  LineReader in;
  ASSERT_EQ(in.open(f.path()), 0);
  EXPECT_EQ(in.step_back(), EINVAL);  // nothing read yet
  ASSERT_EQ(in.read(), 0);
  ASSERT_EQ(in.read(), 0);
  ASSERT_EQ(in.read(), 0);
  EXPECT_EQ(in.line(), "three");
  // Look-ahead: step back, read again, step back once more.
  ASSERT_EQ(in.step_back(), 0);
  ASSERT_EQ(in.read(), 0);
  EXPECT_EQ(in.line(), "three");
  ASSERT_EQ(in.step_back(), 0);
  // Two lines back, across the read-ahead buffer.
  ASSERT_EQ(in.step_back(), 0);
  ASSERT_EQ(in.step_back(), 0);
  EXPECT_EQ(in.line_number(), 0);
  ASSERT_EQ(in.read(), 0);
  EXPECT_EQ(in.line(), "one");
  ASSERT_EQ(in.read(), 0);
  EXPECT_EQ(in.line(), huge);

  // After the end of the file a step back returns the last line.
  ASSERT_EQ(in.read(), 0);
  ASSERT_EQ(in.read(), -1);
  ASSERT_EQ(in.step_back(), 0);
  ASSERT_EQ(in.read(), 0);
  EXPECT_EQ(in.line(), "three");
}

TEST(LineReader, MarkAndSeek) {
  ScratchFile f("a\nb\nc\n");
  LineReader in;
  ASSERT_EQ(in.open(f.path()), 0);
  ASSERT_EQ(in.read(), 0);
  const LineReader::Mark m = in.mark();
  ASSERT_EQ(in.read(), 0);
  ASSERT_EQ(in.read(), 0);
  ASSERT_EQ(in.seek(m), 0);
  EXPECT_EQ(in.line_number(), 1);
  ASSERT_EQ(in.read(), 0);
  EXPECT_EQ(in.line(), "b");
}

// Lines longer than the limit: the first `limit` characters are kept, the rest
// of the line is passed over, the line counts, and the next line reads whole.
// A carriage return before the line end does not count toward the limit.
TEST(LineReader, LinesOverTheLimitAreCutAndPassedOver) {
  struct Expect {
    int status;
    std::string line;
  };
  ScratchFile f("12345678\n123456789\n1234567\r\n12345678\r\n123456789\r\n" + std::string(5000, 'z') + "\nlast");
  const Expect expected[] = {{0, "12345678"},
                             {kReadLineTooLong, "12345678"},
                             {0, "1234567"},
                             {0, "12345678"},
                             {kReadLineTooLong, "12345678"},
                             {kReadLineTooLong, "zzzzzzzz"},
                             {0, "last"}};
  LineReader in;
  ASSERT_EQ(in.open(f.path()), 0);
  EXPECT_EQ(in.line_limit(), kLineLimit);
  in.set_line_limit(8);
  long long number = 0;
  for (const Expect& e : expected) {
    ++number;
    EXPECT_EQ(in.read(), e.status) << "line " << number;
    EXPECT_EQ(in.line(), e.line) << "line " << number;
    EXPECT_EQ(in.line_number(), number);
  }
  EXPECT_EQ(in.read(), -1);

  // An over-long line is a line like any other for a step back and a seek.
  ASSERT_EQ(in.step_back(), 0);
  ASSERT_EQ(in.step_back(), 0);
  EXPECT_EQ(in.read(), kReadLineTooLong);
  EXPECT_EQ(in.line_number(), 6);
  const LineReader::Mark after_long = in.mark();
  EXPECT_EQ(in.read(), 0);
  ASSERT_EQ(in.seek(after_long), 0);
  EXPECT_EQ(in.read(), 0);
  EXPECT_EQ(in.line(), "last");

  // A new open takes the default limit again.
  ASSERT_EQ(in.open(f.path()), 0);
  EXPECT_EQ(in.line_limit(), kLineLimit);
}

// Over-long lines that run across the read-ahead buffer, one of them exactly
// at the limit with its carriage return in the next part of the file.
TEST(LineReader, LongLinesAcrossTheReadAheadBuffer) {
  constexpr std::size_t kLimit = 100000;
  std::string at_limit(kLimit, 'a');
  at_limit[0] = 'A';
  std::string over(3 * kLimit + 12345, 'b');
  over[kLimit - 1] = 'B';  // the last character kept
  ScratchFile f(at_limit + "\r\n" + over + "\n" + "next\n");
  LineReader in;
  ASSERT_EQ(in.open(f.path()), 0);
  in.set_line_limit(kLimit);
  ASSERT_EQ(in.read(), 0);
  EXPECT_EQ(in.line(), at_limit);
  ASSERT_EQ(in.read(), kReadLineTooLong);
  EXPECT_EQ(in.line(), over.substr(0, kLimit));
  EXPECT_LE(in.line().capacity(), 2 * kLimit + 64);  // memory stays with the limit
  ASSERT_EQ(in.read(), 0);
  EXPECT_EQ(in.line(), "next");
}

// A file with no line end within the skip limit beyond the line limit is no
// text of lines: kReadNoLineEnd. Exactly at the skip limit the line still
// ends in time.
TEST(LineReader, NoLineEndWithinTheSkipLimit) {
  LineReader in;
  // Limit 4: five characters are kept (the fifth might be a carriage return),
  // the rest is passed over.
  ScratchFile in_time("abc\n" + std::string(5 + 100, 'x') + "\nok\n");
  ASSERT_EQ(in.open(in_time.path()), 0);
  in.set_line_limit(4, 100);
  EXPECT_EQ(in.read(), 0);
  EXPECT_EQ(in.read(), kReadLineTooLong);
  EXPECT_EQ(in.read(), 0);
  EXPECT_EQ(in.line(), "ok");

  ScratchFile endless("abc\n" + std::string(5 + 101, 'x') + "\nok\n");
  ASSERT_EQ(in.open(endless.path()), 0);
  in.set_line_limit(4, 100);
  EXPECT_EQ(in.read(), 0);
  EXPECT_EQ(in.read(), kReadNoLineEnd);
  EXPECT_EQ(in.line(), "");
  EXPECT_EQ(in.line_number(), 1);

  // A device of endless zeros ends the reading with the default limits.
  if (std::filesystem::exists("/dev/zero")) {
    ASSERT_EQ(in.open("/dev/zero"), 0);
    EXPECT_EQ(in.read(), kReadNoLineEnd);
  }
}

// A UTF-8 byte-order mark is passed over at the very start of the file only;
// the same bytes anywhere else, or a part of them at the start, are data.
TEST(LineReader, ByteOrderMarkAtTheStartOnly) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    std::string file;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {bom + " 1 2\n 3 4\n", {" 1 2", " 3 4"}},
      {bom, {}},
      {bom + "\n", {""}},
      {bom + "\r\nx", {"", "x"}},
      {bom + bom + "x\n", {bom + "x"}},
      {"\xEF\xBBx\n", {"\xEF\xBBx"}},
      {" 1 2\n" + bom + " 3 4\n", {" 1 2", bom + " 3 4"}},
      {"\xBB\xBF\n", {"\xBB\xBF"}},
  };
  for (const Case& c : cases) {
    ScratchFile f(c.file);
    LineReader in;
    ASSERT_EQ(in.open(f.path()), 0);
    for (const std::string& l : c.lines) {
      ASSERT_EQ(in.read(), 0) << c.file;
      EXPECT_EQ(in.line(), l);
    }
    EXPECT_EQ(in.read(), -1) << c.file;
  }

  // The first line's place is after the mark, for a step back and for a seek,
  // also once the read-ahead buffer has moved past it.
  const std::string big(100000, 'b');
  ScratchFile f(bom + "first\n" + big + "\nlast\n");
  LineReader in;
  ASSERT_EQ(in.open(f.path()), 0);
  const LineReader::Mark start = in.mark();
  ASSERT_EQ(in.read(), 0);
  ASSERT_EQ(in.step_back(), 0);
  ASSERT_EQ(in.read(), 0);
  EXPECT_EQ(in.line(), "first");
  ASSERT_EQ(in.read(), 0);
  ASSERT_EQ(in.read(), 0);
  EXPECT_EQ(in.line(), "last");
  ASSERT_EQ(in.step_back(), 0);
  ASSERT_EQ(in.step_back(), 0);
  ASSERT_EQ(in.step_back(), 0);
  ASSERT_EQ(in.read(), 0);
  EXPECT_EQ(in.line(), "first");
  ASSERT_EQ(in.read(), 0);
  ASSERT_EQ(in.read(), 0);
  ASSERT_EQ(in.seek(start), 0);
  EXPECT_EQ(in.line_number(), 0);
  ASSERT_EQ(in.read(), 0);
  EXPECT_EQ(in.line(), "first");
}

// ---------------------------------------------------------------------------
// Free-format reads

TEST(FreeRead, SeparatorsNullsRepeatsAndSlash) {
  struct Case {
    const char* input;
    std::vector<double> expected;  // three targets that start at -9
  };
  const Case cases[] = {
      {"1.5,,3", {1.5, -9, 3}},
      {"1.5 , 2 ,3", {1.5, 2, 3}},
      {",5 6", {-9, 5, 6}},          // a comma first on the line: null
      {"1\n,2", {1, -9, 2}},         // also on a continuation line
      {"1,\n2 3", {1, 2, 3}},        // a comma that ends a line only separates
      {"1,,,2", {1, -9, -9}},
      {"2*7 1", {7, 7, 1}},
      {"2* 4", {-9, -9, 4}},         // r* alone: r null values
      {"3*", {-9, -9, -9}},
      {"5*2.5", {2.5, 2.5, 2.5}},
      {"4 /", {4, -9, -9}},
      {"4/5", {4, -9, -9}},
      {"/", {-9, -9, -9}},
      {"1.5d2 -3E-1 +.5", {150, -0.3, 0.5}},
      {"7. 1e-400 -2", {7, 0, -2}},   // an underflow gives zero
      {"\n\n  1\n\n2\n3 9 9", {1, 2, 3}},  // blank lines only separate
  };
  for (const Case& c : cases) {
    ScratchFile f(c.input);
    LineReader in;
    ASSERT_EQ(in.open(f.path()), 0);
    double v[3] = {-9, -9, -9};
    EXPECT_EQ(read_free(in, {FreeTarget::r8s(v, 3)}), 0) << c.input;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(v[k], c.expected[k]) << c.input << " item " << k;
  }
}

TEST(FreeRead, IntegerTargets) {
  ScratchFile f("2*7\n4 /\n-12 +3 99\n");
  LineReader in;
  ASSERT_EQ(in.open(f.path()), 0);
  std::int32_t a = -1, b = -1;
  ASSERT_EQ(read_free(in, {FreeTarget::i4(a), FreeTarget::i4(b)}), 0);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 7);
  a = b = -1;
  ASSERT_EQ(read_free(in, {FreeTarget::i4(a), FreeTarget::i4(b)}), 0);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, -1);
  std::int16_t s = 0;
  ASSERT_EQ(read_free(in, {FreeTarget::i4(a), FreeTarget::i2(s)}), 0);
  EXPECT_EQ(a, -12);
  EXPECT_EQ(s, 3);
}

TEST(FreeRead, ReadsSpanLinesAndDropTheRestOfTheLastOne) {
  ScratchFile f("1 2\n3 4 5\n6\n");
  LineReader in;
  ASSERT_EQ(in.open(f.path()), 0);
  std::int32_t v[3] = {};
  ASSERT_EQ(read_free(in, {FreeTarget::i4s(v, 3)}), 0);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 2);
  EXPECT_EQ(v[2], 3);
  std::int32_t next = 0;
  ASSERT_EQ(read_free(in, {FreeTarget::i4(next)}), 0);
  EXPECT_EQ(next, 6);  // 4 and 5 were dropped with their line
  EXPECT_EQ(read_free(in, {FreeTarget::i4(next)}), -1);
  EXPECT_EQ(next, 6);
}

TEST(FreeRead, BadValuesAndEndOfFile) {
  struct Case {
    const char* input;
    FreeTarget::Kind kind;
    int status;
  };
  const Case cases[] = {
      {"abc", FreeTarget::Kind::I4, kReadBadValue},
      {"1.5", FreeTarget::Kind::I4, kReadBadValue},
      {"+", FreeTarget::Kind::I4, kReadBadValue},
      {"1\t2", FreeTarget::Kind::I4, kReadBadValue},  // only blanks and commas separate
      {"'7'", FreeTarget::Kind::I4, kReadBadValue},
      {"0*5", FreeTarget::Kind::I4, kReadBadValue},
      {"2147483648", FreeTarget::Kind::I4, kReadOverflow},
      {"-2147483649", FreeTarget::Kind::I4, kReadOverflow},
      {"40000", FreeTarget::Kind::I2, kReadOverflow},
      {"1.5e", FreeTarget::Kind::R8, kReadBadValue},
      {".", FreeTarget::Kind::R8, kReadBadValue},
      {"1.5.2", FreeTarget::Kind::R8, kReadBadValue},
      {"1.5+3", FreeTarget::Kind::R8, kReadBadValue},  // no sign-alone exponent here
      {"X", FreeTarget::Kind::R8, kReadBadValue},
      {"inf", FreeTarget::Kind::R8, kReadBadValue},
      {"1e400", FreeTarget::Kind::R8, kReadOverflow},
      {"1e39", FreeTarget::Kind::R4, kReadOverflow},
      {"", FreeTarget::Kind::R8, -1},
      {"  \n\n", FreeTarget::Kind::R8, -1},
  };
  for (const Case& c : cases) {
    ScratchFile f(c.input);
    LineReader in;
    ASSERT_EQ(in.open(f.path()), 0);
    std::int16_t s = 11;
    std::int32_t i = 11;
    float r = 11;
    double d = 11;
    FreeTarget t = FreeTarget::i4(i);
    if (c.kind == FreeTarget::Kind::I2) t = FreeTarget::i2(s);
    if (c.kind == FreeTarget::Kind::R4) t = FreeTarget::r4(r);
    if (c.kind == FreeTarget::Kind::R8) t = FreeTarget::r8(d);
    EXPECT_EQ(read_free(in, {t}), c.status) << '"' << c.input << '"';
    EXPECT_EQ(s, 11);
    EXPECT_EQ(i, 11);
    EXPECT_EQ(r, 11.0f);
    EXPECT_EQ(d, 11.0);
  }

  // The file ends before the read is complete: -1, the values read stay.
  ScratchFile f("1");
  LineReader in;
  ASSERT_EQ(in.open(f.path()), 0);
  std::int32_t a = 0, b = 0;
  EXPECT_EQ(read_free(in, {FreeTarget::i4(a), FreeTarget::i4(b)}), -1);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);

  // A bad value stops the read on its own line, the earlier values stay.
  ScratchFile g("1 2\n3 x 5\nnext");
  ASSERT_EQ(in.open(g.path()), 0);
  double v[4] = {};
  EXPECT_EQ(read_free(in, {FreeTarget::r8s(v, 4)}), kReadBadValue);
  EXPECT_EQ(v[2], 3.0);
  EXPECT_EQ(v[3], 0.0);
  EXPECT_EQ(in.line(), "3 x 5");
}

TEST(FreeRead, SinglePrecisionIsRoundedOnceFromTheText) {
  // 1.00000005960464477539062500000001 lies just above the midpoint 1 + 2^-24
  // of two floats and rounds up to 1 + 2^-23; a detour through double would
  // land exactly on the midpoint and round to even, giving 1.
  ScratchFile f("0.1 1.00000005960464477539062500000001 1e-50");
  LineReader in;
  ASSERT_EQ(in.open(f.path()), 0);
  float v[3] = {};
  ASSERT_EQ(read_free(in, {FreeTarget::r4s(v, 3)}), 0);
  EXPECT_EQ(v[0], 0.1f);
  EXPECT_EQ(v[1], 1.00000011920928955078125f);
  EXPECT_EQ(v[2], 0.0f);
}

TEST(FreeRead, TextValues) {
  ScratchFile f("'it''s here' abc,\"q\"\"d\" /\nGRID= 'ab\ncd'  ETA=\n");
  LineReader in;
  ASSERT_EQ(in.open(f.path()), 0);
  std::string a, b, c, d = "keep";
  ASSERT_EQ(read_free(in, {FreeTarget::text(a, 8), FreeTarget::text(b, 8), FreeTarget::text(c, 3),
                           FreeTarget::text(d, 4)}),
            0);
  EXPECT_EQ(a, "it's her");  // cut to the target's length
  EXPECT_EQ(b, "abc     ");  // blank-padded
  EXPECT_EQ(c, "q\"d");
  EXPECT_EQ(d, "keep");      // after the slash
  std::string tag, quoted;
  ASSERT_EQ(read_free(in, {FreeTarget::text(tag, 5), FreeTarget::text(quoted, 6)}), 0);
  EXPECT_EQ(tag, "GRID=");
  EXPECT_EQ(quoted, "abcd  ");  // a delimited text continues on the next line
}

TEST(FreeRead, GridRowWithTagAndNumber) {
  ScratchFile f(" ETA=    1   1.0 2.0\n   3.0 4.0 99\n ETA=    2   5 6 7 8\n");
  LineReader in;
  ASSERT_EQ(in.open(f.path()), 0);
  std::string tag, number;
  double row[4] = {};
  ASSERT_EQ(read_free(in, {FreeTarget::text(tag, 5), FreeTarget::text(number, 5), FreeTarget::r8s(row, 4)}),
            0);
  EXPECT_EQ(tag, "ETA= ");
  EXPECT_EQ(number, "1    ");
  EXPECT_EQ(row[3], 4.0);
  ASSERT_EQ(read_free(in, {FreeTarget::text(tag, 5), FreeTarget::text(number, 5), FreeTarget::r8s(row, 4)}),
            0);
  EXPECT_EQ(number, "2    ");
  EXPECT_EQ(row[0], 5.0);
  EXPECT_EQ(row[3], 8.0);
}

TEST(FreeRead, OneRecord) {
  struct Case {
    const char* record;
    int status;
    double value;  // starts at 4
  };
  const Case cases[] = {{"12.5", 0, 12.5}, {",", 0, 4}, {"/", 0, 4},   {"3*", 0, 4},
                        {"2*8", 0, 8},     {"1,2", 0, 1}, {"", -1, 4}, {"abc", kReadBadValue, 4}};
  for (const Case& c : cases) {
    double v = 4;
    EXPECT_EQ(read_free_record(c.record, {FreeTarget::r8(v)}), c.status) << c.record;
    EXPECT_EQ(v, c.value) << c.record;
  }
  double two[2] = {4, 4};
  EXPECT_EQ(read_free_record("1", {FreeTarget::r8s(two, 2)}), -1);  // no second record
  EXPECT_EQ(two[0], 1.0);
}

// ---------------------------------------------------------------------------
// Fixed-format fields

TEST(FixedRead, RealFields) {
  struct Case {
    const char* line;
    int col, w, d;
    int status;
    double value;  // starts at -7
  };
  const Case cases[] = {
      {"   12.5     ", 1, 12, 0, 0, 12.5},
      {"            ", 1, 12, 0, 0, 0.0},
      {"", 1, 12, 0, 0, 0.0},               // beyond the line: blanks
      {"1 2 3", 1, 12, 0, 0, 123.0},        // blanks are ignored
      {" -1.5E2", 1, 12, 0, 0, -150.0},
      {"1.5D+2", 1, 12, 0, 0, 150.0},
      {"1.5e-2", 1, 12, 0, 0, 0.015},
      {"1.5+2", 1, 12, 0, 0, 150.0},        // a sign alone starts the exponent
      {"2.5-1", 1, 12, 0, 0, 0.25},
      {"-3", 1, 12, 0, 0, -3.0},
      {"12345", 1, 12, 2, 0, 123.45},       // implied decimals
      {"12345E1", 1, 12, 2, 0, 1234.5},
      {"1.2345", 1, 12, 2, 0, 1.2345},      // a point overrides them
      {"xxxxxxxxxx   42.0      77", 11, 12, 0, 0, 42.0},
      {"xxxxxxxxxx   42.0      77", 23, 12, 0, 0, 77.0},
      {"abc", 1, 12, 0, kReadBadValue, -7},
      {"1.5e", 1, 12, 0, kReadBadValue, -7},
      {"+", 1, 12, 0, kReadBadValue, -7},
      {"1.5-", 1, 12, 0, kReadBadValue, -7},
      {"1e999", 1, 12, 0, kReadOverflow, -7},
  };
  for (const Case& c : cases) {
    double v = -7;
    EXPECT_EQ(read_fixed_real(c.line, c.col, c.w, c.d, v), c.status) << c.line;
    EXPECT_EQ(v, c.value) << c.line;
  }
}

TEST(FixedRead, RowsInTheTenSkipFiveFieldLayout) {
  // Row 1 of 7 values over two lines (the second shorter than 70 columns, its
  // missing fields read as 0); a sixth value on a line is never read.
  const std::string l1 = " ETA=    1         1.0         2.0         3.0         4.0         5.0       666.0";
  const std::string l2 = "                   6.0";
  const std::string l3 = " ETA=    2         9.0";
  ScratchFile f(l1 + "\n" + l2 + "\n" + l3 + "\n");
  LineReader in;
  ASSERT_EQ(in.open(f.path()), 0);
  double row[7];
  for (double& r : row) r = -1;
  ASSERT_EQ(read_fixed_row(in, row, 7), 0);
  const double want[7] = {1, 2, 3, 4, 5, 6, 0};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(row[k], want[k]) << k;
  double one = 0;
  ASSERT_EQ(read_fixed_row(in, &one, 1), 0);
  EXPECT_EQ(one, 9.0);
  EXPECT_EQ(read_fixed_row(in, &one, 1), -1);

  ScratchFile g("a\nb\n");
  ASSERT_EQ(in.open(g.path()), 0);
  ASSERT_EQ(read_fixed_row(in, nullptr, 0), 0);  // a read with no value still takes a line
  ASSERT_EQ(in.read(), 0);
  EXPECT_EQ(in.line(), "b");

  ScratchFile h("          bad\n");
  ASSERT_EQ(in.open(h.path()), 0);
  EXPECT_EQ(read_fixed_row(in, &one, 1), kReadBadValue);
}

TEST(IoErrorText, ConversionCodesAndErrno) {
  EXPECT_EQ(io_error_text(kReadBadValue), "Bad value during read");
  EXPECT_EQ(io_error_text(kReadOverflow), "Value overflowed during read");
  EXPECT_EQ(io_error_text(kReadLineTooLong), "Line too long");
  EXPECT_EQ(io_error_text(kReadNoLineEnd), "No line end: not a text file");
  EXPECT_EQ(io_error_text(ENOENT), std::strerror(ENOENT));
}

}  // namespace
}  // namespace korvel
