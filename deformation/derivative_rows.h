#pragma once
#include <array>

namespace korvel {

struct Run;

// The derivatives D(1) .. D(10) (at index 0 .. 9) of the range change of
// the current point with respect to the ten parameters of the first segment,
// in this numbering: U1, U2, U3 (mm/mm), X0, Y0, L, W, depth (mm/km), dip,
// strike (mm/deg). Only segment 1 enters: the others do not depend on its
// parameters. No ramp term: it does not depend on them either.
using ParameterDerivatives = std::array<double, 10>;

// By forward differences with a step of 1 in each parameter's own unit.
// The look vector of the point is derived and stored as calc_range does.
ParameterDerivatives forward_derivatives(Run& run);
// In closed form, from the derivative kernels.
ParameterDerivatives analytic_derivatives(Run& run);

// FORM_ALL_PART: the forward-difference row of the current point: X, Y,
// then D(4), D(5), D(10), D(8), D(9), D(1), D(2), D(3), D(6), D(7), twelve
// fields of 1X,1PE20.10 (252 columns). A row that cannot be written stops
// the run with the "FORM_ALL_PART: Write problem" report.
void form_all_part(Run& run);
// FORM_ALL_PART2: the analytic row, in the same layout ("FORM_ALL_PART2").
void form_all_part2(Run& run);

}  // namespace korvel
