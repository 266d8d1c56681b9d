#pragma once
// Reference evaluation of the surface displacement gradients of a rectangular
// dislocation (Okada 1985 tilts and strains, Chinnery corner sum) in quadruple
// precision, for the accuracy tests of the gradient kernel.
//
// The corner formulas are transcribed as they stand, without any rewriting for
// accuracy: at 113 bits the cancellations that the double kernel has to work
// around (near-vertical dips, R + xi and R + eta for negative xi or eta) still
// leave far more digits than the tests need. Only where the general form
// itself breaks down, for |cos(dip)| below 3e-10, the vertical forms (the
// limits as cos(dip) tends to 0) are used. Their error grows like cos(dip)
// and that of the general form like 1e-34 / cos^2 times the cancellation
// between the corners (up to about 1e6), so the reference is good to about
// 1e-9 of the largest entry around that switch and far better elsewhere.
//
// Inputs are doubles, as the kernel receives them; everything from there on,
// sine and cosine of the dip, p, q and the corner coordinates included, is
// computed in __float128.

#include <quadmath.h>

#include <array>

namespace korvel::quad_reference {

using real = __float128;
using Values = std::array<real, 9>;

struct Gradient {
  Values dx{};
  Values dy{};
};

// Which form of the dip-dependent auxiliary terms K1, K3, J1, J2 to use.
enum class Form { automatic, general, vertical };

inline real abs(real v) { return v < 0 ? -v : v; }

inline constexpr double vertical_below = 3e-10;  // |cos(dip)| below this: vertical forms (automatic)
inline constexpr double vanishing_tolerance = 1e-6;  // |R + eta| at or below this vanishes

// One corner (xi, eta) with sine s and cosine c of the dip, q of the point,
// m = mu / (lambda + mu) and the slips. Results include the factor 1/(2 pi).
inline Gradient corner(real xi, real eta, real s, real c, real q, real m, real u1, real u2, real u3,
                       Form form = Form::automatic) {
  const real pi = M_PIq;
  const real f1 = u1 / (2 * pi), f2 = u2 / (2 * pi), f3 = -u3 / (2 * pi);
  const real R = sqrtq(xi * xi + eta * eta + q * q);
  const real R3 = R * R * R;
  const real yt = eta * c + q * s;
  const real dt = eta * s - q * c;
  const real Reta = R + eta;
  const real Rdt = R + dt;
  const real Rxi = R + xi;
  const bool regular = abs(Reta) > vanishing_tolerance;
  // Every term over R + eta is dropped when R + eta vanishes.
  const real over_R_Reta = regular ? 1 / (R * Reta) : real(0);
  const bool vertical = form == Form::vertical || (form == Form::automatic && abs(c) < vertical_below);

  real K1, K3, J1, J2;
  if (vertical) {
    K1 = m * xi * q / (R * Rdt * Rdt);
    K3 = (m * s / Rdt) * (xi * xi / (R * Rdt) - 1);
    J1 = (m / 2) * (q / (Rdt * Rdt)) * (2 * xi * xi / (R * Rdt) - 1);
    J2 = (m / 2) * (xi * s / (Rdt * Rdt)) * (2 * q * q / (R * Rdt) - 1);
  } else {
    const real t = s / c;
    K1 = (m * xi / c) * (1 / (R * Rdt) - s * over_R_Reta);
    K3 = (m / c) * (q * over_R_Reta - yt / (R * Rdt));
    J1 = (m / c) * (xi * xi / (R * Rdt * Rdt) - 1 / Rdt) - t * K3;
    J2 = (m / c) * xi * yt / (R * Rdt * Rdt) - t * K1;
  }
  const real K2 = m * (q * c * over_R_Reta - s / R) - K3;
  const real J3 = -m * xi * over_R_Reta - J2;
  const real J4 = -m * (c / R + q * s * over_R_Reta) - J1;
  const real Aeta = regular ? (2 * R + eta) / (R3 * Reta * Reta) : real(0);
  const real Axi = (2 * R + xi) / (R3 * Rxi * Rxi);

  Gradient g;
  Values& fx = g.dx;
  Values& fy = g.dy;
  fx[0] = f1 * (xi * xi * q * Aeta - J1 * s);
  fx[1] = f1 * (xi * q * c / R3 + (xi * q * q * Aeta - J2) * s);
  fx[2] = f1 * ((xi * q / R3 - K1) * s - xi * q * q * Aeta * c);
  fx[3] = f2 * (xi * q / R3 + J3 * s * c);
  fx[4] = f2 * (yt * q / R3 + q * c * over_R_Reta + J1 * s * c);
  fx[5] = f2 * (dt * q / R3 + q * s * over_R_Reta + K3 * s * c);
  fx[6] = f3 * (xi * q * q * Aeta + J3 * s * s);
  fx[7] = f3 * (q * q * c / R3 + q * q * q * Aeta * s + J1 * s * s);
  fx[8] = f3 * (q * q * s / R3 - q * q * q * Aeta * c + K3 * s * s);

  fy[0] = f1 * (xi * xi * xi * dt / (R3 * (eta * eta + q * q)) - (xi * xi * xi * Aeta + J2) * s);
  fy[1] = f1 * (yt * q * c / R3 +
                (q * q * q * Aeta * s - 2 * q * s * over_R_Reta - (xi * xi + eta * eta) * c / R3 - J4) * s);
  fy[2] = f1 * (dt * q * c / R3 + (xi * xi * q * Aeta * c - s / R + yt * q / R3 - K2) * s);
  fy[3] = f2 * (yt * q / R3 - s / R + J1 * s * c);
  fy[4] = f2 * (yt * yt * q * Axi - (2 * yt / (R * Rxi) + xi * c * over_R_Reta) * s + J2 * s * c);
  fy[5] = f2 * (yt * dt * q * Axi - (2 * dt / (R * Rxi) + xi * s * over_R_Reta) * s + K1 * s * c);
  fy[6] = f3 * (J1 * s * s - dt * q / R3 - xi * xi * q * Aeta * s);
  fy[7] = f3 * ((yt * c - dt * s) * q * q * Axi - 2 * s * c * q / (R * Rxi) - (xi * q * q * Aeta - J2) * s * s);
  fy[8] = f3 * (xi * q * q * Aeta * s * c + (yt * s + dt * c) * q * q * Axi - (2 * q / (R * Rxi) - K1) * s * s);
  return g;
}

// The same corner with the dip in radians, as the kernel's corner function takes it.
inline Gradient corner(double xi, double eta, double dip, double q, double m, double u1, double u2,
                       double u3, Form form = Form::automatic) {
  const real d = dip;
  return corner(real(xi), real(eta), sinq(d), cosq(d), real(q), real(m), real(u1), real(u2), real(u3),
                form);
}

// The four-corner Chinnery sum for a point (x, y) of the segment frame; dip in radians.
inline Gradient gradient(double x, double y, double dip, double d, double u1, double u2, double u3,
                         double l, double w, double lambda, double mu, Form form = Form::automatic) {
  const real s = sinq(real(dip)), c = cosq(real(dip));
  const real m = real(mu) / (real(lambda) + real(mu));
  const real X = x, Y = y, D = d, L = l, W = w;
  const real p = Y * c + D * s;
  const real q = Y * s - D * c;
  struct Corner {
    real xi, eta;
    int sign;
  };
  const Corner corners[4] = {{X, p, 1}, {X, p - W, -1}, {X - L, p, -1}, {X - L, p - W, 1}};
  Gradient sum;
  for (const Corner& k : corners) {
    const Gradient g = corner(k.xi, k.eta, s, c, q, m, real(u1), real(u2), real(u3), form);
    for (int i = 0; i < 9; ++i) {
      sum.dx[i] += k.sign * g.dx[i];
      sum.dy[i] += k.sign * g.dy[i];
    }
  }
  return sum;
}

}  // namespace korvel::quad_reference
