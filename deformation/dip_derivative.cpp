#include "dip_derivative.h"

#include <cmath>

#include "near_vertical.h"

namespace korvel {
namespace {

using namespace near_vertical;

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
// (pi/2) sign(A5) 2 m / cos(dip) of I5, a constant that cancels between the
// two corners of one end wherever N has the same sign at both (see dip_sum).
// With reduced_trace, theta, theta' and F3 lose the parts that cancel
// between the two corners of one edge (see reduced_edge), which keeps the sum
// finite and accurate on and near the line of a surface trace beyond the
// segment's ends.
inline SlipResponse deru1_delta_corner(double xi, double y, double s, double c, double d, double p, double q,
                                       double h, double m, double u1, double u2, double u3, bool reduced_arctan,
                                       bool reduced_trace) {
  const double eta = p - h;
  const double r2 = q * q + xi * xi + eta * eta;
  const double r = std::sqrt(r2);
  const double r3 = r * r2;
  const double x = std::sqrt(xi * xi + q * q);
  const double reta = root_plus(r, eta, xi * xi + q * q);
  const double rxi = root_plus(r, xi, eta * eta + q * q);
  const double t = s / c;
  const double c2 = c * c;
  const double yt = y - h * c;
  const double dt = d - h * s;
  const double cos2 = c * c - s * s;  // cosine of twice the dip

  const double theta = reduced_trace ? reduced_theta(xi, eta, q, r) : q == 0.0 ? 0.0 : std::atan(xi * eta / (q * r));
  const double f1 = q / (r * reta);
  double f3 = q / (r * rxi);
  const double z = 1.0 / (c * (r + dt));

  const double n5 = eta * (x + q * c) + x * (r + x) * s;
  const double d5 = xi * (r + x) * c;
  const double a5 = xi == 0.0 ? 0.0 : reduced_arctan ? -std::atan(d5 / n5) : std::atan(n5 / d5);

  const double one_minus_s = s > 0.0 ? c2 / (1.0 + s) : 1.0 - s;
  const double ln_reta = std::log(reta);
  const double ln_ratio = std::log1p((-one_minus_s * eta - q * c) / reta);  // ln(R + dt) - ln(R + eta)
  const double i5 = 2.0 * m * a5 / c;
  const double i4 = m * (ln_ratio + one_minus_s * ln_reta) / c;  // m (ln(R + dt) - s ln(R + eta)) / c
  const double i3 = t * i4 + m * (yt / (c * (r + dt)) - ln_reta);
  const double i2 = -(m * ln_reta + i3);
  const double i1 = -(m * xi * z + t * i5);

  const double rx = r + x;
  const double f1p = (reta * (r2 * p - q * q * h) - (h - r) * q * q * r) / (reta * reta * r3);
  const double theta_den = xi * xi * eta * eta + q * q * r2;
  double thetap = theta_den == 0.0 ? 0.0 : xi * ((h - p) * h * q * q / r - (eta * p + q * q) * r) / theta_den;
  const double zp = s / (c2 * (r + dt)) - (q / r - c) * h / (c * (r + dt) * (r + dt));
  const double g2p = (reta * (c * p - s * q) - (h / r - 1.0) * q * q * c) / (reta * reta);
  const double g3p = (s * p + c * q) / reta - (h - r) * q * q * s / (reta * reta * r);
  double f3p = p / (rxi * r) - q * q * h * (2.0 * r + xi) / (rxi * rxi * r3);
  if (reduced_trace) {
    // Along the dip: eta' = -q, q' = p, R' = q h / R.
    thetap = reduced_theta_rate(xi, eta, q, r, -q, p, q * h / r);
    const ReducedF3 f = reduced_f3(xi, q, r, p, q * h / r);
    f3 = f.f3;
    f3p = f.f3_rate;
  }

  double atan_part = 0.0;  // A5' / (A5^2 + 1)
  if (xi != 0.0) {
    const double xhr = x * h / r + p;
    const double xi_a5p = (eta * p - q * q) / rx + x * eta * s / (c2 * rx) + x / c2 + q * p * t / x -
                     q * q * eta * xhr / (rx * rx * x) - (x * x - eta * p) * q / (x * rx * c) -
                     eta * q * xhr / (rx * rx * c);
    atan_part = xi_a5p * xi * rx * rx * c2 / (n5 * n5 + d5 * d5);
  }
  const double i5p = 2.0 * m * (atan_part + t * a5) / c;
  // t ln(R + dt) / c - (t^2 + 1) ln(R + eta) = (s ln(R + dt) - ln(R + eta)) / c^2
  const double i4p = m * ((s * ln_ratio - one_minus_s * ln_reta) / c2 +
                     ((q / r - c) * h / (r + dt) - (h / r - 1.0) * s * q / reta) / c);
  const double i3p = i4 / c2 + t * i4p + m * (yt * zp + z * h * s - (h - r) * q / (reta * r));
  const double i2p = -(m * (h - r) * q / (reta * r) + i3p);
  const double i1p = -(i5 / c2 + m * xi * zp + t * i5p);

  SlipResponse g;
  g[0] = -u1 * (c * i1 + s * i1p + xi * f1p + thetap);
  g[1] = -u1 * (c * i2 + s * i2p + h * s * f1 + yt * f1p + g2p);
  g[2] = -u1 * (s * i4p + c * i4 + dt * f1p - h * c * f1 + g3p);
  g[3] = -u2 * (p / r - q * q * h / r3 - cos2 * i3 - s * c * i3p);
  g[4] = -u2 * (yt * f3p + h * s * f3 + c * thetap - s * theta - s * c * i1p - cos2 * i1);
  g[5] = -u2 * (c * theta + dt * f3p - h * c * f3 + s * thetap - s * c * i5p - cos2 * i5);
  g[6] = u3 * (q * f1p + p * f1 - 2.0 * s * c * i3 - s * s * i3p);
  g[7] = u3 * (h * c * f3 - dt * f3p - s * (xi * f1p - thetap) - c * (xi * f1 - theta) - s * s * i1p -
               2.0 * s * c * i1);
  g[8] = u3 * (yt * f3p + h * s * f3 + c * (xi * f1p - thetap) - s * (xi * f1 - theta) - s * s * i5p -
               2.0 * s * c * i5);
  return g;
}

// N, the numerator of A5, at the corner (xi, eta).
double arctan_numerator(double xi, double eta, double q, double s, double c) {
  const double r = std::sqrt(xi * xi + eta * eta + q * q);
  const double x = std::sqrt(xi * xi + q * q);
  return eta * (x + q * c) + x * (r + x) * s;
}

// The four corners combined with Chinnery's signs, each divided by 2 pi.
//
// The two corners of each end (same xi, eta = p and p - W) take the reduced
// arctangent of deru1_delta_corner when N has the same strict sign at both;
// otherwise both take the plain arctangent. The two corners of each edge take
// the reduced theta and F3 near the line of that edge beyond the ends.
SlipResponse dip_sum(double x, double y, double s, double c, double d, double u1, double u2, double u3,
                     double l, double w, double m) {
  const double p = y * c + d * s;
  const double q = y * s - d * c;
  const double two_pi = 2 * kPi;
  const double xis[2] = {x, x - l};
  const double hs[2] = {0, w};
  const double end_signs[2] = {1, -1};
  const double edge_signs[2] = {1, -1};
  const bool reduced_trace[2] = {reduced_edge(x, x - l, p, q), reduced_edge(x, x - l, p - w, q)};
  SlipResponse sum{};
  for (int end = 0; end < 2; ++end) {
    const double n_lower = arctan_numerator(xis[end], p, q, s, c);
    const double n_upper = arctan_numerator(xis[end], p - w, q, s, c);
    const bool reduced = (n_lower > 0 && n_upper > 0) || (n_lower < 0 && n_upper < 0);
    for (int edge = 0; edge < 2; ++edge) {
      const SlipResponse g = deru1_delta_corner(xis[end], y, s, c, d, p, q, hs[edge], m, u1, u2, u3, reduced,
                                                reduced_trace[edge]);
      const double sign = end_signs[end] * edge_signs[edge];
      for (int i = 0; i < 9; ++i) sum[i] = sum[i] + sign * g[i] / two_pi;
    }
  }
  return sum;
}

}  // namespace

SlipResponse deru_delta(double x, double y, double dip, double d, double u1, double u2, double u3,
                        double l, double w, double lambda, double mu) {
  const double m = mu / (lambda + mu);
  const double s = std::sin(dip), c = std::cos(dip);
  if (std::fabs(c) < kBand) return near_vertical_rate(Parameter::dip, x, y, s, c, d, u1, u2, u3, l, w, m);
  return dip_sum(x, y, s, c, d, u1, u2, u3, l, w, m);
}

SlipResponse deru1_delta(double xi, double y, double dip, double d, double p, double q, double h,
                         double m, double u1, double u2, double u3) {
  return deru1_delta_corner(xi, y, std::sin(dip), std::cos(dip), d, p, q, h, m, u1, u2, u3, false, false);
}

}  // namespace korvel
