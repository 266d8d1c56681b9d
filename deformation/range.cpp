#include "range.h"

#include <cmath>
#include <string>

#include "okada.h"
#include "run.h"
#include "stop.h"

namespace korvel {

double vmag2(double a, double b) { return std::sqrt(a * a + b * b); }
double vmag3(double a, double b, double c) { return std::sqrt(a * a + b * b + c * c); }

void derive_look_vector(LookGeometry& look, double x, double y) {
  if (look.given) return;
  // The look angle from the vertical grows from 17 degrees on the near-range
  // edge line, linearly in its tangent, to 27 degrees 100000 km away.
  const double le = vmag2(look.x2 - look.x1, look.y2 - look.y1);
  const double dist =
      le == 0.0 ? 0.0 : std::fabs((look.x1 - x) * (look.y2 - y) - (look.y1 - y) * (look.x2 - x)) / le;
  // The degree factor is pi/180 held in single precision.
  const double c = 0.01745329238474369;
  const double t17 = std::tan(17.0 * c);
  const double t27 = std::tan(27.0 * c);
  const double t = t17 + (t27 - t17) * dist / 100000.0;
  // The edge direction is normalised by its length held in single precision.
  const double ls = static_cast<double>(static_cast<float>(le));
  double ex = 0.0, ey = 0.0;
  if (ls != 0.0) {
    ex = (look.x2 - look.x1) / ls;
    ey = (look.y2 - look.y1) / ls;
  }
  // Horizontal part: the edge direction turned 90 degrees counter-clockwise.
  const double vx = -ey, vy = ex, vz = 1.0 / t;
  const double n = vmag3(vx, vy, vz);
  look.le = vx / n;
  look.ln = vy / n;
  look.lu = vz / n;
}

double calc_range(LookGeometry& look, const RangeRamp& ramp, double x, double y,
                  const std::array<double, 3>& u) {
  derive_look_vector(look, x, y);
  double range = 0.0;
  range = range + look.le * u[0];
  range = range + look.ln * u[1];
  range = range + look.lu * u[2];
  return (ramp.p1 * x + range) + ramp.p2 * y + ramp.p3;
}

std::array<double, 3> displacement_sum(const SegmentTable& segments, int nseg, double x, double y) {
  double ue = 0.0, un = 0.0, uu = 0.0;
  for (int k = 0; k < nseg; ++k) {
    const Segment& s = segments[static_cast<std::size_t>(k)];
    const double dx = x - s.x0, dy = y - s.y0;
    const double xf = dx * s.sin_s + dy * s.cos_s;
    const double yf = dy * s.sin_s - dx * s.cos_s;
    const SlipResponse u = okada_patch(s.okada, xf, yf);
    // Back to map axes, slip type by slip type, added in order.
    for (int j = 0; j < 3; ++j) {
      const double vx = u[3 * j], vy = u[3 * j + 1], vz = u[3 * j + 2];
      ue = ue + (vx * s.sin_s - vy * s.cos_s);
      un = un + (vx * s.cos_s + vy * s.sin_s);
      uu = uu + vz;
    }
  }
  return {ue, un, uu};
}

int write_row(Run& run) {
  int e = run.print.line(run.fixed.str());
  if (e == 0 && !run.first_row_written) {
    run.first_row_written = true;
    e = run.print.flush();
  }
  return e;
}

void stop_write_problem(Run& run, const char* who, int status) {
  run.free.clear().text(std::string(who) + ": Write problem, ios = ").i4(status);
  say(run, run.free);
  say_ferror(run, status);
  throw Stop{kFailureStatus, std::string(who) + ": Write problem"};
}

double form_range(Run& run, int nseg, double observed) {
  const double x = run.point.x, y = run.point.y;
  const std::array<double, 3> u = displacement_sum(run.segments, nseg, x, y);
  const double range = calc_range(run.look, run.ramp, x, y, u);

  FixedRecord& r = run.fixed.clear();
  r.x(1).f(x, 10, 4).x(1).f(y, 10, 4);
  if (run.settings.has.residual) {
    r.x(1).f(observed, 10, 1).x(1).f(range, 10, 1).x(1).f(observed - range, 10, 1).x(1);
  } else if (run.settings.has.vector) {
    r.x(1).f(u[0], 10, 1).x(1).f(u[1], 10, 1).x(1).f(u[2], 10, 1);
    r.x(1).f(vmag3(u[0], u[1], u[2]), 10, 1).x(1).f(range, 10, 1).x(1);
  } else {
    r.x(1).f(range, 10, 1);
  }
  if (int e = write_row(run)) stop_write_problem(run, "FORM_RANGE", e);
  return range;
}

}  // namespace korvel
