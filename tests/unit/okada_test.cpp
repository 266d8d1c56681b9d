// Tests of the Okada surface displacement kernel: the worked values and the
// limits of the closed-form solution, and the accuracy of every entry against
// a quadruple-precision evaluation of the same expressions.

#include "okada.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "okada_quad_reference.h"

namespace korvel {
namespace {

namespace qref = quad_reference;

constexpr double kPi = 3.141592653589793;

// Decimals written in a number's text: "-0.0203340092" has 10.
int decimals(const std::string& text) {
  const std::size_t point = text.find('.');
  return point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

struct Fault {
  double u1, u2, u3, l, w, d, dip, lambda, mu;
};

SlipResponse patch(const Fault& f, double x, double y) {
  return okada_patch(f.u1, f.u2, f.u3, x, y, f.l, f.w, f.d, f.dip, f.lambda, f.mu);
}

qref::QuadResponse reference(const Fault& f, double x, double y) {
  return qref::okada_patch_unzeroed(f.u1, f.u2, f.u3, x, y, f.l, f.w, f.d, f.dip, f.lambda, f.mu);
}

// Largest error of the kernel's entries against the unrounded reference.
// An entry the kernel returns as 0 (below 1e-8) counts only by how much the
// reference lies beyond 1e-8.
double max_error(const SlipResponse& u, const qref::QuadResponse& ref) {
  double e = 0;
  for (int i = 0; i < 9; ++i) {
    const double r = static_cast<double>(ref[i]);
    double ei = u[i] == 0 ? std::max(0.0, std::fabs(r) - 1e-8) : std::fabs(u[i] - r);
    if (!std::isfinite(u[i])) ei = INFINITY;
    e = std::max(e, ei);
  }
  return e;
}

double max_abs(const qref::QuadResponse& ref) {
  double m = 0;
  for (const auto& v : ref) m = std::max(m, std::fabs(static_cast<double>(v)));
  return m;
}

double max_slip(const Fault& f) { return std::max({std::fabs(f.u1), std::fabs(f.u2), std::fabs(f.u3)}); }

// The accuracy asked of every entry at every dip: 1e-9 of the largest entry
// plus 1e-12 of the largest slip.
double allowed_error(const Fault& f, const qref::QuadResponse& ref) {
  return 1e-9 * max_abs(ref) + 1e-12 * max_slip(f);
}

const Fault kExampleFault{1, 2, 3, 10, 5, 8, 60, 30, 30};

TEST(OkadaPatch, WorkedExamplesToEveryDigitGiven) {
  struct Case {
    double dip;
    const char* u[9];
  };
  const Case cases[] = {
      {60,
       {"0.03530823082", "0.002544411306", "-0.0203340092", "-0.04443036903", "0.03125446621", "0.3615835621",
        "-0.0009064339465", "0.01070320021", "0.1471123265"}},
      {90,
       {"-0.04513288415", "0.01321717263", "0.01376071682", "0.03667945853", "-0.1488581041", "-0.3053196445",
        "0.006471169882", "0.09550016795", "0.1067122619"}},
  };
  for (const Case& c : cases) {
    Fault f = kExampleFault;
    f.dip = c.dip;
    const SlipResponse u = patch(f, 3.3, 2.2);
    const qref::QuadResponse ref = reference(f, 3.3, 2.2);
    for (int i = 0; i < 9; ++i) {
      const double expected = std::strtod(c.u[i], nullptr);
      const double half_unit = 0.5 * std::pow(10.0, -decimals(c.u[i]));
      EXPECT_NEAR(u[i], expected, half_unit) << "dip " << c.dip << ", entry " << i + 1;
      // The reference itself reproduces the worked values.
      EXPECT_NEAR(static_cast<double>(ref[i]), expected, half_unit) << "reference, dip " << c.dip << ", entry " << i + 1;
    }
  }
}

TEST(OkadaPatch, DipWithin1e8DegreesOfVerticalGivesExactlyTheVerticalResult) {
  Fault vertical = kExampleFault;
  vertical.dip = 90;
  const SlipResponse u90 = patch(vertical, 3.3, 2.2);
  for (double dip : {89.999999999, 90.000000001, 90 - 0.99e-8, 90 + 0.99e-8}) {
    Fault f = kExampleFault;
    f.dip = dip;
    const SlipResponse u = patch(f, 3.3, 2.2);
    EXPECT_EQ(0, std::memcmp(u.data(), u90.data(), sizeof u)) << "dip " << dip;
  }
  // -90 degrees also takes the cosine as 0 (the segment then rises toward -y):
  // the vertical forms with a sine of -1.
  Fault f = kExampleFault;
  f.dip = -90;
  const SlipResponse u = patch(f, 3.3, 2.2);
  const qref::QuadResponse ref = reference(f, 3.3, 2.2);
  EXPECT_LE(max_error(u, ref), allowed_error(f, ref));
  EXPECT_NE(0, std::memcmp(u.data(), u90.data(), sizeof u));
  // 270 degrees is the same segment as -90 degrees, and within 1e-8 degrees
  // of it the cosine is 0 as well: exactly the result of -90 degrees.
  for (double dip : {270.0, 270 - 0.99e-8, -450.0, 630.0}) {
    f.dip = dip;
    const SlipResponse u270 = patch(f, 3.3, 2.2);
    EXPECT_EQ(0, std::memcmp(u270.data(), u.data(), sizeof u)) << "dip " << dip;
  }
}

// A dip and the same dip turned by whole turns are one segment: the same bits
// (offsets that are exact at both dips).
TEST(OkadaPatch, DipsWholeTurnsApartGiveTheSameBits) {
  const double offsets[] = {0.0, 0x1p-30, -0x1p-30, 0x1p-20, -0x1p-13, 0.5, -3.25, 45.0, 89.5};
  for (double base : {90.0, -90.0, 0.0, 180.0})
    for (double off : offsets)
      for (double turns : {1.0, -1.0, 2.0, -3.0}) {
        Fault a = kExampleFault, b = kExampleFault;
        a.dip = base + off;
        b.dip = a.dip + 360 * turns;
        ASSERT_EQ(b.dip - 360 * turns, a.dip);  // exact
        const SlipResponse ua = patch(a, 3.3, 2.2), ub = patch(b, 3.3, 2.2);
        EXPECT_EQ(0, std::memcmp(ua.data(), ub.data(), sizeof ua)) << "dips " << a.dip << " and " << b.dip;
      }
  // -180 and 180 degrees as well.
  Fault a = kExampleFault, b = kExampleFault;
  a.dip = 180;
  b.dip = -180;
  const SlipResponse ua = patch(a, 3.3, 2.2), ub = patch(b, 3.3, 2.2);
  EXPECT_EQ(0, std::memcmp(ua.data(), ub.data(), sizeof ua));
}

// Every vertical dip, 90 and -90 and their equivalents 270, -270 and 450, and
// dips from 1e-10 to 1 degree on either side of each: segments of assorted
// shape (among them a long narrow one, whose displacement a plain evaluation
// near vertical gets most wrong) at points near, on the up-dip side, close
// above the top edge, far along strike and far to the side. Within 1e-8
// degrees of +-90 (and of the equivalent dips) the cosine counts as 0; below
// 1e-8 in magnitude the I terms take their vertical forms, which the
// reference does too.
TEST(OkadaPatch, AgreesWithTheQuadruplePrecisionEvaluationOnBothSidesOfEveryVertical) {
  const Fault faults[] = {
      {3000, 1000, -1000, 45, 1.5, 5, 0, 30, 30},  // long and narrow
      {1, 2, 3, 10, 5, 8, 0, 30, 30},
      {-2, 5, 1, 30, 20, 20.05, 0, 40, 20},        // top edge 0.05 below the surface near +90
      {4, -1, 2, 3, 30, 0.2, 0, 30, 30},           // lower edge 0.2 deep, the segment wide
  };
  const double points[][2] = {{3, 57},  {3.3, 2.2}, {-4, 7},   {12, -3},  {25, 0.5}, {-30, -2},
                              {5, 0.01}, {10, -0.2}, {1000, 30}, {-200, 5}, {15, -400}};
  const double verticals[] = {90, -90, 270, -270, 450};
  const double offsets[] = {0, 1e-10, 1e-9, 5e-9, 2e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 0.1, 0.5, 1};
  for (double vertical : verticals) {
    double worst = 0;
    for (double off : offsets)
      for (double side : {-1.0, 1.0}) {
        for (Fault f : faults) {
          f.dip = vertical + side * off;
          for (const auto& pt : points) {
            const SlipResponse u = patch(f, pt[0], pt[1]);
            const qref::QuadResponse ref = reference(f, pt[0], pt[1]);
            const double allowed = 1e-9 * max_abs(ref) + 1e-12 * max_slip(f);
            const double ratio = max_error(u, ref) / allowed;
            worst = std::max(worst, ratio);
            EXPECT_LE(ratio, 1.0) << "dip " << f.dip << " x " << pt[0] << " y " << pt[1] << " L " << f.l;
          }
        }
      }
    RecordProperty("worst error / allowed, dips about " + std::to_string(static_cast<int>(vertical)),
                   std::to_string(worst));
  }
}

TEST(OkadaPatch, VerticalSurfaceBreakingSegmentStepsByTheSlipAcrossItsTrace) {
  const Fault f{1, 0, 0, 20, 10, 10, 90, 1, 1};
  for (double side : {-1.0, 1.0}) {
    const SlipResponse u = patch(f, 10, side * 1e-6);
    EXPECT_NEAR(u[0], -0.5 * side, 1e-6) << "side " << side;
    for (int i = 1; i < 9; ++i) EXPECT_EQ(u[i], 0.0) << "side " << side << ", entry " << i + 1;
  }
}

TEST(OkadaPatch, LongVerticalSegmentIsATwoDimensionalScrewDislocation) {
  const Fault f{1, 0, 0, 2000, 10, 10, 90, 1, 1};
  const SlipResponse u = patch(f, 1000, 5);
  EXPECT_NEAR(u[0], -0.3524, 5e-5);
  EXPECT_NEAR(u[0], -std::atan(10.0 / 5.0) / kPi, 1e-4);
}

TEST(OkadaPatch, DippingSurfaceBreakingSegmentStepsAcrossItsTrace) {
  const double s45 = std::sin(45 * kPi / 180);
  const double trace = 10 * std::cos(45 * kPi / 180);
  const Fault dip_slip{0, 1, 0, 20, 10, 10 * s45, 45, 1, 1};
  const Fault opening{0, 0, 1, 20, 10, 10 * s45, 45, 1, 1};
  const double off = 1e-7;
  const SlipResponse minus2 = patch(dip_slip, 10, trace - off), plus2 = patch(dip_slip, 10, trace + off);
  EXPECT_NEAR(minus2[5], 0.5805, 5e-5);
  EXPECT_NEAR(plus2[5], -0.1266, 5e-5);
  EXPECT_NEAR(minus2[5] - plus2[5], s45, 1e-5);  // the hanging wall rises by U2 sin(dip)
  const SlipResponse minus3 = patch(opening, 10, trace - off), plus3 = patch(opening, 10, trace + off);
  EXPECT_NEAR(plus3[7] - minus3[7], s45, 1e-5);  // the walls part by U3 normal to the segment
}

TEST(OkadaPatch, EntriesBelowTheToleranceAreExactlyZero) {
  const Fault f{1e-9, 2, 3, 10, 5, 8, 60, 30, 30};
  const SlipResponse u = patch(f, 3.3, 2.2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(u[i], 0.0) << "entry " << i + 1;
    EXPECT_FALSE(std::signbit(u[i])) << "entry " << i + 1;
  }
  EXPECT_NE(u[5], 0.0);
}

TEST(OkadaPatch, PointAboveTheUpDipProjectionIsFiniteAndContinuous) {
  // y sin(dip) = d cos(dip): q = 0 at every corner and theta is taken as 0.
  const Fault f{1, 2, 3, 10, 5, 8, 60, 30, 30};
  const double y0 = 8 * std::cos(60 * kPi / 180) / std::sin(60 * kPi / 180);
  const SlipResponse at = patch(f, 3.3, y0);
  const SlipResponse before = patch(f, 3.3, y0 - 1e-5), after = patch(f, 3.3, y0 + 1e-5);
  for (int i = 0; i < 9; ++i) {
    EXPECT_TRUE(std::isfinite(at[i])) << "entry " << i + 1;
    EXPECT_NEAR(at[i], before[i], 1e-5) << "entry " << i + 1;
    EXPECT_NEAR(at[i], after[i], 1e-5) << "entry " << i + 1;
  }
}

TEST(OkadaPatch, OnTheSurfaceTraceShortOfTheFarEndDipSlipAndOpeningAreNotFinite) {
  // A vertical segment reaching the surface, its trace on y = 0.
  const Fault f{1, 1, 1, 20, 10, 10, 90, 1, 1};
  const SlipResponse inside = patch(f, 10, 0);
  for (int i : {4, 5, 7, 8}) EXPECT_FALSE(std::isfinite(inside[i])) << "entry " << i + 1;
  const SlipResponse beyond = patch(f, 25, 0);
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(std::isfinite(beyond[i])) << "entry " << i + 1;
}

// Behind the origin, on the line of the trace, the field is smooth: the
// displacement there is the mean of the displacements just beside the line,
// on either side (the field's slope across the line cancels in the mean).
TEST(OkadaPatch, OnTheLineOfTheSurfaceTraceBehindTheOriginTheDisplacementIsSmooth) {
  const Fault faults[] = {
      {1, 1, 1, 20, 10, 10, 90, 1, 1},
      {100, 200, 300, 20, 12, 12, 90, 30, 30},
      {-50, 80, 10, 3000, 1.5, 1.5, 90, 30, 30},
  };
  for (const Fault& f : faults)
    for (double x : {-1e-3, -0.5, -5.0, -40.0, -1000.0}) {
      const SlipResponse on = patch(f, x, 0);
      // R + xi beside the far corner is formed without cancellation.
      const auto beside = [&](double y) {
        return qref::okada_patch_unzeroed(f.u1, f.u2, f.u3, x, y, f.l, f.w, f.d, f.dip, f.lambda, f.mu,
                                          qref::Limits::exact);
      };
      const qref::QuadResponse a = beside(-1e-10), b = beside(1e-10);
      qref::QuadResponse mean;
      for (int i = 0; i < 9; ++i) mean[i] = (a[i] + b[i]) / 2;
      const double allowed = 1e-9 * max_abs(mean) + 1e-12 * max_slip(f);
      EXPECT_LE(max_error(on, mean), allowed) << "x " << x << " L " << f.l;
    }
}

TEST(OkadaPatch, ZeroSlipContributesExactlyZeroEvenOnASurfaceTrace) {
  const Fault strike_slip_only{1, 0, 0, 20, 10, 10, 90, 1, 1};
  const SlipResponse u = patch(strike_slip_only, 10, 0);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(u[i])) << "entry " << i + 1;
  for (int i = 3; i < 9; ++i) EXPECT_EQ(u[i], 0.0) << "entry " << i + 1;
  const Fault nothing{0, 0, 0, 20, 10, 10, 90, 1, 1};
  for (double v : patch(nothing, 10, 0)) EXPECT_EQ(v, 0.0);
}

TEST(OkadaPatch, ResultDoesNotDependOnTheLengthUnit) {
  const Fault km{1, 2, 3, 10, 5, 8, 60, 30, 30};
  const Fault m{1, 2, 3, 10000, 5000, 8000, 60, 30, 30};
  const SlipResponse a = patch(km, 3.3, 2.2), b = patch(m, 3300, 2200);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(a[i], b[i], 1e-14) << "entry " << i + 1;
}

// A small, fixed pseudo-random sequence (splitmix64), the same on every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  double uniform() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
  }
  double between(double a, double b) { return a + (b - a) * uniform(); }
  double sign() { return uniform() < 0.5 ? -1.0 : 1.0; }

 private:
  std::uint64_t state_;
};

struct RandomCase {
  Fault f;
  double x, y;
};

// Segments of assorted size, buried or reaching the surface, dips within 90
// degrees of the given vertical dip with half of them within a degree of it
// (down to 1e-9 degrees); points near the segment, far from it in any
// direction, far behind its origin along strike close to the line of its top
// edge, and close to the line of its top edge along the segment. A segment
// whose dip has a negative sine descends from its lower edge, which then is
// its shallowest.
RandomCase random_case(Random& r, double vertical = 90) {
  RandomCase c;
  Fault& f = c.f;
  f.l = r.between(1, 50);
  f.w = r.between(1, 30);
  f.dip = r.uniform() < 0.5 ? vertical + r.sign() * std::pow(10.0, r.between(-9, 0))
                            : r.between(vertical - 90, vertical + 90);
  const double s = std::sin(f.dip * kPi / 180), cs = std::cos(f.dip * kPi / 180);
  const bool surface = r.uniform() < 0.4;
  const double top = f.w * std::max(s, 0.0);  // depth of the lower edge for a segment that reaches the surface
  f.d = surface ? top : top + r.between(0.01, 20);
  f.u1 = r.between(-5, 5);
  f.u2 = r.between(-5, 5);
  f.u3 = r.between(-5, 5);
  f.lambda = r.between(10, 60);
  f.mu = r.between(10, 60);
  const double size = std::max(f.l, f.w);
  const double kind = r.uniform();
  if (kind < 0.3) {
    c.x = r.between(-size, 2 * size);
    c.y = r.between(-2 * size, 2 * size);
  } else if (kind < 0.6) {
    const double far = std::pow(10.0, r.between(0, 3)) * size, a = r.between(0, 2 * kPi);
    c.x = f.l / 2 + far * std::cos(a);
    c.y = far * std::sin(a);
  } else if (kind < 0.8) {
    c.x = -std::pow(10.0, r.between(0, 3)) * size;
    c.y = f.w * cs + r.between(-0.5, 0.5) * std::pow(10.0, r.between(-3, 1));
  } else {
    c.x = f.l * r.between(-0.1, 1.1);
    c.y = f.w * cs + r.sign() * std::pow(10.0, r.between(-5, 0));
  }
  return c;
}

// Random cases about one vertical dip (90, -90 or 270 degrees), summarised by
// the distance of the dip from that vertical.
void check_random_cases_about(double vertical, std::uint64_t seed) {
  struct Band {
    const char* name;
    double from, to;  // |dip - 90| in degrees
    double worst = 0;  // largest error / allowed error
    int count = 0;
  };
  Band bands[] = {{"within 1e-8 of vertical", 0, 1e-8}, {"1e-8 to 1e-6", 1e-8, 1e-6}, {"1e-6 to 1e-4", 1e-6, 1e-4},
                  {"1e-4 to 1e-2", 1e-4, 1e-2},         {"1e-2 to 1", 1e-2, 1},        {"1 to 10", 1, 10},
                  {"10 to 90", 10, 91}};
  Random r(seed);
  for (int n = 0; n < 4000; ++n) {
    const RandomCase c = random_case(r, vertical);
    const SlipResponse u = patch(c.f, c.x, c.y);
    const qref::QuadResponse ref = reference(c.f, c.x, c.y);
    const double ratio = max_error(u, ref) / allowed_error(c.f, ref);
    EXPECT_LE(ratio, 1.0) << "dip " << c.f.dip << " x " << c.x << " y " << c.y << " L " << c.f.l << " W "
                          << c.f.w << " d " << c.f.d;
    const double off = std::fabs(c.f.dip - vertical);
    for (Band& b : bands)
      if (off >= b.from && off < b.to) {
        b.worst = std::max(b.worst, ratio);
        ++b.count;
      }
  }
  for (const Band& b : bands) {
    EXPECT_GT(b.count, 50) << b.name;
    ::testing::Test::RecordProperty(
        "worst error / allowed, dip about " + std::to_string(static_cast<int>(vertical)) + " " + b.name,
        std::to_string(b.worst));
  }
}

TEST(OkadaPatch, AgreesWithTheQuadruplePrecisionEvaluation) { check_random_cases_about(90, 20240611); }

// Dips whose sine is negative: the segment descends from its lower edge.
TEST(OkadaPatch, AgreesWithTheQuadruplePrecisionEvaluationAboutMinus90And270) {
  check_random_cases_about(-90, 20240612);
  check_random_cases_about(270, 20240613);
}

// The two places where the closed-form expressions, evaluated as they stand
// in double precision, lose their digits: a dip close to vertical, and R + xi
// far behind a segment's origin near the line of its top edge.
TEST(OkadaPatch, KeepsItsDigitsWhereThePlainExpressionsCancel) {
  struct Case {
    Fault f;
    double x, y;
  };
  const double s60 = std::sin(60 * kPi / 180), c60 = std::cos(60 * kPi / 180);
  const Case cases[] = {
      {{1, 2, 3, 10, 5, 8, 89.9, 30, 30}, 3.3, 2.2},
      {{1, 2, 3, 10, 5, 8, 89.99, 30, 30}, 3.3, 2.2},
      {{1, 2, 3, 10, 5, 8, 90.001, 30, 30}, 3.3, 2.2},
      {{1, 2, 3, 10, 5, 8, 89.9999, 30, 30}, -4, 7},
      {{1, 2, 3, 10, 5, 8, 89.99999, 30, 30}, 12, -3},
      {{1, 2, 3, 10, 5, 8, 90 - 1e-6, 30, 30}, 5, 1},
      {{1, 2, 3, 10, 5, 8, 90 - 2e-8, 30, 30}, 5, 1},
      {{1, 1, 1, 10, 5, 5 * s60, 60, 30, 30}, -100 * 10, 5 * c60 + 0.01},
      {{1, 1, 1, 10, 5, 5 * s60, 60, 30, 30}, -300 * 10, 5 * c60 - 0.02},
      {{1, 1, 1, 10, 5, 5 * s60, 60, 30, 30}, -1000 * 10, 5 * c60 + 0.05},
      {{1, 1, 1, 10, 5, 5, 90, 30, 30}, -1000 * 10, 0.05},
  };
  for (const Case& c : cases) {
    const SlipResponse u = patch(c.f, c.x, c.y);
    const qref::QuadResponse ref = reference(c.f, c.x, c.y);
    EXPECT_LE(max_error(u, ref), 1e-9 * max_abs(ref) + 1e-12 * max_slip(c.f))
        << "dip " << c.f.dip << " x " << c.x << " y " << c.y;
  }
}

// Within a millimetre of the surface trace of a segment that reaches the
// surface the displacement changes by its full step over a distance of the
// order of q: q and p - W must be formed without losing digits to the
// rounding of the products and of the dip's sine and cosine.
// A segment whose dip has a negative sine reaches the surface with its lower
// edge (depth 0, trace above y = 0).
TEST(OkadaPatch, StaysAccurateCloseToASurfaceTrace) {
  for (double dip : {2.0, 30.0, 60.0, 89.0, 89.99, 120.0, 170.0, -2.0, -60.0, -89.0, -89.99, -90.01, -120.0, 269.0})
    for (double distance : {1e-6, 1e-7})
      for (double side : {-1.0, 1.0}) {
        const double s = std::sin(dip * kPi / 180), cs = std::cos(dip * kPi / 180);
        const Fault f{1, 1, 1, 20, 10, s > 0 ? 10 * s : 0.0, dip, 30, 30};
        const double x = 7.3, y = (s > 0 ? 10 * cs : 0.0) + side * distance;
        const SlipResponse u = patch(f, x, y);
        const qref::QuadResponse ref = reference(f, x, y);
        EXPECT_LE(max_error(u, ref), allowed_error(f, ref)) << "dip " << dip << " y " << y;
      }
}

TEST(OkadaSegment, GivesExactlyTheBitsOfTheTwelveArgumentEntry) {
  Random r(7);
  for (int n = 0; n < 2000; ++n) {
    RandomCase c = random_case(r);
    if (n % 4 == 0) c.f.u2 = 0;  // a zero slip
    const Fault& f = c.f;
    const OkadaSegment seg = okada_segment(f.u1, f.u2, f.u3, f.l, f.w, f.d, f.dip, f.lambda, f.mu);
    const SlipResponse a = okada_patch(seg, c.x, c.y);
    const SlipResponse b = patch(f, c.x, c.y);
    ASSERT_EQ(0, std::memcmp(a.data(), b.data(), sizeof a)) << "dip " << f.dip << " x " << c.x << " y " << c.y;
  }
}

// The corner terms of one Chinnery corner, with the dip's sine and cosine as
// given.
TEST(Chin, CornerTermsAgreeWithTheQuadruplePrecisionEvaluation) {
  struct Case {
    double dip, y, xi, eta, d;
  };
  const Case cases[] = {
      {60, 2.2, 3.3, 8.028, 8},    {60, 2.2, -6.7, 3.028, 8},   {30, -5, 12, 0.5, 3},   {120, 7, -2, -4, 6},
      {90, 2.2, 3.3, 8, 8},        {90, -1, -5, 2, 4},          {5, 40, 1, 10, 2},      {270, 3, 2, -6, 5},
  };
  for (const Case& c : cases) {
    const double s = std::sin(c.dip * kPi / 180);
    const double cs = std::fabs(std::fabs(c.dip) - 90) <= 1e-8 ? 0.0 : std::cos(c.dip * kPi / 180);
    const SlipResponse f = chin(c.y, s, cs, 0.5, c.xi, c.eta, c.d, 1, 2, 3);
    const qref::QuadResponse ref = qref::chin(c.y, s, cs, 0.5Q, c.xi, c.eta, c.d, 1, 2, 3);
    for (int i = 0; i < 9; ++i)
      EXPECT_NEAR(f[i], static_cast<double>(ref[i]), 1e-13 * (1 + max_abs(ref)))
          << "dip " << c.dip << " xi " << c.xi << " eta " << c.eta << " entry " << i + 1;
  }
}

TEST(Chin, FourCornersAddUpToTheDisplacement) {
  // The worked example: corners (x, p), (x, p - W), (x - L, p), (x - L, p - W).
  for (double dip : {60.0, 90.0, 135.0}) {
    const double s = std::sin(dip * kPi / 180);
    const double cs = dip == 90 ? 0.0 : std::cos(dip * kPi / 180);
    const double x = 3.3, y = 2.2, l = 10, w = 5, d = 8;
    const double p = y * cs + d * s;
    SlipResponse sum{};
    const double xi[4] = {x, x, x - l, x - l}, eta[4] = {p, p - w, p, p - w}, sign[4] = {1, -1, -1, 1};
    for (int k = 0; k < 4; ++k) {
      const SlipResponse f = chin(y, s, cs, 0.5, xi[k], eta[k], d, 1, 2, 3);
      for (int i = 0; i < 9; ++i) sum[i] += sign[k] * f[i];
    }
    Fault fault = kExampleFault;
    fault.dip = dip;
    const SlipResponse u = patch(fault, x, y);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(sum[i], u[i], 1e-13) << "dip " << dip << ", entry " << i + 1;
  }
}

TEST(Chin, ZeroSlipGivesExactlyZeroTerms) {
  // A corner on the surface trace of a vertical segment: R + xi = 0.
  const SlipResponse f = chin(0, 1, 0, 0.5, -3, 0, 0, 1, 0, 0);
  for (int i = 3; i < 9; ++i) EXPECT_EQ(f[i], 0.0) << "entry " << i + 1;
}

}  // namespace
}  // namespace korvel
