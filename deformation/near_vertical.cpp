#include "near_vertical.h"

#include <cmath>

namespace korvel::near_vertical {
namespace {

// A value and its rate of change along one direction of the inputs.
struct Dual {
  double v = 0, t = 0;
  Dual() = default;
  Dual(double value, double rate = 0) : v(value), t(rate) {}
};

inline Dual operator+(Dual a, Dual b) { return {a.v + b.v, a.t + b.t}; }
inline Dual operator-(Dual a, Dual b) { return {a.v - b.v, a.t - b.t}; }
inline Dual operator-(Dual a) { return {-a.v, -a.t}; }
inline Dual operator*(Dual a, Dual b) { return {a.v * b.v, a.t * b.v + a.v * b.t}; }
inline Dual operator/(Dual a, Dual b) {
  const double q = a.v / b.v;
  return {q, (a.t - q * b.t) / b.v};
}
inline Dual operator+(Dual a, double b) { return {a.v + b, a.t}; }
inline Dual operator+(double a, Dual b) { return {a + b.v, b.t}; }
inline Dual operator-(Dual a, double b) { return {a.v - b, a.t}; }
inline Dual operator*(Dual a, double b) { return {a.v * b, a.t * b}; }
inline Dual operator*(double a, Dual b) { return {a * b.v, a * b.t}; }
inline Dual operator/(double a, Dual b) {
  const double q = a / b.v;
  return {q, -q * b.t / b.v};
}
inline bool operator==(Dual a, Dual b) { return a.v == b.v; }
inline bool operator>=(Dual a, Dual b) { return a.v >= b.v; }
// 1 / a.
inline Dual recip(Dual a) {
  const double v = 1 / a.v;
  return {v, -v * v * a.t};
}
// ln(a), given 1 / a.
inline Dual log(Dual a, Dual inv_a) { return {std::log(a.v), a.t * inv_a.v}; }
// sqrt(a) and 1 / sqrt(a).
struct Root {
  Dual root, inv;
};
inline Root root_and_inverse(Dual a) {
  const double r = std::sqrt(a.v);
  const double inv = 1 / r;
  return {{r, 0.5 * a.t * inv}, {inv, -0.5 * a.t * inv * inv * inv}};
}
inline Dual atan(Dual a) { return {std::atan(a.v), a.t / (1 + a.v * a.v)}; }

// atan(n / d), 0 where d = 0 (theta on q = 0, the convention of the
// displacement kernel), with the rate (n' d - n d') / (n^2 + d^2), which has
// no division by d; 0 where n = d = 0.
inline Dual atan_ratio(Dual n, Dual d) {
  const double den = n.v * n.v + d.v * d.v;
  return {d.v == 0 ? 0.0 : std::atan(n.v / d.v), den == 0 ? 0.0 : (n.t * d.v - n.v * d.t) / den};
}

// Horner sum of coef[0] + coef[1] x + ... + coef[N - 1] x^(N - 1).
template <int N>
inline double poly(const double* coef, double x) {
  double r = coef[N - 1];
  for (int k = N - 2; k >= 0; --k) r = coef[k] + x * r;
  return r;
}

// L1(z) = ln(1 + z) / z and H(z) = (1 / (1 + z) - L1(z)) / z, with L1' = H.
// Series below |z| = 0.1, where the closed forms cancel.
struct LogTerms {
  Dual l1, h;
};
inline LogTerms log_terms(Dual z) {
  const double x = z.v;
  double l1, h, hp;  // L1, H and H' at x
  // L1 = sum (-1)^k x^k / (k + 1); H = sum_{k>=1} (-1)^k k x^(k-1) / (k + 1);
  // H' = sum_{k>=2} (-1)^k k (k - 1) x^(k-2) / (k + 1). Ten terms carry them
  // to rounding below |x| = 0.01 (the argument is of order cos(dip)), twenty
  // below 0.1.
  static constexpr int kTerms = 20;
  struct Coefficients {
    double l1[kTerms], h[kTerms], hp[kTerms];
  };
  static const Coefficients coefficients = [] {
    Coefficients c{};
    for (int k = 0; k < kTerms; ++k) {
      const double sign = k % 2 ? -1.0 : 1.0;
      c.l1[k] = sign / (k + 1);
      c.h[k] = -sign * (k + 1) / (k + 2);
      c.hp[k] = sign * (k + 2) * (k + 1) / (k + 3);
    }
    return c;
  }();
  const double ax = std::fabs(x);
  if (ax < 0.01) {
    l1 = poly<10>(coefficients.l1, x);
    h = poly<10>(coefficients.h, x);
    hp = poly<10>(coefficients.hp, x);
  } else if (ax < 0.1) {
    l1 = poly<kTerms>(coefficients.l1, x);
    h = poly<kTerms>(coefficients.h, x);
    hp = poly<kTerms>(coefficients.hp, x);
  } else {
    l1 = std::log1p(x) / x;
    h = (1 / (1 + x) - l1) / x;
    hp = (-1 / ((1 + x) * (1 + x)) - 2 * h) / x;
  }
  return {{l1, h * z.t}, {h, hp * z.t}};
}

// T2(w) = (atan(w) - w) / w^3, so that atan(w) / w = 1 + w^2 T2(w). Series
// below |w| = 0.3.
inline Dual t2(Dual w) {
  const double x = w.v;
  double v, rate;
  // T2 = sum_k (-1)^(k+1) x^(2k) / (2k + 3); T2' = sum_{k>=1} (-1)^(k+1) 2k x^(2k-1) / (2k + 3).
  // Eight terms carry them to rounding below |x| = 0.03 (the argument is of
  // order cos(dip)), eighteen below 0.3.
  static constexpr int kTerms = 18;
  struct Coefficients {
    double v[kTerms], rate[kTerms];
  };
  static const Coefficients coefficients = [] {
    Coefficients c{};
    for (int k = 0; k < kTerms; ++k) {
      const double sign = k % 2 ? 1.0 : -1.0;
      c.v[k] = sign / (2 * k + 3);
      c.rate[k] = -sign * 2 * (k + 1) / (2 * k + 5);
    }
    return c;
  }();
  const double ax = std::fabs(x);
  if (ax < 0.3) {
    const double x2 = x * x;
    if (ax < 0.03) {
      v = poly<8>(coefficients.v, x2);
      rate = x * poly<8>(coefficients.rate, x2);
    } else {
      v = poly<kTerms>(coefficients.v, x2);
      rate = x * poly<kTerms>(coefficients.rate, x2);
    }
  } else {
    v = (std::atan(x) - x) / (x * x * x);
    rate = -(1 / (1 + x * x) + 3 * v) / x;
  }
  return {v, rate * w.t};
}

// The nine brackets of one corner (xi, eta) of q: the terms of Okada's (1985)
// surface displacement, equations (25) to (27), before the slip factors
// -U1 / (2 pi), -U2 / (2 pi) and U3 / (2 pi). s > 0 and c small, tau =
// c / (1 + s). The I terms are the near-vertical ones, with the parts
// m pi sign(xi c) / c - m xi / X of I5 and -(s / c) times that of I1 left out:
// they depend on xi, q and the dip alone and cancel between the two corners
// that share xi. With reduced, theta and F3 lose the parts that cancel between
// the two corners of one edge (see reduced_edge).
//
// With z = (dt - eta) / (R + eta) = c zc, so that R + dt = (R + eta)(1 + z),
//   I4 = m (zc L1(z) + tau ln(R + eta)),
//   I3 = m (eta / (R + dt) - ln(R + eta) / (1 + s) + s q zc H(z) / (R + eta)
//           - s eta L1(z) / ((1 + s)(R + eta))),
//   I2 = -m ln(R + eta) - I3.
// With B = xi (R + X), A = eta (X + q c) + X (R + X) s > 0 and w = B c / A
// (the argument of the arctangent of I5 is 1 / w),
//   I5 = m xi / X - 2 m (B / A)(1 + w^2 T2(w)),
//   I1 = m xi Ec / (X A (R + dt)) + 2 m s (B / A)^2 w T2(w),
// where Ec = -X (R + X - eta) K - A1 (X + s (R + dt)), K = tau (R + eta) + g
// - c tau g, g = eta tau + q, A1 = eta q - tau X (R + X): the bracket of I1
// over 1/c has its part of order 1 cancel exactly (R^2 = X^2 + eta^2) and is
// c Ec. Where A <= 0 (not met near a vertical dip but at the singular places)
// I5 and I1 are the general forms less the same parts.
// The sine and cosine of the dip and what the corners form from them alone.
struct Trig {
  Dual s, c;
  Dual tau;      // c / (1 + s)
  Dual inv_ops;  // 1 / (1 + s)
  Dual sc, ss;   // s c, s^2
};

Trig trig_of(Dual s, Dual c) {
  Trig g;
  g.s = s;
  g.c = c;
  g.inv_ops = recip(1 + s);
  g.tau = c * g.inv_ops;
  g.sc = s * c;
  g.ss = s * s;
  return g;
}

Nine<Dual> corner_brackets(double xi, Dual eta, Dual q, const Trig& g, double m, bool reduced) {
  const Dual s = g.s, c = g.c, tau = g.tau;
  const double xi2 = xi * xi;
  const Dual q2 = q * q;
  const Dual rho2 = eta * eta + q2;
  const Root rr = root_and_inverse(xi2 + rho2);
  const Dual r = rr.root, inv_r = rr.inv;
  const Root rx_ = root_and_inverse(xi2 + q2);
  const Dual x = rx_.root, inv_x = rx_.inv;
  const Dual reta = root_plus(r, eta, xi2 + q2);
  const Dual inv_reta = recip(reta);
  const Dual yt = eta * c + q * s;
  const Dual dt = eta * s - q * c;
  const Dual q_r = q * inv_r;
  const Dual f1 = q_r * inv_reta;
  const Dual f3 = reduced && xi < 0 ? -q_r * recip(r - xi) : q_r * recip(root_plus(r, Dual(xi), rho2));
  const Dual theta = reduced ? reduced_theta(xi, eta, q, r) : atan_ratio(xi * eta, q * r);

  const Dual zc = -(q + eta * tau) * inv_reta;
  const LogTerms lz = log_terms(c * zc);
  const Dual leta = log(reta, inv_reta);
  const Dual one_z = 1 + c * zc;
  const Dual rdt = reta * one_z;
  const Dual inv_rdt = inv_reta * recip(one_z);
  const Dual i4 = m * (zc * lz.l1 + tau * leta);
  const Dual i3 = m * (eta * inv_rdt - leta * g.inv_ops + s * (q * zc * lz.h - eta * lz.l1 * g.inv_ops) * inv_reta);
  const Dual i2 = -m * leta - i3;
  Dual i5, i1;
  if (xi != 0) {
    const Dual rx = r + x;
    const Dual b = xi * rx;
    const Dual a = eta * (x + q * c) + x * rx * s;
    if (a.v > 0) {
      const Dual inv_a = recip(a);
      const Dual ba = b * inv_a;
      const Dual w = ba * c;
      const Dual tw = t2(w);
      const Dual gg = eta * tau + q;
      const Dual k = tau * reta + gg - c * tau * gg;
      const Dual a1 = eta * q - tau * x * rx;
      const Dual ec = -x * (rx - eta) * k - a1 * (x + s * rdt);
      const Dual m_xi_x = m * xi * inv_x;
      i5 = m_xi_x - 2 * m * ba * (1 + w * w * tw);
      i1 = m_xi_x * ec * inv_a * inv_rdt + 2 * m * s * ba * ba * w * tw;
    } else {
      const double left_out = m * kPi * ((xi > 0) == (c.v > 0) ? 1.0 : -1.0);
      i5 = 2 * m * atan(a / (b * c)) / c - left_out / c + m * xi * inv_x;
      i1 = -m * xi * inv_rdt / c - s * i5 / c;
    }
  }

  const Dual sc = g.sc, ss = g.ss;
  const Dual q_reta = q * inv_reta;
  Nine<Dual> bb;
  bb[0] = xi * f1 + theta + i1 * s;
  bb[1] = yt * f1 + q_reta * c + i2 * s;
  bb[2] = dt * f1 + q_reta * s + i4 * s;
  bb[3] = q_r - i3 * sc;
  bb[4] = yt * f3 + theta * c - i1 * sc;
  bb[5] = dt * f3 + theta * s - i5 * sc;
  bb[6] = q * f1 - i3 * ss;
  bb[7] = -(dt * f3) - s * xi * f1 + s * theta - i1 * ss;
  bb[8] = yt * f3 + c * xi * f1 - c * theta - i5 * ss;
  return bb;
}

// Rates of the inputs along the parameter varied: of p (the point's
// eta at h = 0) and q, of the offset h of each edge, and of the dip's sine
// and cosine. The sine and cosine themselves are those of the description
// used (the dip turned by 180 degrees when its sine is negative).
struct Rates {
  double p_t, q_t, h_t[2], s_t, c_t;
};

}  // namespace

// The derivative of the segment's displacement: the Chinnery sum
// f(x, p) - f(x, p - W) - f(x - L, p) + f(x - L, p - W) differentiated corner
// by corner, slips and 1/(2 pi) included.
SlipResponse near_vertical_rate(Parameter parameter, double x, double y, double s, double c, double d, double u1,
                                double u2, double u3, double l, double w, double m) {
  // A negative sine: the same rectangle described with the dip turned by 180
  // degrees (sine, cosine, p, q and the edge offsets negated); its corner
  // values differ from the original ones by functions of xi, p, q and the dip
  // that cancel between the corners sharing xi, with the dip-slip and
  // opening senses reversed.
  const bool turned = s < 0;
  const double sense = turned ? -1.0 : 1.0;
  s *= sense;
  c *= sense;
  const double p = y * c + d * s;
  const double q = y * s - d * c;
  const double h[2] = {0.0, sense * w};
  Rates rt{};
  switch (parameter) {
    case Parameter::width:
      rt.h_t[1] = sense;
      break;
    case Parameter::depth:
      rt.p_t = s;
      rt.q_t = -c;
      break;
    case Parameter::dip:
      rt.p_t = -q;
      rt.q_t = p;
      rt.s_t = c;
      rt.c_t = -s;
      break;
  }
  const Trig trig = trig_of(Dual(s, rt.s_t), Dual(c, rt.c_t));
  const Dual qd(q, rt.q_t);
  const double factor[3] = {-u1 / (2 * kPi), -sense * u2 / (2 * kPi), sense * u3 / (2 * kPi)};
  const double xis[2] = {x, x - l};
  SlipResponse out{};
  for (int edge = parameter == Parameter::width ? 1 : 0; edge < 2; ++edge) {
    const Dual eta(p - h[edge], rt.p_t - rt.h_t[edge]);
    const bool reduced = reduced_edge(xis[0], xis[1], eta.v, q);
    for (int end = 0; end < 2; ++end) {
      const double sign = (edge == end) ? 1.0 : -1.0;  // + - - + over (x, p), (x, p - W), (x - L, p), (x - L, p - W)
      const Nine<Dual> b = corner_brackets(xis[end], eta, qd, trig, m, reduced);
      for (int i = 0; i < 9; ++i) out[i] += sign * factor[i / 3] * b[i].t;
    }
  }
  return out;
}

}  // namespace korvel::near_vertical
