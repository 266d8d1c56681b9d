#include "grid_cards.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "range.h"
#include "records.h"
#include "rgf.h"
#include "run.h"
#include "stop.h"
#include "text_input.h"
#include "tokenizer.h"
#include "utm.h"

namespace korvel {
namespace {

constexpr int kPointsLine = 132;  // a points line counts as padded to 132 columns

// The grid field file of the "G" and "M" cards, in the working directory.
const std::string kRegularGridField = "disp.ini";

// Depths below this (m) scale the water-surface displacement by depth / 250:
// the taper toward the coast of the flow model's initial condition.
constexpr double kTaperDepth = 250.0;

// Free-format items per 80-column line: three double-precision items (24
// columns each) or five single-precision ones (15 columns each) after the
// record's leading blank.
// Entries of a coordinate array above which the rows of an RGF grid file are
// counted before the arrays are sized (8 MB per array).
constexpr std::size_t kLargeGrid = std::size_t{1} << 20;

constexpr long long kR8PerLine = (FreeRecord::kLineWidth - 1) / 24;
constexpr long long kR4PerLine = (FreeRecord::kLineWidth - 1) / 15;

// The name on a "U", "S" or "D" line: the text from column 3 on (column 2 is
// skipped whatever it holds), without its trailing blanks. The name is taken
// whole, never cut: a cut name would read one file and write beside another.
std::string name_after_card(std::string_view line) {
  if (line.size() <= 2) return {};
  const std::string_view rest = line.substr(2);
  return std::string(rest.substr(0, static_cast<std::size_t>(trimlen(rest))));
}

// The console records of a failed operation on a file (the message, the name
// field, the system's text), then the stop.
[[noreturn]] void stop_file_failure(Run& run, const char* message, const std::string& name, int status,
                                    const std::string& stop_text) {
  run.free.clear().text(message).text(name_field(name));
  say(run, run.free);
  // The input layer's text: "End of file" for a file that ends too soon.
  run.scratch.clear();
  ferror_record(status, run.scratch);
  say(run, run.scratch);
  throw Stop{kFailureStatus, stop_text + name};
}

void throw_if(std::optional<Stop> stop) {
  if (stop) throw *stop;
}

// Opens the grid field file. It is created or replaced, so it must not be one
// of the files this run reads or writes: the points, faults and print files,
// for an RGF grid the grid file and the depth file, and the grid and depth
// files of earlier cards, whatever name, link or path leads to them. It is
// written under a private name and put in place when write_grid_field closes
// it, so that a stop or a failed write leaves the former file as it was.
void open_grid_field(Run& run, OutStream& out, const std::string& name,
                     std::initializer_list<const std::string*> card_files) {
  const RunSettings& s = run.settings;
  const FileTarget target = file_target(name);
  bool clash = false;
  for (const std::string* f : {&s.points.name, &s.faults.name, &s.print.name}) {
    clash = clash || same_target(target, file_target(*f));
  }
  for (const std::string* f : card_files) clash = clash || same_target(target, file_target(*f));
  const InputFile* earlier = clash ? nullptr : input_replaced_by(run, name);
  if (clash || earlier != nullptr) {
    run.free.clear().text("Error opening file: ").text(name_field(name));
    say(run, run.free);
    if (clash) {
      run.free.clear().text("The grid field file is a file of this run: it is left as it is.");
    } else {
      run.free.clear().text(std::string("The grid field file is the ") + earlier->role + " " + earlier->name +
                            " of this run: it is left as it is.");
    }
    say(run, run.free);
    throw Stop{kFailureStatus, "Could not open grid field file: " + name};
  }
  if (int e = out.open_staged(name)) stop_file_failure(run, "Error opening file: ", name, e, "Could not open grid field file: ");
}

// One grid point through slot 1 of the point buffer and the range row (with
// the observed value 0, whatever the option string holds); counts it and
// widens the extent. Returns the range change (mm).
double compute_grid_point(Run& run, int nseg, double x, double y) {
  PointBuffer& p = run.point;
  p.x = x;
  p.y = y;
  p.observed = 0.0;
  run.extent.npts += 1;
  const double range = form_range(run, nseg, 0.0);
  run.extent.add(x, y);
  return range;
}

// "G" (lon/lat in degrees, projected with UTM) and "M" (km) cards: nx points
// along a row, ny rows; fields lon0/x0, lat0/y0, dlon/dx, dlat/dy, nx, ny.
// The first point of an "M" grid stays the card's own: the UTM origin of the
// "Z" card (metres) is left as it is, so a later "E" card is still projected
// about that origin.
void regular_grid(Run& run, int nseg, bool lonlat) {
  const std::string& line = run.points_file.line();
  int pos = 2;
  double a0 = 0, b0 = 0, da = 0, db = 0;
  std::int32_t nx = 0, ny = 0;
  int sum = read_line(line, pos, "R8", LineTarget(a0), kPointsLine);
  sum += read_line(line, pos, "R8", LineTarget(b0), kPointsLine);
  sum += read_line(line, pos, "R8", LineTarget(da), kPointsLine);
  sum += read_line(line, pos, "R8", LineTarget(db), kPointsLine);
  sum += read_line(line, pos, "I4", LineTarget(nx), kPointsLine);
  sum += read_line(line, pos, "I4", LineTarget(ny), kPointsLine);
  if (sum != 0) return;  // a card with a missing or bad field is ignored

  // The value array first, so that a grid too large for memory leaves the
  // grid field file of an earlier card as it was.
  std::vector<double> values;
  throw_if(check_grid_size(nx, ny, 1));
  throw_if(allocate_grid_array(values, nx, ny));
  OutStream out;
  open_grid_field(run, out, kRegularGridField, {});

  FixedRecord& r = run.fixed;
  r.clear().a("Making a grid: ");
  for (double v : {a0, b0, da, db}) r.f(v, 14, lonlat ? 8 : 1).x(1);
  r.i(nx, 5).x(1).i(ny, 5).x(1);
  say(run, r);
  r.clear().a("Grid limits:   ");
  for (double v : {a0, a0 + nx * da, b0, b0 + ny * db}) {
    if (lonlat) {
      r.g(v, 11, 4).lit("/");
    } else {
      r.f(v, 14, 8).lit("/");
    }
  }
  say(run, r);
  r.clear().a("N points:      ").i(static_cast<long long>(nx) * ny, 6);
  say(run, r);

  if (lonlat && run.central_meridian >= 360.0) run.central_meridian -= 360.0;
  const std::size_t row = nx > 0 ? static_cast<std::size_t>(nx) : 0;
  for (std::int32_t j = 0; j < ny; ++j) {
    for (std::int32_t i = 0; i < nx; ++i) {
      double x, y;
      if (lonlat) {
        // Absolute projected km (false easting included): the UTM origin of
        // the "Z" card is not subtracted.
        const UtmXY p = utm(b0 + j * db, a0 + i * da, run.central_meridian);
        x = p.x / 1000.0;
        y = p.y / 1000.0;
      } else {
        x = a0 + i * da;
        y = b0 + j * db;
      }
      const double range = compute_grid_point(run, nseg, x, y);
      values[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * row] = range / 1000.0;
    }
  }
  write_grid_field(run, out, values, nx, ny);
}

// Reads the water depths DEP(1..mdim, 1..ndim): one free-format read of mdim
// values per grid row, each row beginning on a new line.
void read_depth_file(Run& run, const std::string& name, std::vector<double>& dep, long long mdim,
                     long long ndim) {
  LineReader in;
  if (int e = in.open(name)) stop_file_failure(run, "Error opening file: ", name, e, "Could not open depth file: ");
  in.set_line_limit(row_line_limit(mdim));
  if (mdim > 0) {
    const std::size_t cols = static_cast<std::size_t>(mdim);
    for (long long n = 0; n < ndim; ++n) {
      const int st = read_free(in, {FreeTarget::r8s(dep.data() + static_cast<std::size_t>(n) * cols, cols)});
      // A short file (-1), a value that is not a number, a failed read.
      if (st != 0) stop_file_failure(run, "Error reading file: ", name, st, "Could not read depth file: ");
    }
  }
  if (int e = in.close()) stop_file_failure(run, "Error closing file: ", name, e, "Could not close depth file: ");
}

// "U" (metres) and "S" (degrees) cards: the cells of an RGF grid.
void rgf_grid(Run& run, int nseg) {
  // The look-ahead below reuses the reader's line: keep the card.
  const std::string card = run.points_file.line();
  const bool degrees = card[0] == 'S';
  const std::string grid_name = name_after_card(card);
  if (grid_name.empty()) {
    run.fixed.clear().a("*** ERROR Grid file not specified; Abnormal end of program");
    say(run, run.fixed);
    throw Stop{kFailureStatus, ""};
  }

  LineReader grid;
  int mmax = 0, nmax = 0;
  note_input(run, grid_name, "grid file");
  throw_if(open_rgf(grid, grid_name, mmax, nmax));
  // Computed in 64 bits: mmax + 1 of the largest 32-bit mmax does not overflow.
  const long long mdim = mmax + 1LL, ndim = nmax + 1LL;
  // Before arrays of a large grid are sized from the header (three of them,
  // and a fourth for the depths), the rows it promises must be in the file: a
  // short or damaged file must not claim gigabytes and minutes first. A grid
  // that cannot be held at all still gets its own stop below.
  if (const std::optional<std::size_t> entries = grid_entries(mdim, ndim); entries && *entries > kLargeGrid) {
    throw_if(rgf_rows_present(grid, run.console, nmax));
  }
  // Four arrays at most: the coordinates, the values and the depths.
  throw_if(check_grid_size(mdim, ndim, 4));
  std::vector<double> xg, yg, values;
  throw_if(allocate_grid_array(xg, mdim, ndim));
  throw_if(allocate_grid_array(yg, mdim, ndim));
  throw_if(allocate_grid_array(values, mdim, ndim));

  // Look ahead one line for the "D" line of a depth file.
  FileSlot& points = run.settings.points;
  points.status = run.points_file.read();
  // An over-long line is no "D" line: it goes back to the point loop, which
  // reports it.
  const bool long_line = points.status == kReadLineTooLong;
  if (points.status > 0 && !long_line) {
    run.free.clear().text("Error reading file: ").text(name_field(points.name));
    say(run, run.free);
    say_ferror(run, points.status);
    throw Stop{kFailureStatus, "Could not read points file."};
  }
  std::string depth_name;
  std::vector<double> dep;  // empty: no depth file, every point is water, no taper
  if (points.status == 0 && !run.points_file.line().empty() && run.points_file.line()[0] == 'D') {
    depth_name = name_after_card(run.points_file.line());
    if (depth_name.empty()) {
      run.fixed.clear().a("*** ERROR Empty grid file specified; Abnormal end of program");
      say(run, run.fixed);
      throw Stop{kFailureStatus, ""};
    }
    throw_if(allocate_grid_array(dep, mdim, ndim));
    note_input(run, depth_name, "depth file");
    read_depth_file(run, depth_name, dep, mdim, ndim);
  } else {
    run.fixed.clear().a("*** Depth/mask file for the grid file:").a(grid_name).a(" not specified");
    say(run, run.fixed);
    run.fixed.clear().a("All points assumed to be water");
    say(run, run.fixed);
    // Hand the line back to the point loop; at the end of the file there is
    // nothing to hand back, and the loop's next read meets the end again.
    if (points.status == 0 || long_line) {
      if (int st = run.points_file.step_back()) {
        throw Stop{kFailureStatus,
                   "korvel_init: cannot reposition the points file " + points.name + ": " + io_error_text(st)};
      }
    }
  }

  run.fixed.clear().a("Generating uplift for the grid: ").a(grid_name).a(" Grid dim: ");
  run.fixed.i(mdim, 6).i(ndim, 6);
  say(run, run.fixed);

  throw_if(reargf(grid, run.console, xg, yg, static_cast<int>(mdim), static_cast<int>(ndim)));
  if (int e = grid.close()) stop_file_failure(run, "Error closing file: ", grid_name, e, "Could not close grid file: ");

  OutStream out;
  if (depth_name.empty()) {
    open_grid_field(run, out, grid_field_name(grid_name), {&grid_name});
  } else {
    open_grid_field(run, out, grid_field_name(grid_name), {&grid_name, &depth_name});
  }
  run.fixed.clear().a("N points:      ").i(mdim * ndim, 6);
  say(run, run.fixed);

  if (run.central_meridian >= 360.0) run.central_meridian -= 360.0;
  const int md = static_cast<int>(mdim);
  for (int n = 2; n <= nmax; ++n) {
    for (int m = 2; m <= mmax; ++m) {
      // The cell's corners, in the order their coordinates are added.
      const std::size_t corner[4] = {grid_index(m - 1, n, md), grid_index(m - 1, n - 1, md),
                                     grid_index(m, n - 1, md), grid_index(m, n, md)};
      int w[4];
      for (int k = 0; k < 4; ++k) w[k] = weight(xg[corner[k]]);
      // A cell whose own corner (m, n) is a missing point is not computed.
      if (w[3] == 0) continue;
      // The centre is the mean of the present corners (the weights come from
      // the x coordinates alone).
      const int s = w[0] + w[1] + w[2] + w[3];
      double sx = 0.0, sy = 0.0;
      for (int k = 0; k < 4; ++k) {
        sx += w[k] * xg[corner[k]];
        sy += w[k] * yg[corner[k]];
      }
      const double xc = sx / s, yc = sy / s;
      double x, y;
      if (degrees) {
        const UtmXY p = utm(yc, xc, run.central_meridian);
        x = p.x / 1000.0;
        y = p.y / 1000.0;
      } else {
        x = xc / 1000.0;
        y = yc / 1000.0;
      }
      const double range = compute_grid_point(run, nseg, x, y);
      const std::size_t at = corner[3];
      if (dep.empty()) {
        values[at] = range / 1000.0;
      } else if (dep[at] > 0.0) {
        // Water: tapered where shallower than the taper depth; the factor is
        // held in single precision. Land (a depth of 0 or less) stays 0.
        const float f = dep[at] < kTaperDepth ? static_cast<float>(dep[at] / kTaperDepth) : 1.0f;
        values[at] = range * f / 1000.0;
      }
    }
  }
  write_grid_field(run, out, values, mdim, ndim);
}

}  // namespace

std::string grid_field_name(const std::string& grid_name) {
  const std::size_t keep = grid_name.size() > 4 ? grid_name.size() - 4 : 0;
  return grid_name.substr(0, keep) + ".ini";
}

void write_grid_field(Run& run, OutStream& out, std::span<const double> values, long long mdim,
                      long long ndim) {
  const long long cols = mdim > 0 ? mdim : 0;
  if (ndim > 0 && values.size() < static_cast<std::size_t>(cols) * static_cast<std::size_t>(ndim)) {
    throw std::invalid_argument("write_grid_field: fewer values than mdim x ndim");
  }
  // Each free-format record is one grid row; it is written line by line,
  // every line a record of the items that fit on it, which gives the same
  // bytes as the whole row at once without holding the row's text.
  FreeRecord& rec = run.free;
  for (long long j = 0; j < ndim && out.error() == 0; ++j) {
    const double* row = values.data() + j * cols;
    if (cols == 0) out.write(rec.clear().str());  // a record without items: one blank line
    for (long long k = 0; k < cols; k += kR8PerLine) {
      rec.clear();
      for (long long t = k; t < cols && t < k + kR8PerLine; ++t) rec.r8(row[t]);
      out.write(rec.str());
    }
  }
  // Blocks 2 and 3: zeros of the same shape, single precision.
  rec.clear();
  for (long long t = 0; t < kR4PerLine; ++t) rec.r4(0.0f);
  const std::string full(rec.str());
  rec.clear();
  for (long long t = 0; t < cols % kR4PerLine; ++t) rec.r4(0.0f);
  const std::string tail(rec.str());
  const bool has_tail = cols == 0 || cols % kR4PerLine != 0;
  for (int block = 0; block < 2; ++block) {
    for (long long j = 0; j < ndim && out.error() == 0; ++j) {
      for (long long k = 0; k < cols / kR4PerLine; ++k) out.write(full);
      if (has_tail) out.write(tail);
    }
  }
  if (int e = out.flush()) stop_file_failure(run, "Error writing file: ", out.name(), e, "Could not write grid field file: ");
  const std::string name = out.name();
  if (int e = out.close()) stop_file_failure(run, "Error closing file: ", name, e, "Could not close grid field file: ");
}

void grid_card(Run& run, int nseg) {
  switch (run.points_file.line()[0]) {
    case 'G': regular_grid(run, nseg, true); break;
    case 'M': regular_grid(run, nseg, false); break;
    case 'U':
    case 'S': rgf_grid(run, nseg); break;
    default: break;
  }
}

}  // namespace korvel
