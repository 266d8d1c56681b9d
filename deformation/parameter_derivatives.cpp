#include "parameter_derivatives.h"

#include <cmath>

#include "gradient.h"
#include "near_vertical.h"
#include "okada.h"

namespace korvel {
namespace {

using namespace near_vertical;

// Derivative of one corner's values with respect to eta at fixed xi and q,
// slips and 1/(2 pi) included; s, c are the sine and cosine of the dip.
//
// Two quantities are written in a form that stays finite where the
// textbook quotients divide by zero although the displacement is smooth:
// - the eta derivative of theta = arctan(xi eta / (q R)) has the common
//   denominator R (R^2 q^2 + xi^2 eta^2); where that vanishes (xi = 0, or
//   eta = q = 0) theta is constant along eta up to a part that every corner
//   of the same edge shares and that cancels in the Chinnery sum, so the
//   corner contributes 0;
// - the derivative of the arctangent in I5, A5' / (A5^2 + 1) with
//   A5 = N / D, is taken as A5' D^2 / (N^2 + D^2): D = xi (R + X) cos(dip)
//   cancels against the 1 / xi of A5', and the term is exactly 0 at xi = 0
//   (a point abreast of an end of the segment), its limit from either side.
// With reduced, theta' and F3 lose the parts that cancel between the two
// corners of one edge (see reduced_edge), which keeps the sum finite and
// accurate on and near the line of a surface trace beyond the segment's ends.
inline SlipResponse deru_p_corner(double xi, double s, double c, double eta, double q, double m, double u1,
                                  double u2, double u3, bool reduced) {
  const double k = 1.0 / (2.0 * kPi);
  const double t = s / c;
  const double r2 = xi * xi + eta * eta + q * q;
  const double r = std::sqrt(r2);
  const double x = std::sqrt(xi * xi + q * q);
  const double reta = root_plus(r, eta, xi * xi + q * q);
  const double rxi = root_plus(r, xi, eta * eta + q * q);
  const double yt = c * eta + s * q;
  const double dt = s * eta - c * q;
  const double r3 = r * r2;
  const double f1 = q / (r * reta);
  double f3 = q / (r * rxi);

  const double f1p = -q / r3;
  const double f2p = -q / (r * reta);
  double f3p = -q * eta * (2.0 * r + xi) / (r3 * rxi * rxi);

  const double theta_den = r * (r2 * q * q + xi * xi * eta * eta);
  double thetap = theta_den == 0.0 ? 0.0 : xi * q * (r2 - eta * eta) / theta_den;
  if (reduced) {
    // Along eta at fixed q: R' = eta / R.
    thetap = reduced_theta_rate(xi, eta, q, r, 1, 0, eta / r);
    const ReducedF3 f = reduced_f3(xi, q, r, 0, eta / r);
    f3 = f.f3;
    f3p = f.f3_rate;
  }

  // I5' = 2 m A5' / ((A5^2 + 1) c) with A5' = (c q + X)(R X + xi^2 + q^2) / (c xi R (R + X)^2).
  double i5p = 0.0;
  if (xi != 0.0) {
    const double n5 = eta * (x + q * c) + x * (r + x) * s;
    const double d5 = xi * (r + x) * c;
    i5p = 2.0 * m * (c * q + x) * (r * x + xi * xi + q * q) * xi / (r * (n5 * n5 + d5 * d5));
  }
  const double i4p = m * (eta - dt * s) / ((r + dt) * c * r);
  const double i3p = m * ((1.0 - (r * s + eta) * yt / ((r + dt) * r * c)) / (r + dt) - 1.0 / r) + t * i4p;
  const double i2p = -(m / r + i3p);
  const double i1p = m * xi * (r * s + eta) / (r * c * (r + dt) * (r + dt)) - t * i5p;

  SlipResponse g;
  g[0] = -k * u1 * (xi * f1p + thetap + s * i1p);
  g[1] = -k * u1 * (s * i2p + c * f2p + yt * f1p + c * f1);
  g[2] = -k * u1 * (s * i4p + s * f2p + dt * f1p + s * f1);
  g[3] = k * u2 * (q * eta / r3 + s * c * i3p);
  g[4] = -k * u2 * (c * thetap + yt * f3p + c * f3 - s * c * i1p);
  g[5] = -k * u2 * (s * thetap + dt * f3p + s * f3 - s * c * i5p);
  g[6] = k * u3 * (q * f1p - s * s * i3p);
  g[7] = -k * u3 * (s * s * i1p + dt * f3p + s * (xi * f1p + f3 - thetap));
  g[8] = k * u3 * (c * (xi * f1p - thetap) + yt * f3p + c * f3 - s * s * i5p);
  return g;
}

// Derivative of one corner's values with respect to the depth d at fixed xi,
// y, dip and h, slips included, without 1/(2 pi). The same two rewritten
// quantities as in deru_p_corner (theta' over its common denominator, the
// arctangent derivative of I5 as A5' D^2 / (N^2 + D^2)), and the same
// reduction of theta' and F3 on an edge near the line of a surface trace.
inline SlipResponse deru1_d_corner(double xi, double y, double s, double c, double d, double p, double q,
                                   double h, double m, double u1, double u2, double u3, bool reduced) {
  const double eta = p - h;
  const double r2 = xi * xi + eta * eta + q * q;
  const double r = std::sqrt(r2);
  const double x = std::sqrt(xi * xi + q * q);
  const double reta = root_plus(r, eta, xi * xi + q * q);
  const double rxi = root_plus(r, xi, eta * eta + q * q);
  const double t = s / c;
  const double yt = y - c * h;
  const double dt = d - s * h;
  const double r3 = r * r2;
  const double f1 = q / (r * reta);
  double f3 = q / (r * rxi);

  const double q_over_r_p = -(c * r2 + dt * q) / r3;
  const double f1p = -(c / (reta * r) + (dt * eta + 2.0 * r * dt + r2 * s) * q / (reta * reta * r3));
  const double f2p = -(c / reta + (r * s + dt) * q / (reta * reta * r));
  double f3p = -(c / (rxi * r) + dt * q * (2.0 * r + xi) / (rxi * rxi * r3));

  const double theta_den = (r2 * q * q + eta * eta * xi * xi) * r;
  double thetap = theta_den == 0.0 ? 0.0 : (r2 * yt - eta * q * dt) * xi / theta_den;
  if (reduced) {
    // Along d: eta' = s, q' = -c, R' = dt / R.
    thetap = reduced_theta_rate(xi, eta, q, r, s, -c, dt / r);
    const ReducedF3 f = reduced_f3(xi, q, r, -c, dt / r);
    f3 = f.f3;
    f3p = f.f3_rate;
  }

  double i5p = 0.0;
  if (xi != 0.0) {
    // xi A5', the derivative of A5 = N / D times xi.
    const double xi_a5p = (((c * q + x) * s - (q / x + c) * c * eta) / (r + x) -
                      (c * q + x) * eta * (dt - r * q * c / x) / ((r + x) * (r + x) * r)) /
                         c -
                     s * q / x;
    const double n5 = eta * (x + q * c) + x * (r + x) * s;
    const double d5 = xi * (r + x) * c;
    // 2 m A5' / ((A5^2 + 1) c) = 2 m (xi A5') xi (R + X)^2 c / (N^2 + D^2)
    i5p = 2.0 * m * xi_a5p * xi * (r + x) * (r + x) * c / (n5 * n5 + d5 * d5);
  }
  const double i4p = m * (1.0 - (r * s + dt) * s / reta) / (r * c);
  const double i3p = t * i4p - m * (yt / ((r + dt) * c) + (r * s + dt) / reta) / r;
  const double i2p = -(m * (r * s + dt) / (reta * r) + i3p);
  const double i1p = m * xi / ((r + dt) * c * r) - t * i5p;

  SlipResponse g;
  g[0] = -u1 * (xi * f1p + thetap + s * i1p);
  g[1] = -u1 * (s * i2p + yt * f1p + c * f2p);
  g[2] = -u1 * (s * i4p + dt * f1p + f1 + s * f2p);
  g[3] = -u2 * (q_over_r_p - s * c * i3p);
  g[4] = -u2 * (yt * f3p + c * thetap - s * c * i1p);
  g[5] = -u2 * (dt * f3p + f3 + s * thetap - s * c * i5p);
  g[6] = u3 * (q * f1p - c * f1 - s * s * i3p);
  g[7] = -u3 * (s * s * i1p + dt * f3p + f3 + s * (xi * f1p - thetap));
  g[8] = u3 * (yt * f3p + c * (xi * f1p - thetap) - s * s * i5p);
  return g;
}

// Width derivative: f'(x, p - W) - f'(x - L, p - W).
SlipResponse width_sum(double x, double y, double s, double c, double d, double u1, double u2, double u3,
                       double l, double w, double m) {
  const double p = y * c + d * s;
  const double q = y * s - d * c;
  const bool reduced = reduced_edge(x, x - l, p - w, q);
  const SlipResponse near = deru_p_corner(x, s, c, p - w, q, m, u1, u2, u3, reduced);
  const SlipResponse far = deru_p_corner(x - l, s, c, p - w, q, m, u1, u2, u3, reduced);
  SlipResponse sum;
  for (int i = 0; i < 9; ++i) sum[i] = near[i] - far[i];
  return sum;
}

// Depth derivative: the four corners combined with Chinnery's signs.
SlipResponse depth_sum(double x, double y, double s, double c, double d, double u1, double u2, double u3,
                       double l, double w, double m) {
  const double p = y * c + d * s;
  const double q = y * s - d * c;
  const double two_pi = 2 * kPi;
  const double xis[4] = {x, x, x - l, x - l};
  const double hs[4] = {0, w, 0, w};
  const double signs[4] = {1, -1, -1, 1};
  const bool reduced[2] = {reduced_edge(x, x - l, p, q), reduced_edge(x, x - l, p - w, q)};
  SlipResponse sum{};
  for (int corner = 0; corner < 4; ++corner) {
    const SlipResponse g =
        deru1_d_corner(xis[corner], y, s, c, d, p, q, hs[corner], m, u1, u2, u3, reduced[corner % 2]);
    for (int i = 0; i < 9; ++i) sum[i] = sum[i] + signs[corner] * g[i] / two_pi;
  }
  return sum;
}

}  // namespace

SlipResponse deru_l(double x, double y, double dip, double d, double u1, double u2, double u3,
                    double l, double w, double lambda, double mu) {
  const double m = mu / (lambda + mu);
  const double s = std::sin(dip);
  const double c = std::cos(dip);
  const double p = y * c + d * s;
  const double q = y * s - d * c;
  const SlipResponse lower = deru1_x(x - l, p, dip, q, m, u1, u2, u3).dx;
  const SlipResponse upper = deru1_x(x - l, p - w, dip, q, m, u1, u2, u3).dx;
  SlipResponse result;
  for (int i = 0; i < 9; ++i) result[i] = lower[i] - upper[i];
  return result;
}

SlipResponse deru_w(double x, double y, double dip, double d, double u1, double u2, double u3,
                    double l, double w, double lambda, double mu) {
  const double m = mu / (lambda + mu);
  const double s = std::sin(dip), c = std::cos(dip);
  if (std::fabs(c) < kBand) return near_vertical_rate(Parameter::width, x, y, s, c, d, u1, u2, u3, l, w, m);
  return width_sum(x, y, s, c, d, u1, u2, u3, l, w, m);
}

SlipResponse deru_d(double x, double y, double dip, double d, double u1, double u2, double u3,
                    double l, double w, double lambda, double mu) {
  const double m = mu / (lambda + mu);
  const double s = std::sin(dip), c = std::cos(dip);
  if (std::fabs(c) < kBand) return near_vertical_rate(Parameter::depth, x, y, s, c, d, u1, u2, u3, l, w, m);
  return depth_sum(x, y, s, c, d, u1, u2, u3, l, w, m);
}

UnitSlipResponses deru_u(double x, double y, double dip_degrees, double d, double /*u1*/,
                         double /*u2*/, double /*u3*/, double l, double w, double lambda,
                         double mu) {
  const SlipResponse u = okada_patch(1.0, 1.0, 1.0, x, y, l, w, d, dip_degrees, lambda, mu);
  UnitSlipResponses out;
  for (int i = 0; i < 3; ++i) {
    out.du1[i] = u[i];
    out.du2[3 + i] = u[3 + i];
    out.du3[6 + i] = u[6 + i];
  }
  return out;
}

SlipResponse deru_p(double xi, double dip, double eta, double q, double m, double u1, double u2,
                    double u3) {
  return deru_p_corner(xi, std::sin(dip), std::cos(dip), eta, q, m, u1, u2, u3, false);
}

SlipResponse deru1_d(double xi, double y, double dip, double d, double p, double q, double h,
                     double m, double u1, double u2, double u3) {
  return deru1_d_corner(xi, y, std::sin(dip), std::cos(dip), d, p, q, h, m, u1, u2, u3, false);
}

}  // namespace korvel
