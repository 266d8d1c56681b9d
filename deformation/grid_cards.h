#pragma once

namespace korvel {

struct Run;

// A "G", "M", "U" or "S" card (the current line of run.points_file): computes
// its grid of points through the range row and writes the grid field file.
void grid_card(Run& run, int nseg);

}  // namespace korvel
