// Strain rows: the derivatives of the summed east, north and up displacement
// along east and north.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "range.h"
#include "run.h"
#include "row_test_fixture.h"
#include "segment_fixture.h"
#include "stop.h"
#include "strain_rows.h"

namespace korvel {
namespace {

constexpr double kPi = 3.141592653589793;

using fixture::segment;

// The two segments of the worked example.
SegmentTable worked_example() {
  return {segment(1.5, -2, 30, 10, 60, 30, 30, 100, 200, 300, 20, 12),
          segment(3, 4, 120, 7, 45, 40, 20, -50, 80, 10, 15, 8)};
}

using testing_support::slurp;

// A run whose print file and console go to files of the test.
class StrainRowTest : public testing_support::RowFileTest {};

// Central differences of the summed map displacement along east and north, in
// the column order of the strain row.
std::array<double, 6> central_differences(const SegmentTable& segments, double x, double y) {
  const double h = 1e-4;
  const int n = static_cast<int>(segments.size());
  const auto east_plus = displacement_sum(segments, n, x + h, y);
  const auto east_minus = displacement_sum(segments, n, x - h, y);
  const auto north_plus = displacement_sum(segments, n, x, y + h);
  const auto north_minus = displacement_sum(segments, n, x, y - h);
  std::array<double, 6> d{};
  for (int k = 0; k < 3; ++k) {
    d[2 * k] = (east_plus[k] - east_minus[k]) / (2 * h);
    d[2 * k + 1] = (north_plus[k] - north_minus[k]) / (2 * h);
  }
  return d;
}

TEST_F(StrainRowTest, WorkedExampleTwoSegments) {
  run_.segments = worked_example();
  run_.point.x = 5.0;
  run_.point.y = -3.0;
  run_.point.observed = 123.0;  // neither the observed value nor the label is written
  run_.point.label = "P17";
  form_strain(run_, 2);
  // d uE/dE is about 4.283 and d uE/dN about 12.030 mm per km at this point.
  const std::string row(run_.fixed.str());
  ASSERT_EQ(row.size(), 112u);
  EXPECT_EQ(row.substr(0, 56), "     5.000E+00    -3.000E+00     4.283E+00     1.203E+01");
  ASSERT_EQ(run_.print.flush(), 0);
  EXPECT_EQ(slurp(print_path_), row + "\n");

  // Every column against central differences of the summed displacement.
  const std::array<double, 6> want = central_differences(run_.segments, 5.0, -3.0);
  for (int k = 0; k < 6; ++k) {
    const double shown = std::stod(row.substr(28 + 14 * static_cast<std::size_t>(k), 14));
    EXPECT_NEAR(shown, want[k], 5e-4 * std::fabs(want[k])) << "column " << k;
  }
  const std::array<double, 6> s = strain_sums(run_.segments, 2, kPi, 5.0, -3.0);
  EXPECT_NEAR(s[0], 4.283, 5e-4);
  EXPECT_NEAR(s[1], 12.030, 5e-4);
}

TEST_F(StrainRowTest, OnlyTheFirstNsegSegmentsCount) {
  run_.segments = worked_example();
  const std::array<double, 6> first = strain_sums(run_.segments, 1, kPi, 5.0, -3.0);
  const std::array<double, 6> both = strain_sums(run_.segments, 2, kPi, 5.0, -3.0);
  const std::array<double, 6> second = strain_sums(SegmentTable(1, run_.segments[1]), 1, kPi, 5.0, -3.0);
  for (int k = 0; k < 6; ++k) {
    EXPECT_NEAR(both[k], first[k] + second[k], 1e-12 * (1 + std::fabs(both[k]))) << k;
  }
  for (int nseg : {0, -1}) {
    run_.point.x = -2.5;
    run_.point.y = 0.125;
    form_strain(run_, nseg);
    EXPECT_EQ(run_.fixed.str(),
              "    -2.500E+00     1.250E-01     0.000E+00     0.000E+00     0.000E+00     0.000E+00"
              "     0.000E+00     0.000E+00");
  }
}

// The six columns are derivatives of the east, north and up displacement of
// all segments together, along east and north, whatever the strikes; a single
// segment of strike 90 has its strike along east and its normal along north.
TEST(StrainSums, DerivativesAlongEastAndNorth) {
  struct Case {
    const char* what;
    SegmentTable segments;
    double x, y;
  } cases[] = {
      {"strike 90", {segment(-4, 1, 90, 9, 50, 30, 30, 120, -60, 40, 14, 7)}, 2.0, -3.5},
      {"strike 0", {segment(2, -6, 0, 6, 35, 20, 30, -30, 90, 15, 10, 5)}, -1.0, 4.0},
      {"strike 30", {segment(1.5, -2, 30, 10, 60, 30, 30, 100, 200, 300, 20, 12)}, 5.0, -3.0},
      {"vertical, strike 200", {segment(0, 0, 200, 12, 90, 30, 30, 80, 50, 20, 16, 8)}, 3.0, 7.0},
      {"worked example", worked_example(), 5.0, -3.0},
      {"three strikes",
       {segment(0, 0, 10, 8, 70, 30, 30, 50, 0, 0, 12, 6), segment(5, 5, 250, 11, 25, 30, 30, 0, 70, 0, 9, 9),
        segment(-3, 8, 315, 5, 80, 40, 25, 0, 0, 60, 7, 4)},
       1.25, 2.5},
      {"opposite strikes, shallow",
       {segment(-6, -6, 45, 3, 30, 30, 30, 40, 40, 0, 10, 4), segment(6, 6, 225, 3, 30, 30, 30, 40, 40, 0, 10, 4)},
       0.5, -0.75},
  };
  for (const Case& c : cases) {
    const std::array<double, 6> want = central_differences(c.segments, c.x, c.y);
    const std::array<double, 6> got = strain_sums(c.segments, static_cast<int>(c.segments.size()), kPi, c.x, c.y);
    double scale = 0;
    for (double v : want) scale = std::max(scale, std::fabs(v));
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(got[k], want[k], 1e-6 * scale) << c.what << " column " << k;
  }
}

TEST_F(StrainRowTest, WriteFailureStopsTheRun) {
  ASSERT_EQ(run_.print.open("/dev/full"), 0);
  run_.segments = worked_example();
  run_.point.x = 5.0;
  run_.point.y = -3.0;
  try {
    form_strain(run_, 2);
    FAIL() << "no stop";
  } catch (const Stop& stop) {
    EXPECT_EQ(stop.status, kFailureStatus);
    EXPECT_EQ(stop.text, "FORM_STRAIN: Write problem");
  }
  const std::string text = console();
  EXPECT_EQ(text.rfind(" FORM_STRAIN: Write problem, ios =           28\n", 0), 0u) << text;
}

}  // namespace
}  // namespace korvel
