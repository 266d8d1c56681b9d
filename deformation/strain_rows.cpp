#include "strain_rows.h"

#include "gradient.h"
#include "range.h"
#include "run.h"

namespace korvel {

std::array<double, 6> strain_sums(const SegmentTable& segments, int nseg, double pi, double x, double y) {
  // Derivatives along east (d/dE) and north (d/dN) of the east, north and
  // vertical displacement.
  double eee = 0.0, een = 0.0, ene = 0.0, enn = 0.0, eze = 0.0, ezn = 0.0;
  for (int k = 0; k < nseg; ++k) {
    const Segment& s = segments[static_cast<std::size_t>(k)];
    // sin and cos of the strike, through its complement angle.
    const double sin_s = s.sin_s, cos_s = s.cos_s;
    const double dx = x - s.x0, dy = y - s.y0;
    const double xf = dx * sin_s + dy * cos_s;
    const double yf = dy * sin_s - dx * cos_s;
    const SlipGradient g =
        deru_x(xf, yf, pi * s.dip / 180.0, s.depth, s.u1, s.u2, s.u3, s.l, s.w, s.lambda, s.mu);
    // The kernel differentiates along the segment's strike (xf) and normal
    // (yf), in frame components. Summed over the slip types (strike-slip,
    // dip-slip, opening), the displacement components turn to east and north
    // as a displacement does; then the two derivatives turn to east and
    // north, since xf and yf change by (sin_s, -cos_s) per km east and
    // (cos_s, sin_s) per km north.
    double ax = 0.0, ay = 0.0, az = 0.0, bx = 0.0, by = 0.0, bz = 0.0;
    for (int j = 0; j < 3; ++j) {
      ax = ax + g.dx[3 * j];
      ay = ay + g.dx[3 * j + 1];
      az = az + g.dx[3 * j + 2];
      bx = bx + g.dy[3 * j];
      by = by + g.dy[3 * j + 1];
      bz = bz + g.dy[3 * j + 2];
    }
    const double xe = ax * sin_s - ay * cos_s, xn = ax * cos_s + ay * sin_s;  // d/dxf of uE, uN
    const double ye = bx * sin_s - by * cos_s, yn = bx * cos_s + by * sin_s;  // d/dyf of uE, uN
    eee = eee + (xe * sin_s - ye * cos_s);
    een = een + (xe * cos_s + ye * sin_s);
    ene = ene + (xn * sin_s - yn * cos_s);
    enn = enn + (xn * cos_s + yn * sin_s);
    eze = eze + (az * sin_s - bz * cos_s);
    ezn = ezn + (az * cos_s + bz * sin_s);
  }
  return {eee, een, ene, enn, eze, ezn};
}

void form_strain(Run& run, int nseg) {
  const double x = run.point.x, y = run.point.y;
  const std::array<double, 6> s = strain_sums(run.segments, nseg, run.settings.pi, x, y);
  FixedRecord& r = run.fixed.clear();
  r.x(1).e(x, 13, 3).x(1).e(y, 13, 3);
  for (double v : s) r.x(1).e(v, 13, 3);
  if (int e = write_row(run)) stop_write_problem(run, "FORM_STRAIN", e);
}

}  // namespace korvel
