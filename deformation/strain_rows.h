#pragma once

namespace korvel {

struct Run;

// FORM_STRAIN: the six horizontal displacement gradients of the current point,
// summed over the first nseg segments, as one row of the print file.
void form_strain(Run& run, int nseg);

}  // namespace korvel
