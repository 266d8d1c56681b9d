#pragma once
#include "slip_response.h"

// Horizontal gradients of the surface displacement caused by uniform slip on
// one rectangular fault segment in a homogeneous elastic half-space: the
// closed-form surface tilts and strains of Okada (1985), combined over the four
// corners of the rectangle in Chinnery's notation.
//
// Results are in the segment frame (x along strike, y horizontal and 90 degrees
// counter-clockwise from strike, z up) and in the SlipResponse layout: entry k
// of .dx (.dy) is the x (y) derivative of entry k of the displacement that
// okada_patch gives for the same point and segment. Units: the slips' unit per
// the lengths' unit (mm per km here). Both functions are pure.
//
// Accuracy: every entry is within about 1e-11 of the largest entry of its
// result at any dip, vertical and near vertical included, and far from the
// segment along strike. Where R + eta vanishes at a corner (|R + eta| <= 1e-6)
// the terms over it are dropped. On the line of the surface trace of a segment
// that reaches the surface the terms that are 0/0 there take their limits, so
// that beyond the ends of the trace the result is the (finite) gradient of the
// smooth field; on the trace itself the displacement jumps and the result is
// the limit of the gradient on either side of the line, without the jump
// (within about 1e-7 of the trace, the rounding of the top edge's depth
// d - W sin(dip) shows as a narrow peak, as for a segment just below). The
// remaining singular places give infinities or NaN: the ends of such a trace
// (R = 0 at a corner) and R + dt = 0 (a segment reaching above the surface).

namespace korvel {

// DERU_X: the gradients at the point (x, y) of the segment frame. dip in
// RADIANS; d is the depth of the lower edge, l the length along strike, w the
// width up-dip; only m = mu / (lambda + mu) enters.
SlipGradient deru_x(double x, double y, double dip, double d, double u1, double u2, double u3,
                    double l, double w, double lambda, double mu);

// DERU1_X: the terms of one corner (xi, eta) in Chinnery's coordinates, with
// q = y sin(dip) - d cos(dip) of the point and m = mu / (lambda + mu); dip in
// radians. .dx is the derivative with respect to xi (equal to d/dx), .dy the
// derivative with respect to y at that corner; slips and 1/(2 pi) included.
//
// Within about 2.9 degrees of a dip of -90 degrees (sin(dip) < 0 and
// |cos(dip)| < 0.05) the corner is evaluated through the equivalent
// description of the same rectangle with the dip turned by 180 degrees. The
// values then differ from the textbook corner terms by a function of xi alone
// (which grows like 1/cos^2 there): it cancels in the Chinnery sum and in any
// difference of two corners at the same xi, which is how the corner terms are
// used, and it keeps those sums accurate.
SlipGradient deru1_x(double xi, double eta, double dip, double q, double m, double u1, double u2,
                     double u3);

}  // namespace korvel
