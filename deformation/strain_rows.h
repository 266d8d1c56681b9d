#pragma once
#include <array>

#include "faults.h"

namespace korvel {

struct Run;

// The six horizontal displacement gradients of the point (x, y) km, summed
// over the first nseg segments, in the column order of the strain row:
// SxE, SyE, SxN, SyN, SxZ, SyZ (mm per km). The displacement components are
// east, north and vertical; the derivative axes are each segment's own: Sx
// along its strike, Sy along its normal 90 degrees counter-clockwise from
// strike. pi converts the dips to radians.
std::array<double, 6> strain_sums(const SegmentTable& segments, int nseg, double pi, double x, double y);

// FORM_STRAIN: the strain row of the current point (run.point) over the
// first nseg segments: X, Y and the six sums, eight fields of 1X,1PE13.3
// (112 columns). A row that cannot be written stops the run with the
// "FORM_STRAIN: Write problem" report.
void form_strain(Run& run, int nseg);

}  // namespace korvel
