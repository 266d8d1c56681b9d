/*
 * Projects latitude and longitude to easting and northing with a truncated power series. The
 * longitude is reduced to a signed offset from the central meridian, which then feeds separate
 * series for x and y. No state is kept between calls.
 */
#include "utm.h"

#include <cmath>

namespace korvel {

double pow(double x, int n) {
  double result = 1.0;
  while (n != 0) {
    if (n % 2 != 0) result *= x;
    n /= 2;
    // Skips the squaring after the last bit, whose result would go unused and could overflow.
    if (n != 0) x *= x;
  }
  return result;
}

UtmXY utm(double lat, double lon, double lonc) {
  constexpr double pi = 3.141592653589793;
  constexpr double a = utm_semi_major_axis;
  constexpr double f = utm_flattening;
  constexpr double k0 = utm_scale_factor;
  constexpr double e2 = 2.0 * f - f * f;  // first eccentricity squared
  constexpr double e4 = e2 * e2;
  constexpr double e6 = e2 * e4;
  constexpr double ep2 = e2 / (1.0 - e2);  // second eccentricity squared

  // Longitude difference from the central meridian, in (-180, 180]; west
  // longitudes are first counted east (0..360) like the central meridian.
  double lam = lon;
  if (lam < 0.0) lam += 360.0;
  double dlam = lam - lonc;
  // Takes the short way round: longitude 1 about meridian 357 gives -356, which becomes +4, east
  // of it.
  if (std::fabs(dlam) > 180.0) {
    const double magnitude = std::fabs(360.0 - std::fabs(dlam));
    dlam = dlam > 0.0 ? -magnitude : magnitude;
  }

  const double phi = lat * (pi / 180.0);
  const double sin_phi = std::sin(phi);
  const double cos_phi = std::cos(phi);
  const double tan_phi = std::tan(phi);

  // Meridian distance from the equator.
  const double m = a * ((1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0) * phi -
                        (3.0 * e2 / 8.0 + 3.0 * e4 / 32.0 + 45.0 * e6 / 1024.0) * std::sin(2.0 * phi) +
                        (15.0 * e4 / 256.0 + 45.0 * e6 / 1024.0) * std::sin(4.0 * phi) -
                        (35.0 * e6 / 3072.0) * std::sin(6.0 * phi));
  // Radius of curvature in the prime vertical.
  const double n = a / std::sqrt(1.0 - e2 * pow(sin_phi, 2));

  // The int exponent selects the integer pow; 2.0 would select std::pow.
  const double t = pow(tan_phi, 2);
  const double c = ep2 * pow(cos_phi, 2);
  const double aa = dlam * (pi / 180.0) * cos_phi;

  UtmXY out;
  // Odd powers of aa carry the east or west sign; aa = 0 gives exactly the false easting.
  out.x = k0 * n *
              (aa + (1.0 - t + c) * pow(aa, 3) / 6.0 +
               (5.0 - 18.0 * t + pow(t, 2) + 72.0 * c - 58.0 * ep2) * pow(aa, 5) / 120.0) +
          utm_false_easting;
  // Even powers of aa give equal northings at equal offsets either side.
  out.y = k0 * (m + n * tan_phi *
                        (pow(aa, 2) / 2.0 + (5.0 - t + 9.0 * c + 4.0 * pow(c, 2)) * pow(aa, 4) / 24.0 +
                         (61.0 - 58.0 * t + pow(t, 2) + 600.0 * c - 330.0 * ep2) * pow(aa, 6) / 720.0));
  return out;
}

}  // namespace korvel
