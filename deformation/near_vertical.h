#pragma once
// What the closed-form derivative kernels share: the place where a corner's
// formulas are replaced, the terms that stay finite on the line of a surface
// trace beyond the ends of the segment, and the near-vertical evaluation of
// the width, depth and dip derivatives.

#include <array>
#include <cmath>

#include "slip_response.h"

namespace korvel::near_vertical {

constexpr double kPi = 3.141592653589793;

// Below this |cos(dip)| (dips within about 5.7 degrees of vertical) the
// width, depth and dip derivatives are taken from the near-vertical forms of
// the displacement (see the functions below). The textbook corner terms
// carry parts of order 1/cos, 1/cos^2 and 1/cos^3 that only the Chinnery sum
// cancels; at this bound they cost at most eps/cos^3, about 2e-13 of the
// corner terms.
constexpr double kBand = 0.1;

// The nine entries of one corner's or one segment's derivative.
template <class T>
using Nine = std::array<T, 9>;

// R + a with R = sqrt(a^2 + b2). Where a < 0 the sum cancels (a point far
// beyond a corner along strike, or on the far side down-dip), and it is
// taken in the equivalent form b2 / (R - a), which keeps its precision.
template <class T>
inline T root_plus(T r, T a, T b2) {
  return a >= T(0) ? r + a : b2 / (r - a);
}

// The two corners of one edge (same eta = p - h, same q) at xi = x and
// xi = x - L enter the Chinnery sum with opposite signs. Where both xi have
// the same strict sign (the point lies beyond an end of the segment along
// strike) and the edge's (eta, q) is small against both |xi|, below an eighth
// of them (the point lies near the line of that edge, on the surface for an
// edge that reaches it),
// two terms of each corner are split into a part that depends on eta and q
// alone, the same at both corners and so cancelling in the sum, and a smooth
// rest, and only the rest is taken:
// - theta = arctan(xi eta / (q R)) = arctan(sign(xi) eta / q) + theta_r,
//   theta_r = -arctan(sign(xi) eta q rho^2 / ((R + |xi|)(q^2 R + |xi| eta^2))),
//   rho^2 = eta^2 + q^2;
// - for xi < 0, F3 = q / (R (R + xi)) = 2 q / rho^2 - q / (R (R + |xi|)).
// Both split-off parts grow like 1/rho: taken whole they are 0/0 on the line
// (eta = q = 0, R + xi = 0) and, near it, lose all digits to cancellation.
inline bool reduced_edge(double x, double xl, double eta, double q) {
  if (!((x < 0 && xl < 0) || (x > 0 && xl > 0))) return false;
  // Farther from the line the split-off parts are at most 8 times the rest,
  // and the plain terms lose no more than that many units of rounding.
  const double rho2 = 64 * (eta * eta + q * q);
  return rho2 < x * x && rho2 < xl * xl;
}

// theta_r of a corner (see reduced_edge); 0 on the line itself.
template <class T>
inline T reduced_theta(double xi, T eta, T q, T r) {
  using std::atan;
  const double a = std::fabs(xi);
  const T den = (r + a) * (q * q * r + a * eta * eta);
  if (den == T(0)) return T(0);
  const T v = eta * q * (eta * eta + q * q) / den;
  return xi > 0 ? -atan(v) : atan(v);
}

// The rate of theta_r along a change of the corner with eta, q and R changing
// at the rates eta_t, q_t, r_t (xi fixed):
//   [sign(xi) (eta_t q - eta q_t)(eta^2 |xi| - q^2 R) / (R + |xi|) - xi eta q r_t] / (q^2 R^2 + xi^2 eta^2),
// which tends to 0 on the line.
inline double reduced_theta_rate(double xi, double eta, double q, double r, double eta_t, double q_t,
                                 double r_t) {
  const double a = std::fabs(xi);
  const double den = q * q * r * r + xi * xi * eta * eta;
  if (den == 0) return 0.0;
  const double lead = (eta_t * q - eta * q_t) * (eta * eta * a - q * q * r) / (r + a);
  return ((xi > 0 ? lead : -lead) - xi * eta * q * r_t) / den;
}

// F3 less its split-off part, sign(xi) q / (R (R + |xi|)), and its rate
// (q and R changing at the rates q_t, r_t).
struct ReducedF3 {
  double f3, f3_rate;
};
inline ReducedF3 reduced_f3(double xi, double q, double r, double q_t, double r_t) {
  const double a = std::fabs(xi);
  const double sign = xi > 0 ? 1.0 : -1.0;
  const double rr = r * (r + a);
  return {sign * q / rr, sign * (q_t / rr - q * r_t * (2 * r + a) / (rr * rr))};
}

// The parameter that a near-vertical derivative is taken with respect to.
enum class Parameter { width, depth, dip };

// Near-vertical width, depth or dip derivative of one segment at the frame
// point (x, y): d the depth of the lower edge, l, w its length and width,
// m = mu / (lambda + mu), s and c the sine and cosine of the dip. Results as
// the kernels give them (slips and 1/(2 pi) included; the dip derivative per
// radian).
//
// The corner values are written so that nothing of order 1/cos(dip) is
// formed (the I terms of Okada's near-vertical rearrangement, with the
// parts that cancel between the two corners sharing xi left out) and
// differentiated exactly, by carrying the rate of change of every quantity
// beside its value (forward-mode differentiation). For a negative sine the
// same rectangle is described with the dip turned by 180 degrees. Accurate
// at every |cos(dip)| below kBand, the vertical dip included.
SlipResponse near_vertical_rate(Parameter parameter, double x, double y, double s, double c, double d, double u1,
                                double u2, double u3, double l, double w, double m);

}  // namespace korvel::near_vertical
