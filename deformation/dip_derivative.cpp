#include "dip_derivative.h"

#include <cmath>

#include "near_vertical.h"

namespace korvel {
namespace {

using namespace near_vertical;

// Within this distance of a vertical dip (|cos(dip)| below it, dips within
// about 2.9 degrees of vertical) the sum is taken in 113-bit precision: the
// corner terms carry 1/cos(dip) and 1/cos(dip)^2 parts that cancel in the
// sum, and in double precision the result loses about eps/cos^2 of the
// corner terms, which for points far from the segment is a visible part of
// the sum.
constexpr double kNearVerticalBand = 0.05;
// Within this distance (radians) of the vertical dip even 113 bits do not
// carry the cancellation; the result is interpolated linearly in the dip
// between the extended-precision values at the vertical dip plus and minus
// this distance. The interpolation error is of the order of (distance times
// W over the point's distance from the top edge) squared, the rounding error
// of eps / distance^2 (near 90 degrees) or eps / distance^3 (near -90, where
// the logarithms of I4 keep a part of order 1/cos(dip) at every corner that
// only the Chinnery sum cancels); hence the two distances.
constexpr double kVerticalCentreUp = 1e-9;     // sin(dip) > 0, dips near 90 degrees
constexpr double kVerticalCentreDown = 1e-7;   // sin(dip) < 0, dips near -90 degrees

// Derivative of one corner's values with respect to the dip, without
// 1/(2 pi); s, c are the sine and cosine of the dip.
//
// The arctangent a5 of I5 is kept at the working precision. Three quantities
// are written so that they stay finite where the quotients of the textbook
// form divide by zero while the displacement is smooth:
// - theta = arctan(xi eta / (q R)) is taken as 0 on q = 0, where the plane of
//   the segment extended up-dip meets the surface; theta jumps by pi there
//   at every corner alike, which cancels in the Chinnery sum of a buried
//   segment, and 0 is the value the displacement kernel uses;
// - theta' = u' / (u^2 + 1) with u = xi eta / (q R) is taken over its common
//   denominator xi^2 eta^2 + q^2 R^2, which has no division by q; where that
//   vanishes (xi = 0, or eta = q = 0) theta has no dip-dependent part of its
//   own beyond one that the corners of the same edge share and cancel;
// - at xi = 0 (a point abreast of an end of the segment) a5 = 0 and the
//   derivative of the arctangent, A5' / (A5^2 + 1), is 0: the limit from
//   either side, up to a constant jump that cancels between the two corners
//   of that end. Elsewhere A5' / (A5^2 + 1) is evaluated as
//   (xi A5') xi (R + X)^2 c^2 / (N^2 + D^2) with A5 = N / D.
// ln(R + dt) enters only beside ln(R + eta), through
// ln(R + dt) - ln(R + eta) = ln(1 + (dt - eta) / (R + eta)), with
// dt - eta = -(1 - sin) eta - q cos and 1 - sin = cos^2 / (1 + sin): near a
// vertical dip that difference is of order cos(dip) and is divided by cos^3,
// so it is formed without cancellation.
//
// With reduced_arctan, a5 is arctan(A5) - (pi/2) sign(A5) = -arctan(D / N)
// instead of arctan(A5): the corner values then lack the term
// (pi/2) sign(A5) 2 m / cos(dip) of I5, a constant that grows like
// 1/cos(dip) (and its dip derivative like 1/cos^3) and that cancels between
// the two corners of one end wherever N has the same sign at both (see
// dip_sum).
template <class T>
Nine<T> deru1_delta_corner(T xi, T y, T s, T c, T d, T p, T q, T h, T m, T u1, T u2, T u3,
                           bool reduced_arctan) {
  const T eta = p - h;
  const T r2 = q * q + xi * xi + eta * eta;
  const T r = root(r2);
  const T r3 = r * r2;
  const T x = root(xi * xi + q * q);
  const T reta = root_plus(r, eta, xi * xi + q * q);
  const T rxi = root_plus(r, xi, eta * eta + q * q);
  const T t = s / c;
  const T c2 = c * c;
  const T yt = y - h * c;
  const T dt = d - h * s;
  const T cos2 = c * c - s * s;  // cosine of twice the dip

  const T theta = q == T(0) ? T(0) : arctan(xi * eta / (q * r));
  const T f1 = q / (r * reta);
  const T f3 = q / (r * rxi);
  const T z = T(1) / (c * (r + dt));

  const T n5 = eta * (x + q * c) + x * (r + x) * s;
  const T d5 = xi * (r + x) * c;
  const T a5 = xi == T(0) ? T(0) : reduced_arctan ? -arctan(d5 / n5) : arctan(n5 / d5);

  const T one_minus_s = s > T(0) ? c2 / (T(1) + s) : T(1) - s;
  const T ln_reta = ln(reta);
  const T ln_ratio = ln1p((-one_minus_s * eta - q * c) / reta);  // ln(R + dt) - ln(R + eta)
  const T i5 = T(2) * m * a5 / c;
  const T i4 = m * (ln_ratio + one_minus_s * ln_reta) / c;  // m (ln(R + dt) - s ln(R + eta)) / c
  const T i3 = t * i4 + m * (yt / (c * (r + dt)) - ln_reta);
  const T i2 = -(m * ln_reta + i3);
  const T i1 = -(m * xi * z + t * i5);

  const T rx = r + x;
  const T f1p = (reta * (r2 * p - q * q * h) - (h - r) * q * q * r) / (reta * reta * r3);
  const T theta_den = xi * xi * eta * eta + q * q * r2;
  const T thetap =
      theta_den == T(0) ? T(0) : xi * ((h - p) * h * q * q / r - (eta * p + q * q) * r) / theta_den;
  const T zp = s / (c2 * (r + dt)) - (q / r - c) * h / (c * (r + dt) * (r + dt));
  const T g2p = (reta * (c * p - s * q) - (h / r - T(1)) * q * q * c) / (reta * reta);
  const T g3p = (s * p + c * q) / reta - (h - r) * q * q * s / (reta * reta * r);
  const T f3p = p / (rxi * r) - q * q * h * (T(2) * r + xi) / (rxi * rxi * r3);

  T atan_part = T(0);  // A5' / (A5^2 + 1)
  if (xi != T(0)) {
    const T xhr = x * h / r + p;
    const T xi_a5p = (eta * p - q * q) / rx + x * eta * s / (c2 * rx) + x / c2 + q * p * t / x -
                     q * q * eta * xhr / (rx * rx * x) - (x * x - eta * p) * q / (x * rx * c) -
                     eta * q * xhr / (rx * rx * c);
    atan_part = xi_a5p * xi * rx * rx * c2 / (n5 * n5 + d5 * d5);
  }
  const T i5p = T(2) * m * (atan_part + t * a5) / c;
  // t ln(R + dt) / c - (t^2 + 1) ln(R + eta) = (s ln(R + dt) - ln(R + eta)) / c^2
  const T i4p = m * ((s * ln_ratio - one_minus_s * ln_reta) / c2 +
                     ((q / r - c) * h / (r + dt) - (h / r - T(1)) * s * q / reta) / c);
  const T i3p = i4 / c2 + t * i4p + m * (yt * zp + z * h * s - (h - r) * q / (reta * r));
  const T i2p = -(m * (h - r) * q / (reta * r) + i3p);
  const T i1p = -(i5 / c2 + m * xi * zp + t * i5p);

  Nine<T> g;
  g[0] = -u1 * (c * i1 + s * i1p + xi * f1p + thetap);
  g[1] = -u1 * (c * i2 + s * i2p + h * s * f1 + yt * f1p + g2p);
  g[2] = -u1 * (s * i4p + c * i4 + dt * f1p - h * c * f1 + g3p);
  g[3] = -u2 * (p / r - q * q * h / r3 - cos2 * i3 - s * c * i3p);
  g[4] = -u2 * (yt * f3p + h * s * f3 + c * thetap - s * theta - s * c * i1p - cos2 * i1);
  g[5] = -u2 * (c * theta + dt * f3p - h * c * f3 + s * thetap - s * c * i5p - cos2 * i5);
  g[6] = u3 * (q * f1p + p * f1 - T(2) * s * c * i3 - s * s * i3p);
  g[7] = u3 * (h * c * f3 - dt * f3p - s * (xi * f1p - thetap) - c * (xi * f1 - theta) - s * s * i1p -
               T(2) * s * c * i1);
  g[8] = u3 * (yt * f3p + h * s * f3 + c * (xi * f1p - thetap) - s * (xi * f1 - theta) - s * s * i5p -
               T(2) * s * c * i5);
  return g;
}

// N, the numerator of A5, at the corner (xi, eta).
template <class T>
T arctan_numerator(T xi, T eta, T q, T s, T c) {
  const T r = root(xi * xi + eta * eta + q * q);
  const T x = root(xi * xi + q * q);
  return eta * (x + q * c) + x * (r + x) * s;
}

// The four corners combined with Chinnery's signs, each divided by 2 pi.
//
// The two corners of each end (same xi, eta = p and p - W) take the reduced
// arctangent of deru1_delta_corner when N has the same strict sign at both,
// which near a vertical dip it has at every point that is not singular: the
// dropped terms are then equal and cancel in the sum exactly, and what
// remains has no part that grows like 1/cos^3. Otherwise both take the
// plain arctangent.
template <class T>
Nine<T> dip_sum(T x, T y, T s, T c, T d, T u1, T u2, T u3, T l, T w, T m) {
  const T p = y * c + d * s;
  const T q = y * s - d * c;
  const T two_pi = T(2) * T(kPi);
  const T xis[2] = {x, x - l};
  const T hs[2] = {T(0), w};
  const T end_signs[2] = {T(1), T(-1)};
  const T edge_signs[2] = {T(1), T(-1)};
  Nine<T> sum{};
  for (int end = 0; end < 2; ++end) {
    const T n_lower = arctan_numerator(xis[end], p, q, s, c);
    const T n_upper = arctan_numerator(xis[end], p - w, q, s, c);
    const bool reduced = (n_lower > T(0) && n_upper > T(0)) || (n_lower < T(0) && n_upper < T(0));
    for (int edge = 0; edge < 2; ++edge) {
      const Nine<T> g = deru1_delta_corner<T>(xis[end], y, s, c, d, p, q, hs[edge], m, u1, u2, u3, reduced);
      const T sign = end_signs[end] * edge_signs[edge];
      for (int i = 0; i < 9; ++i) sum[i] = sum[i] + sign * g[i] / two_pi;
    }
  }
  return sum;
}

}  // namespace

SlipResponse deru_delta(double x, double y, double dip, double d, double u1, double u2, double u3,
                        double l, double w, double lambda, double mu) {
  const double m = mu / (lambda + mu);
  const double centre = std::sin(dip) > 0 ? kVerticalCentreUp : kVerticalCentreDown;
  return near_vertical_aware(dip, kNearVerticalBand, centre, [&](auto s, auto c) {
    using T = decltype(s);
    return dip_sum<T>(x, y, s, c, d, u1, u2, u3, l, w, m);
  });
}

SlipResponse deru1_delta(double xi, double y, double dip, double d, double p, double q, double h,
                         double m, double u1, double u2, double u3) {
  return deru1_delta_corner<double>(xi, y, std::sin(dip), std::cos(dip), d, p, q, h, m, u1, u2, u3, false);
}

}  // namespace korvel
