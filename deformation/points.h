#pragma once
#include <string_view>

namespace korvel {

struct Run;

// READ_CALC_POINTS: reads the points file (already open in run.points_file) to
// its end, acting on each line as soon as it is read: a point line is computed
// and its row written, a card sets the projection or the look geometry or
// computes a grid. Writes the extent of all computed points, closes the file
// and returns the number of computed points.
long long read_calc_points(Run& run);

// Computes the current point (run.point) with the one row writer the option
// string chooses: "partial", else "analytic", else "strain", else the range row.
void compute_point(Run& run, int nseg);

}  // namespace korvel
