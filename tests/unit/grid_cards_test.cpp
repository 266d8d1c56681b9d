// Grid cards: the grid field file's name and layout, its write failures, and
// a curvilinear grid with a depth file over a real fault segment, checked
// against the Okada surface solution evaluated in 50-digit arithmetic.
#include "grid_cards.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "out_stream.h"
#include "run.h"
#include "run_control.h"
#include "stop.h"
#include "temp_dir.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

using testing_support::slurp;
using testing_support::TempDir;

TEST(GridFieldName, LastFourCharactersBecomeIni) {
  struct Case {
    const char* grid;
    const char* field;
  } cases[] = {
      {"basin.grd", "basin.ini"}, {"grids/basin.rgf", "grids/basin.ini"}, {"abcde", "a.ini"},
      {"abcd", ".ini"},           {"sg", ".ini"},                         {"grid.ini", "grid.ini"},
  };
  for (const Case& c : cases) EXPECT_EQ(grid_field_name(c.grid), c.field) << c.grid;
}

// A row of seven values: three double-precision items per 80-column line, five
// single-precision zeros per line, each row a record that starts on a new line.
TEST(GridField, RowsContinueOverLinesOfThreeAndFive) {
  TempDir dir;
  korvel::Run run;
  OutStream out;
  ASSERT_EQ(out.open(dir.file("g.ini")), 0);
  const std::vector<double> values = {1.0, -2.5, 0.125, 1e-5, 3.0, 4.0, 5.0};
  write_grid_field(run, out, values, 7, 1);
  const std::string zero = "  0.0000000E+00";
  const std::string expected =
      "    1.00000000000000       -2.50000000000000       0.125000000000000     \n"
      "   1.000000000000000E-005   3.00000000000000        4.00000000000000     \n"
      "    5.00000000000000     \n" +
      (" " + zero + zero + zero + zero + zero + "\n" + " " + zero + zero + "\n") +
      (" " + zero + zero + zero + zero + zero + "\n" + " " + zero + zero + "\n");
  EXPECT_EQ(slurp(dir.file("g.ini")), expected);
  EXPECT_FALSE(out.is_open());
}

// A grid field file that cannot be written (a full device) ends the run with a
// message that names it, whether the failure shows while the rows are written
// (a large grid) or only when the buffer is handed over at the end (a small one).
TEST(GridField, WriteFailureIsReportedNamingTheFile) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no full device";
  TempDir dir;
  for (long long ncols : {4LL, 1000LL}) {
    korvel::Run run;
    const int console_fd = ::open(dir.file("console").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(console_fd, 0);
    run.console.attach(console_fd, "console");
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    OutStream out;
    out.attach(full, "/dev/full");
    const std::vector<double> values(static_cast<std::size_t>(ncols * 100), 0.25);
    try {
      write_grid_field(run, out, values, ncols, 100);
      ADD_FAILURE() << "no stop for " << ncols << " columns";
    } catch (const Stop& stop) {
      EXPECT_EQ(stop.status, kFailureStatus);
      EXPECT_EQ(stop.text, "Could not write grid field file: /dev/full");
    }
    ASSERT_EQ(run.console.flush(), 0);
    ::close(console_fd);
    ::close(full);
    const std::string console = slurp(dir.file("console"));
    EXPECT_NE(console.find(" Error writing file: \n /dev/full "), std::string::npos) << console;
    EXPECT_NE(console.find(std::strerror(ENOSPC)), std::string::npos) << console;
  }
}

// A "U" grid with a depth file over a thrust segment (strike 30, dip 60,
// 20 x 10 km, lower edge at 10 km; U1 = 100, U2 = 200, U3 = 50 mm). Grid
// points 1, 5, 9, 13 km east and -6, -1, 4 km north give six cells centred at
// x = 3, 7, 11 km and y = -3.5, 1.5 km. The uplift there (vertical look
// vector, no ramp), from the Okada (1985) surface formulas in 50-digit
// arithmetic:
TEST(GridCards, RgfGridWithDepthsOverAFault) {
  const double uplift[2][3] = {{35.956594863450698, 25.34180899575048, 13.585165127402045},
                               {102.53340176506586, 62.91825229042924, 31.770032805441802}};
  // Depths at the cells' own corners (m, n), m = 2..4, n = 2..3: shallow water
  // (100 m: factor 0.4 in single precision), deep water, land; deeper than 250,
  // exactly 250, 12.5 m.
  const double depth[2][3] = {{100, 1000, 0}, {300, 250, 12.5}};

  TempDir dir;
  std::string grid = "Coordinate System = Cartesian\n 4 3\n 0 0 0\n";
  for (int j = 1; j <= 3; ++j) grid += " ETA= " + std::to_string(j) + " 1000 5000 9000 13000\n";
  for (int j = 1; j <= 3; ++j) {
    const std::string y = std::to_string(-6000 + 5000 * (j - 1));
    grid += " ETA= " + std::to_string(j) + " " + y + " " + y + " " + y + " " + y + "\n";
  }
  const std::string grid_path = dir.write("g.grd", grid);
  const std::string depth_path = dir.write("g.dep",
                                           "9 9 9 9 9\n"
                                           "9 100 1000 0 9\n"
                                           "9 300 250 12.5 9\n"
                                           "9 9 9 9 9\n");
  const std::string points = dir.write("points.txt", "U " + grid_path + "\nD " + depth_path + "\n");
  const std::string faults = dir.write("faults.txt", " 2.5 -4 30 1 10 60 30000 30000 100 200 50 20 10 thrust\n");
  const std::string print = dir.file("out.prt");
  const int out_fd = ::open(dir.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err_fd = ::open(dir.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(out_fd, 0);
  ASSERT_GE(err_fd, 0);
  const int status = korvel_main({points, faults, print, "ascii"}, out_fd, err_fd);
  ::close(out_fd);
  ::close(err_fd);
  ASSERT_EQ(status, 0) << slurp(dir.file("stdout")) << slurp(dir.file("stderr"));

  // Block 1 of the grid field file: 4 records of 5 values.
  std::istringstream field(slurp(dir.file("g.ini")));
  std::vector<double> block;
  for (std::string token; block.size() < 20 && field >> token;) block.push_back(std::strtod(token.c_str(), nullptr));
  ASSERT_EQ(block.size(), 20u);
  for (int n = 1; n <= 4; ++n) {
    for (int m = 1; m <= 5; ++m) {
      const double got = block[static_cast<std::size_t>((m - 1) + 5 * (n - 1))];
      double want = 0.0;  // border and land cells
      if (n >= 2 && n <= 3 && m >= 2 && m <= 4) {
        const double d = depth[n - 2][m - 2];
        const float f = d < 250 ? static_cast<float>(d / 250) : 1.0f;
        if (d > 0) want = uplift[n - 2][m - 2] * f / 1000;
      }
      EXPECT_NEAR(got, want, 1e-12 * std::fabs(want)) << "cell " << m << ", " << n;
    }
  }

  // The print file: three echo lines, then one row per cell in loop order, the
  // land cell included, each with the uplift in mm.
  std::istringstream rows(slurp(print));
  std::string line;
  for (int k = 0; k < 3; ++k) std::getline(rows, line);
  for (int n = 0; n < 2; ++n) {
    for (int m = 0; m < 3; ++m) {
      ASSERT_TRUE(std::getline(rows, line));
      double x = 0, y = 0, r = 0;
      std::istringstream(line) >> x >> y >> r;
      EXPECT_DOUBLE_EQ(x, 3.0 + 4.0 * m);
      EXPECT_DOUBLE_EQ(y, -3.5 + 5.0 * n);
      EXPECT_NEAR(r, uplift[n][m], 0.05 + 1e-9);
    }
  }
  EXPECT_FALSE(std::getline(rows, line));
}

}  // namespace
}  // namespace korvel
