#include "strain_rows.h"

#include "range.h"
#include "run.h"

namespace korvel {

void form_strain(Run& run, int nseg) { form_range(run, nseg, run.point.observed); }

}  // namespace korvel
