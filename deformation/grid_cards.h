#pragma once
// Grid cards of the points file: "G" (a regular longitude/latitude grid), "M"
// (a regular grid in km) and "U" / "S" (the cell centres of a curvilinear RGF
// grid in metres / degrees, optionally followed by a "D" line naming a water
// depth file). Every grid point is computed through the range row; at the end
// of the card the kept values, in metres, go to the grid field file that a
// flow model reads as its initial water-surface displacement.
#include <span>
#include <string>

namespace korvel {

struct Run;
class OutStream;

// A "G", "M", "U" or "S" card (the current line of run.points_file): computes
// its grid of points through the range row and writes the grid field file.
// A "U" or "S" card reads the next line of the points file: a "D" line is
// consumed, any other line is handed back to the point loop.
void grid_card(Run& run, int nseg);

// Name of the grid field file of an RGF grid: the grid name less its last four
// characters, followed by ".ini" (basin.grd gives basin.ini, a name of four
// characters or fewer gives ".ini").
std::string grid_field_name(const std::string& grid_name);

// Writes the grid field file to `out` (open, empty): block 1 holds `values`
// (mdim per record, ndim records, first index fastest; at least mdim x ndim
// of them, std::invalid_argument otherwise) as double-precision
// free-format items, blocks 2 and 3 the same shape of single-precision zeros;
// then closes `out` (which puts a staged file in place). A write or close
// that fails is reported on the console, naming the file, and ends the run
// with the failure status.
void write_grid_field(Run& run, OutStream& out, std::span<const double> values, long long mdim,
                      long long ndim);

}  // namespace korvel
