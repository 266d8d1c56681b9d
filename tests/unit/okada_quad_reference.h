#pragma once
// Quadruple-precision evaluation of Okada's (1985) surface displacement for a
// rectangular source, written straight from the closed-form expressions with
// no rearrangement: the same corner terms, the same guards (tolerance 1e-8)
// and the same Chinnery combination as the double-precision kernel, but
// evaluated in __float128 (about 34 significant digits). It serves the tests
// as an independent, essentially exact value of what the kernel should
// return: the cancellations that cost the double-precision kernel its digits
// (near-vertical dips, R + xi behind a segment's origin off the line of a
// surface trace) are harmless at this precision. On request (Limits::exact)
// the corner terms take the closed form's own limits instead of the kernel's
// guards, for central differences that step across the guarded places.
//
// Header-only, inline functions; link with -lquadmath.

#include <array>
#include <cmath>
#include <quadmath.h>

namespace korvel::quad_reference {

using quad = __float128;
using QuadResponse = std::array<quad, 9>;

inline constexpr quad tolerance = 1e-8Q;

// How the corner terms treat the places where their expressions are 0/0 or
// cancel. `mirrored`: as the double-precision kernel does, theta dropped and
// R + eta taken as vanishing within the tolerance 1e-8, R + xi and R + eta
// summed plainly. `exact`: the closed form itself, theta dropped only at
// q = 0 exactly, R + xi and R + eta formed without cancellation where the
// plain sum cancels (behind a corner, xi or eta < 0: R + xi =
// (eta^2 + q^2) / (R - xi)), R + eta vanishing only when it is exactly 0.
// Central differences need `exact` wherever a step crosses |q| < 1e-8 or the
// point lies on a line where R + xi = 0 (the surface trace line beyond the
// origin end of a segment that reaches the surface).
enum class Limits { mirrored, exact };

inline quad abs_q(quad v) { return v < 0 ? -v : v; }

// Terms of one Chinnery corner (xi, eta), each triple scaled by its slip and
// 1/(2 pi), in the order (x, y, z) for U1, U2, U3. y and d are the point's
// frame coordinate and the depth of the lower edge; s and c the sine and
// cosine of the dip; m = mu / (lambda + mu). A slip that is zero gives an
// exactly zero triple.
inline QuadResponse chin(quad y, quad s, quad c, quad m, quad xi, quad eta, quad d,
                         quad u1, quad u2, quad u3, quad vertical_below = tolerance,
                         Limits limits = Limits::mirrored) {
  const quad pi = M_PIq;
  const quad q = y * s - d * c;
  const quad yt = eta * c + q * s;
  const quad dt = eta * s - q * c;
  const quad r2 = xi * xi + eta * eta + q * q;
  const quad R = r2 <= tolerance ? 0 : sqrtq(r2);
  const quad x2 = xi * xi + q * q;
  const quad X = x2 <= tolerance ? 0 : sqrtq(x2);
  const quad a1 = -u1 / (2 * pi);
  const quad a2 = -u2 / (2 * pi);
  const quad a3 = u3 / (2 * pi);

  const bool exact = limits == Limits::exact;
  // R + v for v = xi or eta, the other two coordinates' squares summing to o2.
  const auto r_plus = [&](quad v, quad o2) { return exact && v < 0 ? o2 / (R - v) : R + v; };
  const quad rxi = r_plus(xi, eta * eta + q * q);
  const quad reta = r_plus(eta, xi * xi + q * q);
  const bool vanish = exact ? reta == 0 : abs_q(reta) < tolerance;
  const quad leta = vanish ? -logq(R - eta) : logq(reta);
  const quad theta = (exact ? q == 0 : abs_q(q) < tolerance) ? 0 : atanq(xi * eta / (q * R));

  quad i1, i2, i3, i4, i5;
  if (abs_q(c) < vertical_below) {
    const quad rd = R + dt;
    i1 = -(m / 2) * xi * q / (rd * rd);
    i3 = (m / 2) * (eta / rd + yt * q / (rd * rd) - leta);
    i4 = -m * q / rd;
    i5 = abs_q(xi) < tolerance ? 0 : -m * xi * s / rd;
    i2 = -m * leta - i3;
  } else {
    const quad rd = R + dt;
    i5 = abs_q(xi) < tolerance
             ? 0
             : (2 * m / c) * atanq((eta * (X + q * c) + X * (R + X) * s) / (xi * (R + X) * c));
    i4 = (m / c) * (logq(rd) - s * leta);
    i3 = m * (yt / (c * rd) - leta) + (s / c) * i4;
    i2 = -m * leta - i3;
    i1 = -m * xi / (c * rd) - (s / c) * i5;
  }

  QuadResponse f{};
  if (u1 != 0) {
    if (!vanish) {
      f[0] = a1 * (xi * q / (R * reta) + theta + i1 * s);
      f[1] = a1 * (yt * q / (R * reta) + q * c / reta + i2 * s);
      f[2] = a1 * (dt * q / (R * reta) + q * s / reta + i4 * s);
    } else {
      f[0] = a1 * (theta + i1 * s);
      f[1] = a1 * (i2 * s);
      f[2] = a1 * (i4 * s);
    }
  }
  if (u2 != 0) {
    f[3] = a2 * (q / R - i3 * s * c);
    f[4] = a2 * (yt * q / (R * rxi) + theta * c - i1 * s * c);
    f[5] = a2 * (dt * q / (R * rxi) + theta * s - i5 * s * c);
  }
  if (u3 != 0) {
    if (!vanish) {
      f[6] = a3 * (q * q / (R * reta) - i3 * s * s);
      f[7] = a3 * (-dt * q / (R * rxi) - s * (xi * q / (R * reta) - theta) - i1 * s * s);
      f[8] = a3 * (yt * q / (R * rxi) + c * (xi * q / (R * reta) - theta) - i5 * s * s);
    } else {
      f[6] = a3 * (-i3 * s * s);
      f[7] = a3 * (-dt * q / (R * rxi) + s * theta - i1 * s * s);
      f[8] = a3 * (yt * q / (R * rxi) - c * theta - i5 * s * s);
    }
  }
  return f;
}

// The Chinnery sum f(x, p) - f(x, p - W) - f(x - L, p) + f(x - L, p - W)
// before small entries are set to zero, for a dip given by its sine s and
// cosine c; m = mu / (lambda + mu); the corner terms' limits as `limits` says.
inline QuadResponse okada_patch_sc_unzeroed(quad u1, quad u2, quad u3, quad x, quad y, quad l, quad w,
                                            quad d, quad s, quad c, quad m, Limits limits = Limits::mirrored) {
  const quad p = y * c + d * s;
  const auto corner = [&](quad xi, quad eta) { return chin(y, s, c, m, xi, eta, d, u1, u2, u3, tolerance, limits); };
  const QuadResponse f1 = corner(x, p);
  const QuadResponse f2 = corner(x, p - w);
  const QuadResponse f3 = corner(x - l, p);
  const QuadResponse f4 = corner(x - l, p - w);
  QuadResponse u{};
  for (int i = 0; i < 9; ++i) u[i] = ((f1[i] - f2[i]) - f3[i]) + f4[i];
  return u;
}

// The exact sine and cosine of the angle that the kernel forms from a dip in
// degrees: the dip taken in (-180, 180] by whole turns (exactly), then
// dip * pi / 180 in double arithmetic with pi = 3.141592653589793; within
// 1e-8 degrees of +-90 the cosine is exactly 0.
struct DipTrig {
  quad s, c;
};
inline DipTrig dip_trig(double dip_deg) {
  if (!(dip_deg > -180 && dip_deg <= 180)) {
    dip_deg = std::remainder(dip_deg, 360.0);
    if (dip_deg == -180) dip_deg = 180;
  }
  const double angle = dip_deg * 3.141592653589793 / 180;
  const quad a = angle;
  DipTrig t;
  t.s = sinq(a);
  t.c = abs_q(abs_q(quad(dip_deg)) - 90) <= tolerance ? 0 : cosq(a);
  return t;
}

// As okada_patch_sc_unzeroed, the dip in degrees.
inline QuadResponse okada_patch_unzeroed(quad u1, quad u2, quad u3, quad x, quad y, quad l, quad w, quad d,
                                         double dip_deg, quad lambda, quad mu, Limits limits = Limits::mirrored) {
  const DipTrig t = dip_trig(dip_deg);
  return okada_patch_sc_unzeroed(u1, u2, u3, x, y, l, w, d, t.s, t.c, mu / (lambda + mu), limits);
}

// The displacement of one surface point, entries below 1e-8 in magnitude set to 0.
inline QuadResponse okada_patch(quad u1, quad u2, quad u3, quad x, quad y, quad l, quad w, quad d,
                                double dip_deg, quad lambda, quad mu) {
  QuadResponse u = okada_patch_unzeroed(u1, u2, u3, x, y, l, w, d, dip_deg, lambda, mu);
  for (quad& v : u)
    if (abs_q(v) < tolerance) v = 0;
  return u;
}

inline std::array<double, 9> to_double(const QuadResponse& u) {
  std::array<double, 9> r{};
  for (int i = 0; i < 9; ++i) r[i] = static_cast<double>(u[i]);
  return r;
}

}  // namespace korvel::quad_reference
