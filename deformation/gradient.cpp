#include "gradient.h"

#include <cmath>

namespace korvel {
namespace {

constexpr double kPi = 3.141592653589793;

// The kernel's tolerance: at or below it cos(dip) counts as zero (vertical
// forms) and R + eta as vanishing (terms over R + eta dropped).
constexpr double kTolerance = 1e-6;

// Below this |cos(dip)| (about 2.9 degrees from vertical) the general forms of
// K1, K3, J1 and J2 lose digits: each divides a difference that is itself of
// order cos(dip) by cos(dip), and J1, J2 do it twice, so a plain evaluation
// loses a factor 1/cos^2 of the precision. In this band they are evaluated in
// a rearranged, cancellation-free form instead.
constexpr double kNearVertical = 0.05;

// A corner with eta^2 + q^2 at or below this lies on the line of a surface
// trace: a top corner of a segment that reaches the surface, where eta = q = 0
// (and dt, the corner's depth, is 0 as well). There the term
// xi^3 dt / (R^3 (eta^2 + q^2)) and, for xi < 0, the terms over R + xi are
// 0/0; they take their limits along the surface, which are 0. Beyond the ends
// of the trace the field is smooth and these limits give its value. The bound
// (1e-10 in the length unit) only has to catch the rounding of eta and q for
// a point on the line; just outside it the terms are evaluated as they stand.
constexpr double kTraceLine2 = 1e-20;

// The auxiliary terms of one corner that depend on the form of the dip.
struct DipTerms {
  double K1, K3, J1, J2;
};

// Terms of one corner, results including the slip factors f1, f2, f3; s and c
// are the sine and cosine of the dip. See deru1_x.
SlipGradient corner_terms(double xi, double eta, double s, double c, double q, double m, double f1,
                          double f2, double f3) {
  const double xi2 = xi * xi;
  const double q2 = q * q;
  const double rho2 = eta * eta + q2;
  const double R = std::sqrt(xi2 + rho2);
  const double iR = 1.0 / R;
  const double iR3 = iR * iR * iR;
  const double yt = eta * c + q * s;
  const double dt = eta * s - q * c;

  // R + eta, without the cancellation of R and a negative eta.
  const double Reta = eta >= 0 ? R + eta : (xi2 + q2) / (R - eta);
  const bool regular = std::abs(Reta) > kTolerance;
  const double iReta = regular ? 1.0 / Reta : 0.0;  // terms over R + eta dropped when it vanishes
  const double iRReta = iR * iReta;
  const double Rdt = R + dt;
  const double iRdt = 1.0 / Rdt;
  const double Aeta = (2 * R + eta) * iR3 * iReta * iReta;

  // eta^2 + q^2 vanishes on the line of a surface trace (see kTraceLine2).
  const bool on_trace_line = rho2 <= kTraceLine2;
  const double irho2 = on_trace_line ? 0.0 : 1.0 / rho2;
  DipTerms k;
  const double abs_c = std::abs(c);
  if (abs_c < kNearVertical && s > 0 && regular) {
    // Near-vertical band, down to the vertical itself. With
    // cp = cos/(1 + sin) = (1 - sin)/cos and P = R cp + eta c + q s,
    //   (R + eta) - s (R + dt) = c P,
    //   q (R + dt) - yt (R + eta) = c (q R cp - G),  G = eta^2 + q^2 + eta R,
    // so cos(dip) divides out exactly; at cos(dip) = 0 these are the vertical
    // forms, and between they keep the terms of order cos(dip) that the
    // vertical forms lack.
    const double ops = 1.0 / (1.0 + s);
    const double cp = c * ops;
    const double P = R * cp + eta * c + s * q;
    // G without cancellation for eta < 0: (rho^4 - eta^2 R^2) / (rho^2 - eta R).
    const double G = eta >= 0 ? rho2 + eta * R : (rho2 * q2 - eta * eta * xi2) / (rho2 - eta * R);
    const double base = m * iR * iReta * iRdt;
    k.K1 = xi * P * base;
    k.K3 = (q * R * cp - G) * base;
    k.J1 = base * iRdt * (R * (eta * cp * Reta + q * (Reta + s * c * (eta * cp + q)) * ops) - G * P);
    k.J2 = xi * base * iRdt * (P * yt - s * R * Rdt * ops);
  } else if (!(abs_c > kTolerance)) {
    // Vertical forms (the limits of the general ones as cos(dip) tends to 0),
    // for a corner where R + eta vanishes.
    k.K1 = m * xi * q * iR * iRdt * iRdt;
    k.K3 = m * s * iRdt * (xi2 * iR * iRdt - 1);
    k.J1 = 0.5 * m * q * iRdt * iRdt * (2 * xi2 * iR * iRdt - 1);
    k.J2 = 0.5 * m * xi * s * iRdt * iRdt * (2 * q2 * iR * iRdt - 1);
  } else {
    const double t = s / c;
    k.K1 = (m * xi / c) * (iR * iRdt - s * iRReta);
    k.K3 = (m / c) * (q * iRReta - yt * iR * iRdt);
    k.J1 = (m / c) * (xi2 * iR * iRdt * iRdt - iRdt) - t * k.K3;
    k.J2 = (m / c) * xi * yt * iR * iRdt * iRdt - t * k.K1;
  }
  const double K1 = k.K1, K3 = k.K3, J1 = k.J1, J2 = k.J2;
  const double K2 = m * (q * c * iRReta - s * iR) - K3;
  const double J3 = -m * xi * iRReta - J2;
  const double J4 = -m * (c * iR + q * s * iRReta) - J1;

  const double s2 = s * s;
  const double sc = s * c;
  // xi^3 dt / (R^3 (eta^2 + q^2)): on the trace line dt vanishes with eta and q
  // (dt is the corner's depth), and the term's limit along the surface is 0.
  const double trace_term = xi2 * xi * dt * iR3 * irho2;

  // The four groups of terms over R + xi (in fy entries 5, 6, 8 and 9):
  //   G5 = yt^2 q Axi - 2 s yt / (R (R + xi)),  G6 = yt dt q Axi - 2 s dt / (R (R + xi)),
  //   G8 = (yt c - dt s) q^2 Axi - 2 s c q / (R (R + xi)),
  //   G9 = (yt s + dt c) q^2 Axi - 2 s^2 q / (R (R + xi)).
  double G5, G6, G8, G9;
  if (xi >= 0) {
    const double iRxi = 1.0 / (R + xi);
    const double iRRxi = iR * iRxi;
    const double Axi = (2 * R + xi) * iR3 * iRxi * iRxi;
    G5 = yt * yt * q * Axi - 2 * s * yt * iRRxi;
    G6 = yt * dt * q * Axi - 2 * s * dt * iRRxi;
    G8 = (yt * c - dt * s) * q2 * Axi - 2 * sc * q * iRRxi;
    G9 = (yt * s + dt * c) * q2 * Axi - 2 * s2 * q * iRRxi;
  } else {
    // Behind the corner along strike R + xi = (eta^2 + q^2) / (R - xi) is
    // small against R, and each pair of terms is of order 1/sqrt(eta^2 + q^2)
    // while their sum is of order sqrt(eta^2 + q^2) / xi^2. With D = R - xi
    // and eta^2 + q^2 = yt^2 + dt^2 the sums are, exactly,
    //   G = -xi/(R^3 rho^2) a - 2 D/(R rho^4) b,
    // a = yt^2 q, yt dt q, (yt c - dt s) q^2, (yt s + dt c) q^2 and
    // b = yt dt eta, dt^2 eta, q yt dt, q dt^2 in turn: no cancellation, and
    // on the trace line (rho = 0) they tend to 0 (irho2 = 0 there).
    const double ga = -xi * iR3 * irho2;
    const double gb = -2 * (R - xi) * iR * irho2 * irho2;
    G5 = ga * yt * yt * q + gb * yt * dt * eta;
    G6 = ga * yt * dt * q + gb * dt * dt * eta;
    G8 = ga * (yt * c - dt * s) * q2 + gb * q * yt * dt;
    G9 = ga * (yt * s + dt * c) * q2 + gb * q * dt * dt;
  }

  SlipGradient g;
  SlipResponse& fx = g.dx;
  SlipResponse& fy = g.dy;
  fx[0] = f1 * (xi2 * q * Aeta - J1 * s);
  fx[1] = f1 * (xi * q * c * iR3 + (xi * q2 * Aeta - J2) * s);
  fx[2] = f1 * ((xi * q * iR3 - K1) * s - xi * q2 * Aeta * c);
  fx[3] = f2 * (xi * q * iR3 + J3 * sc);
  fx[4] = f2 * (yt * q * iR3 + q * c * iRReta + J1 * sc);
  fx[5] = f2 * (dt * q * iR3 + q * s * iRReta + K3 * sc);
  fx[6] = f3 * (xi * q2 * Aeta + J3 * s2);
  fx[7] = f3 * (q2 * c * iR3 + q2 * q * Aeta * s + J1 * s2);
  fx[8] = f3 * (q2 * s * iR3 - q2 * q * Aeta * c + K3 * s2);

  fy[0] = f1 * (trace_term - (xi2 * xi * Aeta + J2) * s);
  fy[1] = f1 * (yt * q * c * iR3 +
                (q2 * q * Aeta * s - 2 * q * s * iRReta - (xi2 + eta * eta) * c * iR3 - J4) * s);
  fy[2] = f1 * (dt * q * c * iR3 + (xi2 * q * Aeta * c - s * iR + yt * q * iR3 - K2) * s);
  fy[3] = f2 * (yt * q * iR3 - s * iR + J1 * sc);
  fy[4] = f2 * (G5 - xi * c * iRReta * s + J2 * sc);
  fy[5] = f2 * (G6 - xi * s * iRReta * s + K1 * sc);
  fy[6] = f3 * (J1 * s2 - dt * q * iR3 - xi2 * q * Aeta * s);
  fy[7] = f3 * (G8 - (xi * q2 * Aeta - J2) * s2);
  fy[8] = f3 * (xi * q2 * Aeta * sc + G9 + K1 * s2);
  return g;
}

// One corner, choosing the description of the segment. Near a dip of -90
// degrees the general corner terms grow like 1/cos^2 and only their Chinnery
// sum stays finite, which costs all the digits. The same rectangle is also
// described with the dip turned by 180 degrees (sine and cosine negated): its
// up-dip axis, hanging wall and strike-slip sense are reversed, so the corner
// (xi, eta) of q becomes the corner (xi, -eta) of -q with -U1, taken with the
// opposite sign. The two descriptions differ corner by corner only by a
// function of xi, which the sums cancel, and the turned one lies in the
// near-vertical band where the rearranged forms are exact.
SlipGradient corner_in_frame(double xi, double eta, double s, double c, double q, double m,
                             double f1, double f2, double f3) {
  const double abs_c = std::abs(c);
  if (s < 0 && abs_c < kNearVertical) {
    SlipGradient g = corner_terms(xi, -eta, -s, -c, -q, m, -f1, f2, f3);
    for (int i = 0; i < 9; ++i) {
      g.dx[i] = -g.dx[i];
      g.dy[i] = -g.dy[i];
    }
    return g;
  }
  return corner_terms(xi, eta, s, c, q, m, f1, f2, f3);
}

}  // namespace

SlipGradient deru1_x(double xi, double eta, double dip, double q, double m, double u1, double u2,
                     double u3) {
  return corner_in_frame(xi, eta, std::sin(dip), std::cos(dip), q, m, u1 / (2 * kPi),
                         u2 / (2 * kPi), -u3 / (2 * kPi));
}

SlipGradient deru_x(double x, double y, double dip, double d, double u1, double u2, double u3,
                    double l, double w, double lambda, double mu) {
  const double m = mu / (lambda + mu);
  const double s = std::sin(dip);
  const double c = std::cos(dip);  // as computed: not set to 0 near vertical
  const double p = y * c + d * s;
  const double q = y * s - d * c;
  // The slip factors of the gradient terms have the opposite signs of the
  // displacement kernel's; the corner formulas are written for these.
  const double f1 = u1 / (2 * kPi);
  const double f2 = u2 / (2 * kPi);
  const double f3 = -u3 / (2 * kPi);

  // Chinnery: F = f(x, p) - f(x, p - W) - f(x - L, p) + f(x - L, p - W).
  const SlipGradient a = corner_in_frame(x, p, s, c, q, m, f1, f2, f3);
  const SlipGradient b = corner_in_frame(x, p - w, s, c, q, m, f1, f2, f3);
  const SlipGradient e = corner_in_frame(x - l, p, s, c, q, m, f1, f2, f3);
  const SlipGradient h = corner_in_frame(x - l, p - w, s, c, q, m, f1, f2, f3);
  SlipGradient sum;
  for (int i = 0; i < 9; ++i) {
    sum.dx[i] = ((a.dx[i] - b.dx[i]) - e.dx[i]) + h.dx[i];
    sum.dy[i] = ((a.dy[i] - b.dy[i]) - e.dy[i]) + h.dy[i];
  }
  return sum;
}

}  // namespace korvel
