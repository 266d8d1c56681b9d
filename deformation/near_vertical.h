#pragma once
// Arithmetic shared by the closed-form derivative kernels, which are written
// once as templates over the working precision: double away from a vertical
// dip, 113-bit _Float128 close to one, where their corner terms carry powers
// of 1/cos(dip) that cancel only in the Chinnery sum.

#include <array>
#include <cmath>
#include <math.h>  // the _Float128 functions of the C library (sqrtf128, logf128, ...)

#include "slip_response.h"

namespace korvel::near_vertical {

constexpr double kPi = 3.141592653589793;

using Quad = _Float128;

// The nine entries of one corner's or one segment's derivative.
template <class T>
using Nine = std::array<T, 9>;

inline double root(double v) { return std::sqrt(v); }
inline Quad root(Quad v) { return sqrtf128(v); }
inline double ln(double v) { return std::log(v); }
inline Quad ln(Quad v) { return logf128(v); }
inline double arctan(double v) { return std::atan(v); }
inline Quad arctan(Quad v) { return atanf128(v); }
inline double ln1p(double v) { return std::log1p(v); }
inline Quad ln1p(Quad v) { return log1pf128(v); }

// R + a with R = sqrt(a^2 + b2). Where a < 0 the sum cancels (a point far
// beyond a corner along strike, or on the far side down-dip), and it is
// taken in the equivalent form b2 / (R - a), which keeps its precision.
template <class T>
inline T root_plus(T r, T a, T b2) {
  return a >= T(0) ? r + a : b2 / (r - a);
}

template <class T>
SlipResponse to_double(const Nine<T>& v) {
  SlipResponse out;
  for (int i = 0; i < 9; ++i) out[i] = static_cast<double>(v[i]);
  return out;
}

// Evaluates sum(sin, cos) of the dip (radians): in double precision where
// |cos(dip)| >= band, in 113-bit precision inside the band. Within `centre`
// radians of the vertical dip even 113 bits do not carry the cancellation,
// and the result is interpolated linearly in the dip between the values at
// the vertical dip plus and minus `centre`. sum takes (sin, cos) of type
// double or Quad and returns a Nine of the same type.
template <class Sum>
SlipResponse near_vertical_aware(double dip, double band, double centre, const Sum& sum) {
  const double c = std::cos(dip);
  if (!(std::fabs(c) < band)) return to_double(sum(std::sin(dip), c));

  const Quad pi = M_PIf128;
  const Quad half_pi = pi / 2;
  // The nearest vertical dip, pi/2 + n pi.
  const Quad n = nearbyintf128((static_cast<Quad>(dip) - half_pi) / pi);
  const Quad vertical = half_pi + n * pi;
  const Quad offset = static_cast<Quad>(dip) - vertical;
  if (fabsf128(offset) >= static_cast<Quad>(centre)) {
    const Quad dq = dip;
    return to_double(sum(sinf128(dq), cosf128(dq)));
  }
  const Quad step = centre;
  const Nine<Quad> below = sum(sinf128(vertical - step), cosf128(vertical - step));
  const Nine<Quad> above = sum(sinf128(vertical + step), cosf128(vertical + step));
  Nine<Quad> v;
  for (int i = 0; i < 9; ++i) {
    v[i] = (below[i] + above[i]) / 2 + offset * (above[i] - below[i]) / (2 * step);
  }
  return to_double(v);
}

}  // namespace korvel::near_vertical
