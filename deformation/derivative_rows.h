#pragma once

namespace korvel {

struct Run;

// FORM_ALL_PART: derivatives of the range change of the current point with
// respect to the ten parameters of the first segment, by forward differences.
void form_all_part(Run& run);
// FORM_ALL_PART2: the same derivatives in closed form.
void form_all_part2(Run& run);

}  // namespace korvel
