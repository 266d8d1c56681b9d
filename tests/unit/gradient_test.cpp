#include "gradient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>

#include "gradient_quad_reference.h"
#include "okada.h"

namespace korvel {
namespace {

namespace ref = quad_reference;

constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180;

double largest(const SlipResponse& v) {
  double m = 0;
  for (double e : v) m = std::max(m, std::abs(e));
  return m;
}

double largest(const ref::Values& v) {
  double m = 0;
  for (ref::real e : v) m = std::max(m, static_cast<double>(ref::abs(e)));
  return m;
}

// Largest deviation of a result from its reference, in units of the
// reference's largest entry plus floor (NaN and infinity count as huge).
double deviation(const SlipResponse& got, const ref::Values& want, double floor) {
  const double scale = largest(want) + floor;
  double worst = 0;
  for (int i = 0; i < 9; ++i) {
    const double d = std::abs(got[i] - static_cast<double>(want[i]));
    worst = std::max(worst, d <= 1e300 ? d / scale : 1e300);
  }
  return worst;
}

double deviation(const SlipResponse& got, const SlipResponse& want, double floor) {
  const double scale = largest(want) + floor;
  double worst = 0;
  for (int i = 0; i < 9; ++i) {
    const double d = std::abs(got[i] - want[i]);
    worst = std::max(worst, d <= 1e300 ? d / scale : 1e300);
  }
  return worst;
}

bool all_finite(const SlipGradient& g) {
  for (int i = 0; i < 9; ++i)
    if (!std::isfinite(g.dx[i]) || !std::isfinite(g.dy[i])) return false;
  return true;
}

// The Chinnery sum of deru1_x over the four corners, as deru_x forms it.
SlipGradient corner_sum(double x, double y, double dip, double d, double u1, double u2, double u3,
                        double l, double w, double lambda, double mu) {
  const double m = mu / (lambda + mu);
  const double p = y * std::cos(dip) + d * std::sin(dip);
  const double q = y * std::sin(dip) - d * std::cos(dip);
  const SlipGradient a = deru1_x(x, p, dip, q, m, u1, u2, u3);
  const SlipGradient b = deru1_x(x, p - w, dip, q, m, u1, u2, u3);
  const SlipGradient e = deru1_x(x - l, p, dip, q, m, u1, u2, u3);
  const SlipGradient h = deru1_x(x - l, p - w, dip, q, m, u1, u2, u3);
  SlipGradient s;
  for (int i = 0; i < 9; ++i) {
    s.dx[i] = a.dx[i] - b.dx[i] - e.dx[i] + h.dx[i];
    s.dy[i] = a.dy[i] - b.dy[i] - e.dy[i] + h.dy[i];
  }
  return s;
}

// ---------------------------------------------------------------------------
// Worked examples, to the three decimals given (mm per km).

TEST(DeruX, WorkedExamples) {
  struct Case {
    const char* name;
    double d, dip_degrees;
    SlipResponse dudx, dudy;
  };
  const Case cases[] = {
      {"dip 60",
       10,
       60,
       {3.322, -2.108, 1.526, 3.579, 0.580, 3.183, 3.865, -3.523, 3.454},
       {8.399, -1.441, 0.865, 1.215, 6.646, 13.854, 7.627, -10.879, 5.997}},
      {"dip 90",
       15,
       90,
       {-0.577, -0.804, -0.762, -2.026, -1.336, -2.631, 0.037, 0.982, 0.702},
       {-1.026, 0.782, 0.506, 1.625, -6.879, -0.687, -3.457, 12.140, 11.073}},
  };
  for (const Case& c : cases) {
    const double dip = c.dip_degrees * kPi / 180;
    const SlipGradient g = deru_x(4, 3, dip, c.d, 100, 200, 300, 20, 12, 30, 30);
    const SlipGradient k = corner_sum(4, 3, dip, c.d, 100, 200, 300, 20, 12, 30, 30);
    for (int i = 0; i < 9; ++i) {
      EXPECT_NEAR(g.dx[i], c.dudx[i], 5e-4) << c.name << " dudx entry " << i + 1;
      EXPECT_NEAR(g.dy[i], c.dudy[i], 5e-4) << c.name << " dudy entry " << i + 1;
      EXPECT_NEAR(k.dx[i], c.dudx[i], 5e-4) << c.name << " corner sum dudx entry " << i + 1;
      EXPECT_NEAR(k.dy[i], c.dudy[i], 5e-4) << c.name << " corner sum dudy entry " << i + 1;
    }
  }
}

TEST(DeruX, ZeroSlipsGiveZeros) {
  const SlipGradient g = deru_x(4, 3, kPi / 3, 10, 0, 0, 0, 20, 12, 30, 30);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(g.dx[i], 0.0);
    EXPECT_EQ(g.dy[i], 0.0);
  }
}

// ---------------------------------------------------------------------------
// Random segments and points.

struct Random {
  std::mt19937_64 engine;
  explicit Random(std::uint64_t seed) : engine(seed) {}
  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine); }
};

struct Segment {
  double l, w, d, dip, u1, u2, u3, lambda, mu;
  double largest_slip() const { return std::max({std::abs(u1), std::abs(u2), std::abs(u3)}); }
};

// A segment of the given dip (radians) whose top edge lies at least min_top
// below the surface.
Segment random_segment(Random& r, double dip, double min_top) {
  Segment s;
  s.l = r.uniform(1, 50);
  s.w = r.uniform(1, 30);
  s.dip = dip;
  s.d = std::max(std::sin(dip), 0.0) * s.w + r.uniform(min_top, 20);
  s.u1 = r.uniform(-1000, 1000);
  s.u2 = r.uniform(-1000, 1000);
  s.u3 = r.uniform(-1000, 1000);
  s.lambda = r.uniform(10, 50);
  s.mu = r.uniform(10, 50);
  return s;
}

enum class Region { near, behind, ahead, side };

struct Point {
  double x, y;
};

// A point around the segment, or far from it (distance in segment sizes)
// behind its origin along strike, ahead of its far end, or to one side.
Point random_point(Random& r, const Segment& s, Region region, double distance) {
  const double size = std::max(s.l, s.w);
  switch (region) {
    case Region::behind:
      return {-distance * size * r.uniform(0.5, 1.5), r.uniform(-2, 2) * size};
    case Region::ahead:
      return {s.l + distance * size * r.uniform(0.5, 1.5), r.uniform(-2, 2) * size};
    case Region::side:
      return {r.uniform(0, s.l), (r.uniform(0, 1) < 0.5 ? -1 : 1) * distance * size * r.uniform(0.5, 1.5)};
    case Region::near:
    default:
      return {r.uniform(-(s.l + s.w), 2 * s.l + s.w), r.uniform(-2, 2) * (s.l + s.w)};
  }
}

// Every entry within tol of the largest entry of its result plus 1e-12 of the
// largest slip per unit length, against the quadruple-precision evaluation.
TEST(DeruX, AgreesWithQuadruplePrecisionEvaluation) {
  struct Case {
    const char* name;
    double dip_lo, dip_hi;  // degrees, uniform in between
    Region region;
    double distance;
    double tol;
  };
  const Case cases[] = {
      {"dips 0 to 1", 0, 1, Region::near, 0, 1e-8},
      {"dips 1 to 89", 1, 89, Region::near, 0, 1e-8},
      {"dips 91 to 179", 91, 179, Region::near, 0, 1e-8},
      {"dips -89 to -1", -89, -1, Region::near, 0, 1e-8},
      {"dips -179 to -91", -179, -91, Region::near, 0, 1e-8},
      {"within 1 degree of 90", 89, 91, Region::near, 0, 1e-7},
      {"within 1e-2 degrees of 90", 90 - 1e-2, 90 + 1e-2, Region::near, 0, 1e-7},
      {"within 1e-3 degrees of 90", 90 - 1e-3, 90 + 1e-3, Region::near, 0, 1e-7},
      {"within 1e-4 degrees of 90", 90 - 1e-4, 90 + 1e-4, Region::near, 0, 1e-7},
      {"within 1e-5 degrees of 90", 90 - 1e-5, 90 + 1e-5, Region::near, 0, 1e-7},
      {"within 1e-7 degrees of 90", 90 - 1e-7, 90 + 1e-7, Region::near, 0, 1e-7},
      {"dip 90", 90, 90, Region::near, 0, 1e-7},
      {"within 1 degree of -90", -91, -89, Region::near, 0, 1e-7},
      {"within 1e-2 degrees of -90", -90 - 1e-2, -90 + 1e-2, Region::near, 0, 1e-7},
      {"within 1e-3 degrees of -90", -90 - 1e-3, -90 + 1e-3, Region::near, 0, 1e-7},
      {"within 1e-4 degrees of -90", -90 - 1e-4, -90 + 1e-4, Region::near, 0, 1e-7},
      {"within 1e-5 degrees of -90", -90 - 1e-5, -90 + 1e-5, Region::near, 0, 1e-7},
      {"within 1e-7 degrees of -90", -90 - 1e-7, -90 + 1e-7, Region::near, 0, 1e-7},
      {"dip -90", -90, -90, Region::near, 0, 1e-7},
      {"300 sizes behind the origin", 1, 89, Region::behind, 300, 1e-8},
      {"1000 sizes behind the origin", 1, 89, Region::behind, 1000, 1e-8},
      {"1000 sizes behind, dips -89 to -1", -89, -1, Region::behind, 1000, 1e-8},
      {"1000 sizes ahead of the far end", 1, 89, Region::ahead, 1000, 1e-8},
      {"100 sizes to the side", 1, 89, Region::side, 100, 1e-8},
      {"100 sizes to the side, shallow dips", 0, 1, Region::side, 100, 1e-8},
  };
  Random r(20240611);
  for (const Case& c : cases) {
    double worst = 0;
    for (int n = 0; n < 300; ++n) {
      const double dip = r.uniform(c.dip_lo, c.dip_hi) * kDeg;
      const Segment s = random_segment(r, dip, 0.1);
      const Point p = random_point(r, s, c.region, c.distance);
      const SlipGradient g = deru_x(p.x, p.y, s.dip, s.d, s.u1, s.u2, s.u3, s.l, s.w, s.lambda, s.mu);
      const ref::Gradient e = ref::gradient(p.x, p.y, s.dip, s.d, s.u1, s.u2, s.u3, s.l, s.w, s.lambda, s.mu);
      const double floor = 1e-12 * s.largest_slip() / c.tol;
      worst = std::max({worst, deviation(g.dx, e.dx, floor), deviation(g.dy, e.dy, floor)});
    }
    EXPECT_LE(worst, c.tol) << c.name;
  }
}

// Every vertical dip, 90 and -90 and their equivalents 270, -270 and 450 as
// a caller forms them (degrees times pi / 180), and dips from 1e-10 to 1
// degree on either side of each: a table of segments and points, each entry
// within 1e-8 of the largest entry of its result plus 1e-12 of the largest
// slip per unit length.
TEST(DeruX, AgreesWithQuadruplePrecisionOnBothSidesOfEveryVertical) {
  const Segment segments[] = {
      {45, 1.5, 5, 0, 3000, 1000, -1000, 30, 30},  // long and narrow
      {20, 12, 15, 0, 100, 200, 300, 30, 30},
      {3, 30, 40, 0, 5, -3, 2, 20, 30},
      {30, 20, 20.05, 0, -2, 5, 1, 40, 20},  // top edge 0.05 below the surface near +90
  };
  const Point points[] = {{3, 57}, {3.3, 2.2}, {-4, 7}, {12, -3}, {25, 0.5}, {-30, -2}, {4, 3}, {10, -20}, {-300, 4}};
  const double verticals[] = {90, -90, 270, -270, 450};
  const double offsets[] = {0, 1e-10, 1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 0.1, 0.5, 1};
  for (double vertical : verticals) {
    double worst = 0;
    for (double off : offsets)
      for (double side : {-1.0, 1.0})
        for (Segment s : segments) {
          s.dip = (vertical + side * off) * kDeg;
          for (const Point& p : points) {
            const SlipGradient g = deru_x(p.x, p.y, s.dip, s.d, s.u1, s.u2, s.u3, s.l, s.w, s.lambda, s.mu);
            const ref::Gradient e =
                ref::gradient(p.x, p.y, s.dip, s.d, s.u1, s.u2, s.u3, s.l, s.w, s.lambda, s.mu);
            const double floor = 1e-12 * s.largest_slip() / 1e-8;
            const double dev = std::max(deviation(g.dx, e.dx, floor), deviation(g.dy, e.dy, floor));
            worst = std::max(worst, dev);
            EXPECT_LE(dev, 1e-8) << "dip " << vertical + side * off << " x " << p.x << " y " << p.y << " L " << s.l;
          }
        }
    RecordProperty("worst deviation, dips about " + std::to_string(static_cast<int>(vertical)),
                   std::to_string(worst));
  }
}

// The corner terms alone, as the length derivative uses them: accurate on
// their own away from vertical and near +90 degrees; within about 2.9 degrees
// of -90 they are exact up to a function of xi alone, so there the difference
// of the two corners at one xi (the length derivative's sum) is compared.
TEST(Deru1X, CornerTermsAgreeWithQuadruplePrecisionEvaluation) {
  struct Case {
    const char* name;
    double dip_lo, dip_hi;
    bool pair;  // compare g(xi, eta) - g(xi, eta - W) instead of single corners
    double tol;
  };
  const Case cases[] = {
      {"dips 1 to 89", 1, 89, false, 1e-11},
      {"dips 91 to 179", 91, 179, false, 1e-11},
      {"dips -87 to -1", -87, -1, false, 1e-11},
      {"within 1 degree of 90", 89, 91, false, 1e-11},
      {"within 1e-3 degrees of 90", 90 - 1e-3, 90 + 1e-3, false, 1e-11},
      {"within 3 degrees of -90, pairs", -93, -87, true, 1e-10},
      {"within 1e-3 degrees of -90, pairs", -90 - 1e-3, -90 + 1e-3, true, 1e-10},
  };
  Random r(77);
  for (const Case& c : cases) {
    double worst = 0;
    for (int n = 0; n < 300; ++n) {
      const double dip = r.uniform(c.dip_lo, c.dip_hi) * kDeg;
      const Segment s = random_segment(r, dip, 0.1);
      const Point p = random_point(r, s, Region::near, 0);
      const double m = s.mu / (s.lambda + s.mu);
      const double eta = p.y * std::cos(dip) + s.d * std::sin(dip);
      const double q = p.y * std::sin(dip) - s.d * std::cos(dip);
      const double xi = p.x - s.l;
      SlipGradient g = deru1_x(xi, eta, dip, q, m, s.u1, s.u2, s.u3);
      ref::Gradient e = ref::corner(xi, eta, dip, q, m, s.u1, s.u2, s.u3);
      if (c.pair) {
        const SlipGradient g2 = deru1_x(xi, eta - s.w, dip, q, m, s.u1, s.u2, s.u3);
        const ref::Gradient e2 = ref::corner(xi, eta - s.w, dip, q, m, s.u1, s.u2, s.u3);
        for (int i = 0; i < 9; ++i) {
          g.dx[i] -= g2.dx[i];
          g.dy[i] -= g2.dy[i];
          e.dx[i] -= e2.dx[i];
          e.dy[i] -= e2.dy[i];
        }
      }
      worst = std::max({worst, deviation(g.dx, e.dx, 0), deviation(g.dy, e.dy, 0)});
    }
    EXPECT_LE(worst, c.tol) << c.name;
  }
}

// Each entry is the central difference of the displacement kernel, in x and
// in y. The step of 1e-3 km leaves a truncation error of a few 1e-7 of the
// largest entry; a term with a wrong sign or in the wrong entry is of the
// order of the entries themselves.
TEST(DeruX, IsTheCentralDifferenceOfTheDisplacement) {
  struct Case {
    const char* name;
    double dip_lo, dip_hi;
  };
  const Case cases[] = {
      {"dip 0", 0, 0},           {"dips 0 to 30", 0, 30},      {"dips 30 to 85", 30, 85},
      {"dips 85 to 89.99", 85, 89.99}, {"dip 90", 90, 90},     {"dips 90.01 to 95", 90.01, 95},
      {"dips 95 to 180", 95, 180}, {"dips -85 to -1", -85, -1}, {"dip -90", -90, -90},
      {"dips -180 to -95", -180, -95},
      // Dips close to vertical whose sine is negative, where the displacement
      // kernel needs the same care as near 90 degrees.
      {"dips -89.99 to -85", -89.99, -85}, {"dips -95 to -90.01", -95, -90.01},
      {"within 1e-2 degrees of -90", -90 - 1e-2, -90 + 1e-2}, {"within 1e-5 degrees of -90", -90 - 1e-5, -90 + 1e-5},
      {"dip 270", 270, 270}, {"within 1e-3 degrees of 270", 270 - 1e-3, 270 + 1e-3},
  };
  constexpr double h = 1e-3;
  Random r(4242);
  for (const Case& c : cases) {
    double worst = 0;
    for (int n = 0; n < 200; ++n) {
      const double dip_degrees = r.uniform(c.dip_lo, c.dip_hi);
      const Segment s = random_segment(r, dip_degrees * kPi / 180, 0.5);
      const Point p = random_point(r, s, Region::near, 0);
      const SlipGradient g = deru_x(p.x, p.y, s.dip, s.d, s.u1, s.u2, s.u3, s.l, s.w, s.lambda, s.mu);
      auto u = [&](double x, double y) {
        return okada_patch(s.u1, s.u2, s.u3, x, y, s.l, s.w, s.d, dip_degrees, s.lambda, s.mu);
      };
      const SlipResponse xp = u(p.x + h, p.y), xm = u(p.x - h, p.y);
      const SlipResponse yp = u(p.x, p.y + h), ym = u(p.x, p.y - h);
      SlipResponse cx, cy;
      for (int i = 0; i < 9; ++i) {
        cx[i] = (xp[i] - xm[i]) / (2 * h);
        cy[i] = (yp[i] - ym[i]) / (2 * h);
      }
      // The displacement kernel returns entries below 1e-8 mm as 0, which
      // moves a difference by up to 1e-8 / (2 h).
      worst = std::max({worst, deviation(g.dx, cx, 1e-5 / 2e-5), deviation(g.dy, cy, 1e-5 / 2e-5)});
    }
    EXPECT_LE(worst, 2e-5) << c.name;
  }
}

// On the line of a surface trace, beyond the ends of the segment, the field is
// smooth: the gradient there is finite and is the limit of its values just off
// the line, here the mean of central differences of the displacement taken at
// 1e-3 km on either side of the line (stencil of 2e-4 km). On the trace itself
// the displacement jumps; the result is the limit of the gradient on either
// side, which is the same.
TEST(DeruX, OnTheLineOfASurfaceTrace) {
  struct Case {
    double dip_degrees;
    double x;  // along strike: behind the origin, on the trace, beyond the far end (L = 20)
  };
  const Case cases[] = {
      {30, -7}, {30, 26}, {45, -3}, {45, 40}, {60, -12}, {60, 24}, {90, -5}, {90, 30}, {120, -4}, {120, 27},
      {30, 5},  {45, 10}, {60, 15}, {90, 8},  {120, 12},
  };
  constexpr double L = 20, W = 10, delta = 1e-3, h = 2e-4;
  for (const Case& c : cases) {
    const double dip = c.dip_degrees * kPi / 180;
    const double d = W * std::sin(dip);     // the top edge reaches the surface
    const double y_line = W * std::cos(dip);  // above the top edge
    const SlipGradient g = deru_x(c.x, y_line, dip, d, 100, 200, 300, L, W, 30, 30);
    ASSERT_TRUE(all_finite(g)) << "dip " << c.dip_degrees << " x " << c.x;
    auto u = [&](double x, double y) { return okada_patch(100, 200, 300, x, y, L, W, d, c.dip_degrees, 30, 30); };
    SlipResponse cx{}, cy{};
    for (double side : {-1.0, 1.0}) {
      const double y = y_line + side * delta;
      const SlipResponse xp = u(c.x + h, y), xm = u(c.x - h, y), yp = u(c.x, y + h), ym = u(c.x, y - h);
      for (int i = 0; i < 9; ++i) {
        cx[i] += 0.5 * (xp[i] - xm[i]) / (2 * h);
        cy[i] += 0.5 * (yp[i] - ym[i]) / (2 * h);
      }
    }
    EXPECT_LE(deviation(g.dx, cx, 0), 1e-5) << "dip " << c.dip_degrees << " x " << c.x;
    EXPECT_LE(deviation(g.dy, cy, 0), 1e-5) << "dip " << c.dip_degrees << " x " << c.x;
    // Beyond the ends the values join those just off the line. (On the trace,
    // within about 1e-7 km of it, the result shows the narrow peak of a
    // segment whose top lies at the rounding error of d - W sin(dip) below the
    // surface.)
    if (c.x > 0 && c.x < L) continue;
    for (double off : {1e-9, -1e-9, 1e-7}) {
      const SlipGradient n = deru_x(c.x, y_line + off, dip, d, 100, 200, 300, L, W, 30, 30);
      EXPECT_LE(deviation(n.dx, g.dx, 0), 1e-6) << "dip " << c.dip_degrees << " x " << c.x << " off " << off;
      EXPECT_LE(deviation(n.dy, g.dy, 0), 1e-6) << "dip " << c.dip_degrees << " x " << c.x << " off " << off;
    }
  }
}

// A vertical segment reaching the surface and a point on its line (y = 0): the
// cosine of a dip of exactly pi/2 is about 6e-17, so eta and q are tiny rather
// than zero, and the limits still apply.
TEST(DeruX, VerticalSurfaceSegmentOnItsLine) {
  for (double x : {-5.0, 30.0}) {
    const SlipGradient g = deru_x(x, 0, kPi / 2, 10, 100, 200, 300, 20, 10, 30, 30);
    ASSERT_TRUE(all_finite(g)) << x;
    const SlipGradient n = deru_x(x, 1e-7, kPi / 2, 10, 100, 200, 300, 20, 10, 30, 30);
    EXPECT_LE(deviation(g.dx, n.dx, 0), 1e-6) << x;
    EXPECT_LE(deviation(g.dy, n.dy, 0), 1e-6) << x;
  }
}

// R + eta vanishes at a corner with xi = q = 0 and eta < 0: the terms over it
// are dropped and the eighteen entries stay finite for a dip that is not
// vertical. The rule takes |R + eta| <= 1e-6, the bound included; the
// reference applies the same rule.
TEST(Deru1X, VanishingRuleOfREta) {
  struct Case {
    const char* name;
    double xi, eta, q, dip_degrees;
  };
  const double above = std::nextafter(1e-6, 1.0);
  const Case cases[] = {
      {"xi = q = 0, eta < 0, dip 60", 0, -4, 0, 60},
      {"xi = q = 0, eta < 0, dip 20", 0, -4, 0, 20},
      {"xi = q = 0, eta < 0, dip -60", 0, -4, 0, -60},
      {"xi = q = 0, eta < 0, dip 120", 0, -4, 0, 120},
      {"R + eta = 1e-6 exactly (q)", 0, 0, 1e-6, 60},
      {"R + eta just above 1e-6 (q)", 0, 0, above, 60},
      {"R + eta = 1e-6 exactly (xi)", 1e-6, 0, 0, 45},
      {"R + eta just above 1e-6 (xi)", above, 0, 0, 45},
  };
  for (const Case& c : cases) {
    const double dip = c.dip_degrees * kPi / 180;
    const SlipGradient g = deru1_x(c.xi, c.eta, dip, c.q, 0.5, 100, 200, 300);
    EXPECT_TRUE(all_finite(g)) << c.name;
    const ref::Gradient e = ref::corner(c.xi, c.eta, dip, c.q, 0.5, 100, 200, 300);
    // fy entry 1 of the reference is 0/0 on eta = q = 0 (the kernel gives its
    // limit there); it is left out of that comparison.
    SlipResponse gy = g.dy;
    ref::Values ey = e.dy;
    if (c.eta == 0 && c.q == 0) gy[0] = 0, ey[0] = 0;
    EXPECT_LE(deviation(g.dx, e.dx, 0), 1e-12) << c.name;
    EXPECT_LE(deviation(gy, ey, 0), 1e-12) << c.name;
  }
  // On either side of the bound the results differ by far more than rounding.
  const SlipGradient at = deru1_x(0, 0, kPi / 3, 1e-6, 0.5, 100, 200, 300);
  const SlipGradient beyond = deru1_x(0, 0, kPi / 3, above, 0.5, 100, 200, 300);
  EXPECT_GT(deviation(at.dy, beyond.dy, 0), 1e-3);
}

// Near vertical, a point where R + eta vanishes at one of the two corners that
// share xi and not at the other (a segment reaching above the surface, the
// point above the end of the line where its plane meets the surface): the two
// corners need different forms. The sum agrees with the corner terms one by
// one and with the reference.
TEST(DeruX, CornersOfOnePairInDifferentForms) {
  for (double dip_degrees : {89.0, 91.0, 90.5}) {
    const double dip = dip_degrees * kPi / 180;
    const double d = 5, w = 10, l = 20;  // top edge above the surface
    const double y = d * std::cos(dip) / std::sin(dip);  // q = 0
    for (double x : {0.0, l}) {
      const SlipGradient g = deru_x(x, y, dip, d, 100, 200, 300, l, w, 30, 30);
      ASSERT_TRUE(all_finite(g)) << dip_degrees << " " << x;
      const SlipGradient k = corner_sum(x, y, dip, d, 100, 200, 300, l, w, 30, 30);
      EXPECT_LE(deviation(g.dx, k.dx, 0), 1e-13) << dip_degrees << " " << x;
      EXPECT_LE(deviation(g.dy, k.dy, 0), 1e-13) << dip_degrees << " " << x;
      const ref::Gradient e = ref::gradient(x, y, dip, d, 100, 200, 300, l, w, 30, 30);
      EXPECT_LE(deviation(g.dx, e.dx, 0), 1e-8) << dip_degrees << " " << x;
      EXPECT_LE(deviation(g.dy, e.dy, 0), 1e-8) << dip_degrees << " " << x;
    }
  }
}

// The dip for which cos(dip) is the largest double at or below 1e-6, and the
// next smaller dip, whose cosine lies above 1e-6: the two sides of the
// vertical switch.
struct Straddle {
  double at, above;
};
Straddle vertical_switch_dips() {
  double dip = std::acos(1e-6);
  while (std::cos(dip) > 1e-6) dip = std::nextafter(dip, 2.0);
  while (std::cos(std::nextafter(dip, 0.0)) <= 1e-6) dip = std::nextafter(dip, 0.0);
  return {dip, std::nextafter(dip, 0.0)};
}

// The vertical switch, |cos(dip)| <= 1e-6. Where R + eta vanishes the vertical
// forms are taken at and below the bound and the general ones above it. Where
// it does not, the near-vertical forms used on both sides are exact, so the
// result is continuous across the bound and equals the general forms (the
// vertical forms alone would be off by about 2e-6 of the largest entry at the
// bound); at cos(dip) = 0 they are the vertical forms.
TEST(Deru1X, VerticalSwitch) {
  const Straddle dips = vertical_switch_dips();
  ASSERT_LE(std::cos(dips.at), 1e-6);
  ASSERT_GT(std::cos(dips.above), 1e-6);

  // R + eta vanishes (xi = q = 0, eta < 0).
  {
    const SlipGradient at = deru1_x(0, -5, dips.at, 0, 0.5, 100, 200, 300);
    const SlipGradient above = deru1_x(0, -5, dips.above, 0, 0.5, 100, 200, 300);
    const ref::Gradient vertical = ref::corner(0.0, -5.0, dips.at, 0.0, 0.5, 100, 200, 300, ref::Form::vertical);
    const ref::Gradient general = ref::corner(0.0, -5.0, dips.above, 0.0, 0.5, 100, 200, 300, ref::Form::general);
    // R + dt = 5 (1 - sin) is itself a difference of nearly equal numbers here,
    // so only a few digits of the double sine survive in it.
    EXPECT_LE(deviation(at.dx, vertical.dx, 0), 1e-2);
    EXPECT_LE(deviation(at.dy, vertical.dy, 0), 1e-2);
    EXPECT_LE(deviation(above.dx, general.dx, 0), 1e-2);
    EXPECT_LE(deviation(above.dy, general.dy, 0), 1e-2);
    EXPECT_GT(deviation(at.dy, above.dy, 0), 0.5);
  }

  // Regular corners: continuous across the bound, exact on both sides.
  Random r(5);
  for (int n = 0; n < 200; ++n) {
    const Segment s = random_segment(r, dips.at, 0.1);
    const Point p = random_point(r, s, Region::near, 0);
    for (double dip : {dips.at, dips.above, -dips.at, -dips.above, kPi - dips.at, kPi / 2}) {
      const SlipGradient g = deru_x(p.x, p.y, dip, s.d, s.u1, s.u2, s.u3, s.l, s.w, s.lambda, s.mu);
      const ref::Form form = dip == kPi / 2 ? ref::Form::vertical : ref::Form::general;
      const ref::Gradient e = ref::gradient(p.x, p.y, dip, s.d, s.u1, s.u2, s.u3, s.l, s.w, s.lambda, s.mu, form);
      const double floor = 1e-12 * s.largest_slip() / 1e-7;
      EXPECT_LE(deviation(g.dx, e.dx, floor), 1e-7) << dip;
      EXPECT_LE(deviation(g.dy, e.dy, floor), 1e-7) << dip;
    }
  }
}

}  // namespace
}  // namespace korvel
