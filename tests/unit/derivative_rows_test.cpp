// Derivative rows: the derivatives of the range change with respect to the
// ten parameters of the first segment, by forward differences and in closed
// form.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "derivative_rows.h"
#include "range.h"
#include "run.h"
#include "row_test_fixture.h"
#include "segment_fixture.h"
#include "stop.h"

namespace korvel {
namespace {

constexpr double kPi = 3.141592653589793;

// Parameter numbering of the derivatives: D(j) at index j - 1.
enum Param { kU1, kU2, kU3, kX0, kY0, kL, kW, kDepth, kDip, kStrike };
const char* const kNames[] = {"U1", "U2", "U3", "X0", "Y0", "L", "W", "depth", "dip", "strike"};

void set_strike(Segment& s, double strike) {
  s.strike = strike;
  prepare_segment(s, kPi);
}

using fixture::segment;

double& field(Segment& s, int j) {
  switch (j) {
    case kU1: return s.u1;
    case kU2: return s.u2;
    case kU3: return s.u3;
    case kX0: return s.x0;
    case kY0: return s.y0;
    case kL: return s.l;
    case kW: return s.w;
    case kDepth: return s.depth;
    case kDip: return s.dip;
    default: return s.strike;
  }
}

Segment stepped(Segment s, int j, double h) {
  if (j == kStrike) {
    set_strike(s, s.strike + h);
  } else {
    field(s, j) += h;
    prepare_segment(s, kPi);
  }
  return s;
}

// The range change that one segment alone causes at (x, y), without ramp,
// along the look vector the range computation takes there.
double segment_range(const Segment& s, LookGeometry look, double x, double y) {
  const std::array<double, 3> u = displacement_sum(SegmentTable(1, s), 1, x, y);
  return calc_range(look, RangeRamp{}, x, y, u);
}

// The worked example: segment 1, point (25, 40), look vector given by a V card.
Segment worked_segment() { return segment(10, 20, 35, 12, 60, 30000, 30000, 1000, 2000, 500, 30, 15); }

LookGeometry v_card(double le, double ln, double lu) {
  LookGeometry look;
  look.le = le;
  look.ln = ln;
  look.lu = lu;
  look.given = true;
  return look;
}

using testing_support::slurp;

// Central differences, with steps of h in each parameter's own unit, of the
// range change that segment s alone causes at (x, y); and their largest
// magnitude.
struct Differences {
  std::array<double, 10> d{};
  double scale = 0;
};
Differences central_differences(const Segment& s, const LookGeometry& look, double x, double y, double h = 1e-4) {
  Differences r;
  for (int j = 0; j < 10; ++j) {
    r.d[j] = (segment_range(stepped(s, j, h), look, x, y) - segment_range(stepped(s, j, -h), look, x, y)) / (2 * h);
    r.scale = std::max(r.scale, std::fabs(r.d[j]));
  }
  return r;
}

class DerivativeRowTest : public testing_support::RowFileTest {
 protected:
  void SetUp() override {
    RowFileTest::SetUp();
    worked_example();
  }
  void worked_example() {
    run_.segments = {worked_segment()};
    run_.look = v_card(0.3, -0.1, std::sqrt(0.9));
    run_.ramp = RangeRamp{};
    run_.point.x = 25.0;
    run_.point.y = 40.0;
  }
};

// The twelve values of a derivative row: each field one blank and 1PE20.10.
std::array<double, 12> parse_row(std::string_view row) {
  std::array<double, 12> v{};
  EXPECT_EQ(row.size(), 252u);
  for (std::size_t k = 0; k < 12 && 21 * k + 21 <= row.size(); ++k) {
    const std::string f(row.substr(21 * k, 21));
    EXPECT_EQ(f[0], ' ') << f;
    // sign or blank, one digit, the point, ten digits, E and a signed exponent
    const std::size_t point = f.find('.');
    EXPECT_EQ(point, 6u) << f;
    EXPECT_EQ(f.substr(point + 11, 2) == "E+" || f.substr(point + 11, 2) == "E-", true) << f;
    v[k] = std::strtod(f.c_str(), nullptr);
  }
  return v;
}

// Columns 3 to 12 of the worked example's rows, in row order:
// dX0, dY0, dstrike, ddepth, ddip, dU1, dU2, dU3, dL, dW.
constexpr double kForwardRow[10] = {95.5327, -46.3453, 47.1029, 5.23028, 16.5173,
                                    0.105083, 0.227062, 0.524232, 15.4400, -5.14638};
constexpr double kAnalyticRow[10] = {95.2767, -44.4014, 46.5814, 5.77370, 16.5384,
                                     0.105083, 0.227062, 0.524232, 18.7904, -6.12489};
// Parameter shown in each of those columns.
constexpr int kColumnParam[10] = {kX0, kY0, kStrike, kDepth, kDip, kU1, kU2, kU3, kL, kW};

TEST_F(DerivativeRowTest, WorkedExampleRows) {
  struct Case {
    const char* what;
    void (*writer)(korvel::Run&);
    const double* want;
  } cases[] = {{"forward", form_all_part, kForwardRow}, {"analytic", form_all_part2, kAnalyticRow}};
  std::string printed;
  for (const Case& c : cases) {
    worked_example();
    run_.point.observed = -7.0;  // not part of a derivative row
    c.writer(run_);
    const std::string row(run_.fixed.str());
    printed += row + "\n";
    const std::array<double, 12> v = parse_row(row);
    EXPECT_EQ(row.substr(0, 42), "     2.5000000000E+01     4.0000000000E+01") << c.what;
    for (int k = 0; k < 10; ++k) {
      // six significant digits as the example gives them
      EXPECT_NEAR(v[k + 2], c.want[k], 6e-6 * std::fabs(c.want[k])) << c.what << " column " << k + 3;
    }
  }
  ASSERT_EQ(run_.print.flush(), 0);
  EXPECT_EQ(slurp(print_path_), printed);
}

TEST_F(DerivativeRowTest, SlipColumnsOfBothRowsAgree) {
  // The displacement is linear in the slips: a step of 1 mm is exact.
  const ParameterDerivatives f = forward_derivatives(run_);
  const ParameterDerivatives a = analytic_derivatives(run_);
  for (int j : {kU1, kU2, kU3}) EXPECT_NEAR(f[j], a[j], 1e-10) << kNames[j];
}

TEST_F(DerivativeRowTest, RampCancels) {
  const ParameterDerivatives f0 = forward_derivatives(run_);
  const ParameterDerivatives a0 = analytic_derivatives(run_);
  run_.ramp = RangeRamp{0.5, 0.25, 10.0};  // adds 32.5 mm at the point
  const ParameterDerivatives f1 = forward_derivatives(run_);
  const ParameterDerivatives a1 = analytic_derivatives(run_);
  for (int j = 0; j < 10; ++j) {
    EXPECT_EQ(a1[j], a0[j]) << kNames[j];
    EXPECT_NEAR(f1[j], f0[j], 1e-10 * (1 + std::fabs(f0[j]))) << kNames[j];
  }
}

TEST_F(DerivativeRowTest, LaterSegmentsHaveNoEffect) {
  const ParameterDerivatives f0 = forward_derivatives(run_);
  const ParameterDerivatives a0 = analytic_derivatives(run_);
  run_.segments.push_back(segment(25, 40, 100, 3, 45, 30, 30, 5000, -3000, 2000, 12, 6));
  run_.segments.push_back(segment(-5, 3, 300, 8, 80, 30, 30, 700, 100, 200, 40, 20));
  EXPECT_EQ(forward_derivatives(run_), f0);
  EXPECT_EQ(analytic_derivatives(run_), a0);
}

// The closed-form derivatives against central differences of the range of
// segment 1 alone, with the look vector the point takes: given, vertical (no
// card), or derived from a near-range edge.
TEST_F(DerivativeRowTest, AnalyticMatchesCentralDifferences) {
  LookGeometry edge;  // edge from (0, 0) to (100, 20) km, flag clear
  edge.x2 = 100.0;
  edge.y2 = 20.0;
  struct Case {
    const char* what;
    Segment s;
    LookGeometry look;
    double x, y;
  } cases[] = {
      {"worked example", worked_segment(), v_card(0.3, -0.1, std::sqrt(0.9)), 25, 40},
      {"vertical look", segment(-3, 2, 200, 9, 30, 3, 2, 150, -80, 40, 18, 10), LookGeometry{}, 3, 4},
      {"edge look", segment(5, -5, 290, 15, 75, 30, 30, -200, 300, 100, 25, 10), edge, -10, 12},
      {"strike 0, shallow dip", segment(0, 0, 0, 6, 20, 30, 30, 100, 100, 100, 10, 15), v_card(-0.6, 0.2, 0.77),
       4, -3},
      {"strike 90, beyond the far end", segment(0, 0, 90, 10, 45, 40, 20, 50, -70, 30, 20, 8),
       v_card(0.2, 0.3, 0.93), 26, 2},
      {"unnormalised look", segment(1, 1, 135, 20, 50, 30, 30, 300, 200, -100, 30, 20), v_card(0.0, 0.0, 2.0),
       -8, 6},
  };
  for (const Case& c : cases) {
    run_.segments = {c.s};
    run_.look = c.look;
    run_.point.x = c.x;
    run_.point.y = c.y;
    const ParameterDerivatives a = analytic_derivatives(run_);
    const Differences want = central_differences(c.s, c.look, c.x, c.y);  // steps of 1e-4 km, mm or degree
    const double scale = want.scale;
    for (int j = 0; j < 10; ++j) {
      EXPECT_TRUE(std::isfinite(a[j])) << c.what << " " << kNames[j];
      EXPECT_NEAR(a[j], want.d[j], 1e-6 * scale) << c.what << " " << kNames[j];
    }
    // Moving the segment east (north) is moving the point west (south), as
    // long as the look vector does not change with the point.
    if (!c.look.given && (c.look.x1 != c.look.x2 || c.look.y1 != c.look.y2)) continue;
    const double h = 1e-4;
    const double dx = (segment_range(c.s, c.look, c.x + h, c.y) - segment_range(c.s, c.look, c.x - h, c.y)) / (2 * h);
    const double dy = (segment_range(c.s, c.look, c.x, c.y + h) - segment_range(c.s, c.look, c.x, c.y - h)) / (2 * h);
    EXPECT_NEAR(a[kX0], -dx, 1e-6 * scale) << c.what;
    EXPECT_NEAR(a[kY0], -dy, 1e-6 * scale) << c.what;
  }
}

// The forward differences step each parameter by 1 in its own unit: the
// origin moves east or north by 1 km, the strike turns clockwise by 1 degree.
TEST_F(DerivativeRowTest, ForwardStepsOfOneUnit) {
  LookGeometry edge;
  edge.x1 = -50.0;
  edge.x2 = 50.0;
  edge.y2 = 80.0;
  struct Case {
    const char* what;
    Segment s;
    LookGeometry look;
    double x, y;
  } cases[] = {
      {"worked example", worked_segment(), v_card(0.3, -0.1, std::sqrt(0.9)), 25, 40},
      {"vertical look", segment(-3, 2, 200, 9, 30, 3, 2, 150, -80, 40, 18, 10), LookGeometry{}, 3, 4},
      {"edge look", segment(5, -5, 290, 15, 75, 30, 30, -200, 300, 100, 25, 10), edge, -10, 12},
  };
  for (const Case& c : cases) {
    run_.segments = {c.s};
    run_.look = c.look;
    run_.ramp = RangeRamp{0.01, -0.02, 0.5};
    run_.point.x = c.x;
    run_.point.y = c.y;
    const ParameterDerivatives f = forward_derivatives(run_);
    const double r0 = segment_range(c.s, c.look, c.x, c.y);
    for (int j = 0; j < 10; ++j) {
      const double want = segment_range(stepped(c.s, j, 1.0), c.look, c.x, c.y) - r0;
      EXPECT_NEAR(f[j], want, 1e-9 * (1 + std::fabs(r0))) << c.what << " " << kNames[j];
    }
  }
}

TEST_F(DerivativeRowTest, DerivedLookVectorIsStoredBack) {
  for (void (*writer)(korvel::Run&) : {form_all_part, form_all_part2}) {
    run_.look = LookGeometry{};
    run_.look.x2 = 100.0;  // edge along east
    run_.point.x = 10.0;
    run_.point.y = -50.0;
    writer(run_);
    EXPECT_FALSE(run_.look.given);
    EXPECT_NEAR(run_.look.ln, 0.2924608140, 5e-11);
    EXPECT_NEAR(run_.look.lu, 0.9562775080, 5e-11);
  }
}

// The frame coordinate y at which q = y sin(dip) - d cos(dip) is exactly 0,
// the line where the plane of the segment meets the surface.
double q_zero(double d, double dip) {
  const double rad = dip * kPi / 180.0;
  const double s = std::sin(rad), c = std::cos(rad);
  double y = d * c / s;
  for (int k = 0; k < 64 && y * s - d * c != 0.0; ++k) {
    y = std::nextafter(y, y * s - d * c > 0.0 ? -HUGE_VAL : HUGE_VAL);
  }
  EXPECT_EQ(y * s - d * c, 0.0);
  return y;
}

// Rows stay finite wherever the displacement is: abreast of either end of the
// segment (x = 0 or x = L in its frame), on the line where its plane meets the
// surface (q = 0), and for vertical or nearly vertical dips.
TEST_F(DerivativeRowTest, FiniteAtSpecialPlacesOfTheFormulas) {
  struct Case {
    const char* what;
    Segment s;
    double xf, yf;  // the point in the segment frame
    bool compare;   // also against central differences of the displacement kernel
  } cases[] = {
      {"abreast of the origin end", segment(0, 0, 90, 10, 60, 30, 30, 100, 200, 300, 20, 12), 0.0, 3.0, true},
      {"abreast of the far end", segment(0, 0, 90, 10, 60, 30, 30, 100, 200, 300, 20, 12), 20.0, -4.0, true},
      {"plane meets the surface", segment(0, 0, 90, 10, 45, 30, 30, 100, 200, 300, 20, 5), 7.0, q_zero(10, 45), true},
      {"vertical", segment(0, 0, 90, 12, 90, 30, 30, 100, 200, 300, 20, 8), 6.0, 3.0, true},
      {"vertical, abreast of an end", segment(0, 0, 90, 12, 90, 30, 30, 100, 200, 300, 20, 8), 0.0, 3.0, true},
      {"nearly vertical", segment(0, 0, 90, 12, 89.99999, 30, 30, 100, 200, 300, 20, 8), 6.0, -3.0, true},
      // The displacement kernel itself loses accuracy within about 0.01 degree
      // of a dip of -90, so its central differences make no reference there.
      {"dip -90", segment(0, 0, 90, 12, -90, 30, 30, 100, 200, 300, 20, 8), 6.0, -3.0, false},
  };
  const LookGeometry look = v_card(0.3, -0.1, std::sqrt(0.9));
  for (const Case& c : cases) {
    run_.segments = {c.s};
    run_.look = look;
    // Strike 90 with the origin at (0, 0): the frame is the map.
    run_.point.x = c.xf;
    run_.point.y = c.yf;
    const ParameterDerivatives f = forward_derivatives(run_);
    const ParameterDerivatives a = analytic_derivatives(run_);
    const Differences want = central_differences(c.s, look, c.xf, c.yf);
    for (int j = 0; j < 10; ++j) {
      EXPECT_TRUE(std::isfinite(f[j])) << c.what << " forward " << kNames[j];
      EXPECT_TRUE(std::isfinite(a[j])) << c.what << " analytic " << kNames[j];
      if (c.compare) {
        EXPECT_NEAR(a[j], want.d[j], 1e-5 * want.scale) << c.what << " " << kNames[j];
      }
    }
  }
}

// A segment whose top edge lies on the surface (strike 90 from the origin, so
// that its frame is the map; vertical look): on the line of its surface trace
// beyond either end, and within 1e-12 to 1e-6 km of it, every column of the
// analytic row is finite and equals the central differences, at dips on both
// sides of 90 degrees. At dip 10 the uplift derivatives at x = 25 and -5 on
// the line are those the differences give to ten digits.
TEST_F(DerivativeRowTest, AnalyticRowsOnTheSurfaceTraceLine) {
  for (double dip : {10.0, 45.0, 80.0, 88.0, 92.0, 100.0}) {
    const double rad = dip * kPi / 180;
    const double w = 12;
    const Segment s = segment(0, 0, 90, w * std::abs(std::sin(rad)), dip, 30, 30, 0, -700, 300, 20, w);
    run_.segments = {s};
    run_.look = LookGeometry{};
    for (double x : {-5.0, -0.5, 20.5, 25.0}) {
      for (double dy : {0.0, 1e-12, -1e-12, 1e-6, -1e-6}) {
        run_.point.x = x;
        run_.point.y = w * std::cos(rad) + dy;
        const ParameterDerivatives a = analytic_derivatives(run_);
        const Differences want = central_differences(s, run_.look, run_.point.x, run_.point.y);
        for (int j = 0; j < 10; ++j) {
          EXPECT_TRUE(std::isfinite(a[j])) << "dip " << dip << " x " << x << " dy " << dy << " " << kNames[j];
          EXPECT_NEAR(a[j], want.d[j], 1e-6 * want.scale) << "dip " << dip << " x " << x << " dy " << dy << " " << kNames[j];
        }
      }
    }
  }
  run_.segments = {segment(0, 0, 90, 2.083778132003164, 10, 30, 30, 0, -700, 300, 20, 12)};
  for (double x : {25.0, -5.0}) {
    run_.point.x = x;
    run_.point.y = 11.817693036146496;
    const ParameterDerivatives a = analytic_derivatives(run_);
    EXPECT_NEAR(a[kW], 1.6393361106, 5e-11) << x;
    EXPECT_NEAR(a[kDepth], -3.2603536660, 5e-11) << x;
    EXPECT_NEAR(a[kDip], 1.2447346943, 5e-11) << x;
  }
}

TEST_F(DerivativeRowTest, WriteFailureStopsTheRun) {
  struct Case {
    void (*writer)(korvel::Run&);
    const char* who;
  } cases[] = {{form_all_part, "FORM_ALL_PART"}, {form_all_part2, "FORM_ALL_PART2"}};
  for (const Case& c : cases) {
    ASSERT_EQ(run_.print.open("/dev/full"), 0);
    const long before = static_cast<long>(console().size());
    try {
      c.writer(run_);
      ADD_FAILURE() << c.who << ": no stop";
    } catch (const Stop& stop) {
      EXPECT_EQ(stop.status, kFailureStatus);
      EXPECT_EQ(stop.text, std::string(c.who) + ": Write problem");
    }
    const std::string text = console().substr(static_cast<std::size_t>(before));
    EXPECT_EQ(text.rfind(std::string(" ").append(c.who).append(": Write problem, ios =           28\n"), 0), 0u) << text;
    run_.first_row_written = false;
  }
}

}  // namespace
}  // namespace korvel
