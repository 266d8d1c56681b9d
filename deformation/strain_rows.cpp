#include "strain_rows.h"

#include "gradient.h"
#include "range.h"
#include "run.h"

namespace korvel {

std::array<double, 6> strain_sums(const SegmentTable& segments, int nseg, double pi, double x, double y) {
  // d/dx (along strike) and d/dy (normal to strike) of the east, north and
  // vertical displacement.
  double sxe = 0.0, sxn = 0.0, sxz = 0.0;
  double sye = 0.0, syn = 0.0, syz = 0.0;
  for (int k = 0; k < nseg; ++k) {
    const Segment& s = segments[static_cast<std::size_t>(k)];
    // sin and cos of the strike, through its complement angle.
    const double sin_s = s.sin_s, cos_s = s.cos_s;
    const double dx = x - s.x0, dy = y - s.y0;
    const double xf = dx * sin_s + dy * cos_s;
    const double yf = dy * sin_s - dx * cos_s;
    const SlipGradient g =
        deru_x(xf, yf, pi * s.dip / 180.0, s.depth, s.u1, s.u2, s.u3, s.l, s.w, s.lambda, s.mu);
    // Only the displacement components turn to east and north, exactly as a
    // displacement does; the derivative axes stay the segment's own. Slip
    // types in order: strike-slip, dip-slip, opening.
    for (int j = 0; j < 3; ++j) {
      const double ax = g.dx[3 * j], ay = g.dx[3 * j + 1], az = g.dx[3 * j + 2];
      sxe = sxe + (ax * sin_s - ay * cos_s);
      sxn = sxn + (ax * cos_s + ay * sin_s);
      sxz = sxz + az;
      const double bx = g.dy[3 * j], by = g.dy[3 * j + 1], bz = g.dy[3 * j + 2];
      sye = sye + (bx * sin_s - by * cos_s);
      syn = syn + (bx * cos_s + by * sin_s);
      syz = syz + bz;
    }
  }
  return {sxe, sye, sxn, syn, sxz, syz};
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
