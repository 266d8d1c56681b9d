#pragma once
#include <array>

#include "faults.h"

namespace korvel {

struct Run;

// The six horizontal displacement gradients of the point (x, y) km, summed
// over the first nseg segments, in the column order of the strain row:
// d uE/dE, d uE/dN, d uN/dE, d uN/dN, d uZ/dE, d uZ/dN (mm per km), the
// derivatives of the summed east, north and vertical displacement along east
// and north. pi converts the dips to radians.
std::array<double, 6> strain_sums(const SegmentTable& segments, int nseg, double pi, double x, double y);

// FORM_STRAIN: the strain row of the current point (run.point) over the
// first nseg segments: X, Y and the six sums, eight fields of 1X,1PE13.3
// (112 columns). A row that cannot be written stops the run with the
// "FORM_STRAIN: Write problem" report.
void form_strain(Run& run, int nseg);

}  // namespace korvel
