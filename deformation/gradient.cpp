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

// The two corners that share xi, (xi, p) and (xi, p - W), are evaluated
// together, one in each lane of a pair of doubles; a single corner is the same
// code on plain doubles. Every decision that can differ between the two
// corners is taken lane by lane (pick), the others once for the pair.
using Lanes = double __attribute__((vector_size(16)));
using LaneMask = decltype(Lanes{} < Lanes{});  // what a comparison of lanes gives

inline double sqrt_of(double a) { return std::sqrt(a); }
inline Lanes sqrt_of(Lanes a) {
#if defined(__SSE2__)
  return __builtin_ia32_sqrtpd(a);
#else
  return Lanes{std::sqrt(a[0]), std::sqrt(a[1])};
#endif
}
inline double abs_of(double a) { return std::abs(a); }
inline Lanes abs_of(Lanes a) { return a < 0 ? -a : a; }
inline double pick(bool m, double a, double b) { return m ? a : b; }
inline Lanes pick(LaneMask m, Lanes a, Lanes b) { return m ? a : b; }
inline bool all_of(bool m) { return m; }
inline bool all_of(LaneMask m) { return m[0] && m[1]; }

template <bool kStore, class T>
inline void put(T& target, T value) {
  if constexpr (kStore)
    target = value;
  else
    target += value;
}

// The values that the corners of one point share: the dip's sine and cosine
// in the description of the segment that is used (see make_frame), m and the
// factors of each form.
struct Frame {
  double s, c, m;
  double s2, sc;
  double m_c, t;        // m / c and s / c, for the general forms
  double ops, cp;       // 1 / (1 + s) and c / (1 + s), for the near-vertical forms
  bool near_vertical;   // |c| < kNearVertical (then s > 0)
  bool vertical_bound;  // |c| <= kTolerance, or c not a number
  bool turned;          // described with the dip turned by 180 degrees
};

// Near a dip of -90 degrees the general corner terms grow like 1/cos^2 and
// only their Chinnery sum stays finite, which costs all the digits. The same
// rectangle is also described with the dip turned by 180 degrees (sine and
// cosine negated): its up-dip axis, hanging wall and strike-slip sense are
// reversed, so the corner (xi, eta) of q becomes the corner (xi, -eta) of -q
// with -U1, taken with the opposite sign, that is with the slip factors
// (f1, -f2, -f3). The two descriptions differ corner by corner only by a
// function of xi, which the sums cancel, and the turned one lies in the
// near-vertical band where the rearranged forms are exact.
Frame make_frame(double s, double c, double m) {
  Frame f;
  f.turned = s < 0 && std::abs(c) < kNearVertical;
  if (f.turned) {
    s = -s;
    c = -c;
  }
  f.s = s;
  f.c = c;
  f.m = m;
  f.s2 = s * s;
  f.sc = s * c;
  f.m_c = m / c;
  f.t = s / c;
  f.ops = 1.0 / (1.0 + s);
  f.cp = c * f.ops;
  f.near_vertical = std::abs(c) < kNearVertical;
  f.vertical_bound = !(std::abs(c) > kTolerance);
  return f;
}

// Terms of the corner(s) (xi, eta) of q in the frame's description, including
// the slip factors f1, f2, f3, added to dx[0..8] and dy[0..8] (stored there
// when kStore). See deru1_x.
// For a pair of corners in a near-vertical frame where R + eta vanishes at
// one of them only, nothing is added and false is returned: the two need
// different forms and are evaluated one by one.
template <class T, bool kStore = false>
inline bool add_corner_terms(const Frame& f, double xi, T eta, double q, T f1, T f2, T f3, T* dx, T* dy) {
  const double s = f.s, c = f.c, m = f.m, s2 = f.s2, sc = f.sc;
  const double xi2 = xi * xi;
  const double q2 = q * q;
  const T rho2 = eta * eta + q2;
  const T R = sqrt_of(xi2 + rho2);
  const T iR = 1.0 / R;
  const T iR3 = iR * iR * iR;
  const T yt = eta * c + q * s;
  const T dt = eta * s - q * c;

  // R + eta, without the cancellation of R and a negative eta.
  const T Reta = pick(eta >= 0, R + eta, (xi2 + q2) / (R - eta));
  const auto regular = abs_of(Reta) > kTolerance;
  const bool band = f.near_vertical && all_of(regular);
  if (f.near_vertical && !band && !all_of(!regular)) return false;
  const T iReta = pick(regular, 1.0 / Reta, T{});  // terms over R + eta dropped when it vanishes
  const T iRReta = iR * iReta;
  const T Rdt = R + dt;
  const T iRdt = 1.0 / Rdt;
  const T Aeta = (2 * R + eta) * iR3 * iReta * iReta;

  // eta^2 + q^2 vanishes on the line of a surface trace (see kTraceLine2).
  const T irho2 = pick(rho2 <= kTraceLine2, T{}, 1.0 / rho2);

  T K1, K3, J1, J2;
  if (band) {
    // Near-vertical band, down to the vertical itself. With
    // cp = cos/(1 + sin) = (1 - sin)/cos and P = R cp + eta c + q s,
    //   (R + eta) - s (R + dt) = c P,
    //   q (R + dt) - yt (R + eta) = c (q R cp - G),  G = eta^2 + q^2 + eta R,
    // so cos(dip) divides out exactly; at cos(dip) = 0 these are the vertical
    // forms, and between they keep the terms of order cos(dip) that the
    // vertical forms lack.
    const double ops = f.ops, cp = f.cp;
    const T P = R * cp + eta * c + s * q;
    // G without cancellation for eta < 0: (rho^4 - eta^2 R^2) / (rho^2 - eta R).
    const T G = pick(eta >= 0, rho2 + eta * R, (rho2 * q2 - eta * eta * xi2) / (rho2 - eta * R));
    const T base = m * iR * iReta * iRdt;
    K1 = xi * P * base;
    K3 = (q * R * cp - G) * base;
    J1 = base * iRdt * (R * (eta * cp * Reta + q * (Reta + s * c * (eta * cp + q)) * ops) - G * P);
    J2 = xi * base * iRdt * (P * yt - s * R * Rdt * ops);
  } else if (f.vertical_bound) {
    // Vertical forms (the limits of the general ones as cos(dip) tends to 0),
    // for a corner where R + eta vanishes.
    K1 = m * xi * q * iR * iRdt * iRdt;
    K3 = m * s * iRdt * (xi2 * iR * iRdt - 1);
    J1 = 0.5 * m * q * iRdt * iRdt * (2 * xi2 * iR * iRdt - 1);
    J2 = 0.5 * m * xi * s * iRdt * iRdt * (2 * q2 * iR * iRdt - 1);
  } else {
    const T iRRdt = iR * iRdt;
    K1 = f.m_c * xi * (iRRdt - s * iRReta);
    K3 = f.m_c * (q * iRReta - yt * iRRdt);
    J1 = f.m_c * (xi2 * iRRdt * iRdt - iRdt) - f.t * K3;
    J2 = f.m_c * xi * yt * iRRdt * iRdt - f.t * K1;
  }
  const T K2 = m * (q * c * iRReta - s * iR) - K3;
  const T J3 = -m * xi * iRReta - J2;
  const T J4 = -m * (c * iR + q * s * iRReta) - J1;

  // xi^3 dt / (R^3 (eta^2 + q^2)): on the trace line dt vanishes with eta and q
  // (dt is the corner's depth), and the term's limit along the surface is 0.
  const T trace_term = xi2 * xi * dt * iR3 * irho2;

  // The four groups of terms over R + xi (in fy entries 5, 6, 8 and 9):
  //   G5 = yt^2 q Axi - 2 s yt / (R (R + xi)),  G6 = yt dt q Axi - 2 s dt / (R (R + xi)),
  //   G8 = (yt c - dt s) q^2 Axi - 2 s c q / (R (R + xi)),
  //   G9 = (yt s + dt c) q^2 Axi - 2 s^2 q / (R (R + xi)).
  T G5, G6, G8, G9;
  if (xi >= 0) {
    const T iRxi = 1.0 / (R + xi);
    const T iRRxi = iR * iRxi;
    const T Axi = (2 * R + xi) * iR3 * iRxi * iRxi;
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
    const T ga = -xi * iR3 * irho2;
    const T gb = -2 * (R - xi) * iR * irho2 * irho2;
    G5 = ga * yt * yt * q + gb * yt * dt * eta;
    G6 = ga * yt * dt * q + gb * dt * dt * eta;
    G8 = ga * (yt * c - dt * s) * q2 + gb * q * yt * dt;
    G9 = ga * (yt * s + dt * c) * q2 + gb * q * dt * dt;
  }

  // Products that several entries share.
  const T sR = s * iR;
  const T qA = q * Aeta;
  const T a1 = xi2 * qA;     // xi^2 q Aeta
  const T a2 = xi * q * qA;  // xi q^2 Aeta
  const T a3 = q2 * qA;      // q^3 Aeta
  const T qR3 = q * iR3;
  const T b1 = xi * qR3;     // xi q / R^3
  const T b2 = yt * qR3;     // yt q / R^3
  const T b3 = dt * qR3;     // dt q / R^3
  const T b4 = q * qR3;      // q^2 / R^3
  const T e1 = q * iRReta;   // q / (R (R + eta))
  const T e2 = xi * iRReta;  // xi / (R (R + eta))

  put<kStore>(dx[0], f1 * (a1 - J1 * s));
  put<kStore>(dx[1], f1 * (b1 * c + (a2 - J2) * s));
  put<kStore>(dx[2], f1 * ((b1 - K1) * s - a2 * c));
  put<kStore>(dx[3], f2 * (b1 + J3 * sc));
  put<kStore>(dx[4], f2 * (b2 + e1 * c + J1 * sc));
  put<kStore>(dx[5], f2 * (b3 + e1 * s + K3 * sc));
  put<kStore>(dx[6], f3 * (a2 + J3 * s2));
  put<kStore>(dx[7], f3 * (b4 * c + a3 * s + J1 * s2));
  put<kStore>(dx[8], f3 * (b4 * s - a3 * c + K3 * s2));

  put<kStore>(dy[0], f1 * (trace_term - (xi2 * xi * Aeta + J2) * s));
  put<kStore>(dy[1], f1 * (b2 * c + (a3 * s - 2 * e1 * s - (xi2 + eta * eta) * c * iR3 - J4) * s));
  put<kStore>(dy[2], f1 * (b3 * c + (a1 * c - sR + b2 - K2) * s));
  put<kStore>(dy[3], f2 * (b2 - sR + J1 * sc));
  put<kStore>(dy[4], f2 * (G5 - e2 * c * s + J2 * sc));
  put<kStore>(dy[5], f2 * (G6 - e2 * s2 + K1 * sc));
  put<kStore>(dy[6], f3 * (J1 * s2 - b3 - a1 * s));
  put<kStore>(dy[7], f3 * (G8 - (a2 - J2) * s2));
  put<kStore>(dy[8], f3 * (a2 * sc + G9 + K1 * s2));
  return true;
}

// One corner (xi, eta) of the point's q, added to g.
void add_corner(const Frame& f, double xi, double eta, double q, double f1, double f2, double f3,
                SlipGradient& g) {
  if (f.turned) {
    eta = -eta;
    q = -q;
    f2 = -f2;
    f3 = -f3;
  }
  add_corner_terms<double>(f, xi, eta, q, f1, f2, f3, g.dx.data(), g.dy.data());
}

// The two corners (xi, eta_a) and (xi, eta_b), with the slip factors of the
// first and their negatives for the second, added to the lanes of dx, dy
// (stored there when kStore).
template <bool kStore>
inline void add_corner_pair(const Frame& f, double xi, double eta_a, double eta_b, double q, double f1,
                            double f2, double f3, Lanes* dx, Lanes* dy) {
  if (f.turned) {
    eta_a = -eta_a;
    eta_b = -eta_b;
    q = -q;
    f2 = -f2;
    f3 = -f3;
  }
  const Lanes eta = {eta_a, eta_b};
  const Lanes g1 = {f1, -f1}, g2 = {f2, -f2}, g3 = {f3, -f3};
  if (add_corner_terms<Lanes, kStore>(f, xi, eta, q, g1, g2, g3, dx, dy)) return;
  if constexpr (kStore) {
    for (int i = 0; i < 9; ++i) dx[i] = dy[i] = Lanes{};
  }
  for (int lane = 0; lane < 2; ++lane) {
    double ex[9] = {}, ey[9] = {};
    add_corner_terms<double>(f, xi, eta[lane], q, g1[lane], g2[lane], g3[lane], ex, ey);
    for (int i = 0; i < 9; ++i) {
      dx[i][lane] += ex[i];
      dy[i][lane] += ey[i];
    }
  }
}

// out[i] = v[i][0] + v[i][1], two entries at a time.
inline void lane_sums(const Lanes* v, SlipResponse& out) {
  for (int i = 0; i < 8; i += 2) {
    const Lanes first = {v[i][0], v[i + 1][0]};
    const Lanes second = {v[i][1], v[i + 1][1]};
    const Lanes sum = first + second;
    out[i] = sum[0];
    out[i + 1] = sum[1];
  }
  out[8] = v[8][0] + v[8][1];
}

}  // namespace

SlipGradient deru1_x(double xi, double eta, double dip, double q, double m, double u1, double u2,
                     double u3) {
  const Frame f = make_frame(std::sin(dip), std::cos(dip), m);
  SlipGradient g;
  add_corner(f, xi, eta, q, u1 / (2 * kPi), u2 / (2 * kPi), -u3 / (2 * kPi), g);
  return g;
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
  const Frame f = make_frame(s, c, m);

  // Chinnery: F = f(x, p) - f(x, p - W) - f(x - L, p) + f(x - L, p - W); the
  // signs go into the slip factors (exactly). Lane 0 collects the corners at
  // p, lane 1 those at p - W.
  Lanes dx[9], dy[9];
  add_corner_pair<true>(f, x, p, p - w, q, f1, f2, f3, dx, dy);
  add_corner_pair<false>(f, x - l, p, p - w, q, -f1, -f2, -f3, dx, dy);
  SlipGradient sum;
  lane_sums(dx, sum.dx);
  lane_sums(dy, sum.dy);
  return sum;
}

}  // namespace korvel
