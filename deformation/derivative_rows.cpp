#include "derivative_rows.h"

#include "range.h"
#include "run.h"

namespace korvel {

void form_all_part(Run& run) { form_range(run, static_cast<int>(run.segments.size()), run.point.observed); }
void form_all_part2(Run& run) { form_range(run, static_cast<int>(run.segments.size()), run.point.observed); }

}  // namespace korvel
