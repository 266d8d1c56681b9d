#include "okada.h"

#include <cmath>

namespace korvel {
namespace {

constexpr double kPi = 3.141592653589793;
// The kernel's one tolerance, in the length unit for lengths, squared lengths
// and displacements alike.
constexpr double kTol = 1e-8;

// Below this |cos(dip)| (dips within about 5.7 degrees of vertical) and above
// kTol the I terms are evaluated from the near-vertical rearrangement. Their
// general forms carry, at each corner, parts of order 1/cos and 1/cos^2 that
// cancel only in the Chinnery sum, so that rounding grows like 1e-16/cos^2
// relative to the result. The rearrangement is written for sin(dip) > 0; a
// segment that dips the other way (near -90 or 270 degrees) is described as
// the same rectangle with the dip turned by 180 degrees (see turn_frame).
constexpr double kNearVerticalCos = 0.1;

// q = y s - d c or p - W smaller than this fraction of its terms: the point is
// close to where the segment's plane meets the ground surface, and the
// rounding errors of the sine and cosine of the dip are taken into account.
constexpr double kNearPlane = 1.0 / 1024;

enum Form : int { kGeneral = 0, kNearVertical = 1, kVertical = 2, kNearVerticalTurned = 3 };

// Values shared by the four corners of one point.
struct Frame {
  double s = 0, c = 0, m = 0, q = 0;
  double sc = 0, ss = 0;  // s c, s^2
  double m_c = 0;         // m / c
  double two_m_c = 0;     // 2 m / c
  double s_c = 0;         // s / c
  double tau = 0;         // c / (1 + s): (1 - s) = c tau without cancellation
  double inv_q = 0;       // 1 / q
};

Frame frame_of(const OkadaSegment& g, double q, bool turned) {
  Frame f;
  f.s = turned ? -g.sin_dip : g.sin_dip;
  f.c = turned ? -g.cos_dip : g.cos_dip;
  f.m = g.m;
  f.q = q;
  f.inv_q = 1.0 / q;
  f.sc = g.sc;
  f.ss = g.ss;
  f.m_c = g.m_c;
  f.two_m_c = g.two_m_c;
  f.s_c = g.s_c;
  f.tau = g.tau;
  return f;
}

// The trigonometric products and quotients of a segment, for the sine s and
// cosine c of the description in use.
void set_trig_constants(OkadaSegment& g, double s, double c) {
  const double m = g.m;
  g.sc = s * c;
  g.ss = s * s;
  g.m_c = c != 0 ? m / c : 0.0;
  g.two_m_c = c != 0 ? 2 * m / c : 0.0;
  g.s_c = c != 0 ? s / c : 0.0;
  g.tau = c / (1 + s);
}

// sin(angle) - s and cos(angle) - c from the extended-precision functions
// (zero where long double is double); both zero for a vertical segment, whose
// cosine is exactly 0 by definition.
void trig_rounding_errors(double angle, double s, double c, double& s_lo, double& c_lo) {
  if (c == 0) {
    s_lo = 0;
    c_lo = 0;
    return;
  }
  const long double a = angle;
  s_lo = static_cast<double>(std::sin(a) - static_cast<long double>(s));
  c_lo = static_cast<double>(std::cos(a) - static_cast<long double>(c));
}

// A dip and the same dip plus or minus whole turns are one geometry: the dip
// is taken in (-180, 180] (the remainder is exact), so that 270 and -90, or
// 450 and 90, give the same bits, the vertical ones included. Kept out of
// line: ordinary dips never need it.
[[gnu::noinline, gnu::cold]] double within_half_turn(double dip) {
  const double r = std::remainder(dip, 360.0);
  return r == -180 ? 180.0 : r;
}

OkadaSegment make_segment(double u1, double u2, double u3, double l, double w, double d, double dip, double lambda,
                          double mu, bool with_trig_errors) {
  OkadaSegment g;
  g.l = l;
  g.w = w;
  g.d = d;
  if (!(std::fabs(dip) < 180)) dip = within_half_turn(dip);
  g.angle = dip * kPi / 180;
  const double cos_angle = std::cos(g.angle);  // beside the sine: one sincos
  g.sin_dip = std::sin(g.angle);
  g.cos_dip = std::fabs(std::fabs(dip) - 90) <= kTol ? 0.0 : cos_angle;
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
  else if (ac < kNearVerticalCos)
    g.form = g.sin_dip < 0 ? kNearVerticalTurned : kNearVertical;
  else
    g.form = kGeneral;
  if (g.form == kNearVerticalTurned)
    set_trig_constants(g, -g.sin_dip, -g.cos_dip);
  else
    set_trig_constants(g, g.sin_dip, g.cos_dip);
  if (with_trig_errors || g.cos_dip == 0) {
    trig_rounding_errors(g.angle, g.sin_dip, g.cos_dip, g.sin_lo, g.cos_lo);
    g.trig_lo_known = true;
  }
  return g;
}

// The frame coordinates that the corners share: q = y s - d c, p = y c + d s
// and p - W. Near the surface trace of a segment that reaches the surface q
// and p - W are small differences of nearly equal products, and the
// displacement changes by its full step over a distance of the order of q:
// formed plainly they would keep little more than the rounding errors of the
// products and of the sine and cosine. Close to the segment's plane or to the
// line of its top edge they are therefore formed from error-free products and
// the rounding errors of the sine and cosine.
struct PointFrame {
  double q, p, pw;
};

PointFrame point_frame(const OkadaSegment& g, double y) {
  const double s = g.sin_dip, c = g.cos_dip, d = g.d;
  const double ys = y * s, dc = d * c, yc = y * c, ds = d * s;
  const double q_hi = ys - dc;
  const double p_hi = yc + ds;
  const double pw_hi = p_hi - g.w;
  const bool near_plane = std::fabs(q_hi) < kNearPlane * (std::fabs(ys) + std::fabs(dc)) ||
                          std::fabs(pw_hi) < kNearPlane * (std::fabs(yc) + std::fabs(ds));
  if (!near_plane) return {q_hi, p_hi, pw_hi};
  double s_lo = g.sin_lo, c_lo = g.cos_lo;
  if (!g.trig_lo_known) trig_rounding_errors(g.angle, s, c, s_lo, c_lo);
  const double ys_err = std::fma(y, s, -ys), dc_err = std::fma(d, c, -dc);
  const double yc_err = std::fma(y, c, -yc), ds_err = std::fma(d, s, -ds);
  const double v = p_hi - yc;
  const double p_hi_err = (yc - (p_hi - v)) + (ds - v);  // p_hi + p_hi_err = yc + ds exactly
  const double q_lo = (ys_err - dc_err) + (y * s_lo - d * c_lo);
  const double p_lo = p_hi_err + ((yc_err + ds_err) + (y * c_lo + d * s_lo));
  return {q_hi + q_lo, p_hi + p_lo, pw_hi + p_lo};
}

// A segment described with its dip turned by 180 degrees (sine and cosine
// negated) is the same rectangle: the turned description's lower edge is the
// original top edge, its up-dip direction and its hanging wall are reversed.
// In the frame coordinates of the corners this is exactly q -> -q,
// p -> W - p, that is p -> -(p - W) and p - W -> -p, and the same surface
// displacement for the strike-slip reversed (-U1) and the same U2 and U3.
PointFrame turn_frame(const PointFrame& pf) { return {-pf.q, -pf.pw, -pf.p}; }

struct ITerms {
  double i1 = 0, i2 = 0, i3 = 0, i4 = 0, i5 = 0;
};

// The geometry of one corner (Okada 1985, equation (30)) and the two sums
// that lose their digits when formed plainly.
struct Corner {
  double xi, eta, X;
  double R, yt, dt;
  double reta_num, reta_den;  // R + eta = reta_num / reta_den
  double inv_R;               // 1 / R
  double inv_reta;            // 1 / (R + eta)
  double inv_rxi;             // 1 / (R + xi)
  bool vanish;                // |R + eta| < 1e-8
};

// behind: the point lies behind the segment's origin along strike, so that
// both corners of each edge have xi < 0.
inline Corner corner_geometry(const Frame& f, double xi, double eta, double X, bool behind = false) {
  Corner k;
  k.xi = xi;
  k.eta = eta;
  k.X = X;
  const double q = f.q;
  const double xi2 = xi * xi, eta2 = eta * eta, q2 = q * q;
  const double r2 = xi2 + eta2 + q2;
  k.R = r2 <= kTol ? 0.0 : std::sqrt(r2);
  k.yt = eta * f.c + q * f.s;
  k.dt = eta * f.s - q * f.c;
  // For a negative eta or xi, R + eta is taken from R^2 - eta^2 = xi^2 + q^2
  // (and R + xi likewise): behind a segment's origin along strike and near a
  // surface trace the plain sum of R and a number of nearly the same size and
  // opposite sign loses most of its digits.
  if (eta < 0 && k.R > 0) {
    k.reta_num = xi2 + q2;
    k.reta_den = k.R - eta;
  } else {
    k.reta_num = k.R + eta;
    k.reta_den = 1.0;
  }
  k.inv_reta = k.reta_den / k.reta_num;
  k.vanish = std::fabs(k.reta_num) < kTol * k.reta_den;
  if (xi < 0 && k.R > 0) {
    // On the line of an edge behind the segment (eta = q = 0: the line of the
    // surface trace of a segment that reaches the surface) R + xi vanishes,
    // and each term over it tends to a limit that depends only on the
    // direction of approach, the same at both corners of the edge: they
    // cancel, and are dropped (as where R + eta vanishes). Between the ends,
    // on the trace itself, the displacement steps by the slip and is left
    // undefined.
    const double h2 = eta2 + q2;
    k.inv_rxi = (h2 == 0 && behind) ? 0.0 : (k.R - xi) / h2;
  } else {
    k.inv_rxi = 1.0 / (k.R + xi);
  }
  k.inv_R = 1.0 / k.R;
  return k;
}

// Leta: ln(R + eta), or -ln(R - eta) where R + eta vanishes.
inline double leta_of(const Corner& k) {
  return k.vanish ? -std::log(k.R - k.eta) : std::log(k.reta_num / k.reta_den);
}

// The argument of theta = arctan(xi eta / (q R)).
inline double theta_arg(const Frame& f, const Corner& k) { return k.xi * k.eta * k.inv_R * f.inv_q; }

// The argument of the arctangent of the general I5.
inline double i5_arg(const Frame& f, const Corner& k) {
  const double q = f.q, X = k.X, R = k.R;
  return (k.eta * (X + q * f.c) + X * (R + X) * f.s) / (k.xi * (R + X) * f.c);
}

// The vertical I terms (Okada 1985, equation (29)) without their parts in
// Leta, which are -(m/2) Leta in I3 and in I2.
inline ITerms vertical_terms_wo_leta(const Frame& f, const Corner& k) {
  const double m = f.m, q = f.q;
  const double rd = k.R + k.dt;
  ITerms t;
  t.i1 = -(m / 2) * k.xi * q / (rd * rd);
  t.i3 = (m / 2) * (k.eta / rd + k.yt * q / (rd * rd));
  t.i4 = -m * q / rd;
  t.i5 = std::fabs(k.xi) < kTol ? 0.0 : -m * k.xi * f.s / rd;
  t.i2 = -t.i3;
  return t;
}

// The general I terms (Okada 1985, equation (28)) without their parts in
// Leta, ln(R + dt) and the arctangent of I5.
inline ITerms general_terms_algebraic(const Frame& f, const Corner& k) {
  const double m = f.m;
  const double crd = f.c * (k.R + k.dt);
  ITerms t;
  t.i1 = -m * k.xi / crd;
  t.i3 = m * k.yt / crd;
  t.i2 = -t.i3;
  return t;
}

// The complete I terms of one corner, as chin gives them.
inline ITerms vertical_terms(const Frame& f, const Corner& k, double leta) {
  ITerms t = vertical_terms_wo_leta(f, k);
  t.i3 -= (f.m / 2) * leta;
  t.i2 = -f.m * leta - t.i3;
  return t;
}

inline ITerms general_terms(const Frame& f, const Corner& k, double leta) {
  const double m = f.m, s = f.s, c = f.c;
  const double rd = k.R + k.dt;
  ITerms t;
  t.i5 = std::fabs(k.xi) < kTol ? 0.0 : f.two_m_c * std::atan(i5_arg(f, k));
  t.i4 = f.m_c * (std::log(rd) - s * leta);
  t.i3 = m * (k.yt / (c * rd) - leta) + f.s_c * t.i4;
  t.i2 = -m * leta - t.i3;
  t.i1 = -m * k.xi / (c * rd) - f.s_c * t.i5;
  return t;
}

// The I terms near a vertical dip, for the Chinnery sum only.
//
// I3 and I4 are the general ones rewritten without division of a small
// difference by c: with z = (dt - eta) / (R + eta), so that R + dt =
// (R + eta)(1 + z) and z is of order c,
//   I4 = m (z/c log1p(z)/z + c/(1 + s) Leta),
//   I3 = m (eta/(R + dt) - Leta)
//        + m s (q (z/c) H(z) / (R + eta) + (Leta - eta log1p(z)/z / (R + eta)) / (1 + s)),
// H(z) = (1/(1 + z) - log1p(z)/z) / z.
// I5 and I1 leave out the parts m pi sign(xi c)/c - m xi/X of I5 and -(s/c)
// times that of I1: they depend on xi and q alone, so they are equal at the
// two corners that share xi and cancel in the Chinnery sum. What remains is
// written so that nothing of order 1/c is formed:
//   I5 = m xi/X - 2 m (B/A) atan(w)/w,
//   I1 = -m xi (N/(c X A (R + dt)) - 2 s (R + X) w (B/A) T2(w) / A),
// with A = eta (X + q c) + X (R + X) s and B = xi (R + X) (the general
// arctangent's argument is A / (B c)), w = B c / A, T2(w) = (atan(w) - w)/w^3,
// and N/c the expansion, its zero-order part cancelled analytically (using
// R^2 = X^2 + eta^2, s = 1 - c tau), of X A (R + dt) (1/(R + dt) + s/X - 2 s (R + X)/A) / c.
// Corners where this does not apply (R or X taken as 0, R + eta vanishing,
// A <= 0) take the general forms less the same cancelling parts, so that the
// sum stays consistent.
// Where every corner is regular (R > 0, R + eta not vanishing) the caller may
// gather the Leta parts, m c/(1 + s) Leta in I4, -m/(1 + s) Leta in I3 and
// -m s/(1 + s) Leta in I2, and pass leta = 0.
inline ITerms near_vertical_terms(const Frame& f, const Corner& k, double leta) {
  const double m = f.m, q = f.q, s = f.s, c = f.c, tau = f.tau;
  const double xi = k.xi, eta = k.eta, R = k.R, X = k.X;
  ITerms t;
  const bool regular = R > 0 && !k.vanish;
  double rd, inv_rd, reta = 0;
  if (regular) {
    reta = k.reta_num / k.reta_den;
    const double zc = -(q + eta * tau) * k.inv_reta;
    const double z = zc * c;
    // log1p(z)/z = 1 - z/2 + z^2/3 - ... and H(z) = -1/2 + 2z/3 - 3z^2/4 + ...
    double l1, h;
    if (std::fabs(z) < 1e-2) {
      l1 = 1.0 / 10.0;
      l1 = 1.0 / 9.0 - z * l1;
      l1 = 1.0 / 8.0 - z * l1;
      l1 = 1.0 / 7.0 - z * l1;
      l1 = 1.0 / 6.0 - z * l1;
      l1 = 1.0 / 5.0 - z * l1;
      l1 = 1.0 / 4.0 - z * l1;
      l1 = 1.0 / 3.0 - z * l1;
      l1 = 1.0 / 2.0 - z * l1;
      l1 = 1.0 - z * l1;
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
      const double lz = std::log1p(z);
      l1 = lz / z;
      h = (z - (1 + z) * lz) / (z * z * (1 + z));
    }
    rd = reta * (1 + z);
    inv_rd = k.inv_reta / (1 + z);
    t.i4 = m * (zc * l1 + tau * leta);
    t.i3 = m * (eta * inv_rd - leta) + m * s * ((q * zc * h + (reta * leta - eta * l1) / (1 + s)) * k.inv_reta);
  } else {
    rd = R + k.dt;
    inv_rd = 1.0 / rd;
    t.i4 = f.m_c * (std::log(rd) - s * leta);
    t.i3 = m * (k.yt / (c * rd) - leta) + f.s_c * t.i4;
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
    const double inv_a = 1.0 / a;
    const double inv_x = 1.0 / X;
    const double ba = xi * rx * inv_a;
    const double w = ba * c;
    // T2(w) = -1/3 + w^2/5 - w^4/7 + ..., atan(w)/w = 1 + w^2 T2(w).
    double t1, t2;
    if (std::fabs(w) < 1e-2) {
      const double w2 = w * w;
      t2 = 1.0 / 11.0;
      t2 = 1.0 / 9.0 - w2 * t2;
      t2 = 1.0 / 7.0 - w2 * t2;
      t2 = 1.0 / 5.0 - w2 * t2;
      t2 = -(1.0 / 3.0 - w2 * t2);
      t1 = 1.0 + w2 * t2;
    } else {
      const double at = std::atan(w);
      t1 = at / w;
      t2 = (at - w) / (w * w * w);
    }
    t.i5 = m * xi * inv_x - 2 * m * ba * t1;
    const double sigma = c * tau;
    const double kk = X * (eta - R - X);
    const double pe = reta * eta;
    const double nc = q * (pe + jj) + tau * X * X * eta - sigma * q * (pe - kk) +
                      (1 - sigma) * (-tau * X * (R * R + R * X + eta * eta) + sigma * q * (jj - eta * eta) +
                                     eta * jj * sigma * tau - eta * q * q * c);
    t.i1 = -m * xi * ((nc * inv_x * inv_rd - 2 * s * rx * w * ba * t2) * inv_a);
    return t;
  }
  // The general forms less the parts that cancel between the corners sharing xi.
  const double i5 = f.two_m_c * std::atan(i5_arg(f, k));
  const double cancel5 = m * kPi / c * ((xi > 0) == (c > 0) ? 1.0 : -1.0) - (X > 0 ? m * xi / X : 0.0);
  t.i5 = i5 - cancel5;
  t.i1 = -m * xi / (c * rd) - f.s_c * i5 + f.s_c * cancel5;
  return t;
}

// The terms of the nine brackets (Okada 1985, equations (25) to (27)) that
// hold neither theta nor an I term, times e (+1 or -1), added to b.
inline void add_geometric_terms(double* b, double e, const Frame& f, const Corner& k) {
  const double q = f.q;
  const double q_r = q * k.inv_R;
  const double qx = q_r * k.inv_rxi;
  const double yqx = k.yt * qx, dqx = k.dt * qx;
  b[3] += e * q_r;
  b[4] += e * yqx;
  b[5] += e * dqx;
  if (!k.vanish) {
    const double qe = q_r * k.inv_reta;
    const double qr = q * k.inv_reta;
    const double xqe = k.xi * qe;
    b[0] += e * xqe;
    b[1] += e * (k.yt * qe + qr * f.c);
    b[2] += e * (k.dt * qe + qr * f.s);
    b[6] += e * (q * qe);
    b[7] += e * (-dqx - f.s * xqe);
    b[8] += e * (yqx + f.c * xqe);
  } else {
    // R + eta vanishes: the terms over it are dropped.
    b[7] += e * -dqx;
    b[8] += e * yqx;
  }
}

// The terms of the brackets in theta.
inline void add_theta_terms(double* b, const Frame& f, double theta) {
  b[0] += theta;
  b[4] += theta * f.c;
  b[5] += theta * f.s;
  b[7] += f.s * theta;
  b[8] -= f.c * theta;
}

// The terms of the brackets in the I terms.
inline void add_i_terms(double* b, const Frame& f, const ITerms& t) {
  b[0] += t.i1 * f.s;
  b[1] += t.i2 * f.s;
  b[2] += t.i4 * f.s;
  b[3] -= t.i3 * f.sc;
  b[4] -= t.i1 * f.sc;
  b[5] -= t.i5 * f.sc;
  b[6] -= t.i3 * f.ss;
  b[7] -= t.i1 * f.ss;
  b[8] -= t.i5 * f.ss;
}

inline void add_scaled(ITerms& sum, double e, const ITerms& t) {
  sum.i1 += e * t.i1;
  sum.i2 += e * t.i2;
  sum.i3 += e * t.i3;
  sum.i4 += e * t.i4;
  sum.i5 += e * t.i5;
}

// atan(a) - atan(b) = atan(tau) + k pi.
struct AtanDifference {
  double tau;
  int k;
};

inline AtanDifference atan_difference(double a, double b) {
  const double den = 1 + a * b;
  AtanDifference r{(a - b) / den, 0};
  if (den < 0) r.k = a > 0 ? 1 : -1;
  return r;
}

// (atan(t[0]) - atan(t[1])) - (atan(t[2]) - atan(t[3])) with one arctangent;
// a pair that is not used counts as 0. Where an argument is not finite (at
// the singular points) the four arctangents are taken one by one.
inline double chinnery_atan(const double* t, bool use_first, bool use_second) {
  const AtanDifference first = use_first ? atan_difference(t[0], t[1]) : AtanDifference{0, 0};
  const AtanDifference second = use_second ? atan_difference(t[2], t[3]) : AtanDifference{0, 0};
  const AtanDifference both = atan_difference(first.tau, second.tau);
  const double r = std::atan(both.tau) + (both.k + first.k - second.k) * kPi;
  if (std::isfinite(r)) return r;
  const double a = use_first ? std::atan(t[0]) - std::atan(t[1]) : 0.0;
  const double b = use_second ? std::atan(t[2]) - std::atan(t[3]) : 0.0;
  return a - b;
}

inline double pair_x(double xi, double q) {
  const double x2 = xi * xi + q * q;
  return x2 <= kTol ? 0.0 : std::sqrt(x2);
}

constexpr double kSign[4] = {1.0, -1.0, -1.0, 1.0};

// The Chinnery sum of the nine brackets, f(x, p) - f(x, p - W) - f(x - L, p)
// + f(x - L, p - W). The logarithms enter the I terms with factors that are
// the same at every corner, so their sum is taken as the logarithm of a
// quotient of products; the arctangents (theta, and I5's in the general
// forms) likewise as one arctangent of the combined tangents.
template <int F>
void chinnery_sum(const Frame& f, double x, double p, double pw, double l, double* b) {
  const double xl = x - l;
  const double x_near = pair_x(x, f.q);
  const double x_far = pair_x(xl, f.q);
  const bool behind = x < 0;
  const Corner corners[4] = {corner_geometry(f, x, p, x_near, behind), corner_geometry(f, x, pw, x_near, behind),
                             corner_geometry(f, xl, p, x_far, behind), corner_geometry(f, xl, pw, x_far, behind)};
  for (int i = 0; i < 9; ++i) b[i] = 0.0;
  ITerms isum;
  double theta_t[4];
  double leta_num = 1, leta_den = 1;  // the products whose quotient's logarithm is the sum of Leta
  double rd_num = 1, rd_den = 1;      // likewise for ln(R + dt)
  double i5_t[4];
  bool gather_leta = true;
  if constexpr (F == kNearVertical) {
    for (const Corner& k : corners) gather_leta = gather_leta && k.R > 0 && !k.vanish;
  }
  for (int j = 0; j < 4; ++j) {
    const Corner& k = corners[j];
    const double e = kSign[j];
    add_geometric_terms(b, e, f, k);
    theta_t[j] = theta_arg(f, k);
    if constexpr (F == kNearVertical) {
      add_scaled(isum, e, near_vertical_terms(f, k, gather_leta ? 0.0 : leta_of(k)));
    }
    if (F != kNearVertical || gather_leta) {
      // Leta = ln(R + eta), or ln(1/(R - eta)) where R + eta vanishes.
      if (k.vanish) {
        (e > 0 ? leta_den : leta_num) *= k.R - k.eta;
      } else if (e > 0) {
        leta_num *= k.reta_num;
        leta_den *= k.reta_den;
      } else {
        leta_num *= k.reta_den;
        leta_den *= k.reta_num;
      }
    }
    if constexpr (F != kNearVertical) {
      if constexpr (F == kVertical) {
        add_scaled(isum, e, vertical_terms_wo_leta(f, k));
      } else {
        add_scaled(isum, e, general_terms_algebraic(f, k));
        (e > 0 ? rd_num : rd_den) *= k.R + k.dt;
        i5_t[j] = i5_arg(f, k);
      }
    }
  }
  if constexpr (F == kVertical) {
    const double sl = std::log(leta_num / leta_den);
    isum.i3 -= (f.m / 2) * sl;
    isum.i2 -= (f.m / 2) * sl;
  } else if constexpr (F == kNearVertical) {
    if (gather_leta) {
      const double sl = std::log(leta_num / leta_den);
      const double ops = 1 + f.s;
      isum.i4 += f.m * f.tau * sl;
      isum.i3 -= f.m / ops * sl;
      isum.i2 -= f.m * f.s / ops * sl;
    }
  } else if constexpr (F == kGeneral) {
    const double sl = std::log(leta_num / leta_den);
    const double sm = std::log(rd_num / rd_den);
    ITerms t;
    t.i5 = f.two_m_c * chinnery_atan(i5_t, std::fabs(x) >= kTol, std::fabs(xl) >= kTol);
    t.i4 = f.m_c * (sm - f.s * sl);
    t.i3 = -f.m * sl + f.s_c * t.i4;
    t.i2 = -f.m * sl - t.i3;
    t.i1 = -f.s_c * t.i5;
    add_scaled(isum, 1.0, t);
  }
  add_i_terms(b, f, isum);
  if (std::fabs(f.q) >= kTol) add_theta_terms(b, f, chinnery_atan(theta_t, true, true));
}

inline double zero_small(double v) { return std::fabs(v) < kTol ? 0.0 : v; }

}  // namespace

OkadaSegment okada_segment(double u1, double u2, double u3, double l, double w, double d, double dip,
                           double lambda, double mu) {
  return make_segment(u1, u2, u3, l, w, d, dip, lambda, mu, true);
}

SlipResponse okada_patch(const OkadaSegment& g, double x, double y) {
  PointFrame pf = point_frame(g, y);
  const bool turned = g.form == kNearVerticalTurned;
  if (turned) pf = turn_frame(pf);
  const Frame f = frame_of(g, pf.q, turned);
  double b[9];
  switch (g.form) {
    case kVertical:
      chinnery_sum<kVertical>(f, x, pf.p, pf.pw, g.l, b);
      break;
    case kNearVertical:
    case kNearVerticalTurned:
      chinnery_sum<kNearVertical>(f, x, pf.p, pf.pw, g.l, b);
      break;
    default:
      chinnery_sum<kGeneral>(f, x, pf.p, pf.pw, g.l, b);
      break;
  }
  // A slip that is zero contributes exactly zero: where its brackets are not
  // finite (on a surface trace) zero times them would be NaN.
  SlipResponse u{};
  const double a[3] = {turned ? -g.a1 : g.a1, g.a2, g.a3};
  const bool has[3] = {g.has_u1, g.has_u2, g.has_u3};
  for (int j = 0; j < 3; ++j) {
    if (!has[j]) continue;
    for (int k = 0; k < 3; ++k) u[3 * j + k] = zero_small(a[j] * b[3 * j + k]);
  }
  return u;
}

SlipResponse okada_patch(double u1, double u2, double u3, double x, double y, double l, double w, double d,
                         double dip, double lambda, double mu) {
  return okada_patch(make_segment(u1, u2, u3, l, w, d, dip, lambda, mu, false), x, y);
}

SlipResponse chin(double y, double sin_dip, double cos_dip, double m, double xi, double eta, double d,
                  double u1, double u2, double u3) {
  Frame f;
  f.s = sin_dip;
  f.c = cos_dip;
  f.m = m;
  f.sc = sin_dip * cos_dip;
  f.ss = sin_dip * sin_dip;
  if (cos_dip != 0) {
    f.m_c = m / cos_dip;
    f.two_m_c = 2 * m / cos_dip;
    f.s_c = sin_dip / cos_dip;
  }
  OkadaSegment g;
  g.sin_dip = sin_dip;
  g.cos_dip = cos_dip;
  g.d = d;
  g.trig_lo_known = true;  // the sine and cosine are taken as given
  f.q = point_frame(g, y).q;
  f.inv_q = 1.0 / f.q;
  const Corner k = corner_geometry(f, xi, eta, pair_x(xi, f.q));
  const double leta = leta_of(k);
  const ITerms t = std::fabs(cos_dip) < kTol ? vertical_terms(f, k, leta) : general_terms(f, k, leta);
  double b[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  add_geometric_terms(b, 1.0, f, k);
  add_i_terms(b, f, t);
  add_theta_terms(b, f, std::fabs(f.q) < kTol ? 0.0 : std::atan(theta_arg(f, k)));
  const double a[3] = {-u1 / (2 * kPi), -u2 / (2 * kPi), u3 / (2 * kPi)};
  const bool has[3] = {u1 != 0, u2 != 0, u3 != 0};
  SlipResponse r{};
  for (int j = 0; j < 3; ++j) {
    if (!has[j]) continue;
    for (int i = 0; i < 3; ++i) r[3 * j + i] = a[j] * b[3 * j + i];
  }
  return r;
}

}  // namespace korvel
