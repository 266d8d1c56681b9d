#include "parameter_derivatives.h"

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

enum class Parameter { length, width, depth };

const char* name(Parameter p) {
  switch (p) {
    case Parameter::length: return "L";
    case Parameter::width: return "W";
    case Parameter::depth: return "d";
  }
  return "?";
}

SlipResponse analytic(Parameter p, const Segment& s) {
  const double rad = s.dip * kPi / 180;
  switch (p) {
    case Parameter::length: return deru_l(s.x, s.y, rad, s.d, s.u1, s.u2, s.u3, s.l, s.w, s.lambda, s.mu);
    case Parameter::width: return deru_w(s.x, s.y, rad, s.d, s.u1, s.u2, s.u3, s.l, s.w, s.lambda, s.mu);
    case Parameter::depth: return deru_d(s.x, s.y, rad, s.d, s.u1, s.u2, s.u3, s.l, s.w, s.lambda, s.mu);
  }
  return {};
}

double& field(Segment& s, Parameter p) {
  switch (p) {
    case Parameter::length: return s.l;
    case Parameter::width: return s.w;
    case Parameter::depth: return s.d;
  }
  return s.l;
}

// Central difference of okada_patch with respect to L, W or d, extrapolated
// from the steps h and h/2 (Richardson), so that its truncation error is of
// order h^4.
SlipResponse okada_difference(const Segment& s, Parameter p, double h) {
  const auto diff = [&](double step) {
    Segment a = s, b = s;
    field(a, p) += step;
    field(b, p) -= step;
    const SlipResponse ua = okada_patch(a.u1, a.u2, a.u3, a.x, a.y, a.l, a.w, a.d, a.dip, a.lambda, a.mu);
    const SlipResponse ub = okada_patch(b.u1, b.u2, b.u3, b.x, b.y, b.l, b.w, b.d, b.dip, b.lambda, b.mu);
    SlipResponse r;
    for (int i = 0; i < 9; ++i) r[i] = (ua[i] - ub[i]) / (2 * step);
    return r;
  };
  const SlipResponse coarse = diff(h), fine = diff(h / 2);
  SlipResponse r;
  for (int i = 0; i < 9; ++i) r[i] = (4 * fine[i] - coarse[i]) / 3;
  return r;
}

// The same difference of the quadruple-precision transcription of the
// displacement (no zeroing of small entries), for places where the
// double-precision displacement has too few digits to be differenced: far
// from the segment and at dips within a hair of vertical. `limits` as the
// reference's corner terms take them.
SlipResponse quad_difference(const Segment& s, Parameter p, double h,
                             quad_reference::Limits limits = quad_reference::Limits::mirrored) {
  const auto eval = [&](quad step) {
    quad v[3] = {s.l, s.w, s.d};
    v[static_cast<int>(p)] += step;
    return quad_reference::okada_patch_unzeroed(s.u1, s.u2, s.u3, s.x, s.y, v[0], v[1], v[2], s.dip, s.lambda,
                                                s.mu, limits);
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

TEST(ParameterDerivatives, WorkedExample) {
  const double rad = kPi / 3;
  struct Case {
    const char* what;
    SlipResponse actual;
    const char* expected[9];
  };
  const Case cases[] = {
      {"deru_l",
       deru_l(3.3, 2.2, rad, 8, 1, 2, 3, 10, 5, 30, 30),
       {"0.004361482468", "0.0008562747318", "-0.003660833994", "-0.008399392872", "0.0007435890143",
        "0.005346625886", "0.001337975581", "0.0004088760999", "0.002972161445"}},
      {"deru_w",
       deru_w(3.3, 2.2, rad, 8, 1, 2, 3, 10, 5, 30, 30),
       {"0.024188849", "0.002502444233", "-0.007136852895", "-0.01520929737", "-0.0123915895", "0.1582564065",
        "-0.004784572695", "-0.01166715352", "0.1253909312"}},
      {"deru_d",
       deru_d(3.3, 2.2, rad, 8, 1, 2, 3, 10, 5, 30, 30),
       {"-0.01581055613", "-0.001186090329", "0.001970095232", "0.005553532847", "-0.009041921643",
        "-0.08130919628", "-0.004966503167", "-0.001208695633", "-0.02979508473"}},
  };
  for (const Case& c : cases)
    for (int i = 0; i < 9; ++i) expect_digits(c.actual[i], c.expected[i], std::string(c.what) + " entry " + std::to_string(i + 1));

  const UnitSlipResponses u = deru_u(3.3, 2.2, 60, 8, 1, 2, 3, 10, 5, 30, 30);
  const char* const du1[3] = {"0.03530823082", "0.002544411306", "-0.0203340092"};
  const char* const du2[3] = {"-0.02221518451", "0.0156272331", "0.1807917811"};
  const char* const du3[3] = {"-0.0003021446488", "0.003567733403", "0.04903744216"};
  for (int i = 0; i < 3; ++i) {
    expect_digits(u.du1[i], du1[i], "dU1");
    expect_digits(u.du2[3 + i], du2[i], "dU2");
    expect_digits(u.du3[6 + i], du3[i], "dU3");
  }
}

// The slip derivatives are the unit-slip displacement in their own triple and
// exact zeros elsewhere, whatever slips are passed.
TEST(ParameterDerivatives, SlipDerivativesAreUnitSlipDisplacements) {
  const double slips[][3] = {{1, 2, 3}, {0, 0, 0}, {-500, 7, 1e6}};
  const struct {
    double x, y, dip;
  } points[] = {{3.3, 2.2, 60}, {-4, 9, 90}, {12, -6, 15}};
  for (const auto& pt : points) {
    const SlipResponse unit = okada_patch(1, 1, 1, pt.x, pt.y, 10, 5, 8, pt.dip, 30, 30);
    for (const auto& sl : slips) {
      const UnitSlipResponses u = deru_u(pt.x, pt.y, pt.dip, 8, sl[0], sl[1], sl[2], 10, 5, 30, 30);
      const SlipResponse* results[3] = {&u.du1, &u.du2, &u.du3};
      for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 9; ++i)
          EXPECT_EQ((*results[k])[i], i / 3 == k ? unit[i] : 0.0) << "result " << k + 1 << " entry " << i + 1;
    }
  }
}

// Random segments with dips from 1 to 89 degrees, points near the segment and
// up to five segment sizes away, against central differences of the
// displacement kernel. Steps of 0.01 km; the tolerance 1e-6 of the largest
// entry (plus what the kernel's zeroing of entries below 1e-8 can do to a
// difference) is far below what a wrong sign or a swapped term would give.
TEST(ParameterDerivatives, MatchCentralDifferencesOfTheDisplacement) {
  Uniform u(20240611);
  const double h = 0.01;
  for (int n = 0; n < 300; ++n) {
    const Segment s = random_segment(u, 1, 89, n % 3 == 0 ? 5.0 : 1.5);
    for (Parameter p : {Parameter::length, Parameter::width, Parameter::depth})
      expect_close(analytic(p, s), okada_difference(s, p, h), 1e-6, 2e-8 / h, std::string(name(p)) + " " + describe(s));
  }
}

// Far from the segment the displacement kernel's own differences run out of
// digits (its corner terms nearly cancel); the quadruple-precision
// displacement shows the derivatives keep theirs.
TEST(ParameterDerivatives, FarPointsMatchExtendedPrecisionDifferences) {
  Uniform u(77);
  for (int n = 0; n < 100; ++n) {
    Segment s = random_segment(u, 1, 89, 1);
    const double size = std::max(s.l, s.w + s.d);
    const double far = u.between(20, 100) * size;
    if (n % 2 == 0) {
      // Anywhere around the segment.
      const double angle = u.between(0, 2 * kPi);
      s.x = s.l / 2 + far * std::cos(angle);
      s.y = far * std::sin(angle);
    } else {
      // Along the strike line behind the origin, where R + xi is tiny
      // against R and -xi at every corner.
      s.x = -far;
      s.y = u.between(-2, 2) * s.d;
    }
    for (Parameter p : {Parameter::width, Parameter::depth})
      expect_close(analytic(p, s), quad_difference(s, p, 1e-3), 1e-7, 0, std::string(name(p)) + " " + describe(s));
  }
}

// At and near the vertical dips (90, -90, 270 degrees, from 1e-10 degree to
// several degrees on either side) the width and depth derivatives stay
// accurate: compared with differences of the quadruple-precision displacement
// (whose vertical form holds within 1e-8 degrees of vertical).
TEST(ParameterDerivatives, NearVerticalDipsStayAccurate) {
  Uniform u(5);
  for (double dip : dips_about_verticals()) {
    for (int n = 0; n < 12; ++n) {
      Segment s = random_segment(u, 45, 45, n % 2 ? 3.0 : 1.0);
      s.dip = dip;
      s.d = u.between(0.5, 10.5) + s.w * std::abs(std::sin(dip * kPi / 180));
      for (Parameter p : {Parameter::length, Parameter::width, Parameter::depth})
        expect_close(analytic(p, s), quad_difference(s, p, 1e-3), 1e-7, 0, std::string(name(p)) + " " + describe(s));
    }
  }
}

// A segment whose top edge lies on the surface: on the line of its surface
// trace beyond either end, and within 1e-12 to 1e-3 km of that line, the
// width and depth derivatives are finite and equal the differences of the
// displacement, at dips on both sides of 90 degrees and at 90 itself. Close
// to vertical a step of the depth moves the plane's line by less than 1e-8,
// so the steps straddle it, and beyond the origin end R + xi cancels on the
// line: the differences are those of the closed form with its exact limits,
// not of the displacement's guards (which would be off by up to 1e-3 of the
// largest entry at 89.99 degrees).
TEST(ParameterDerivatives, SurfaceTraceLineBeyondTheEnds) {
  for (double dip : {10.0, 45.0, 80.0, 88.0, 89.99, 89.999, 90.0, 90.001, 90.01, 92.0, 100.0, 135.0, 170.0}) {
    for (const TraceCase& c : trace_line_cases(dip)) {
      for (Parameter p : {Parameter::width, Parameter::depth})
        expect_close(analytic(p, c.s), quad_difference(c.s, p, 1e-4, quad_reference::Limits::exact), 1e-10, 0,
                     std::string(name(p)) + " " + c.where + " " + describe(c.s));
    }
  }
}

// The worked example of the surface trace line: dip 10, W 12, the top edge on
// the surface, points at x = 25 and x = -5 on the trace line y = W cos(10).
// The derivatives of the uplift (the z entries summed), as central
// differences of the displacement give them.
TEST(ParameterDerivatives, SurfaceTraceLineExample) {
  const double rad = 10 * kPi / 180;
  for (double x : {25.0, -5.0}) {
    const Segment s{x, 11.817693036146496, 20, 12, 2.083778132003164, 10, 30, 30, 0, -700, 300};
    const auto uplift = [](const SlipResponse& v) { return v[2] + v[5] + v[8]; };
    expect_digits(uplift(deru_w(s.x, s.y, rad, s.d, s.u1, s.u2, s.u3, s.l, s.w, s.lambda, s.mu)), "1.6393361106",
                  "dW at x = " + std::to_string(x));
    expect_digits(uplift(deru_d(s.x, s.y, rad, s.d, s.u1, s.u2, s.u3, s.l, s.w, s.lambda, s.mu)), "-3.2603536660",
                  "dd at x = " + std::to_string(x));
  }
}

// Points abreast of either end of the segment (x exactly 0 or L) and on the
// line q = 0 where the plane of the segment meets the surface: the formulas
// divide by zero there although the displacement is smooth; the kernels give
// its limits, finite and equal to the differences.
TEST(ParameterDerivatives, LinesThroughCornersGiveTheLimits) {
  const double dips[] = {10, 30, 45, 60, 75, 89.5, 90};
  for (double dip : dips) {
    Segment s{0, 0, 20, 10, 12, dip, 30000, 30000, 700, -400, 300};
    const double rad = dip * kPi / 180;
    for (double x : {0.0, s.l}) {
      for (double y : {-25.0, -7.0, -1e-6, 0.0, 3.0, 9.0, 30.0}) {
        s.x = x;
        s.y = y;
        for (Parameter p : {Parameter::length, Parameter::width, Parameter::depth})
          expect_close(analytic(p, s), quad_difference(s, p, 1e-3), 1e-6, 0,
                       std::string(name(p)) + " end line " + describe(s));
      }
    }
    if (dip == 90) continue;  // q = 0 is y = d cos(dip) / sin(dip) = 0 there, covered above
    double y = 0, d = s.d;
    ASSERT_TRUE(exact_q_zero(rad, y, d)) << dip;
    s.d = d;
    s.y = y;
    for (double x : {-15.0, 0.0, 4.0, 10.0, 20.0, 33.0}) {
      s.x = x;
      for (Parameter p : {Parameter::length, Parameter::width, Parameter::depth})
        expect_close(analytic(p, s), quad_difference(s, p, 1e-3), 1e-6, 0,
                     std::string(name(p)) + " q = 0 " + describe(s));
    }
  }
}

// Points swept across a vertical segment (the plane y = 0), buried and
// reaching the surface (beyond its far end, where the displacement is
// finite), stay finite and match the differences.
TEST(ParameterDerivatives, SweepAcrossVerticalSegment) {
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
        for (Parameter p : {Parameter::length, Parameter::width, Parameter::depth})
          expect_close(analytic(p, s), quad_difference(s, p, 1e-4), 1e-6, 0,
                       std::string(name(p)) + " vertical " + describe(s));
      }
    }
  }
}

// A slip of 0 gives exact zeros in its triple.
TEST(ParameterDerivatives, ZeroSlipGivesZeroTriple) {
  for (double dip : {30.0, 89.9, 90.0}) {
    for (int k = 0; k < 3; ++k) {
      double slips[3] = {100, 200, 300};
      slips[k] = 0;
      const Segment s{3.3, 2.2, 10, 5, 8, dip, 30, 30, slips[0], slips[1], slips[2]};
      for (Parameter p : {Parameter::length, Parameter::width, Parameter::depth}) {
        const SlipResponse r = analytic(p, s);
        for (int i = 3 * k; i < 3 * k + 3; ++i) EXPECT_EQ(r[i], 0.0) << name(p) << " dip " << dip << " entry " << i + 1;
        for (int i = 0; i < 9; ++i) {
          if (i / 3 != k) {
            EXPECT_NE(r[i], 0.0) << name(p) << " dip " << dip << " entry " << i + 1;
          }
        }
      }
    }
  }
}

// By the symmetry of the segment about its middle, the along-strike part of
// the strike-slip response's y and z, and of the dip-slip and opening x,
// vanish at x = L/2.
TEST(ParameterDerivatives, MidpointSymmetry) {
  for (double dip : {20.0, 60.0, 89.9, 90.0}) {
    for (double y : {-8.0, 1.0, 6.0}) {
      const Segment s{5, y, 10, 5, 8, dip, 30, 30, 1000, 1000, 1000};
      for (Parameter p : {Parameter::width, Parameter::depth}) {
        const SlipResponse r = analytic(p, s);
        for (int i : {1, 2, 3, 6}) EXPECT_NEAR(r[i], 0.0, 1e-12 * largest(r)) << name(p) << " dip " << dip << " entry " << i + 1;
      }
    }
  }
}

// The corner terms are the eta and depth derivatives of one corner's values
// as the displacement kernel's corner function gives them.
TEST(ParameterDerivatives, CornerTermsAreDerivativesOfTheCornerValues) {
  const double m = 0.5, u1 = 1, u2 = 2, u3 = 3;
  const double h = 1e-3;
  for (double dip : {15.0, 45.0, 70.0}) {
    const double rad = dip * kPi / 180;
    const double s = std::sin(rad), c = std::cos(rad);
    for (double xi : {-6.7, 0.0, 3.3}) {
      for (double y : {-9.0, 2.2, 14.0}) {
        for (double hh : {0.0, 5.0}) {
          const double d = 8;
          const double q = y * s - d * c;
          const double eta = y * c + d * s - hh;
          // With respect to eta at fixed xi and q.
          const auto at_eta = [&](double e) { return chin(y, s, c, m, xi, e, d, u1, u2, u3); };
          const SlipResponse p = deru_p(xi, rad, eta, q, m, u1, u2, u3);
          // With respect to d at fixed xi, y, dip and h; chin forms q from d itself.
          const auto at_d = [&](double dd) { return chin(y, s, c, m, xi, y * c + dd * s - hh, dd, u1, u2, u3); };
          const SlipResponse g = deru1_d(xi, y, rad, d, y * c + d * s, q, hh, m, u1, u2, u3);
          SlipResponse dp, dg;
          const SlipResponse ep = at_eta(eta + h), em = at_eta(eta - h), ep2 = at_eta(eta + h / 2), em2 = at_eta(eta - h / 2);
          const SlipResponse dp1 = at_d(d + h), dm1 = at_d(d - h), dp2 = at_d(d + h / 2), dm2 = at_d(d - h / 2);
          for (int i = 0; i < 9; ++i) {
            dp[i] = (4 * (ep2[i] - em2[i]) / h - (ep[i] - em[i]) / (2 * h)) / 3;
            dg[i] = 2 * kPi * (4 * (dp2[i] - dm2[i]) / h - (dp1[i] - dm1[i]) / (2 * h)) / 3;
          }
          char where[96];
          std::snprintf(where, sizeof where, "dip %g xi %g y %g h %g", dip, xi, y, hh);
          expect_close(p, dp, 1e-7, 0, std::string("deru_p ") + where);
          expect_close(g, dg, 1e-7, 0, std::string("deru1_d ") + where);
        }
      }
    }
  }
}

TEST(ParameterDerivatives, EchCopiesNineValues) {
  const SlipResponse source{1, -2, 3.5, 4, 5, 6, 7, 8, -9e300};
  SlipResponse destination{};
  ech(source, destination);
  EXPECT_EQ(destination, source);
}

}  // namespace
}  // namespace korvel
