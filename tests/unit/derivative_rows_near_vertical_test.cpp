// Analytic derivative rows for segments close to vertical on either side,
// dips whose sine is negative (about -90 and 270 degrees) included: against
// central differences of the range change of the segment alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "derivative_rows.h"
#include "okada_quad_reference.h"
#include "range.h"
#include "run.h"
#include "segment_fixture.h"

namespace korvel {
namespace {

constexpr double kPi = 3.141592653589793;

enum Param { kU1, kU2, kU3, kX0, kY0, kL, kW, kDepth, kDip, kStrike };
const char* const kNames[] = {"U1", "U2", "U3", "X0", "Y0", "L", "W", "depth", "dip", "strike"};

// The range change of one segment at (x, y), without ramp.
double segment_range(const Segment& s, const LookGeometry& look, double x, double y) {
  LookGeometry l = look;
  return calc_range(l, RangeRamp{}, x, y, displacement_sum(SegmentTable(1, s), 1, x, y));
}

// The segment with parameter j moved by h in its own unit.
Segment stepped(Segment s, int j, double h) {
  double* fields[] = {&s.u1, &s.u2, &s.u3, &s.x0, &s.y0, &s.l, &s.w, &s.depth, &s.dip, &s.strike};
  *fields[j] += h;
  prepare_segment(s, kPi);
  return s;
}

// The range change of a unit slip of type k (0 strike-slip, 1 dip-slip,
// 2 opening) from the quadruple-precision evaluation of the displacement
// (before entries below 1e-8 are set to 0),
// taken to map axes and along the look vector the point takes.
double unit_slip_range(const Segment& s, const LookGeometry& look, double x, double y, int k) {
  const double dx = x - s.x0, dy = y - s.y0;
  const double xf = dx * s.sin_s + dy * s.cos_s, yf = dy * s.sin_s - dx * s.cos_s;
  const quad_reference::QuadResponse u = quad_reference::okada_patch_unzeroed(
      k == 0, k == 1, k == 2, xf, yf, s.l, s.w, s.depth, s.dip, s.lambda, s.mu);
  const double vx = static_cast<double>(u[3 * k]), vy = static_cast<double>(u[3 * k + 1]);
  const double vz = static_cast<double>(u[3 * k + 2]);
  LookGeometry l = look;
  derive_look_vector(l, x, y);
  return l.le * (vx * s.sin_s - vy * s.cos_s) + l.ln * (vx * s.cos_s + vy * s.sin_s) + l.lu * vz;
}

// Steps of the central differences: the range is linear in the slips, so a
// step of 1 mm is exact; 1e-4 km or degree for the others but the dip. Within
// 1e-8 degrees of vertical the cosine counts as 0, and below 1e-8 in
// magnitude the I terms take their vertical forms, each about 1e-8 of the
// displacement away from the value at the exact dip: a dip step of 1e-2
// degree keeps that well below 1e-6 of the derivative.
double step(int j) { return j <= kU3 ? 1.0 : j == kDip ? 1e-2 : 1e-4; }

// Every column against central differences of the range; the slip columns,
// which are the range of a unit slip, also against the independent
// evaluation of the displacement (a central difference of the kernel's own
// displacement would repeat its error).
TEST(AnalyticRowsNearVertical, EveryColumnMatchesCentralDifferences) {
  struct Shape {
    const char* what;
    double strike, depth, lambda, mu, u1, u2, u3, l, w;
    double x, y;  // the point
    LookGeometry look;
  };
  const Shape shapes[] = {
      // The long narrow segment whose range near -90 degrees a plain
      // evaluation gets most wrong.
      {"long narrow", 90, 5, 30, 30, 3000, 1000, -1000, 45, 1.5, 3, 57, LookGeometry{}},
      {"oblique look", 35, 12, 30000, 30000, 1000, 2000, 500, 30, 15, 25, 40,
       LookGeometry{.le = 0.3, .ln = -0.1, .lu = std::sqrt(0.9), .given = true}},
      {"behind the origin", 200, 9, 30, 20, -150, 80, 40, 18, 10, -20, 6,
       LookGeometry{.le = -0.6, .ln = 0.2, .lu = 0.77, .given = true}},
  };
  const double verticals[] = {90, -90, 270};
  const double offsets[] = {0, 1e-8, 1e-6, 1e-4, 1e-2, 0.5};
  for (const Shape& sh : shapes)
    for (double vertical : verticals)
      for (double off : offsets)
        for (double side : {-1.0, 1.0}) {
          const double dip = vertical + side * off;
          const Segment s = fixture::segment(0, 0, sh.strike, sh.depth, dip, sh.lambda, sh.mu, sh.u1, sh.u2, sh.u3,
                                             sh.l, sh.w);
          korvel::Run run;
          run.segments = {s};
          run.look = sh.look;
          run.point.x = sh.x;
          run.point.y = sh.y;
          const ParameterDerivatives a = analytic_derivatives(run);
          std::array<double, 10> want{};
          double scale = 0;
          for (int j = 0; j < 10; ++j) {
            const double h = step(j);
            want[j] = (segment_range(stepped(s, j, h), sh.look, sh.x, sh.y) -
                       segment_range(stepped(s, j, -h), sh.look, sh.x, sh.y)) /
                      (2 * h);
            scale = std::max(scale, std::fabs(want[j]));
          }
          for (int j = 0; j < 10; ++j) {
            EXPECT_TRUE(std::isfinite(a[j])) << sh.what << " dip " << dip << " " << kNames[j];
            EXPECT_NEAR(a[j], want[j], 1e-6 * scale) << sh.what << " dip " << dip << " " << kNames[j];
          }
          for (int k = 0; k < 3; ++k) {
            const double exact = unit_slip_range(s, sh.look, sh.x, sh.y, k);
            // The kernel returns entries below 1e-8 mm as 0: up to 1e-8 for
            // each of the three components.
            EXPECT_NEAR(a[kU1 + k], exact, 1e-9 * scale + 3e-8) << sh.what << " dip " << dip << " " << kNames[k];
          }
        }
}

}  // namespace
}  // namespace korvel
