#pragma once
// The run context: every table that the routines of one run share, owned in one
// place and passed by reference, so that each routine can be tested alone.
#include <string>
#include <string_view>
#include <vector>

#include "faults.h"
#include "out_stream.h"
#include "records.h"
#include "text_input.h"

namespace korvel {

// A file of the run: its name as given on the command line (trailing blanks
// removed) and the status of the last open, read or close on it.
struct FileSlot {
  std::string name;
  int status = 0;
};

// Option keywords, looked for as case-sensitive substrings of the option string.
struct RunOptions {
  bool ascii = false, residual = false, partial = false, analytic = false,
       vector = false, strain = false, test = false;
};

struct RunSettings {
  std::string option;  // the option string, cut or blank-padded to 16 characters
  RunOptions has;
  double pi = 3.141592653589793;
  FileSlot faults, points, print, binary;
};

// Radar look geometry: the near-range edge of the image (km about the UTM
// origin) and the look vector from the ground toward the sensor.
struct LookGeometry {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double le = 0, ln = 0, lu = 0;
  bool given = false;  // a "V" card set the look vector
};

// The current point, as every row writer takes it.
struct PointBuffer {
  double x = 0, y = 0;     // km
  double observed = 0;     // mm
  std::string label;       // up to 8 characters
};

// Counts and extent of the computed points.
struct PointExtent {
  long long npts = 0;  // wide enough that no count of points can overflow it
  double sxmin = 1e10, sxmax = -1e10, symin = 1e10, symax = -1e10;
  void add(double x, double y) {
    if (sxmax < x) sxmax = x;
    if (x < sxmin) sxmin = x;
    if (symax < y) symax = y;
    if (y < symin) symin = y;
  }
};

// A file that the run reads (the points and faults files, the grid and depth
// files of the grid cards): the name it was given by and the file it leads
// to. No print file or grid field file may replace one of them.
struct InputFile {
  std::string name;
  const char* role;  // "points file", "faults file", "grid file", "depth file"
  FileTarget target;
};

struct Run {
  RunSettings settings;
  OutStream console;
  OutStream print;
  LineReader points_file;
  LineReader faults_file;
  SegmentTable segments;
  RangeRamp ramp;
  LookGeometry look;
  PointBuffer point;
  PointExtent extent;
  bool first_row_written = false;
  std::vector<InputFile> inputs;  // every file read so far, in the order first read

  // Projection state of the points file: the UTM origin (m) and central
  // meridian (degrees) of the last "Z" card.
  double utm_x0 = 0, utm_y0 = 0, central_meridian = 0;

  // Reusable record buffers.
  FixedRecord fixed;
  FreeRecord free;
  std::string scratch;
};

struct IoFailure;
// The fatal diagnostic of a console that cannot be written: it names standard
// output and the system's reason.
IoFailure console_failure(int error);

// Console output. A console write that fails ends the run with a fatal
// diagnostic (IoFailure): no routine reports it itself.
void say(Run& run, std::string_view text);
void say(Run& run, const FixedRecord& record);   // the record and a line end
void say(Run& run, const FreeRecord& record);    // its lines
// FERROR: the system's text for the failed operation, as one free-format record.
void say_ferror(Run& run, int status);

// Records a file that the run is about to read (a name that leads to no file
// is not recorded: nothing can destroy it).
void note_input(Run& run, const std::string& name, const char* role);
// The file of run.inputs that writing `name` would replace, or nullptr.
const InputFile* input_replaced_by(const Run& run, const std::string& name);

// The name field of an error record: the name blank-padded to 80 characters
// (a longer name is shown whole).
std::string name_field(const std::string& name);

}  // namespace korvel
