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
    // (yf). The displacement components turn to east and north as a
    // displacement does; then the two derivatives turn to east and north,
    // since xf and yf change by (sin_s, -cos_s) per km east and (cos_s, sin_s)
    // per km north. Summed per slip type: strike-slip, dip-slip, opening.
    auto along_east = [&](double along_strike, double along_normal) {
      return along_strike * sin_s - along_normal * cos_s;
    };
    auto along_north = [&](double along_strike, double along_normal) {
      return along_strike * cos_s + along_normal * sin_s;
    };
    for (int j = 0; j < 3; ++j) {
      const double ax = g.dx[3 * j], ay = g.dx[3 * j + 1], az = g.dx[3 * j + 2];
      const double bx = g.dy[3 * j], by = g.dy[3 * j + 1], bz = g.dy[3 * j + 2];
      const double xe = ax * sin_s - ay * cos_s, xn = ax * cos_s + ay * sin_s;  // d/dxf of uE, uN
      const double ye = bx * sin_s - by * cos_s, yn = bx * cos_s + by * sin_s;  // d/dyf of uE, uN
      eee = eee + along_east(xe, ye);
      een = een + along_north(xe, ye);
      ene = ene + along_east(xn, yn);
      enn = enn + along_north(xn, yn);
      eze = eze + along_east(az, bz);
      ezn = ezn + along_north(az, bz);
    }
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
