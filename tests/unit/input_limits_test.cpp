// Input lines beyond the line limit, through whole runs: an over-long line of
// the points or the faults file is reported by its first characters and
// skipped, and the lines around it keep their rows; the rows of a grid or
// depth file may be as long as the grid's rows need, and a longer line is a
// read error of that file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "run_control.h"
#include "temp_dir.h"
#include "text_input.h"

namespace korvel {
namespace {

using testing_support::slurp;
using testing_support::TempDir;

constexpr const char* kFaults = " 0 0 30 1 12 40 30000 30000 400 900 150 20 10 f\n";
constexpr std::size_t kMiB = std::size_t{1} << 20;
// An RGF grid of 2 x 2 points: one cell.
constexpr const char* kGrid =
    "Coordinate System = Cartesian\n 2 2\n 0 0 0\n"
    " ETA= 1 1000 2000\n ETA= 2 1000 2000\n ETA= 1 3000 3000\n ETA= 2 4000 4000\n";

// A text longer than a free-format line, alone on its lines: a blank and 79
// characters a line.
std::string broken_lines(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at < text.size(); at += 79) out += " " + text.substr(at, 79) + "\n";
  return out;
}

// FERROR's record of a text: the text blank-padded to 127 characters (never
// cut), as one free-format record.
std::string reason_lines(std::string text) {
  if (text.size() < 127) text.resize(127, ' ');
  return broken_lines(text);
}

class LongLines : public ::testing::Test {
 protected:
  // One run on the files given (names in the scratch folder); keeps the
  // console, standard error and the exit status; gives the print file.
  std::string run(const std::string& points, const std::string& faults = kFaults) {
    dir_.write("points.txt", points);
    dir_.write("faults.txt", faults);
    const int out_fd = ::open(dir_.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = ::open(dir_.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    status_ = korvel_main({dir_.file("points.txt"), dir_.file("faults.txt"), dir_.file("out.prt"), "ascii"}, out_fd,
                          err_fd);
    ::close(out_fd);
    ::close(err_fd);
    console_ = slurp(dir_.file("stdout"));
    stderr_ = slurp(dir_.file("stderr"));
    return slurp(dir_.file("out.prt"));
  }
  std::string too_long(const std::string& file, int line) const {
    return reason_lines("Line " + std::to_string(line) + " of file " + dir_.file(file) + " is longer than 1048576 characters");
  }
  bool console_has(const std::string& text) const { return console_.find(text) != std::string::npos; }

  TempDir dir_;
  int status_ = -1;
  std::string console_, stderr_;
};

// A line of 1 MiB is a line; one character more makes it over-long, even when
// what it holds would be a good point line. The lines around it keep their
// rows, and the report shows the line's first characters up to the last that
// is not a blank.
TEST_F(LongLines, PointLineOverTheLimitIsReportedAndSkipped) {
  const std::string good = " 1 2\n 5 6\n";
  const std::string kept = run(good);
  ASSERT_EQ(status_, 0);

  std::string at_limit = "  7.5 8";
  at_limit.resize(kMiB, ' ');
  const std::string with_limit_line = run(" 1 2\n" + at_limit + "\n 5 6\n");
  EXPECT_EQ(status_, 0);
  EXPECT_NE(with_limit_line, kept);  // the line of 1 MiB gives its own row
  EXPECT_NE(with_limit_line.find("     7.5000     8.0000"), std::string::npos) << with_limit_line;

  const std::string over = at_limit + " ";
  EXPECT_EQ(run(" 1 2\n" + over + "\n 5 6\n"), kept);
  EXPECT_EQ(status_, 0);
  EXPECT_TRUE(console_has(" Error reading line :   7.5 8\n" + too_long("points.txt", 2))) << console_.substr(0, 2000);
  EXPECT_TRUE(console_has("Number of ground points read in:        2\n"));
}

// The report shows at most 80 characters of the line, however long it is; a
// line without any line end (here the last one) is over-long all the same.
TEST_F(LongLines, ReportShowsTheFirstEightyCharacters) {
  std::string digits;
  while (digits.size() < 3 * kMiB) digits += " 3";
  const std::string first80(digits.substr(0, 80));
  const std::string shown = " Error reading line : \n " + first80.substr(0, 79) + "\n " + first80.substr(79) + "\n";
  run("* a comment\n" + digits + "\n 1 2\n" + digits);
  EXPECT_EQ(status_, 0);
  EXPECT_TRUE(console_has(shown + too_long("points.txt", 2))) << console_.substr(0, 2000);
  EXPECT_TRUE(console_has(shown + too_long("points.txt", 4))) << console_.substr(0, 2000);
  EXPECT_TRUE(console_has("Number of ground points read in:        1\n"));
  EXPECT_LT(console_.size(), 4000u);  // nothing else of the lines is echoed
}

// The faults file: an over-long segment line is reported with the faults
// reader's own prefix and skipped; the segment after it is read.
TEST_F(LongLines, SegmentLineOverTheLimitIsReportedAndSkipped) {
  std::string long_segment = " 9 9 30 1 12 40 30000 30000 400 900 150 20 10 f";
  long_segment.resize(kMiB + 10, ' ');
  long_segment += "x";
  const std::string kept = run(" 1 2\n");
  const std::string print = run(" 1 2\n", long_segment + "\n" + kFaults);
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(print, kept);
  EXPECT_TRUE(console_has(" Error reading line:  9 9 30 1 12 40 30000 30000 400 900 150 20 10 f\n" +
                          too_long("faults.txt", 1) + "Number of fault segments read in:      1\n"))
      << console_.substr(0, 2000);
}

// A "U" card looks ahead for its "D" line; an over-long line there is no "D"
// line: it goes back to the point loop, which reports and skips it.
TEST_F(LongLines, OverLongLineAfterAnRgfCard) {
  dir_.write("g.grd", kGrid);
  std::string long_line = "D g.dep";
  long_line.resize(kMiB + 1, ' ');
  long_line.back() = 'x';
  run("U " + dir_.file("g.grd") + "\n" + long_line + "\n 1 2\n");
  EXPECT_EQ(status_, 0) << console_ << stderr_;
  EXPECT_TRUE(console_has("All points assumed to be water\n"));
  EXPECT_TRUE(console_has(" Error reading line : D g.dep\n" + too_long("points.txt", 2)));
  // The one cell of the grid and the point line.
  EXPECT_TRUE(console_has("Number of ground points read in:        2\n"));
}

// The rows of a depth file may stand on one line longer than the default
// limit (64 characters per value more); a line beyond that is a read error of
// the depth file.
TEST_F(LongLines, DepthFileRowsMayBeLongButNotEndless) {
  dir_.write("g.grd", kGrid);
  // mdim = 3 values a row: the limit is 1 MiB + 192 characters.
  std::string row = "10 20 30";
  row.resize(kMiB + 192, ' ');
  const std::string rows = row + "\n" + row + "\n" + row + "\n";
  dir_.write("g.dep", rows);
  const std::string points = "U " + dir_.file("g.grd") + "\nD " + dir_.file("g.dep") + "\n";
  run(points);
  EXPECT_EQ(status_, 0) << console_ << stderr_;

  dir_.write("g.dep", rows + " ");  // no effect: after the last row
  run(points);
  EXPECT_EQ(status_, 0) << console_ << stderr_;

  dir_.write("g.dep", row + "\n" + row + " \n" + row + "\n");
  run(points);
  EXPECT_EQ(status_, 1);
  std::string name = dir_.file("g.dep");
  if (name.size() < 80) name.resize(80, ' ');
  EXPECT_TRUE(console_has(" Error reading file: \n" + broken_lines(name) + reason_lines("Line too long"))) << console_;
  EXPECT_EQ(stderr_, "Could not read depth file: " + dir_.file("g.dep") + "\n");
}

}  // namespace
}  // namespace korvel
