// Look vector, range change and the map-axis sum of segment displacements.
#include <gtest/gtest.h>

#include <cmath>

#include "okada.h"
#include "range.h"
#include "run.h"

namespace korvel {
namespace {

TEST(LookVector, DerivedFromNearRangeEdge) {
  // Edge from (0, 0) to (100, 0) km, point 50 km off the edge line.
  LookGeometry look;
  look.x2 = 100.0;
  const RangeRamp ramp{0.5, 0.25, 10.0};
  const double r = calc_range(look, ramp, 10.0, -50.0, {10.0, 20.0, 30.0});
  EXPECT_NEAR(look.le, 0.0, 1e-15);
  EXPECT_NEAR(look.ln, 0.2924608140, 5e-11);
  EXPECT_NEAR(look.lu, 0.9562775080, 5e-11);
  const double angle = std::atan2(std::hypot(look.le, look.ln), look.lu) * 180.0 / 3.141592653589793;
  EXPECT_NEAR(angle, 17.0053, 5e-5);
  EXPECT_NEAR(r, 37.0375, 5e-5);
  EXPECT_FALSE(look.given);
}

TEST(LookVector, AngleGrowsFromEdgeLine) {
  struct Case {
    double y;          // distance off the edge line along y (km)
    double degrees;    // look angle from the vertical
  } cases[] = {{0.0, 17.0}, {-100000.0, 27.0}, {100000.0, 27.0}};
  for (const Case& c : cases) {
    LookGeometry look;
    look.x2 = 100.0;
    derive_look_vector(look, 30.0, c.y);
    const double t = std::hypot(look.le, look.ln) / look.lu;
    // The degree factor of the model is pi/180 in single precision.
    EXPECT_NEAR(t, std::tan(c.degrees * 0.01745329238474369), 1e-12) << c.y;
    EXPECT_NEAR(std::hypot(std::hypot(look.le, look.ln), look.lu), 1.0, 1e-15);
  }
}

TEST(LookVector, VerticalWithoutEdge) {
  // No edge, or an edge whose corners coincide: the look vector is vertical
  // and the range change is the uplift plus the ramp.
  for (double corner : {0.0, 7.5}) {
    LookGeometry look;
    look.x1 = look.x2 = corner;
    look.y1 = look.y2 = -corner;
    const double r = calc_range(look, RangeRamp{}, 3.0, 4.0, {10.0, 20.0, 30.0});
    EXPECT_DOUBLE_EQ(look.lu, 1.0);
    EXPECT_DOUBLE_EQ(look.le, 0.0);
    EXPECT_DOUBLE_EQ(look.ln, 0.0);
    EXPECT_DOUBLE_EQ(r, 30.0);
  }
}

TEST(LookVector, GivenVectorUsedUnnormalised) {
  LookGeometry look;
  look.le = 0.0;
  look.ln = 0.0;
  look.lu = 2.0;
  look.given = true;
  look.x2 = 100.0;  // an edge stored earlier is no longer used
  EXPECT_DOUBLE_EQ(calc_range(look, RangeRamp{}, 1.0, 1.0, {0.0, 0.0, 30.0}), 60.0);
  EXPECT_DOUBLE_EQ(look.lu, 2.0);
}

TEST(RangeRamp, AddedAtThePoint) {
  // P1 = 0.5, P2 = 0.25, P3 = 10 at x = 2, y = 4 adds 12 mm.
  LookGeometry look;
  EXPECT_DOUBLE_EQ(calc_range(look, RangeRamp{0.5, 0.25, 10.0}, 2.0, 4.0, {0.0, 0.0, 0.0}), 12.0);
}

TEST(DisplacementSum, RotatesEachSegmentToMapAxes) {
  // A segment striking east (90 degrees) has its frame x axis east and y axis
  // north; one striking north (0 degrees) has x north and y west.
  Segment east;
  east.x0 = 1.0;
  east.y0 = 2.0;
  east.l = 10.0;
  east.w = 5.0;
  east.depth = 8.0;
  east.dip = 40.0;
  east.strike = 90.0;
  east.lambda = east.mu = 1.0;
  east.u1 = 100.0;
  east.u2 = 50.0;
  east.u3 = 20.0;
  Segment north = east;
  north.strike = 0.0;
  for (Segment* s : {&east, &north}) prepare_segment(*s, 3.141592653589793);
  const double x = 4.0, y = -3.0;
  {
    const auto u = displacement_sum({east}, 1, x, y);
    const SlipResponse f = okada_patch(100, 50, 20, x - 1.0, y - 2.0, 10, 5, 8, 40, 1, 1);
    EXPECT_NEAR(u[0], f[0] + f[3] + f[6], 1e-12);
    EXPECT_NEAR(u[1], f[1] + f[4] + f[7], 1e-12);
    EXPECT_NEAR(u[2], f[2] + f[5] + f[8], 1e-12);
  }
  {
    const auto u = displacement_sum({north}, 1, x, y);
    // Frame x = north offset, frame y = west offset.
    const SlipResponse f = okada_patch(100, 50, 20, y - 2.0, -(x - 1.0), 10, 5, 8, 40, 1, 1);
    EXPECT_NEAR(u[0], -(f[1] + f[4] + f[7]), 1e-12);  // east = -frame y
    EXPECT_NEAR(u[1], f[0] + f[3] + f[6], 1e-12);     // north = frame x
    EXPECT_NEAR(u[2], f[2] + f[5] + f[8], 1e-12);
  }
  // Two segments add; nseg limits the sum.
  const auto both = displacement_sum({east, north}, 2, x, y);
  const auto one = displacement_sum({east}, 1, x, y);
  const auto other = displacement_sum({north}, 1, x, y);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(both[i], one[i] + other[i], 1e-12);
  const auto none = displacement_sum({east, north}, 0, x, y);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(none[i], 0.0);
}

TEST(VectorLength, TwoAndThreeComponents) {
  EXPECT_DOUBLE_EQ(vmag2(3.0, 4.0), 5.0);
  EXPECT_DOUBLE_EQ(vmag3(2.0, 3.0, 6.0), 7.0);
  EXPECT_DOUBLE_EQ(vmag3(0.0, 0.0, 0.0), 0.0);
}

}  // namespace
}  // namespace korvel
