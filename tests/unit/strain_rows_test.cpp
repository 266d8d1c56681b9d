// Strain rows: the six horizontal displacement gradients summed over the
// segments, each along its own segment's strike and normal.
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

TEST_F(StrainRowTest, WorkedExampleTwoSegments) {
  run_.segments = worked_example();
  run_.point.x = 5.0;
  run_.point.y = -3.0;
  run_.point.observed = 123.0;  // neither the observed value nor the label is written
  run_.point.label = "P17";
  form_strain(run_, 2);
  const std::string expected =
      "     5.000E+00    -3.000E+00     1.425E+01     1.403E+00    -4.484E+00    -5.115E+00"
      "     1.010E+01     1.176E+01";
  EXPECT_EQ(run_.fixed.str(), expected);
  EXPECT_EQ(run_.fixed.size(), 112u);
  ASSERT_EQ(run_.print.flush(), 0);
  EXPECT_EQ(slurp(print_path_), expected + "\n");

  const std::array<double, 6> s = strain_sums(run_.segments, 2, kPi, 5.0, -3.0);
  const double want[6] = {14.249, 1.403, -4.484, -5.115, 10.098, 11.762};  // SxE SyE SxN SyN SxZ SyZ
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(s[k], want[k], 5e-4) << k;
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

// Each segment contributes the derivatives of its own east, north and up
// displacement along its strike (Sx) and along its normal, 90 degrees
// counter-clockwise from strike (Sy). The reference takes central
// differences of the map displacement of each segment alone.
TEST(StrainSums, DerivativesAlongEachSegmentsAxes) {
  struct Case {
    const char* what;
    SegmentTable segments;
    double x, y;
  } cases[] = {
      // Strike 90: Sx along east, Sy along north.
      {"strike 90", {segment(-4, 1, 90, 9, 50, 30, 30, 120, -60, 40, 14, 7)}, 2.0, -3.5},
      // Strike 0: Sx along north, Sy along west.
      {"strike 0", {segment(2, -6, 0, 6, 35, 20, 30, -30, 90, 15, 10, 5)}, -1.0, 4.0},
      {"worked example", worked_example(), 5.0, -3.0},
      {"vertical, strike 200", {segment(0, 0, 200, 12, 90, 30, 30, 80, 50, 20, 16, 8)}, 3.0, 7.0},
      {"three strikes",
       {segment(0, 0, 10, 8, 70, 30, 30, 50, 0, 0, 12, 6), segment(5, 5, 250, 11, 25, 30, 30, 0, 70, 0, 9, 9),
        segment(-3, 8, 315, 5, 80, 40, 25, 0, 0, 60, 7, 4)},
       1.25, 2.5},
  };
  const double h = 1e-4;
  for (const Case& c : cases) {
    std::array<double, 6> want{};
    for (const Segment& s : c.segments) {
      const SegmentTable one(1, s);
      // Unit vectors of the segment's strike and normal in map axes.
      const double ax = s.sin_s, ay = s.cos_s;    // along strike
      const double bx = -s.cos_s, by = s.sin_s;   // 90 degrees counter-clockwise
      const auto plus_x = displacement_sum(one, 1, c.x + h * ax, c.y + h * ay);
      const auto minus_x = displacement_sum(one, 1, c.x - h * ax, c.y - h * ay);
      const auto plus_y = displacement_sum(one, 1, c.x + h * bx, c.y + h * by);
      const auto minus_y = displacement_sum(one, 1, c.x - h * bx, c.y - h * by);
      for (int k = 0; k < 3; ++k) {
        want[2 * k] += (plus_x[k] - minus_x[k]) / (2 * h);
        want[2 * k + 1] += (plus_y[k] - minus_y[k]) / (2 * h);
      }
    }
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
