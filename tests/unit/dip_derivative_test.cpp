#include "dip_derivative.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "okada.h"
#include "derivative_test_support.h"
#include "okada_quad_reference.h"

namespace korvel {
namespace {

using namespace derivative_test;
using quad_reference::quad;
using quad_reference::QuadResponse;

SlipResponse analytic(const Segment& s) {
  return deru_delta(s.x, s.y, s.dip * kPi / 180, s.d, s.u1, s.u2, s.u3, s.l, s.w, s.lambda, s.mu);
}

// Central difference of okada_patch with the dip varied by h degrees,
// extrapolated from the steps h and h/2 (Richardson) and converted to per
// radian.
SlipResponse okada_difference(const Segment& s, double h) {
  const auto diff = [&](double step) {
    const SlipResponse a = okada_patch(s.u1, s.u2, s.u3, s.x, s.y, s.l, s.w, s.d, s.dip + step, s.lambda, s.mu);
    const SlipResponse b = okada_patch(s.u1, s.u2, s.u3, s.x, s.y, s.l, s.w, s.d, s.dip - step, s.lambda, s.mu);
    const double rad_step = ((s.dip + step) - (s.dip - step)) * kPi / 180;
    SlipResponse r;
    for (int i = 0; i < 9; ++i) r[i] = (a[i] - b[i]) / rad_step;
    return r;
  };
  const SlipResponse coarse = diff(h), fine = diff(h / 2);
  SlipResponse r;
  for (int i = 0; i < 9; ++i) r[i] = (4 * fine[i] - coarse[i]) / 3;
  return r;
}

// The same difference of the quadruple-precision transcription of the
// displacement (no zeroing of small entries), about the radian dip the kernel
// receives, with a step of h radians; for places where the double-precision
// displacement has too few digits to be differenced. `limits` as the
// reference's corner terms take them.
SlipResponse quad_difference(const Segment& s, double h,
                             quad_reference::Limits limits = quad_reference::Limits::mirrored) {
  const quad rad = static_cast<quad>(s.dip * kPi / 180);
  const quad m = static_cast<quad>(s.mu) / (static_cast<quad>(s.lambda) + s.mu);
  const auto eval = [&](quad step) {
    return quad_reference::okada_patch_sc_unzeroed(s.u1, s.u2, s.u3, s.x, s.y, s.l, s.w, s.d, sinq(rad + step),
                                                   cosq(rad + step), m, limits);
  };
  const quad qh = h;
  const QuadResponse a = eval(qh), b = eval(-qh), a2 = eval(qh / 2), b2 = eval(-qh / 2);
  SlipResponse r;
  for (int i = 0; i < 9; ++i) {
    const quad coarse = (a[i] - b[i]) / (2 * qh);
    const quad fine = (a2[i] - b2[i]) / qh;
    r[i] = static_cast<double>((4 * fine - coarse) / 3);
  }
  return r;
}

// The worked example, to every digit given. The arctangent of I5 is kept in
// double precision, so entries 1, 5, 6, 8 and 9 are those of a
// double-precision arctangent (a single-precision one would make them
// -0.1046668354, 0.1135153824, -0.785289973, 0.02774889075, -1.613196963).
TEST(DipDerivative, WorkedExample) {
  const SlipResponse r = deru_delta(3.3, 2.2, kPi / 3, 8, 1, 2, 3, 10, 5, 30, 30);
  const char* const expected[9] = {"-0.1046673011", "0.0003303067386", "0.06043681528", "0.1009005452",
                                   "0.1135156735",  "-0.7852900066",   "0.1998404285",  "0.02774752948",
                                   "-1.613196526"};
  for (int i = 0; i < 9; ++i) expect_digits(r[i], expected[i], "entry " + std::to_string(i + 1));
}

// Random segments with dips from 1 to 89 degrees, points near the segment and
// up to five segment sizes away, against central differences of the
// displacement kernel with the dip varied by 0.01 degree. The tolerance 1e-6
// of the largest entry (plus what the kernel's zeroing of entries below 1e-8
// can do to a difference) is far below what a wrong sign or a swapped term
// would give.
TEST(DipDerivative, MatchCentralDifferencesOfTheDisplacement) {
  Uniform u(314159);
  const double h = 0.01;
  for (int n = 0; n < 300; ++n) {
    const Segment s = random_segment(u, 1, 89, n % 3 == 0 ? 5.0 : 1.5);
    expect_close(analytic(s), okada_difference(s, h), 1e-6, 2e-8 / (h * kPi / 180), describe(s));
  }
}

// Far from the segment the displacement kernel's own differences run out of
// digits; the quadruple-precision displacement shows the derivative keeps
// its own.
TEST(DipDerivative, FarPointsMatchExtendedPrecisionDifferences) {
  Uniform u(2718);
  for (int n = 0; n < 100; ++n) {
    Segment s = random_segment(u, 1, 89, 1);
    const double size = std::max(s.l, s.w + s.d);
    const double far = u.between(20, 100) * size;
    if (n % 2 == 0) {
      const double angle = u.between(0, 2 * kPi);
      s.x = s.l / 2 + far * std::cos(angle);
      s.y = far * std::sin(angle);
    } else {
      // Along the strike line behind the origin (R + xi tiny at every corner).
      s.x = -far;
      s.y = u.between(-2, 2) * s.d;
    }
    expect_close(analytic(s), quad_difference(s, 1e-5), 1e-7, 0, describe(s));
  }
}

// At and near the vertical dips (90, -90, 270 degrees, from 1e-10 degree to
// several degrees on either side) the derivative stays accurate, the vertical
// dips included, and is continuous through them.
TEST(DipDerivative, NearVerticalDipsStayAccurate) {
  Uniform u(11);
  for (double dip : dips_about_verticals()) {
    for (int n = 0; n < 12; ++n) {
      Segment s = random_segment(u, 45, 45, n % 2 ? 3.0 : 1.0);
      s.dip = dip;
      s.d = u.between(0.5, 10.5) + s.w * std::abs(std::sin(dip * kPi / 180));
      expect_close(analytic(s), quad_difference(s, 1e-5), 1e-7, 0, describe(s));
    }
  }
}

// A segment whose top edge lies on the surface: on the line of its surface
// trace beyond either end, and within 1e-12 to 1e-3 km of that line, the dip
// derivative is finite and equals the differences of the displacement, at
// dips on both sides of 90 degrees, the vertical dip included. The
// differences are those of the closed form with its exact limits (R + xi
// cancels on the line beyond the origin end).
TEST(DipDerivative, SurfaceTraceLineBeyondTheEnds) {
  for (double dip : {10.0, 45.0, 80.0, 88.0, 89.99, 89.999, 90.0, 90.001, 90.01, 92.0, 100.0, 135.0, 170.0}) {
    for (const TraceCase& c : trace_line_cases(dip))
      expect_close(analytic(c.s), quad_difference(c.s, 1e-5, quad_reference::Limits::exact), 1e-10, 0,
                   std::string(c.where) + " " + describe(c.s));
  }
}

// The worked example of the surface trace line (dip 10, W 12, the top edge on
// the surface, points at x = 25 and x = -5 on the trace line): the dip
// derivative of the uplift, per degree, as central differences of the
// displacement give it.
TEST(DipDerivative, SurfaceTraceLineExample) {
  for (double x : {25.0, -5.0}) {
    const SlipResponse r = deru_delta(x, 11.817693036146496, 10 * kPi / 180, 2.083778132003164, 0, -700, 300, 20, 12,
                                      30, 30);
    expect_digits((r[2] + r[5] + r[8]) * kPi / 180, "1.2447346943", "x = " + std::to_string(x));
  }
}

// Points abreast of either end of the segment (x exactly 0 or L) and on the
// line q = 0 where the plane of the segment meets the surface: the formulas
// divide by zero there although the displacement is smooth; the kernel gives
// its limits, finite and equal to the differences.
TEST(DipDerivative, LinesThroughCornersGiveTheLimits) {
  const double dips[] = {10, 30, 45, 60, 75, 84, 87, 90};
  for (double dip : dips) {
    Segment s{0, 0, 20, 10, 12, dip, 30000, 30000, 700, -400, 300};
    const double rad = dip * kPi / 180;
    for (double x : {0.0, s.l}) {
      for (double y : {-25.0, -7.0, -1e-6, 0.0, 3.0, 9.0, 30.0}) {
        s.x = x;
        s.y = y;
        expect_close(analytic(s), quad_difference(s, 1e-5), 1e-6, 0, "end line " + describe(s));
      }
    }
    if (dip == 90) continue;  // q = 0 is y = 0 there, covered above
    double y = 0, d = s.d;
    ASSERT_TRUE(exact_q_zero(rad, y, d)) << dip;
    s.d = d;
    s.y = y;
    for (double x : {-15.0, 0.0, 4.0, 10.0, 20.0, 33.0}) {
      s.x = x;
      expect_close(analytic(s), quad_difference(s, 1e-5), 1e-6, 0, "q = 0 " + describe(s));
    }
  }
}

// Points swept across a vertical segment (the plane y = 0), buried and
// reaching the surface (beyond its far end, where the displacement is
// finite), stay finite and match the differences.
TEST(DipDerivative, SweepAcrossVerticalSegment) {
  const struct {
    double w, d;
    std::vector<double> xs;
  } segments[] = {
      {10, 15, {-6.0, 0.0, 7.0, 20.0, 26.0}},  // buried
      {10, 10, {20.5, 26.0, 40.0}},            // reaches the surface; points beyond the far end
  };
  for (const auto& g : segments) {
    for (double x : g.xs) {
      for (double y : {-2.0, -1e-3, -1e-9, -0.0, 0.0, 1e-9, 1e-3, 2.0}) {
        const Segment s{x, y, 20, g.w, g.d, 90, 30000, 30000, 700, -400, 300};
        expect_close(analytic(s), quad_difference(s, 1e-6), 1e-6, 0, "vertical " + describe(s));
      }
    }
  }
}

// A slip of 0 gives exact zeros in its triple.
TEST(DipDerivative, ZeroSlipGivesZeroTriple) {
  for (double dip : {30.0, 89.9, 90.0}) {
    for (int k = 0; k < 3; ++k) {
      double slips[3] = {100, 200, 300};
      slips[k] = 0;
      const SlipResponse r = deru_delta(3.3, 2.2, dip * kPi / 180, 8, slips[0], slips[1], slips[2], 10, 5, 30, 30);
      for (int i = 0; i < 9; ++i) {
        if (i / 3 == k) {
          EXPECT_EQ(r[i], 0.0) << "dip " << dip << " entry " << i + 1;
        } else {
          EXPECT_NE(r[i], 0.0) << "dip " << dip << " entry " << i + 1;
        }
      }
    }
  }
}

// The corner term is the dip derivative of one corner's values (as the
// displacement kernel's corner function gives them) without 1/(2 pi): the
// lower edge stays, eta = y cos(dip) + d sin(dip) - h and q follow the dip.
TEST(DipDerivative, CornerTermIsTheDerivativeOfTheCornerValues) {
  const double m = 0.5, u1 = 1, u2 = 2, u3 = 3, d = 8;
  const double h = 1e-4;
  for (double dip : {15.0, 45.0, 70.0}) {
    const double rad = dip * kPi / 180;
    for (double xi : {-6.7, 0.0, 3.3}) {
      for (double y : {-9.0, 2.2, 14.0}) {
        for (double offset : {0.0, 5.0}) {
          const auto at = [&](double a) {
            return chin(y, std::sin(a), std::cos(a), m, xi, y * std::cos(a) + d * std::sin(a) - offset, d, u1, u2, u3);
          };
          const double s = std::sin(rad), c = std::cos(rad);
          const SlipResponse g = deru1_delta(xi, y, rad, d, y * c + d * s, y * s - d * c, offset, m, u1, u2, u3);
          const SlipResponse a = at(rad + h), b = at(rad - h), a2 = at(rad + h / 2), b2 = at(rad - h / 2);
          SlipResponse expected;
          for (int i = 0; i < 9; ++i)
            expected[i] = 2 * kPi * (4 * (a2[i] - b2[i]) / h - (a[i] - b[i]) / (2 * h)) / 3;
          char where[96];
          std::snprintf(where, sizeof where, "dip %g xi %g y %g h %g", dip, xi, y, offset);
          expect_close(g, expected, 1e-7, 0, where);
        }
      }
    }
  }
}

}  // namespace
}  // namespace korvel
