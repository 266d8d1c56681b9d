#pragma once
#include "slip_response.h"

// Closed-form derivative of one segment's surface displacement with respect
// to its dip. The dip turns the segment about its lower edge: the lower edge
// keeps its depth d and its place, the top edge swings. The result has the
// SlipResponse layout (x, y, z for the strike-slip U1, the dip-slip U2, the
// opening U3, in the segment frame, each triple including its slip and
// 1/(2 pi)) and is per RADIAN of dip. Lengths in km, slips in mm. Pure.

namespace korvel {

// Derivative with respect to the dip (radians in, mm per radian out).
// Within about 5.7 degrees of a vertical dip (|cos(dip)| < 0.1), the vertical
// dip included, it is taken from the near-vertical forms of the displacement,
// differentiated exactly (near_vertical.h); elsewhere from deru1_delta. On
// and near the line of a surface trace beyond the segment's ends it stays
// finite and smooth.
SlipResponse deru_delta(double x, double y, double dip, double d, double u1, double u2, double u3,
                        double l, double w, double lambda, double mu);

// Corner term of deru_delta: derivative of one corner's values with respect
// to the dip at fixed xi, y, d and h (h = 0 for the lower edge, W for the top
// edge), slips included but WITHOUT the factor 1/(2 pi). dip in radians; p and
// q of the point; m = mu / (lambda + mu). Evaluated as written in double
// precision (it grows like 1/cos(dip)^3 near a vertical dip, where only the
// Chinnery sum is meaningful); at xi = 0 and on q = 0 it gives the values
// whose Chinnery sum is the limit of the sum.
SlipResponse deru1_delta(double xi, double y, double dip, double d, double p, double q, double h,
                         double m, double u1, double u2, double u3);

}  // namespace korvel
