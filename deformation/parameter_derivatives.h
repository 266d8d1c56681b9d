#pragma once
#include "slip_response.h"

// Closed-form derivatives of one segment's surface displacement with respect
// to its length, width, depth and slips. Every result has the layout of a
// SlipResponse: the derivative of the displacement (x, y, z) caused by the
// strike-slip U1, then by the dip-slip U2, then by the opening U3, in the
// segment frame, each triple including its slip and the factor 1/(2 pi), so
// that the three triples add up to the derivative of the segment's
// displacement. Lengths in km, slips in mm; the elastic constants enter only
// through m = mu / (lambda + mu). All functions are pure.
//
// Corner terms use Chinnery's notation: xi is x or x - L, eta = p - h with
// h = 0 (lower edge) or W (top edge), p = y cos(dip) + d sin(dip) and
// q = y sin(dip) - d cos(dip).

namespace korvel {

// Derivative with respect to the length L (the far end x = L moves along
// strike, the origin end stays), mm per km. dip in radians. Built from the
// along-strike derivative of the two far-end corners, so it follows the
// tolerance and vertical form of the gradient kernel.
SlipResponse deru_l(double x, double y, double dip, double d, double u1, double u2, double u3,
                    double l, double w, double lambda, double mu);

// Derivative with respect to the width W (the top edge moves up the dip, the
// lower edge stays), mm per km. dip in radians. Within about 5.7 degrees of a
// vertical dip (|cos(dip)| < 0.1) it is taken from the near-vertical forms of
// the displacement, differentiated exactly (near_vertical.h); elsewhere from
// deru_p. On and near the line of a surface trace beyond the segment's ends
// it stays finite and smooth.
SlipResponse deru_w(double x, double y, double dip, double d, double u1, double u2, double u3,
                    double l, double w, double lambda, double mu);

// Derivative with respect to the depth d of the lower edge (the whole segment
// moves down; dip, length, width and the horizontal place of the lower edge
// stay), mm per km. dip in radians. Near-vertical dips and surface trace
// lines as for deru_w.
SlipResponse deru_d(double x, double y, double dip, double d, double u1, double u2, double u3,
                    double l, double w, double lambda, double mu);

// The three derivatives with respect to the slips U1, U2 and U3 (mm per mm).
struct UnitSlipResponses {
  SlipResponse du1{};  // unit strike-slip displacement in entries 1-3, zeros elsewhere
  SlipResponse du2{};  // unit dip-slip displacement in entries 4-6, zeros elsewhere
  SlipResponse du3{};  // unit opening displacement in entries 7-9, zeros elsewhere
};

// Derivatives with respect to U1, U2, U3: the displacement kernel evaluated
// with unit slips (its tolerances and vertical form included). Takes the dip
// in DEGREES, like the displacement kernel; the slips passed are not used.
UnitSlipResponses deru_u(double x, double y, double dip_degrees, double d, double u1, double u2,
                         double u3, double l, double w, double lambda, double mu);

// Corner term of deru_w: derivative of one corner's values with respect to
// eta at fixed xi and q, factor 1/(2 pi) and slips included. dip in radians.
// Evaluated as written in double precision: it loses accuracy as cos(dip)
// approaches 0 (deru_w does not call it there). At xi = 0 and on q = 0 it
// gives the limit values.
SlipResponse deru_p(double xi, double dip, double eta, double q, double m, double u1, double u2,
                    double u3);

// Corner term of deru_d: derivative of one corner's values with respect to
// the depth d at fixed xi, y, dip and h, slips included but WITHOUT the
// factor 1/(2 pi). dip in radians; p and q of the point. Same accuracy notes
// as deru_p.
SlipResponse deru1_d(double xi, double y, double dip, double d, double p, double q, double h,
                     double m, double u1, double u2, double u3);

// Copies the nine values of source into destination.
inline void ech(const SlipResponse& source, SlipResponse& destination) { destination = source; }

}  // namespace korvel
