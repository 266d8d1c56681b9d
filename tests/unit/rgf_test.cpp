#include "rgf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvel {
namespace {

namespace fs = std::filesystem;

// A scratch directory per test, for the grid files and the captured console.
class RgfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "rgf_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ASSERT_EQ(console_.open((dir_ / "console.txt").string()), 0);
  }
  void TearDown() override {
    in_.close();
    console_.close();
    fs::remove_all(dir_);
  }

  std::string write_file(const std::string& name, const std::string& text) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Opens `text` as the grid file on in_.
  void open_text(const std::string& text) { ASSERT_EQ(in_.open(write_file("grid.grd", text)), 0); }

  std::string console_text() {
    console_.flush();
    std::ifstream f(dir_ / "console.txt", std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  fs::path dir_;
  LineReader in_;
  OutStream console_;
};

// Entry (i, j) of an mdim-wide array.
double at(const std::vector<double>& a, int i, int j, int mdim) { return a[grid_index(i, j, mdim)]; }

constexpr double kUntouched = 7777.0;

// ---------------------------------------------------------------------------
// Header

TEST_F(RgfTest, Header) {
  struct Case {
    const char* what;
    std::string text;
    int status, mmax, nmax;
    const char* next_line;  // first line after the header, when status is 0
  };
  const Case cases[] = {
      {"comments, key, dimensions on one line",
       "* written by a grid generator\n*\nCoordinate System = Cartesian\n     3     2\n 0 0 0\nETA=    1\n", 0, 3,
       2, "ETA=    1"},
      {"key anywhere on its line, dimensions followed by more",
       "   the Coordinate System is Spherical\n 4, 5 6 7\nignored\nETA= 1\n", 0, 4, 5, "ETA= 1"},
      {"dimensions on two lines; the line after the second is ignored",
       "Coordinate System = Cartesian\n  3\n  2 trailing\nignored\nETA= 1\n", 0, 3, 2, "ETA= 1"},
      {"key inside a comment line does not count", "* Coordinate System\nno key here\n3 2\n", -9, 0, 0, ""},
      {"first line after the comments is blank", "* c\n\nCoordinate System\n3 2\n\n", -9, 0, 0, ""},
      {"key in another case", "coordinate system = cartesian\n3 2\n\n", -9, 0, 0, ""},
      {"a blank before the star is no comment", " * comment\nCoordinate System\n3 2\n\n", -9, 0, 0, ""},
      {"key beyond column 132", std::string(130, ' ') + "Coordinate System\n3 2\n\n", -9, 0, 0, ""},
      {"empty file", "", -1, 0, 0, ""},
      {"ends among the comments", "* one\n* two\n", -1, 0, 0, ""},
      {"ends before the second dimension", "Coordinate System\n3\n", -1, 0, 0, ""},
      {"ends right after the dimensions", "Coordinate System\n3 2\n", -1, 0, 0, ""},
      {"dimension that is not a number", "Coordinate System\nthree 2\n\n", kReadBadValue, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open_text(c.text);
    int mmax = -5, nmax = -5;
    const int st = reargfhdr(in_, mmax, nmax);
    EXPECT_EQ(st, c.status);
    if (c.status == 0) {
      EXPECT_EQ(mmax, c.mmax);
      EXPECT_EQ(nmax, c.nmax);
      ASSERT_EQ(in_.read(), 0);
      EXPECT_EQ(in_.line(), c.next_line);
    }
    in_.close();
  }
}

TEST_F(RgfTest, OpenRgf) {
  int mmax = 0, nmax = 0;
  // A missing grid file is a header failure, and no file is created.
  const std::string missing = (dir_ / "missing.grd").string();
  std::optional<Stop> stop = open_rgf(in_, missing, mmax, nmax);
  ASSERT_TRUE(stop.has_value());
  EXPECT_EQ(stop->status, kFailureStatus);
  EXPECT_EQ(stop->text, "*** ERROR readig grid file");
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_FALSE(in_.is_open());

  stop = open_rgf(in_, write_file("nokey.grd", "no key\n3 2\n\n"), mmax, nmax);
  ASSERT_TRUE(stop.has_value());
  EXPECT_EQ(stop->status, kFailureStatus);
  EXPECT_EQ(stop->text, "*** ERROR readig grid file");
  EXPECT_FALSE(in_.is_open());

  stop = open_rgf(in_, write_file("good.grd", "Coordinate System = Cartesian\n3 2\n0 0 0\n"), mmax, nmax);
  EXPECT_FALSE(stop.has_value());
  EXPECT_TRUE(in_.is_open());
  EXPECT_EQ(mmax, 3);
  EXPECT_EQ(nmax, 2);
  EXPECT_EQ(console_text(), "");
}

// Lines of a grid file: header lines within the default limit, rows within
// the row limit of the grid's row length, which may exceed the default.
TEST_F(RgfTest, LineLimits) {
  EXPECT_EQ(row_line_limit(0), kLineLimit);
  EXPECT_EQ(row_line_limit(-7), kLineLimit);
  EXPECT_EQ(row_line_limit(1000), kLineLimit + 64000);

  int mmax = 0, nmax = 0;
  std::string comment = "*";
  comment.resize(kLineLimit + 1, '*');
  std::optional<Stop> stop =
      open_rgf(in_, write_file("long_header.grd", comment + "\nCoordinate System = Cartesian\n3 2\n0 0 0\n"), mmax, nmax);
  ASSERT_TRUE(stop.has_value());
  EXPECT_EQ(stop->text, "*** ERROR readig grid file");
  EXPECT_FALSE(in_.is_open());

  // 150000 values of 11 characters on each row's one line: 1.65 MB a line.
  constexpr int kM = 150000;
  std::string x_row, y_row;
  for (int i = 1; i <= kM; ++i) {
    x_row += " " + std::to_string(1000000 + i) + ".5";
    y_row += " " + std::to_string(2000000 + i) + ".5";
  }
  ASSERT_GT(x_row.size(), kLineLimit);
  const std::string header = "Coordinate System = Cartesian\n" + std::to_string(kM) + " 1\n0 0 0\n";
  stop = open_rgf(in_, write_file("wide.grd", header + " ETA= 1" + x_row + "\n ETA= 1" + y_row + "\n"), mmax, nmax);
  ASSERT_FALSE(stop.has_value());
  EXPECT_EQ(in_.line_limit(), row_line_limit(kM + 1));
  std::vector<double> x(2 * (kM + 1)), y(2 * (kM + 1));
  ASSERT_FALSE(reargf(in_, console_, x, y, kM + 1, 2).has_value()) << console_text();
  EXPECT_EQ(x[0], 1000001.5);
  EXPECT_EQ(x[kM - 1], 1000000.5 + kM);
  EXPECT_EQ(y[kM - 1], 2000000.5 + kM);
  in_.close();

  // A line beyond the row limit fails the free-format row and then the fixed
  // layout: the record error of the block.
  std::string long_row = " ETA= 1 1 2 3";
  long_row.resize(row_line_limit(4) + 1, ' ');
  stop = open_rgf(in_, write_file("long_row.grd", "Coordinate System = Cartesian\n3 1\n0 0 0\n" + long_row +
                                                      "x\n ETA= 1 4 5 6\n"),
                  mmax, nmax);
  ASSERT_FALSE(stop.has_value());
  std::vector<double> a(8), b(8);
  stop = reargf(in_, console_, a, b, 4, 2);
  ASSERT_TRUE(stop.has_value());
  EXPECT_EQ(stop->status, kFailureStatus);
  EXPECT_EQ(console_text(), "  *** ERROR *** while reading record rgf\n");
}

TEST_F(RgfTest, RowsPresentBeforeTheArraysAreSized) {
  const std::string premature = "  *** ERROR *** premature EOF rgf encountered\n";
  struct Case {
    const char* what;
    std::string file;
    bool stop;
  };
  const Case cases[] = {
      // A header of 30000 x 30000 points would claim 3 x 7.2 GB for a file of four lines.
      {"huge header, no rows", "Coordinate System = Cartesian\n30000 30000\n0 0 0\n", true},
      {"one line short", "Coordinate System = Cartesian\n3 2\n0 0 0\n ETA= 1 1 2 3\n ETA= 2 4 5 6\n ETA= 1 1\n",
       true},
      // Any line counts, a blank one and a last one without a line end included:
      // the count only bounds the rows, the read of the blocks judges them.
      {"one line per row", "Coordinate System = Cartesian\n3 2\n0 0 0\nfirst\n\n ETA= 1 1 2 3\nlast", false},
      {"no rows", "Coordinate System = Cartesian\n3 0\n0 0 0\n", false},
      {"negative row count", "Coordinate System = Cartesian\n3 -5\n0 0 0\n", false},
      // A line beyond the row limit is counted like any other.
      {"an over-long line, one line short",
       "Coordinate System = Cartesian\n3 2\n0 0 0\n ETA= 1 1 2 3\n" + std::string(row_line_limit(4) + 1, '7') +
           "\n ETA= 1 1\n",
       true},
      // Rows promised 10^8 values long: a line of 2 MiB is counted under the
      // plain line limit, and the grid's own limit holds again afterwards.
      {"enormous rows, a line beyond the plain limit",
       "Coordinate System = Cartesian\n100000000 1\n0 0 0\n" + std::string(2 * kLineLimit, '7') + "\n ETA= 1 1\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console_.close();
    ASSERT_EQ(console_.open((dir_ / "console.txt").string()), 0);
    int mmax = 0, nmax = 0;
    ASSERT_FALSE(open_rgf(in_, write_file("rows.grd", c.file), mmax, nmax).has_value());
    const std::optional<Stop> stop = rgf_rows_present(in_, console_, nmax);
    EXPECT_EQ(stop.has_value(), c.stop);
    EXPECT_EQ(in_.line_limit(), row_line_limit(mmax + 1LL));
    if (stop) {
      EXPECT_EQ(stop->status, kFailureStatus);
      EXPECT_EQ(stop->text, "");
    }
    EXPECT_EQ(console_text(), c.stop ? premature : "");
    // Back at the first line of the x block.
    const std::string after_header = c.file.substr(c.file.find("0 0 0\n") + 6);
    if (after_header.empty()) {
      EXPECT_EQ(in_.read(), -1);
    } else {
      ASSERT_EQ(in_.read(), 0);
      EXPECT_EQ(in_.line(), after_header.substr(0, after_header.find('\n')));
    }
    in_.close();
  }
}

// ---------------------------------------------------------------------------
// Arrays

TEST_F(RgfTest, AllocateGridArray) {
  std::vector<double> a;
  EXPECT_FALSE(allocate_grid_array(a, 4, 3, 1.0).has_value());
  ASSERT_EQ(a.size(), 12u);
  for (double v : a) EXPECT_EQ(v, 1.0);

  // An extent of zero or less is an empty dimension.
  EXPECT_FALSE(allocate_grid_array(a, 0, 3).has_value());
  EXPECT_TRUE(a.empty());
  EXPECT_FALSE(allocate_grid_array(a, 5, -2).has_value());
  EXPECT_TRUE(a.empty());

  // mmax + 1 and nmax + 1 beyond the 32-bit range, and counts that no memory
  // can hold, stop with a message and leave the array empty.
  const long long big = std::numeric_limits<std::int32_t>::max();
  struct Case {
    long long mdim, ndim;
  };
  const Case too_large[] = {{big + 1, 2}, {2, big + 1}, {big, big}};
  for (const Case& c : too_large) {
    a.assign(3, 0.0);
    std::optional<Stop> stop = allocate_grid_array(a, c.mdim, c.ndim);
    ASSERT_TRUE(stop.has_value()) << c.mdim << " x " << c.ndim;
    EXPECT_EQ(stop->status, kFailureStatus);
    EXPECT_EQ(stop->text, "*** ERROR not enough memory for a grid of " + std::to_string(c.mdim) + " x " +
                              std::to_string(c.ndim) + " points");
    EXPECT_TRUE(a.empty());
  }
  EXPECT_FALSE(grid_entries(big, big).has_value());
  EXPECT_EQ(grid_entries(big, 1), static_cast<std::size_t>(big));
  EXPECT_EQ(grid_entries(-big, -big), 0u);
}

// The arrays of one grid may take half of the physical memory together; a grid
// that asks for more is refused by its size, with the message of a failed
// allocation.
TEST_F(RgfTest, GridSizeAgainstPhysicalMemory) {
  constexpr unsigned long long kGiB = 1ULL << 30;
  struct Case {
    long long mdim, ndim;
    int arrays;
    unsigned long long memory;
    bool refused;
  };
  const Case cases[] = {
      {8192, 2048, 4, kGiB, false},  // 4 x 8 x 2^24 bytes = 512 MiB: exactly half
      {8193, 2048, 4, kGiB, true},
      {8192, 2049, 4, kGiB, true},
      {16384, 4096, 1, kGiB, false},  // one array of 512 MiB
      {16384, 4097, 1, kGiB, true},
      {8193, 2048, 4, 2 * kGiB, false},
      {0, 2000000000, 4, kGiB, false},  // no entry
      {200000, 200000, 4, 0, false},      // memory not known: no bound
      {200000, 200000, 1, 256 * kGiB, true},
      {1LL << 31, 2, 1, 0, true},  // beyond the 32-bit extents, whatever the memory
  };
  for (const Case& c : cases) {
    const std::optional<Stop> stop = check_grid_size(c.mdim, c.ndim, c.arrays, c.memory);
    EXPECT_EQ(stop.has_value(), c.refused) << c.mdim << " x " << c.ndim << " x " << c.arrays;
    if (stop) {
      EXPECT_EQ(stop->status, kFailureStatus);
      EXPECT_EQ(stop->text, "*** ERROR not enough memory for a grid of " + std::to_string(c.mdim) + " x " +
                                std::to_string(c.ndim) + " points");
    }
  }
  // This machine's memory is known, and 200000 x 200000 points (1.28 TB in four
  // arrays) lie beyond half of it on any machine below 2.56 TB.
  EXPECT_GT(physical_memory(), 0u);
  if (physical_memory() < 2560 * kGiB) {
    EXPECT_TRUE(check_grid_size(200000, 200000, 4).has_value());
  }
}

TEST_F(RgfTest, AllocationFailureIsAStop) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer aborts on requests beyond its own limit";
#else
  // 2^51 doubles (16 PiB): within the size limits, beyond any address space.
  std::vector<double> a;
  std::optional<Stop> stop = allocate_grid_array(a, std::numeric_limits<std::int32_t>::max(), 1 << 20);
  ASSERT_TRUE(stop.has_value());
  EXPECT_EQ(stop->status, kFailureStatus);
  EXPECT_TRUE(a.empty());
#endif
}

// ---------------------------------------------------------------------------
// Blocks

// An RGF file body with mmax = 3 and nmax = 2, both blocks in free format.
const char* const kHeader32 = "* comment\nCoordinate System = Cartesian\n     3     2\n 0 0 0\n";

TEST_F(RgfTest, ReadsBothBlocksAndLeavesTheOuterRowAndColumn) {
  open_text(std::string(kHeader32) +
            " ETA=    1   1.00000000000000000E+05   1.10000000000000000E+05   1.20000000000000000E+05\n"
            " ETA=    2   1.00000000000000000E+05   1.10000000000000000E+05   1.20000000000000000E+05\n"
            " ETA=    1   5.00000000000000000E+06   5.00000000000000000E+06   5.00000000000000000E+06\n"
            " ETA=    2   5.01000000000000000E+06   5.01000000000000000E+06   5.01000000000000000E+06\n"
            "after\n");
  int mmax = 0, nmax = 0;
  ASSERT_EQ(reargfhdr(in_, mmax, nmax), 0);
  const int mdim = mmax + 1, ndim = nmax + 1;
  std::vector<double> x(mdim * ndim, kUntouched), y(mdim * ndim, kUntouched);
  EXPECT_FALSE(reargf(in_, console_, x, y, mdim, ndim).has_value());
  for (int j = 1; j <= ndim; ++j) {
    for (int i = 1; i <= mdim; ++i) {
      if (i == mdim || j == ndim) {
        EXPECT_EQ(at(x, i, j, mdim), kUntouched) << i << "," << j;
        EXPECT_EQ(at(y, i, j, mdim), kUntouched) << i << "," << j;
      } else {
        EXPECT_EQ(at(x, i, j, mdim), 1.0e5 + (i - 1) * 1.0e4) << i << "," << j;
        EXPECT_EQ(at(y, i, j, mdim), 5.0e6 + (j - 1) * 1.0e4) << i << "," << j;
      }
    }
  }
  // The stream stands after the last line of the y block.
  ASSERT_EQ(in_.read(), 0);
  EXPECT_EQ(in_.line(), "after");
  EXPECT_EQ(console_text(), "");
}

// Reads the text (header included) and returns both arrays.
struct Grid {
  std::optional<Stop> stop;
  int mdim = 0, ndim = 0;
  std::vector<double> x, y;
};

class RgfBlockTest : public RgfTest {
 protected:
  Grid read(const std::string& text, double prefill = kUntouched) {
    Grid g;
    open_text(text);
    int mmax = 0, nmax = 0;
    EXPECT_EQ(reargfhdr(in_, mmax, nmax), 0);
    g.mdim = mmax + 1;
    g.ndim = nmax + 1;
    const std::size_t n = g.mdim > 0 && g.ndim > 0 ? static_cast<std::size_t>(g.mdim * g.ndim) : 0;
    g.x.assign(n, prefill);
    g.y.assign(n, prefill);
    g.stop = reargf(in_, console_, g.x, g.y, g.mdim, g.ndim);
    return g;
  }
  // Entries (1..mdim-1, j) of a block.
  static std::vector<double> row(const std::vector<double>& a, int j, int mdim) {
    return {a.begin() + static_cast<long>(grid_index(1, j, mdim)),
            a.begin() + static_cast<long>(grid_index(mdim, j, mdim))};
  }
};

TEST_F(RgfBlockTest, FreeFormatRowsSpreadOverLines) {
  // mmax = 7: rows over two and three lines, tags of any length, commas;
  // values beyond the seventh on a row's last line are dropped.
  const Grid g = read(
      "Coordinate System = Cartesian\n7 2\n0 0 0\n"
      " ETA=    1   1 2 3\n 4\n 5 6 7 99 99\n"
      " ETA_LONG_TAG 2, 11, 12, 13, 14, 15\n16 17\n"
      " ETA=    1 -1 -2 -3 -4 -5 -6 -7\n"
      " ETA=    2 -1.5D+0 -2.5e0 3*-9 -6.5 -7.5\n");
  ASSERT_FALSE(g.stop.has_value());
  EXPECT_EQ(row(g.x, 1, g.mdim), (std::vector<double>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(row(g.x, 2, g.mdim), (std::vector<double>{11, 12, 13, 14, 15, 16, 17}));
  EXPECT_EQ(row(g.y, 1, g.mdim), (std::vector<double>{-1, -2, -3, -4, -5, -6, -7}));
  EXPECT_EQ(row(g.y, 2, g.mdim), (std::vector<double>{-1.5, -2.5, -9, -9, -9, -6.5, -7.5}));
  EXPECT_EQ(console_text(), "");
}

TEST_F(RgfBlockTest, ValuesAFreeFormatRowLeavesOutAreMissingPoints) {
  // A slash ends a row early and an empty value keeps its entry: such entries
  // read as 0 (a missing point), not as what the array held before.
  const Grid g = read(std::string(kHeader32) +
                      " ETA= 1 1.0 /\n"
                      " ETA= 2 2.0,,4.0\n"
                      " ETA= 1 5 6 7\n"
                      " ETA= 2 /\n");
  ASSERT_FALSE(g.stop.has_value());
  EXPECT_EQ(row(g.x, 1, g.mdim), (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(row(g.x, 2, g.mdim), (std::vector<double>{2, 0, 4}));
  EXPECT_EQ(row(g.y, 1, g.mdim), (std::vector<double>{5, 6, 7}));
  EXPECT_EQ(row(g.y, 2, g.mdim), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(weight(at(g.x, 2, 1, g.mdim)), 0);
}

// Fixed layout: 10 columns skipped, then 12-column fields.
std::string fixed_line(const std::string& first10, const std::vector<std::string>& fields) {
  std::string line = first10;
  line.resize(10, ' ');
  for (const std::string& f : fields) line += std::string(12 - f.size(), ' ') + f;
  return line + "\n";
}

TEST_F(RgfBlockTest, FixedLayoutFallbackPerBlock) {
  // The x block's values touch each other in row 2 ("-1.50000E+05-2.50000E+05"), which
  // free format cannot read: the whole block is read again in the fixed layout
  // from its first line, overwriting row 1.  The y block is tried in free
  // format again: its values do not stand in the fixed columns.
  const std::string text = std::string(kHeader32) +
                           fixed_line(" ETA=    1", {"1.5E+05", "2.5E+05", "3.5E+05"}) +
                           fixed_line(" ETA=   2 ", {"-1.50000E+05", "-2.50000E+05", "-3.50000E+05"}) +
                           " ETA= 1 1 2 3\n"
                           " ETA= 2 4 5 6\n";
  const Grid g = read(text);
  ASSERT_FALSE(g.stop.has_value());
  EXPECT_EQ(row(g.x, 1, g.mdim), (std::vector<double>{1.5e5, 2.5e5, 3.5e5}));
  EXPECT_EQ(row(g.x, 2, g.mdim), (std::vector<double>{-1.5e5, -2.5e5, -3.5e5}));
  EXPECT_EQ(row(g.y, 1, g.mdim), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(row(g.y, 2, g.mdim), (std::vector<double>{4, 5, 6}));
  EXPECT_EQ(at(g.x, 4, 1, g.mdim), kUntouched);
  EXPECT_EQ(at(g.y, 1, 3, g.mdim), kUntouched);
  EXPECT_EQ(console_text(), "");
}

TEST_F(RgfBlockTest, FixedLayoutRereadsFromTheBlocksFirstLine) {
  // mmax = 7, nmax = 3: each fixed-layout row takes two lines, five values and
  // then two.  The free-format failure lies far from the block's start; the
  // fixed layout still begins with row 1.  In the fixed
  // layout a sixth field on a line is never read, a line ending before a field
  // reads it as 0, and digits without a point are whole numbers.
  const std::string x_block =
      fixed_line(" ETA=    1", {"1", "2", "3", "4", "5", "999"}) + fixed_line("", {"6", "7"}) +
      fixed_line(" ETA=    2", {"11.", "12.", "13.", "14.", "15."}) + fixed_line("", {"16."}) +
      fixed_line(" ETA=    3", {"21.0", "22.0", "23.0", "-24.0", "-25.0E+0"}) + fixed_line("", {"26.0", "27-1"});
  // In free format, row 1 takes 1 to 5, 999 and 6 and drops the 7; row 2 runs
  // on into row 3's first line and fails on its tag, on the block's fifth line:
  // stepping back two lines from there would land inside row 2.
  const std::string y_block = " ETA= 1 1 1 1 1 1 1 1\n ETA= 2 2 2 2 2 2 2 2\n ETA= 3 3 3 3 3 3 3 3\n";
  const Grid g = read("Coordinate System = Cartesian\n7 3\n0 0 0\n" + x_block + y_block);
  ASSERT_FALSE(g.stop.has_value());
  EXPECT_EQ(row(g.x, 1, g.mdim), (std::vector<double>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(row(g.x, 2, g.mdim), (std::vector<double>{11, 12, 13, 14, 15, 16, 0}));
  EXPECT_EQ(row(g.x, 3, g.mdim), (std::vector<double>{21, 22, 23, -24, -25, 26, 2.7}));
  EXPECT_EQ(row(g.y, 3, g.mdim), (std::vector<double>(7, 3.0)));
  EXPECT_EQ(console_text(), "");
}

TEST_F(RgfBlockTest, Stops) {
  const std::string premature = "  *** ERROR *** premature EOF rgf encountered\n";
  const std::string bad_record = "  *** ERROR *** while reading record rgf\n";
  struct Case {
    const char* what;
    std::string body;  // after the 3 x 2 header
    std::string console;
  };
  const Case cases[] = {
      {"file ends inside the x block", " ETA= 1 1 2 3\n ETA= 2 4 5\n", premature},
      {"file ends before the y block", " ETA= 1 1 2 3\n ETA= 2 4 5 6\n", premature},
      {"file ends inside a free-format y row", " ETA= 1 1 2 3\n ETA= 2 4 5 6\n ETA= 1 1 2 3\n ETA= 2\n",
       premature},
      {"file ends inside the fixed layout",
       fixed_line(" ETA=    1", {"-1.00000E+00", "-2.00000E+00", "3"}), premature},
      {"fixed-layout field that is not a number",
       fixed_line(" ETA=    1", {"1.0", "2.0", "3.0x"}) + fixed_line(" ETA=    2", {"1", "2", "3"}), bad_record},
      {"fixed-layout field with letters, in the y block",
       " ETA= 1 1 2 3\n ETA= 2 4 5 6\n" + fixed_line(" ETA=    1", {"1", "abc", "3"}) +
           fixed_line(" ETA=    2", {"1", "2", "3"}),
       bad_record},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console_.close();
    ASSERT_EQ(console_.open((dir_ / "console.txt").string()), 0);
    const Grid g = read(kHeader32 + c.body);
    ASSERT_TRUE(g.stop.has_value());
    EXPECT_EQ(g.stop->status, kFailureStatus);
    EXPECT_EQ(g.stop->text, "");
    EXPECT_EQ(console_text(), c.console);
    in_.close();
  }
}

TEST_F(RgfBlockTest, DegenerateDimensions) {
  // mmax = 0: each row still takes its tag line; nmax = 0: no row at all.
  {
    const Grid g = read("Coordinate System\n0 2\n\n ETA= 1\n ETA= 2\n ETA= 1\n ETA= 2\nafter\n");
    ASSERT_FALSE(g.stop.has_value());
    EXPECT_EQ(g.x, (std::vector<double>(3, kUntouched)));
    ASSERT_EQ(in_.read(), 0);
    EXPECT_EQ(in_.line(), "after");
    in_.close();
  }
  {
    const Grid g = read("Coordinate System\n-3 2\n\n ETA= 1\n ETA= 2\n ETA= 1\n ETA= 2\nafter\n");
    ASSERT_FALSE(g.stop.has_value());
    EXPECT_TRUE(g.x.empty());
    ASSERT_EQ(in_.read(), 0);
    EXPECT_EQ(in_.line(), "after");
    in_.close();
  }
  {
    const Grid g = read("Coordinate System\n3 0\n\nafter\n");
    ASSERT_FALSE(g.stop.has_value());
    EXPECT_EQ(g.x, (std::vector<double>(4, kUntouched)));
    ASSERT_EQ(in_.read(), 0);
    EXPECT_EQ(in_.line(), "after");
  }
}

TEST_F(RgfBlockTest, ArraysSmallerThanTheExtentsAreRefused) {
  open_text(std::string(kHeader32) + " ETA= 1 1 2 3\n");
  int mmax = 0, nmax = 0;
  ASSERT_EQ(reargfhdr(in_, mmax, nmax), 0);
  std::vector<double> x(11), y(12);
  EXPECT_THROW(reargf(in_, console_, x, y, 4, 3), std::invalid_argument);
}

// ---------------------------------------------------------------------------
// Corner weight

TEST(RgfWeight, MissingAndPresentPoints) {
  struct Case {
    double value;
    int weight;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {0.0, 0},       {-0.0, 0},          {-999.0, 0},      {-999.7, 0},       {-999.999999, 0},
      {-998.9, 1},    {-1000.0, 1},       {999.0, 1},       {1e-300, 1},       {-1e-300, 1},
      {4.5e5, 1},     {-2147483648.0, 1}, {2147483647.9, 1}, {2147483648.0, 1}, {-3e9, 1},
      {inf, 1},       {-inf, 1},          {std::nan(""), 1}, {-std::nan(""), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(weight(c.value), c.weight) << c.value;
}

}  // namespace
}  // namespace korvel
