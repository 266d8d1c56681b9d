#pragma once
// Range change toward the radar sensor and the range rows of the print file.
#include <array>

#include "faults.h"

namespace korvel {

struct Run;
struct LookGeometry;

double vmag2(double a, double b);
double vmag3(double a, double b, double c);

// The look vector at the point (x, y) km: the given one while look.given is
// set, otherwise derived from the near-range edge and stored back into look.
void derive_look_vector(LookGeometry& look, double x, double y);

// CALC_RANGE: look vector dotted with the displacement u (east, north, up; mm),
// plus the ramp p1 x + p2 y + p3.
double calc_range(LookGeometry& look, const RangeRamp& ramp, double x, double y,
                  const std::array<double, 3>& u);

// The displacement (east, north, up; mm) of the first nseg segments at the
// map point (x, y) km, summed in map axes.
std::array<double, 3> displacement_sum(const SegmentTable& segments, int nseg, double x, double y);

// FORM_RANGE: the range change of the current point (run.point), summed over
// the first nseg segments; writes the point's row to the print file in the
// layout the option string chooses and returns the range (mm).
double form_range(Run& run, int nseg, double observed);

// Appends the row to the print file; the first row is handed to the system at
// once, so that a file that cannot be written shows at its first row. Returns
// 0 or the error number of a failed write.
int write_row(Run& run);

// The report of a row that cannot be written: "<who>: Write problem, ios = "
// and the status, FERROR's record, then a stop with "<who>: Write problem".
[[noreturn]] void stop_write_problem(Run& run, const char* who, int status);

}  // namespace korvel
