#include "spw_writer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "spw_test_util.h"

namespace quillabrand {
namespace {

using testing::BasicData;
using testing::expected_file;
using testing::read_file;
using testing::ScratchDir;

std::string fixed(double value, int w, int d) {
  std::string out(static_cast<std::size_t>(w), '?');
  format_fixed(out.data(), value, w, d);
  return out;
}

std::string integer(std::int64_t value, int w) {
  std::string out(static_cast<std::size_t>(w), '?');
  format_int(out.data(), value, w);
  return out;
}

// Rounding, signs, the edges of each field and the words for NaN and the infinities. Halfway
// cases and near-halfway cases are judged on the exact binary value (2.675 is stored as
// 2.67499999999999982..., 0.125 exactly).
TEST(SpwFields, FixedForms) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    int w, d;
    const char* text;
  };
  const Case cases[] = {
      {0.0, 9, 2, "     0.00"},
      {-0.0, 9, 2, "     0.00"},          // negative zero has no sign
      {-0.001, 9, 2, "    -0.00"},        // a value below zero keeps its sign
      {-0.004, 9, 2, "    -0.00"},
      {-0.04, 10, 1, "      -0.0"},
      {-0.00004, 14, 4, "       -0.0000"},
      {-0.001, 4, 2, "****"},             // "-0.00" is one column too wide
      {-0.0, 4, 2, "0.00"},
      {-0.005, 9, 2, "    -0.01"},        // stored just beyond -0.005
      {0.5, 9, 2, "     0.50"},           // a 0 before the point
      {0.125, 9, 2, "     0.12"},         // exactly halfway: to the even digit
      {0.375, 9, 2, "     0.38"},
      {2.675, 9, 2, "     2.67"},
      {999999.99, 9, 2, "999999.99"},     // the largest that fits
      {999999.995, 9, 2, "999999.99"},    // stored below the halfway point
      {999999.996, 9, 2, "*********"},    // rounds up to 1000000.00
      {1000000.0, 9, 2, "*********"},
      {-99999.99, 9, 2, "-99999.99"},
      {-99999.996, 9, 2, "*********"},
      {-100000.0, 9, 2, "*********"},
      {1e300, 9, 2, "*********"},
      {-1e300, 14, 4, "**************"},
      {std::nan(""), 9, 2, "      NaN"},
      {-std::nan(""), 10, 1, "       NaN"},
      {inf, 9, 2, " Infinity"},
      {-inf, 9, 2, "-Infinity"},
      {-inf, 14, 4, "     -Infinity"},
      {-inf, 8, 2, "********"},           // the word does not fit either
      {4.9e-324, 9, 2, "     0.00"},      // subnormal
      {-4.9e-324, 9, 2, "    -0.00"},
      {2500.25, 10, 1, "    2500.2"},
      {2400.75, 10, 1, "    2400.8"},
      {0.05, 10, 1, "       0.1"},        // stored just above 0.05
      {0.35, 10, 1, "       0.3"},        // stored just below 0.35
      {-60.0, 10, 1, "     -60.0"},
      {123456789.5, 14, 4, "123456789.5000"},
      {-75.123456, 14, 4, "      -75.1235"},
      {1e9, 14, 4, "**************"},
      // Either side of 2^36, where the exact integer path hands over to the general one.
      {68719476735.5, 20, 4, "    68719476735.5000"},
      {68719476736.0, 20, 4, "    68719476736.0000"},
      {-68719476736.25, 20, 4, "   -68719476736.2500"},
      {0.123456785, 24, 8, "              0.12345678"},  // stored below the halfway point
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fixed(c.value, c.w, c.d), c.text) << c.value << " F" << c.w << "." << c.d;
  }
}

// The exact integer rounding against the standard library's decimal conversion, over values of
// every magnitude the file meets and well beyond: same digits, same field.
TEST(SpwFields, FixedAgreesWithStandardConversion) {
  std::mt19937_64 random(20240901);
  std::uniform_real_distribution<double> exponent(-9.0, 12.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int forms[][2] = {{9, 2}, {10, 1}, {14, 4}, {24, 8}};
  for (int k = 0; k < 200000; ++k) {
    double value = std::pow(10.0, exponent(random));
    if (k % 3 == 0) value = std::round(value * 8.0) / 8.0;  // many exact halfway cases
    if (unit(random) < 0.5) value = -value;
    for (const auto& form : forms) {
      char text[400];
      const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, form[1]);
      std::string s(text, r.ptr);
      if (value == 0.0 && s[0] == '-') s = s.substr(1);  // negative zero: no sign
      const std::size_t w = static_cast<std::size_t>(form[0]);
      const std::string field = s.size() > w ? std::string(w, '*') : std::string(w - s.size(), ' ') + s;
      ASSERT_EQ(fixed(value, form[0], form[1]), field) << value;
    }
  }
}

TEST(SpwFields, IntegerForm) {
  struct Case {
    std::int64_t value;
    const char* text;
  };
  const Case cases[] = {{0, "   0"},    {3, "   3"},     {-5, "  -5"},
                        {9999, "9999"}, {-999, "-999"}, {10000, "****"},
                        {-1000, "****"}, {INT64_MIN, "****"}};
  for (const Case& c : cases) EXPECT_EQ(integer(c.value, 4), c.text) << c.value;
}

TEST(SpwFields, TrailingBlanks) {
  EXPECT_EQ(trim_trailing_blanks("  a b  "), "  a b");
  EXPECT_EQ(trim_trailing_blanks("    "), "");
  EXPECT_EQ(trim_trailing_blanks("a\t"), "a\t");
}

TEST(SpwFile, BasicFile) {
  ScratchDir dir;
  const BasicData d;
  const std::string path = dir.file("basic.spw");
  write_spw_file(2, 2, 3, d.times, d.x_eye, d.y_eye, d.wind_speed, d.wind_from_direction, d.p_drop,
                 path + "   ", d.reference_time, d.spw_radius);
  EXPECT_EQ(read_file(path), expected_file("basic.spw"));
}

// The header block as it stands for the given counts and radius text.
std::string header(const char* n_cols, const char* n_rows, const char* radius) {
  return std::string(
             "FileVersion    = 1.03\n"
             "filetype       = meteo_on_spiderweb_grid\n"
             "NODATA_value   = -999.000\n"
             "n_cols         = ") +
         n_cols + "\nn_rows         = " + n_rows +
         "\ngrid_unit      = m\n"
         "spw_radius     = " +
         radius +
         "\nspw_rad_unit   = m\n"
         "n_quantity     = 3\n"
         "quantity1      = wind_speed\n"
         "quantity2      = wind_from_direction\n"
         "quantity3      = p_drop\n"
         "unit1          = m s-1\n"
         "unit2          = degree\n"
         "unit3          = Pa\n";
}

// Counts of zero or below, and texts of blanks: which lines the blocks keep.
TEST(SpwFile, EmptyStepsRowsAndColumns) {
  ScratchDir dir;
  const double times[] = {30.0}, x[] = {1.0}, y[] = {2.0}, p[] = {5.04};
  const std::string step =
      "TIME           =       30.0 minutes since  +00:00\n"
      "x_spw_eye      =         1.0000\n"
      "y_spw_eye      =         2.0000\n"
      "p_drop_spw_eye =        5.0\n";
  struct Case {
    std::int64_t nt, n_rows, n_cols;
    std::string text;
  };
  const Case cases[] = {
      {0, 3, 0, expected_file("header_only.spw")},
      {-4, 3, 0, expected_file("header_only.spw")},
      {1, 0, 5, header("   5", "   0", "      -0.1") + step},
      {1, -7, 5, header("   5", "  -7", "      -0.1") + step},
      {1, 2, 0, header("   0", "   2", "      -0.1") + step + "\n\n\n\n\n\n"},
      {1, 2, -3, header("  -3", "   2", "      -0.1") + step + "\n\n\n\n\n\n"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file("empty.spw");
    write_spw_file(c.nt, c.n_rows, c.n_cols, times, x, y, p, p, p, path, "   ", -0.1);
    EXPECT_EQ(read_file(path), c.text) << c.nt << " " << c.n_rows << " " << c.n_cols;
    // Grids of no value may come as null pointers (the gateway's copies of empty arrays); only
    // the eye's pressure drop of each step is read.
    write_spw_file(c.nt, c.n_rows, c.n_cols, times, x, y, nullptr, nullptr, p, path, "   ", -0.1);
    EXPECT_EQ(read_file(path), c.text) << "null grids: " << c.nt << " " << c.n_rows << " " << c.n_cols;
  }
}

// Every F field of the file (the radius, time and eye pressure drop in F10.1, the eye position in
// F14.4, the grid values in F9.2) keeps the minus sign of a value below zero that rounds to zero;
// negative zero is written without a sign. One step of one row and one column, every input the
// same value.
TEST(SpwFile, SignOfValuesThatRoundToZero) {
  ScratchDir dir;
  struct Case {
    double value;
    const char *f10_1, *f14_4, *f9_2;
  };
  const Case cases[] = {
      {-0.00004, "      -0.0", "       -0.0000", "    -0.00"},
      {-0.004, "      -0.0", "       -0.0040", "    -0.00"},
      {-0.04, "      -0.0", "       -0.0400", "    -0.04"},
      {-4.9e-324, "      -0.0", "       -0.0000", "    -0.00"},  // the smallest subnormal
      {-0.0, "       0.0", "        0.0000", "     0.00"},
      {0.0, "       0.0", "        0.0000", "     0.00"},
      {0.00004, "       0.0", "        0.0000", "     0.00"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file("signs.spw");
    const double v[] = {c.value};
    write_spw_file(1, 1, 1, v, v, v, v, v, v, path, "ref", c.value);
    const std::string grid_line = std::string(c.f9_2) + "\n";
    const std::string expected = header("   1", "   1", c.f10_1) + "TIME           = " + c.f10_1 +
                                 " minutes since ref +00:00\n" + "x_spw_eye      = " + c.f14_4 +
                                 "\ny_spw_eye      = " + c.f14_4 + "\np_drop_spw_eye = " + c.f10_1 +
                                 "\n" + grid_line + grid_line + grid_line;
    EXPECT_EQ(read_file(path), expected) << c.value;
  }
}

// A row holds at most 1000 values to a line; the next row always starts a new line.
TEST(SpwFile, LongRowsSplitEvery1000Values) {
  ScratchDir dir;
  for (std::int64_t n_cols : {999, 1000, 1001, 2000, 2500}) {
    const std::int64_t n_rows = 2;
    // Value of row i, column j: j + i/4, so that its field is j and ".00" or ".25".
    std::vector<double> grid(static_cast<std::size_t>(n_rows * n_cols));
    for (std::int64_t j = 0; j < n_cols; ++j) {
      for (std::int64_t i = 0; i < n_rows; ++i) grid[static_cast<std::size_t>(i + j * n_rows)] = j + 0.25 * i;
    }
    const double t[] = {0.0};
    const std::string path = dir.file("long.spw");
    write_spw_file(1, n_rows, n_cols, t, t, t, grid.data(), grid.data(), grid.data(), path, "x", 1.0);

    std::string rows;
    for (std::int64_t i = 0; i < n_rows; ++i) {
      for (std::int64_t j = 0; j < n_cols; ++j) {
        if (j > 0 && j % 1000 == 0) rows += '\n';
        const std::string v = std::to_string(j) + (i == 0 ? ".00" : ".25");
        rows += std::string(9 - v.size(), ' ') + v;
      }
      rows += '\n';
    }
    const std::string text = read_file(path);
    const std::string grids = rows + rows + rows;
    ASSERT_GE(text.size(), grids.size());
    EXPECT_EQ(text.substr(text.size() - grids.size()), grids) << n_cols;
    EXPECT_EQ(text.substr(text.size() - grids.size() - 28, 28), "p_drop_spw_eye =        0.0\n");
  }
}

// The TIME line takes the reference text whole, however long, without its trailing blanks and
// with its leading ones.
TEST(SpwFile, ReferenceText) {
  ScratchDir dir;
  const std::string long_text(600, 'r');
  struct Case {
    std::string reference, time_line;
  };
  const Case cases[] = {
      {"  2024-09-01   ", "TIME           =        0.0 minutes since   2024-09-01 +00:00\n"},
      {long_text + "  ", "TIME           =        0.0 minutes since " + long_text + " +00:00\n"},
      {"", "TIME           =        0.0 minutes since  +00:00\n"},
  };
  const double t[] = {0.0};
  for (const Case& c : cases) {
    const std::string path = dir.file("ref.spw");
    write_spw_file(1, 0, 0, t, t, t, t, t, t, path, c.reference, 0.0);
    const std::string text = read_file(path);
    const std::string head = header("   0", "   0", "       0.0");
    ASSERT_GT(text.size(), head.size());
    EXPECT_EQ(text.substr(head.size(), c.time_line.size()), c.time_line);
  }
}

TEST(SpwFile, RewrittenFromItsStart) {
  ScratchDir dir;
  const BasicData d;
  const std::string path = dir.file("again.spw");
  write_spw_file(2, 2, 3, d.times, d.x_eye, d.y_eye, d.wind_speed, d.wind_from_direction, d.p_drop,
                 path, d.reference_time, d.spw_radius);
  write_spw_file(0, 3, 0, d.times, d.x_eye, d.y_eye, d.wind_speed, d.wind_from_direction, d.p_drop,
                 path, d.reference_time, -0.1);
  EXPECT_EQ(read_file(path), expected_file("header_only.spw"));
}

// A file that cannot be opened or written is an error that names the file and the reason.
TEST(SpwFile, FailuresNameTheFileAndTheReason) {
  ScratchDir dir;
  const BasicData d;
  std::vector<double> big(100000, 1.0);  // far more than one buffer of text
  struct Case {
    std::string path;
    bool big;
    std::string message;
  };
  std::vector<Case> cases = {
      {dir.file("no_such_folder/a.spw"), false,
       "cannot open '" + dir.file("no_such_folder/a.spw") + "' for writing: No such file or directory"},
      {dir.path().string(), false,
       "cannot open '" + dir.path().string() + "' for writing: Is a directory"},
      {std::string("bad\0name", 8), false,
       "cannot open 'bad' for writing: the file name holds a NUL character"},
  };
  if (std::filesystem::exists("/dev/full")) {
    cases.push_back({"/dev/full", false, "cannot write '/dev/full': No space left on device"});
    cases.push_back({"/dev/full", true, "cannot write '/dev/full': No space left on device"});
  }
  for (const Case& c : cases) {
    try {
      if (c.big) {
        write_spw_file(1, 1000, 100, d.times, d.x_eye, d.y_eye, big.data(), big.data(), big.data(),
                       c.path, "ref", 1.0);
      } else {
        write_spw_file(2, 2, 3, d.times, d.x_eye, d.y_eye, d.wind_speed, d.wind_from_direction,
                       d.p_drop, c.path, d.reference_time, d.spw_radius);
      }
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const SpwFileError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "bad"));
}

}  // namespace
}  // namespace quillabrand
