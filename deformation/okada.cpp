#include "okada.h"

#include <cmath>

namespace korvel {
namespace {

constexpr double kPi = 3.141592653589793;
// The kernel's one tolerance, in the length unit for lengths, squared lengths
// and displacements alike.
constexpr double kTol = 1e-8;

// Below this |cos(dip)| (about 2.9 degrees from vertical) and above kTol, with
// sin(dip) > 0, the I terms are evaluated from the near-vertical
// rearrangement. Their general forms carry, at each corner, parts of order
// 1/cos and 1/cos^2 that cancel only in the Chinnery sum, so that rounding
// grows like 1e-16/cos^2 relative to the result; at this bound that is still
// below 1e-11.
constexpr double kNearVerticalCos = 0.35;

enum Form : int { kGeneral = 0, kNearVertical = 1, kVertical = 2 };

// Values shared by the four corners of one point.
struct Frame {
  double s = 0, c = 0, m = 0, q = 0;
  double sc = 0, ss = 0;  // s c, s^2
  double m_c = 0;         // m / c
  double two_m_c = 0;     // 2 m / c
  double s_c = 0;         // s / c
  double tau = 0;         // c / (1 + s): (1 - s) = c tau without cancellation
};

Frame make_frame(double s, double c, double m) {
  Frame f;
  f.s = s;
  f.c = c;
  f.m = m;
  f.sc = s * c;
  f.ss = s * s;
  if (c != 0) {
    f.m_c = m / c;
    f.two_m_c = 2 * m / c;
    f.s_c = s / c;
  }
  f.tau = c / (1 + s);
  return f;
}

struct ITerms {
  double i1, i2, i3, i4, i5;
};

// The I terms for a vertical segment (Okada 1985, equation (29)).
inline ITerms vertical_terms(const Frame& g, double xi, double eta, double R, double yt, double dt,
                             double leta) {
  const double m = g.m, q = g.q;
  const double rd = R + dt;
  ITerms t;
  t.i1 = -(m / 2) * xi * q / (rd * rd);
  t.i3 = (m / 2) * (eta / rd + yt * q / (rd * rd) - leta);
  t.i4 = -m * q / rd;
  t.i5 = std::fabs(xi) < kTol ? 0.0 : -m * xi * g.s / rd;
  t.i2 = -m * leta - t.i3;
  return t;
}

// The general I terms (Okada 1985, equation (28)).
inline ITerms general_terms(const Frame& g, double xi, double eta, double R, double X, double yt,
                            double dt, double leta) {
  const double m = g.m, q = g.q, s = g.s, c = g.c;
  const double rd = R + dt;
  ITerms t;
  t.i5 = std::fabs(xi) < kTol
             ? 0.0
             : g.two_m_c * std::atan((eta * (X + q * c) + X * (R + X) * s) / (xi * (R + X) * c));
  t.i4 = g.m_c * (std::log(rd) - s * leta);
  t.i3 = m * (yt / (c * rd) - leta) + g.s_c * t.i4;
  t.i2 = -m * leta - t.i3;
  t.i1 = -m * xi / (c * rd) - g.s_c * t.i5;
  return t;
}

// The I terms near a vertical dip, for the Chinnery sum only.
//
// I3 and I4 are the general ones rewritten without division of a small
// difference by c: with z = (dt - eta) / (R + eta), so that R + dt =
// (R + eta)(1 + z) and z is of order c,
//   I4 = m (z/c log1p(z)/z + c/(1 + s) Leta),
//   I3 = m (eta/(R + dt) - Leta) + m s (q (z/c) H(z) / (R + eta) + (Leta - eta log1p(z)/z / (R + eta)) / (1 + s)).
// I5 and I1 leave out the parts m pi sign(xi c)/c - m xi/X of I5 and
// -(s/c) times that of I1: they depend on xi and q alone, so they are equal at
// the two corners that share xi and cancel in the Chinnery sum. What remains
// is written so that nothing of order 1/c is formed:
//   I5 = m xi/X - 2 m (B/A) atan(w)/w, with A and B the numerator and the
//   denominator over c of the general arctangent's argument and w = B c / A;
//   I1 = -m xi (N/(c X A (R + dt)) - 2 s (R + X) w (B/A) T2(w) / A),
// where N/c is the expansion, cancelled analytically, of
// c X A (R + dt) (1/(R + dt) + s/X - 2 s (R + X)/A) / c.
// Corners where this does not apply (R or X taken as 0, R + eta vanishing,
// A <= 0) take the general forms less the same cancelling parts, so that the
// sum stays consistent.
inline ITerms near_vertical_terms(const Frame& g, double xi, double eta, double R, double X, double yt,
                                  double dt, double reta, bool vanish, double leta) {
  const double m = g.m, q = g.q, s = g.s, c = g.c, tau = g.tau;
  ITerms t;
  const bool regular = R > 0 && !vanish;
  double rd;
  if (regular) {
    const double zc = -(q + eta * tau) / reta;
    const double z = zc * c;
    const double lz = std::log1p(z);
    const double l1 = z != 0 ? lz / z : 1.0;
    // (1/(1+z) - log1p(z)/z) / z = -1/2 + 2z/3 - 3z^2/4 + ...
    double h;
    if (std::fabs(z) < 1e-2) {
      h = 9.0 / 10.0;
      h = 8.0 / 9.0 - z * h;
      h = 7.0 / 8.0 - z * h;
      h = 6.0 / 7.0 - z * h;
      h = 5.0 / 6.0 - z * h;
      h = 4.0 / 5.0 - z * h;
      h = 3.0 / 4.0 - z * h;
      h = 2.0 / 3.0 - z * h;
      h = -(1.0 / 2.0 - z * h);
    } else {
      h = (z - (1 + z) * lz) / (z * z * (1 + z));
    }
    rd = reta * (1 + z);
    t.i4 = m * (zc * l1 + tau * leta);
    t.i3 = m * (eta / rd - leta) + m * s * (q * zc * h / reta + (leta - eta * l1 / reta) / (1 + s));
  } else {
    rd = R + dt;
    t.i4 = g.m_c * (std::log(rd) - s * leta);
    t.i3 = m * (yt / (c * rd) - leta) + g.s_c * t.i4;
  }
  t.i2 = -m * leta - t.i3;

  if (std::fabs(xi) < kTol) {
    t.i5 = 0.0;
    t.i1 = -m * xi / (c * rd);
    return t;
  }
  const double rx = R + X;
  const double jj = X * rx;
  const double a = eta * (X + q * c) + jj * s;
  if (regular && X > 0 && a > 0) {
    const double b = xi * rx;
    const double ba = b / a;
    const double w = ba * c;
    const double at = std::atan(w);
    const double t1 = w != 0 ? at / w : 1.0;
    // (atan(w) - w) / w^3 = -1/3 + w^2/5 - w^4/7 + ...
    double t2;
    if (std::fabs(w) < 1e-2) {
      const double w2 = w * w;
      t2 = 1.0 / 11.0;
      t2 = 1.0 / 9.0 - w2 * t2;
      t2 = 1.0 / 7.0 - w2 * t2;
      t2 = 1.0 / 5.0 - w2 * t2;
      t2 = -(1.0 / 3.0 - w2 * t2);
    } else {
      t2 = (at - w) / (w * w * w);
    }
    t.i5 = m * xi / X - 2 * m * ba * t1;
    const double sigma = c * tau;
    const double kk = X * (eta - R - X);
    const double pe = reta * eta;
    const double nc = q * (pe + jj) + tau * X * X * eta - sigma * q * (pe - kk) +
                      (1 - sigma) * (-tau * X * (R * R + R * X + eta * eta) + sigma * q * (jj - eta * eta) +
                                     eta * jj * sigma * tau - eta * q * q * c);
    t.i1 = -m * xi * (nc / (X * a * rd) - 2 * s * rx * w * ba * t2 / a);
    return t;
  }
  // General forms less the parts that cancel between the corners sharing xi.
  const double i5 = g.two_m_c * std::atan((eta * (X + q * c) + X * rx * s) / (xi * rx * c));
  const double cancel5 = m * kPi / c * ((xi > 0) == (c > 0) ? 1.0 : -1.0) - (X > 0 ? m * xi / X : 0.0);
  t.i5 = i5 - cancel5;
  t.i1 = -m * xi / (c * rd) - g.s_c * i5 + g.s_c * cancel5;
  return t;
}

// The nine bracketed terms of one corner (Okada 1985, equations (25) to
// (27)), before the slip factors.
template <int F>
inline void corner_terms(const Frame& g, double xi, double eta, double X, double* b) {
  const double s = g.s, c = g.c, q = g.q;
  const double xi2 = xi * xi, eta2 = eta * eta, q2 = q * q;
  const double r2 = xi2 + eta2 + q2;
  const double R = r2 <= kTol ? 0.0 : std::sqrt(r2);
  const double yt = eta * c + q * s;
  const double dt = eta * s - q * c;
  // R + eta and R + xi: for a negative eta or xi the sum of R and a number
  // of nearly the same size and opposite sign is taken from
  // R^2 - eta^2 = xi^2 + q^2 (and likewise for xi) instead; behind a
  // segment's origin along strike and near a surface trace the plain sum
  // loses most of its digits.
  const double reta = (eta < 0 && R > 0) ? (xi2 + q2) / (R - eta) : R + eta;
  const double rxi = (xi < 0 && R > 0) ? (eta2 + q2) / (R - xi) : R + xi;
  const bool vanish = std::fabs(reta) < kTol;
  const double leta = vanish ? -std::log(R - eta) : std::log(reta);
  const double theta = std::fabs(q) < kTol ? 0.0 : std::atan(xi * eta / (q * R));

  ITerms t;
  if constexpr (F == kVertical) {
    t = vertical_terms(g, xi, eta, R, yt, dt, leta);
  } else if constexpr (F == kNearVertical) {
    t = near_vertical_terms(g, xi, eta, R, X, yt, dt, reta, vanish, leta);
  } else {
    t = general_terms(g, xi, eta, R, X, yt, dt, leta);
  }

  const double qx = q / (R * rxi);
  b[3] = q / R - t.i3 * g.sc;
  b[4] = yt * qx + theta * c - t.i1 * g.sc;
  b[5] = dt * qx + theta * s - t.i5 * g.sc;
  if (!vanish) {
    const double qe = q / (R * reta);
    const double qr = q / reta;
    const double xqe = xi * qe;
    b[0] = xqe + theta + t.i1 * s;
    b[1] = yt * qe + qr * c + t.i2 * s;
    b[2] = dt * qe + qr * s + t.i4 * s;
    b[6] = q * qe - t.i3 * g.ss;
    b[7] = -dt * qx - s * (xqe - theta) - t.i1 * g.ss;
    b[8] = yt * qx + c * (xqe - theta) - t.i5 * g.ss;
  } else {
    // R + eta vanishes: the terms over it are dropped.
    b[0] = theta + t.i1 * s;
    b[1] = t.i2 * s;
    b[2] = t.i4 * s;
    b[6] = -t.i3 * g.ss;
    b[7] = -dt * qx + s * theta - t.i1 * g.ss;
    b[8] = yt * qx - c * theta - t.i5 * g.ss;
  }
}

inline double pair_x(double xi, double q) {
  const double x2 = xi * xi + q * q;
  return x2 <= kTol ? 0.0 : std::sqrt(x2);
}

// The Chinnery sum of the bracketed terms.
template <int F>
inline void chinnery_sum(const Frame& g, double x, double p, double pw, double l, double* sum) {
  const double xl = x - l;
  const double x_near = pair_x(x, g.q);
  const double x_far = pair_x(xl, g.q);
  double b1[9], b2[9], b3[9], b4[9];
  corner_terms<F>(g, x, p, x_near, b1);
  corner_terms<F>(g, x, pw, x_near, b2);
  corner_terms<F>(g, xl, p, x_far, b3);
  corner_terms<F>(g, xl, pw, x_far, b4);
  for (int i = 0; i < 9; ++i) sum[i] = ((b1[i] - b2[i]) - b3[i]) + b4[i];
}

inline double zero_small(double v) { return std::fabs(v) < kTol ? 0.0 : v; }

// The frame coordinates of the point that the corners share, from the dip's
// sine and cosine each given as a double and its rounding error: q = y s - d c,
// p = y c + d s and p - W, with error-free products. Near the surface trace of
// a segment that reaches the surface q and p - W are small differences of
// nearly equal products, and the displacement there changes by its full step
// over a distance of the order of q: formed plainly they would keep only the
// rounding errors of the products and of the sine and cosine themselves.
struct PointFrame {
  double q, p, pw;
};

inline PointFrame point_frame(double y, double d, double w, double s, double s_lo, double c, double c_lo) {
  PointFrame f;
  const double ys = y * s, ys_err = std::fma(y, s, -ys);
  const double dc = d * c, dc_err = std::fma(d, c, -dc);
  f.q = (ys - dc) + ((ys_err - dc_err) + (y * s_lo - d * c_lo));
  const double yc = y * c, yc_err = std::fma(y, c, -yc);
  const double ds = d * s, ds_err = std::fma(d, s, -ds);
  const double hi = yc + ds;
  const double v = hi - yc;
  const double hi_err = (yc - (hi - v)) + (ds - v);  // hi + hi_err = yc + ds exactly
  const double lo = hi_err + ((yc_err + ds_err) + (y * c_lo + d * s_lo));
  f.p = hi + lo;
  f.pw = (hi - w) + lo;
  return f;
}

}  // namespace

OkadaSegment okada_segment(double u1, double u2, double u3, double l, double w, double d, double dip,
                           double lambda, double mu) {
  OkadaSegment g;
  g.l = l;
  g.w = w;
  g.d = d;
  const double angle = dip * kPi / 180;
  g.sin_dip = std::sin(angle);
  g.cos_dip = std::fabs(std::fabs(dip) - 90) <= kTol ? 0.0 : std::cos(angle);
  // The rounding errors of the double sine and cosine of the angle, from the
  // extended-precision functions (zero where long double is double).
  const long double sl = std::sin(static_cast<long double>(angle));
  const long double cl = std::cos(static_cast<long double>(angle));
  g.sin_lo = static_cast<double>(sl - static_cast<long double>(g.sin_dip));
  g.cos_lo = g.cos_dip == 0 ? 0.0 : static_cast<double>(cl - static_cast<long double>(g.cos_dip));
  g.m = mu / (lambda + mu);
  g.a1 = -u1 / (2 * kPi);
  g.a2 = -u2 / (2 * kPi);
  g.a3 = u3 / (2 * kPi);
  g.has_u1 = u1 != 0;
  g.has_u2 = u2 != 0;
  g.has_u3 = u3 != 0;
  const double ac = std::fabs(g.cos_dip);
  if (ac < kTol)
    g.form = kVertical;
  else if (ac < kNearVerticalCos && g.sin_dip > 0)
    g.form = kNearVertical;
  else
    g.form = kGeneral;
  return g;
}

SlipResponse okada_patch(const OkadaSegment& g, double x, double y) {
  Frame f = make_frame(g.sin_dip, g.cos_dip, g.m);
  const PointFrame pf = point_frame(y, g.d, g.w, g.sin_dip, g.sin_lo, g.cos_dip, g.cos_lo);
  f.q = pf.q;
  const double p = pf.p, pw = pf.pw;
  double sum[9];
  switch (g.form) {
    case kVertical:
      chinnery_sum<kVertical>(f, x, p, pw, g.l, sum);
      break;
    case kNearVertical:
      chinnery_sum<kNearVertical>(f, x, p, pw, g.l, sum);
      break;
    default:
      chinnery_sum<kGeneral>(f, x, p, pw, g.l, sum);
      break;
  }
  SlipResponse u{};
  const double a[3] = {g.a1, g.a2, g.a3};
  const bool has[3] = {g.has_u1, g.has_u2, g.has_u3};
  for (int j = 0; j < 3; ++j) {
    if (!has[j]) continue;
    for (int k = 0; k < 3; ++k) u[3 * j + k] = zero_small(a[j] * sum[3 * j + k]);
  }
  return u;
}

SlipResponse okada_patch(double u1, double u2, double u3, double x, double y, double l, double w, double d,
                         double dip, double lambda, double mu) {
  return okada_patch(okada_segment(u1, u2, u3, l, w, d, dip, lambda, mu), x, y);
}

SlipResponse chin(double y, double sin_dip, double cos_dip, double m, double xi, double eta, double d,
                  double u1, double u2, double u3) {
  Frame f = make_frame(sin_dip, cos_dip, m);
  f.q = point_frame(y, d, 0.0, sin_dip, 0.0, cos_dip, 0.0).q;
  const double X = pair_x(xi, f.q);
  double b[9];
  if (std::fabs(cos_dip) < kTol)
    corner_terms<kVertical>(f, xi, eta, X, b);
  else
    corner_terms<kGeneral>(f, xi, eta, X, b);
  const double a[3] = {-u1 / (2 * kPi), -u2 / (2 * kPi), u3 / (2 * kPi)};
  const bool has[3] = {u1 != 0, u2 != 0, u3 != 0};
  SlipResponse r{};
  for (int j = 0; j < 3; ++j) {
    if (!has[j]) continue;
    for (int k = 0; k < 3; ++k) r[3 * j + k] = a[j] * b[3 * j + k];
  }
  return r;
}

}  // namespace korvel
