#pragma once
// Reader of RGF grid files (the curvilinear grids of the "U" and "S" cards)
// and the corner weight that tells a grid point from a missing one.
//
// An RGF grid file holds, in this order: any number of comment lines beginning
// with "*", a line holding "Coordinate System", the dimensions mmax (points
// along a grid row) and nmax (rows), one more line, then the x block and the
// y block, each of nmax rows of mmax values.  A row begins on a new line with a
// row tag and number ("ETA=    1") followed by its values, which may continue
// over further lines.  Rows are read in free format; a block with a row that
// cannot be read so is read again from its first line in the fixed layout of
// ten skipped columns and five 12-column fields per line (10X,5F12.0).
//
// The coordinate arrays are laid out as mdim x ndim doubles with
// mdim = mmax + 1 and ndim = nmax + 1, the first index varying fastest; the
// entry (i, j), 1-based, lies at grid_index(i, j, mdim).  The reader fills the
// entries 1..mmax by 1..nmax and leaves row ndim and column mdim as they are.
//
// Nothing here ends the process: a failure that ends the run comes back as a
// Stop for the caller to raise, after the reader has written its console
// records to the stream the caller gave.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "out_stream.h"
#include "stop.h"
#include "text_input.h"

namespace korvel {

// Status of reargfhdr() for a header whose first line without "*" lacks the key.
inline constexpr int kRgfNoCoordinateSystem = -9;

// Offset of the 1-based entry (i, j) in an array whose first extent is mdim.
inline std::size_t grid_index(int i, int j, int mdim) {
  return static_cast<std::size_t>(i - 1) +
         static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(mdim);
}

// REARGFHDR: reads the header of the RGF grid file open on `in`, positioned at
// its first line.  Returns 0 with the dimensions in mmax and nmax and `in` at
// the first line of the x block; -1 when the file ends before the header is
// complete; kRgfNoCoordinateSystem (-9) when the first line that does not begin
// with "*" lacks "Coordinate System" (matched with its case within the first
// 132 characters); otherwise the positive status of the read that failed.
// With a status other than 0, mmax and nmax carry nothing usable.
int reargfhdr(LineReader& in, int& mmax, int& nmax);

// Opens the RGF grid file `name` for reading (a missing file is not created)
// and reads its header with reargfhdr().  A file that cannot be opened or whose
// header cannot be read gives the stop "*** ERROR readig grid file" (failure
// status, nothing on the console) and leaves `in` closed.  After the header,
// the reader's line limit is row_line_limit(mmax + 1): a row may stand on one
// line, however long the grid's rows are.
std::optional<Stop> open_rgf(LineReader& in, const std::string& name, int& mmax, int& nmax);

// Line limit of a file of free-format rows of `values` numbers (the rows of an
// RGF grid or a depth file, which may stand on one line each): kLineLimit and
// 64 characters more per value, beyond what any writer puts into a number and
// its separator.  A longer line is a read error of the row that holds it.
std::size_t row_line_limit(long long values);

// Before any array is sized from the header's counts: checks that the rest of
// the file (`in` standing at the first line of the x block) has a line for
// each of the 2 x nmax rows of the two blocks, since every row of either
// layout begins on a line of its own. A header cannot so make the program
// claim memory for rows that the file does not hold. A file with fewer lines
// gives the console record and the stop of reargf() for a file that ends
// inside a block (" *** ERROR *** premature EOF rgf encountered"); a read
// error while counting is left for reargf() to meet. `in` is returned to the
// first line of the x block; a failed return gives a stop whose text names
// the file and the system's reason.
std::optional<Stop> rgf_rows_present(LineReader& in, OutStream& console, int nmax);

// Number of entries of an mdim x ndim array (an extent of zero or less gives no
// entry), or nothing when an extent lies beyond the 32-bit range of the file's
// indices or the count cannot be held in memory at all.
std::optional<std::size_t> grid_entries(long long mdim, long long ndim);

// Share of the machine's physical memory that the arrays of one grid may take
// together: a grid that asks for more is refused by its size, before any array
// is allocated (on a system that overcommits memory an allocation too large
// does not fail; the kernel ends the process instead, when the pages are used).
inline constexpr double kGridMemoryShare = 0.5;

// Physical memory of the machine in bytes; 0 when the system does not tell.
unsigned long long physical_memory();

// Before any array of a grid is allocated: `arrays` arrays of mdim x ndim
// doubles must fit within kGridMemoryShare of `memory` bytes (0: no bound).
// Otherwise, or when an extent is out of range (grid_entries), the stop of
// allocate_grid_array ("*** ERROR not enough memory for a grid of ...").
std::optional<Stop> check_grid_size(long long mdim, long long ndim, int arrays,
                                    unsigned long long memory = physical_memory());

// Sizes `a` to mdim x ndim entries, each `fill`.  When the size is out of range
// (grid_entries) or the memory cannot be had, `a` is left empty and the stop
// carries the failure status and a message naming the grid's extents.
std::optional<Stop> allocate_grid_array(std::vector<double>& a, long long mdim, long long ndim,
                                        double fill = 0.0);

// REARGF: reads the x block into x and then the y block into y (each through
// ecrrea()), after reargfhdr() returned 0.  mdim and ndim are mmax + 1 and
// nmax + 1; both arrays must hold at least mdim * ndim entries when both
// extents are positive (std::invalid_argument otherwise).  Returns nothing when
// both blocks were read, `in` then standing after the last line of the y block;
// otherwise the stop that ends the run, its console record already written to
// `console`.
std::optional<Stop> reargf(LineReader& in, OutStream& console, std::span<double> x,
                           std::span<double> y, int mdim, int ndim);

// ECRREA: reads one block of ndim - 1 rows of mdim - 1 values into the entries
// (1..mdim-1, 1..ndim-1) of `a`.  Each row is first read in free format; the
// entries of a row are cleared to 0 before it is read, so that values a row
// leaves out (a slash, an empty value between commas) are missing points.
// After a free-format row fails (other than at the end of the file), the
// whole block is read again from its first line in the fixed layout.
// Failures, reported on `console` as one free-format record each:
//   the file ends inside the block: the text " *** ERROR *** premature EOF rgf encountered";
//   a fixed-layout row cannot be read: the text " *** ERROR *** while reading record rgf";
// both give a stop with the failure status and nothing on standard error.
// A failed return to the block's first line gives a stop whose text names the
// file and the system's reason.
std::optional<Stop> ecrrea(std::span<double> a, LineReader& in, OutStream& console, int mdim,
                           int ndim);

// WEIGHT: the corner weight of a grid point from its x coordinate: 0 for a
// missing point (exactly 0.0 of either sign, or a value whose integer part,
// truncated toward zero, is -999), 1 otherwise, a NaN and values outside the
// 32-bit integer range included.
int weight(double value);

}  // namespace korvel
