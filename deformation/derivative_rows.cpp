#include "derivative_rows.h"

#include <cmath>

#include "dip_derivative.h"
#include "gradient.h"
#include "okada.h"
#include "parameter_derivatives.h"
#include "range.h"
#include "run.h"

namespace korvel {

namespace {

// A SlipResponse taken to map axes: each slip type's frame vector rotated to
// east, north, up, the three added strike-slip first.
std::array<double, 3> map_sum(const SlipResponse& v, double sin_s, double cos_s) {
  double e = 0.0, n = 0.0, u = 0.0;
  for (int j = 0; j < 3; ++j) {
    const double vx = v[3 * j], vy = v[3 * j + 1], vz = v[3 * j + 2];
    e = e + (vx * sin_s - vy * cos_s);
    n = n + (vx * cos_s + vy * sin_s);
    u = u + vz;
  }
  return {e, n, u};
}

// The look vector dotted with a map vector, in the order of the range
// computation, without the ramp.
double look_dot(const LookGeometry& look, const std::array<double, 3>& v) {
  double r = 0.0;
  r = r + look.le * v[0];
  r = r + look.ln * v[1];
  r = r + look.lu * v[2];
  return r;
}

// X, Y, then the derivatives in the column order of the header:
// X0, Y0, strike, depth, dip, U1, U2, U3, L, W.
void write_derivative_row(Run& run, const ParameterDerivatives& d, const char* who) {
  FixedRecord& r = run.fixed.clear();
  r.x(1).e(run.point.x, 20, 10).x(1).e(run.point.y, 20, 10);
  for (int j : {4, 5, 10, 8, 9, 1, 2, 3, 6, 7}) r.x(1).e(d[static_cast<std::size_t>(j - 1)], 20, 10);
  if (int e = write_row(run)) stop_write_problem(run, who, e);
}

}  // namespace

ParameterDerivatives forward_derivatives(Run& run) {
  ParameterDerivatives d{};
  if (run.segments.empty()) return d;  // no segment: nothing depends on one
  const Segment& s = run.segments.front();
  const double x = run.point.x, y = run.point.y;
  const double pi = run.settings.pi;
  const double step = 1.0;  // 1 mm, 1 km or 1 degree, not scaled to the parameter

  // The range of segment 1 alone with one input changed; dx, dy are the
  // point's offsets from the (moved) origin, sin_s, cos_s the strike's.
  auto range_of = [&](double u1, double u2, double u3, double dx, double dy, double l, double w,
                      double depth, double dip, double sin_s, double cos_s) {
    const double xf = dx * sin_s + dy * cos_s;
    const double yf = dy * sin_s - dx * cos_s;
    const SlipResponse u = okada_patch(u1, u2, u3, xf, yf, l, w, depth, dip, s.lambda, s.mu);
    return calc_range(run.look, run.ramp, x, y, map_sum(u, sin_s, cos_s));
  };

  const double sin_s = s.sin_s, cos_s = s.cos_s;  // through the complement angle
  const double dx = x - s.x0, dy = y - s.y0;
  const double r0 = range_of(s.u1, s.u2, s.u3, dx, dy, s.l, s.w, s.depth, s.dip, sin_s, cos_s);

  double r[10];
  r[0] = range_of(s.u1 + step, s.u2, s.u3, dx, dy, s.l, s.w, s.depth, s.dip, sin_s, cos_s);
  r[1] = range_of(s.u1, s.u2 + step, s.u3, dx, dy, s.l, s.w, s.depth, s.dip, sin_s, cos_s);
  r[2] = range_of(s.u1, s.u2, s.u3 + step, dx, dy, s.l, s.w, s.depth, s.dip, sin_s, cos_s);
  // Moving the origin east or north moves the point west or south in it.
  r[3] = range_of(s.u1, s.u2, s.u3, (x - s.x0) - step, dy, s.l, s.w, s.depth, s.dip, sin_s, cos_s);
  r[4] = range_of(s.u1, s.u2, s.u3, dx, (y - s.y0) - step, s.l, s.w, s.depth, s.dip, sin_s, cos_s);
  r[5] = range_of(s.u1, s.u2, s.u3, dx, dy, s.l + step, s.w, s.depth, s.dip, sin_s, cos_s);
  r[6] = range_of(s.u1, s.u2, s.u3, dx, dy, s.l, s.w + step, s.depth, s.dip, sin_s, cos_s);
  r[7] = range_of(s.u1, s.u2, s.u3, dx, dy, s.l, s.w, s.depth + step, s.dip, sin_s, cos_s);
  r[8] = range_of(s.u1, s.u2, s.u3, dx, dy, s.l, s.w, s.depth, s.dip + step, sin_s, cos_s);
  // A turned segment: the point's frame coordinates and the way back to map
  // axes both take the new strike.
  const double b = ((90.0 - s.strike) - step) * pi / 180.0;
  r[9] = range_of(s.u1, s.u2, s.u3, dx, dy, s.l, s.w, s.depth, s.dip, std::cos(b), std::sin(b));

  for (int j = 0; j < 10; ++j) d[static_cast<std::size_t>(j)] = (r[j] - r0) / step;
  return d;
}

ParameterDerivatives analytic_derivatives(Run& run) {
  ParameterDerivatives d{};
  if (run.segments.empty()) return d;
  const Segment& s = run.segments.front();
  const double x = run.point.x, y = run.point.y;
  const double pi = run.settings.pi;

  const double sin_s = s.sin_s, cos_s = s.cos_s;  // through the complement angle
  const double dx = x - s.x0, dy = y - s.y0;
  const double xf = dx * sin_s + dy * cos_s;
  const double yf = dy * sin_s - dx * cos_s;
  const double rad = s.dip * pi / 180.0;

  // The look vector of this point, as the range computation takes it
  // (derived from the near-range edge and stored back while none was given).
  derive_look_vector(run.look, x, y);
  auto range_of = [&](const SlipResponse& g) { return look_dot(run.look, map_sum(g, sin_s, cos_s)); };

  // Slips: the displacement of a unit slip of each type.
  const UnitSlipResponses du = deru_u(xf, yf, s.dip, s.depth, s.u1, s.u2, s.u3, s.l, s.w, s.lambda, s.mu);
  d[0] = range_of(du.du1);
  d[1] = range_of(du.du2);
  d[2] = range_of(du.du3);

  // Origin, through the frame coordinates of the point: moving X0 east by one
  // unit changes xf by -sin_s and yf by +cos_s; moving Y0 north changes xf by
  // -cos_s and yf by -sin_s.
  const SlipGradient gx = deru_x(xf, yf, rad, s.depth, s.u1, s.u2, s.u3, s.l, s.w, s.lambda, s.mu);
  SlipResponse g;
  for (std::size_t i = 0; i < 9; ++i) g[i] = cos_s * gx.dy[i] - sin_s * gx.dx[i];
  d[3] = range_of(g);
  for (std::size_t i = 0; i < 9; ++i) g[i] = -(cos_s * gx.dx[i] + sin_s * gx.dy[i]);
  d[4] = range_of(g);

  d[5] = range_of(deru_l(xf, yf, rad, s.depth, s.u1, s.u2, s.u3, s.l, s.w, s.lambda, s.mu));
  d[6] = range_of(deru_w(xf, yf, rad, s.depth, s.u1, s.u2, s.u3, s.l, s.w, s.lambda, s.mu));
  d[7] = range_of(deru_d(xf, yf, rad, s.depth, s.u1, s.u2, s.u3, s.l, s.w, s.lambda, s.mu));

  // Dip: the kernel gives it per radian, the row per degree.
  g = deru_delta(xf, yf, rad, s.depth, s.u1, s.u2, s.u3, s.l, s.w, s.lambda, s.mu);
  for (double& v : g) v = v * pi / 180.0;
  d[8] = range_of(g);

  // Strike, per degree. Turning the segment by one radian changes xf by -yf
  // and yf by +xf; it also turns the segment's displacement in map axes,
  // which adds the derivative of the rotation back to east and north.
  const SlipResponse u0 = okada_patch(s.u1, s.u2, s.u3, xf, yf, s.l, s.w, s.depth, s.dip, s.lambda, s.mu);
  std::array<double, 3> v{0.0, 0.0, 0.0};
  for (std::size_t j = 0; j < 3; ++j) {
    const std::size_t i = 3 * j;
    const double tx = (xf * gx.dy[i] - yf * gx.dx[i]) * pi / 180.0;
    const double ty = (xf * gx.dy[i + 1] - yf * gx.dx[i + 1]) * pi / 180.0;
    const double tz = (xf * gx.dy[i + 2] - yf * gx.dx[i + 2]) * pi / 180.0;
    const double ax = tx + (pi * u0[i + 1]) / 180.0;
    const double ay = ty - (pi * u0[i]) / 180.0;
    v[0] = v[0] + (ax * sin_s - ay * cos_s);
    v[1] = v[1] + (ax * cos_s + ay * sin_s);
    v[2] = v[2] + tz;
  }
  d[9] = look_dot(run.look, v);
  return d;
}

void form_all_part(Run& run) { write_derivative_row(run, forward_derivatives(run), "FORM_ALL_PART"); }

void form_all_part2(Run& run) { write_derivative_row(run, analytic_derivatives(run), "FORM_ALL_PART2"); }

}  // namespace korvel
