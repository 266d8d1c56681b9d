#pragma once
// Surface displacement of a rectangular fault segment in a homogeneous elastic
// half-space: the closed-form solution of Okada (1985), equations (25) to
// (30), combined over the four corners of the rectangle in Chinnery's
// notation.
//
// Segment frame: x along strike, y horizontal and 90 degrees counter-clockwise
// from the strike, z up, the ground surface at z = 0. The lower edge lies at
// depth d below the x axis from x = 0 to x = L; the segment rises up-dip
// toward +y, its top edge at depth d - W sin(dip) above y = W cos(dip).
// U1 > 0 is left-lateral strike-slip, U2 > 0 reverse dip-slip, U3 > 0 opening.
//
// All entries of a SlipResponse are in the unit of the slips (mm); lengths in
// any one unit (km in this program); only mu / (lambda + mu) of the elastic
// constants enters. Entries below 1e-8 in magnitude are returned as exactly 0.
// Dips that differ by whole turns (270 and -90 degrees) give the same bits.
// Away from the singular points below, every entry is within 1e-9 of the
// largest entry plus 1e-12 of the largest slip of the closed-form solution
// evaluated exactly, at any dip: dips close to vertical on either side of 90
// and of -90 degrees included (within 1e-8 degrees of them the cosine counts
// as 0, and below 1e-8 in magnitude the I terms take their vertical forms).
// A slip component that is zero contributes exactly 0, even at points where
// its terms are not finite (on a surface trace). At the singular points of
// the solution (within 1e-4 of a corner, or exactly on the surface trace of a
// segment that reaches the surface, between its ends) entries of a non-zero
// slip are infinite or NaN; on the line of the trace beyond either end they
// are finite.

#include "slip_response.h"

namespace korvel {

// The constants of one segment that do not depend on the observation point,
// computed once by okada_segment (for instance when the faults file is read)
// and reused for every point. okada_patch(segment, x, y) gives exactly the
// same bits as the twelve-argument okada_patch for the same inputs. The
// fields are filled by okada_segment only; callers read them, never set them.
struct OkadaSegment {
  double l = 0.0;        // length along strike
  double w = 0.0;        // width up-dip
  double d = 0.0;        // depth of the lower edge
  double angle = 0.0;    // dip * pi / 180, the dip taken in (-180, 180] by whole turns
  double sin_dip = 0.0;  // sin(angle)
  double cos_dip = 1.0;  // cos(angle), exactly 0 within 1e-8 degrees of +-90
  double m = 0.5;        // mu / (lambda + mu)
  double a1 = 0.0;       // -U1 / (2 pi)
  double a2 = 0.0;       // -U2 / (2 pi)
  double a3 = 0.0;       // +U3 / (2 pi)
  bool has_u1 = false;   // U1 != 0
  bool has_u2 = false;   // U2 != 0
  bool has_u3 = false;   // U3 != 0
  // 0: the general forms of the I terms; 1: the same sums rearranged for a dip
  // near vertical; 2: the vertical forms (|cos_dip| < 1e-8); 3: the
  // rearranged sums for a dip near vertical whose sine is negative, evaluated
  // as the same rectangle described with the dip turned by 180 degrees (sine
  // and cosine negated).
  int form = 0;
  // Products and quotients of the trigonometric values used at every point,
  // those of the turned description for form 3.
  double sc = 0.0, ss = 0.0, m_c = 0.0, two_m_c = 0.0, s_c = 0.0, tau = 0.0;
  // The rounding errors of sin_dip and cos_dip (sin(angle) - sin_dip, and
  // likewise), used only at points close to where the segment's plane meets
  // the surface; known when trig_lo_known, otherwise worked out when needed.
  bool trig_lo_known = false;
  double sin_lo = 0.0;
  double cos_lo = 0.0;
};

// dip in degrees; lengths in one unit; slips in mm.
OkadaSegment okada_segment(double u1, double u2, double u3, double l, double w, double d, double dip,
                           double lambda, double mu);

// Displacement at the surface point (x, y) of the segment frame.
SlipResponse okada_patch(const OkadaSegment& segment, double x, double y);

// dip in degrees; lengths in one unit; slips in mm.
SlipResponse okada_patch(double u1, double u2, double u3, double x, double y, double l, double w, double d,
                         double dip, double lambda, double mu);

// The terms of one Chinnery corner (xi, eta): nine values in the SlipResponse
// order, each scaled by its slip and by 1/(2 pi). y is the point's frame
// coordinate, d the depth of the lower edge, m = mu / (lambda + mu). The
// general forms of the I terms are used unless |cos_dip| < 1e-8, where the
// vertical forms are. The displacement is the sum of these with the signs
// + - - + for the corners (x, p), (x, p - W), (x - L, p), (x - L, p - W),
// p = y cos + d sin; okada_patch evaluates that sum without calling chin,
// gathering the logarithms and arctangents of the four corners and, for a dip
// near vertical, from rearranged corner terms that leave out parts cancelling
// exactly between corners.
SlipResponse chin(double y, double sin_dip, double cos_dip, double m, double xi, double eta, double d,
                  double u1, double u2, double u3);

}  // namespace korvel
