#pragma once
// What the tests of the closed-form derivative kernels share: a segment with
// one point of its frame, fixed-seed random segments, and comparisons of
// nine-entry results.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "slip_response.h"

namespace korvel::derivative_test {

constexpr double kPi = 3.141592653589793;

// One segment and one point of its frame; the dip in degrees.
struct Segment {
  double x, y, l, w, d, dip, lambda, mu, u1, u2, u3;
};

inline double largest(const SlipResponse& v) {
  double m = 0;
  for (double e : v) m = std::max(m, std::abs(e));
  return m;
}

// Every entry finite and within rel times the largest entry of the expected
// result, plus an absolute allowance.
inline void expect_close(const SlipResponse& actual, const SlipResponse& expected, double rel,
                         double abs_allowance, const std::string& what) {
  const double tol = rel * largest(expected) + abs_allowance;
  for (int i = 0; i < 9; ++i) {
    EXPECT_TRUE(std::isfinite(actual[i])) << what << " entry " << i + 1;
    EXPECT_NEAR(actual[i], expected[i], tol) << what << " entry " << i + 1;
  }
}

inline std::string describe(const Segment& s) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "x=%.17g y=%.17g L=%g W=%g d=%.17g dip=%.17g U=(%g,%g,%g)", s.x, s.y, s.l, s.w,
                s.d, s.dip, s.u1, s.u2, s.u3);
  return buf;
}

// Checks actual against a decimal literal to every digit it gives: within
// half a unit of its last decimal place.
inline void expect_digits(double actual, const char* expected, const std::string& what) {
  const char* point = std::strchr(expected, '.');
  const int decimals = point ? static_cast<int>(std::strlen(point + 1)) : 0;
  const double half_unit = 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9);
  EXPECT_NEAR(actual, std::strtod(expected, nullptr), half_unit) << what << " vs " << expected;
}

// Uniform numbers in [0, 1) from a fixed-seed generator, the same on every
// platform.
class Uniform {
 public:
  explicit Uniform(std::uint64_t seed) : rng_(seed) {}
  double operator()() { return static_cast<double>(rng_() >> 11) * 0x1.0p-53; }
  double between(double a, double b) { return a + (b - a) * (*this)(); }

 private:
  std::mt19937_64 rng_;
};

// A random buried segment (top edge 0.5 to 10.5 km deep) with slips of a few
// hundred mm of either sign, and a point at up to `reach` segment sizes from it.
inline Segment random_segment(Uniform& u, double dip_min, double dip_max, double reach) {
  Segment s{};
  s.l = u.between(5, 35);
  s.w = u.between(3, 23);
  s.dip = u.between(dip_min, dip_max);
  s.d = u.between(0.5, 10.5) + s.w * std::abs(std::sin(s.dip * kPi / 180));
  s.lambda = 30000;
  s.mu = u.between(15000, 45000);
  s.u1 = u.between(-1000, 1000);
  s.u2 = u.between(-1000, 1000);
  s.u3 = u.between(-1000, 1000);
  const double size = std::max(s.l, s.w + s.d);
  s.x = u.between(-reach * size, s.l + reach * size);
  s.y = u.between(-reach * size, reach * size);
  return s;
}

// Finds y near d cos(dip) / sin(dip) at which y sin(dip) - d cos(dip) is
// exactly 0 in double precision, as the kernels compute q, adjusting d by a
// few units in the last place when no y does.
inline bool exact_q_zero(double rad, double& y, double& d) {
  const double s = std::sin(rad), c = std::cos(rad);
  for (int k = 0; k < 16; ++k) {
    double yy = d * c / s;
    for (int i = 0; i < 64; ++i) {
      const double q = yy * s - d * c;
      if (q == 0) {
        y = yy;
        return true;
      }
      yy = std::nextafter(yy, q > 0 ? -INFINITY : INFINITY);
    }
    d = std::nextafter(d, INFINITY);
  }
  return false;
}

// Dips on both sides of each vertical dip (90, -90 and 270 degrees), from
// 1e-10 degree to a few degrees away, and the vertical dips themselves: the
// band where the textbook corner terms cancel, its edge (about 5.7 degrees),
// and beyond it.
inline std::vector<double> dips_about_verticals() {
  std::vector<double> dips;
  for (double vertical : {90.0, -90.0, 270.0}) {
    dips.push_back(vertical);
    for (double offset : {1e-10, 1e-8, 1e-6, 1e-4, 1e-2, 0.5, 2.0, 5.0, 5.8, 8.0}) {
      dips.push_back(vertical - offset);
      dips.push_back(vertical + offset);
    }
  }
  return dips;
}

// A segment whose top edge lies on the surface (depth W |sin(dip)|) and
// points beyond either end of it on the line of its surface trace
// (y = W cos(dip) in its frame) and at up to 1e-3 km from it: the field is
// smooth there, while the textbook corner terms of the top edge are 0/0 on the
// line (q = eta = 0, R + xi = 0 beyond the origin end).
struct TraceCase {
  Segment s;
  const char* where;
};
inline std::vector<TraceCase> trace_line_cases(double dip) {
  const double rad = dip * kPi / 180;
  const double w = 12, l = 20;
  const Segment base{0, 0, l, w, w * std::abs(std::sin(rad)), dip, 30, 30, 200, -700, 300};
  std::vector<TraceCase> cases;
  for (double x : {-50.0, -5.0, -0.5, l + 0.5, l + 5, l + 50}) {
    for (double dy : {0.0, 1e-12, -1e-12, 1e-9, -1e-9, 1e-6, -1e-6, 1e-3, -1e-3}) {
      Segment s = base;
      s.x = x;
      s.y = w * std::cos(rad) + dy;
      cases.push_back({s, dy == 0 ? "on the trace line" : "beside the trace line"});
    }
  }
  return cases;
}

}  // namespace korvel::derivative_test
