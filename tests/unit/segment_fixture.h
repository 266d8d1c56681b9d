#pragma once
// A fault segment for row tests, prepared as the faults reader prepares the
// segments it reads.

#include "faults.h"

namespace korvel::fixture {

inline Segment segment(double x0, double y0, double strike, double depth, double dip, double lambda, double mu,
                       double u1, double u2, double u3, double l, double w) {
  Segment s;
  s.x0 = x0;
  s.y0 = y0;
  s.strike = strike;
  s.depth = depth;
  s.dip = dip;
  s.lambda = lambda;
  s.mu = mu;
  s.u1 = u1;
  s.u2 = u2;
  s.u3 = u3;
  s.l = l;
  s.w = w;
  prepare_segment(s, 3.141592653589793);
  return s;
}

}  // namespace korvel::fixture
