#pragma once
#include <string>
#include <vector>

#include "okada.h"

namespace korvel {

class LineReader;
class OutStream;

// One rectangular fault segment, as the faults file gives it. Lengths in km,
// angles in degrees, slips in mm; lambda and mu enter only as mu/(lambda+mu).
struct Segment {
  double x0 = 0, y0 = 0;  // east, north of the origin (end of the lower edge the strike runs from)
  double l = 0, w = 0;    // length along strike, width up-dip
  double depth = 0;       // depth of the lower edge
  double dip = 0;         // dip angle
  double strike = 0;      // clockwise from north
  double lambda = 0, mu = 0;
  double u1 = 0, u2 = 0, u3 = 0;  // strike-slip, dip-slip, opening
  int kind = 0;                   // shown by the segment listing only
  std::string flags;              // 16 characters, blank-padded; shown by the segment listing only
  // sin and cos of the strike, through the complement angle:
  // sin_s = cos((90 - strike) pi/180), cos_s = sin((90 - strike) pi/180).
  // Computed once when the segment is read.
  double sin_s = 0, cos_s = 1;
  // The displacement kernel's point-independent constants of this segment.
  OkadaSegment okada;
};

// Fills the values a segment derives from its fields once (the strike's sine
// and cosine, the kernel constants); pi is the run's.
void prepare_segment(Segment& seg, double pi);

// The segments in file order. Every segment line that reads is kept: the table
// grows as needed.
using SegmentTable = std::vector<Segment>;

// Linear ramp added to every range change: p1 x + p2 y + p3 (mm per km, mm).
struct RangeRamp {
  double p1 = 0, p2 = 0, p3 = 0;
};

}  // namespace korvel

namespace korvel {

struct Run;

// Reads the whole faults file (already open in run.faults_file) into
// run.segments and run.ramp, reports the segment lines it cannot read, lists
// the table on the console when the option string holds "test", closes the
// file and returns the number of segments. Stops the run when no segment was read.
int read_faults(Run& run);

}  // namespace korvel
