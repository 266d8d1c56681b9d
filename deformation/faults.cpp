#include "faults.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "run.h"
#include "stop.h"
#include "tokenizer.h"

namespace korvel {
namespace {

constexpr int kFaultsLine = 128;  // a faults line counts as padded to 128 columns

// Takes the fourteen fields of a segment line. Returns the status that
// explains a rejection (the fourteenth field's when not 0, otherwise the
// latest failure), or 0 when every field was read.
int parse_segment(std::string_view line, Segment& seg) {
  int pos = 1;
  int failure = 0, last = 0;
  auto note = [&](int status) {
    last = status;
    if (status != 0) failure = status;
  };
  auto r8 = [&](double& v) { note(read_line(line, pos, "R8", LineTarget(v), kFaultsLine)); };
  std::int32_t kind = 0;
  r8(seg.x0);
  r8(seg.y0);
  r8(seg.strike);
  note(read_line(line, pos, "I4", LineTarget(kind), kFaultsLine));
  seg.kind = kind;
  r8(seg.depth);
  r8(seg.dip);
  r8(seg.lambda);
  r8(seg.mu);
  r8(seg.u1);
  r8(seg.u2);
  r8(seg.u3);
  r8(seg.l);
  r8(seg.w);
  seg.flags.assign(16, ' ');
  note(read_line(line, pos, "CH", LineTarget(seg.flags, 16), kFaultsLine));
  return last != 0 ? last : failure;
}

// The segment listing of the option "test". Row k shows segment k's values and
// the k-th entries of the plus and minus lists.
void list_segments(Run& run, const std::vector<int>& plus, const std::vector<int>& minus) {
  run.free.clear().text("INPUT FAULTS");
  say(run, run.free);
  const int nseg = static_cast<int>(run.segments.size());
  for (int k = 1; k <= nseg; ++k) {
    const Segment& s = run.segments[static_cast<std::size_t>(k - 1)];
    FixedRecord& r = run.fixed.clear();
    r.f(s.x0, 10, 4).x(1).f(s.y0, 10, 4).x(1).f(s.strike, 10, 4).x(1).i(s.kind, 1).x(1);
    r.f(s.depth, 6, 1).x(1).f(s.dip, 6, 1).x(1).f(s.lambda, 6, 1).x(1).f(s.mu, 6, 1).x(1);
    r.f(s.u1, 8, 1).x(1).f(s.u2, 8, 1).x(1).f(s.u3, 8, 1).x(1).f(s.l, 8, 1).x(1).f(s.w, 6, 1).x(1).x(1);
    r.a(s.flags, 10).x(1);
    r.i(k <= static_cast<int>(plus.size()) ? plus[static_cast<std::size_t>(k - 1)] : 0, 4).x(1);
    r.i(k <= static_cast<int>(minus.size()) ? minus[static_cast<std::size_t>(k - 1)] : 0, 4).x(1);
    r.i(0, 4).x(1).i(k, 4);
    say(run, r);
  }
}

}  // namespace

void prepare_segment(Segment& seg, double pi) {
  // sin and cos of the strike, computed through the complement angle.
  const double a = (90.0 - seg.strike) * pi / 180.0;
  seg.sin_s = std::cos(a);
  seg.cos_s = std::sin(a);
  seg.okada = okada_segment(seg.u1, seg.u2, seg.u3, seg.l, seg.w, seg.depth, seg.dip, seg.lambda, seg.mu);
}

int read_faults(Run& run) {
  RunSettings& s = run.settings;
  run.segments.clear();
  run.ramp = RangeRamp{};
  std::vector<int> plus, minus;
  Segment seg;

  for (;;) {
    s.faults.status = run.faults_file.read();
    if (s.faults.status == -1) break;
    if (s.faults.status == kReadLineTooLong) {
      // Reported like a segment line that cannot be read, shown by its first
      // characters only, and skipped.
      run.scratch.clear();
      long_line_report("Error reading line: ", run.faults_file, run.scratch);
      say(run, run.scratch);
      continue;
    }
    if (s.faults.status != 0) {
      // A read error is not the end of the file: report it and stop.
      run.free.clear().text("Error reading file: ").text(name_field(s.faults.name));
      say(run, run.free);
      say_ferror(run, s.faults.status);
      throw Stop{kFailureStatus, "Could not read faults file."};
    }
    const std::string& line = run.faults_file.line();
    const char first = line.empty() ? ' ' : line[0];
    if (first == ' ') {
      int status = parse_segment(line, seg);
      if (status != 0) {
        run.free.clear().text("Error reading line: ").text(std::string_view(line).substr(0, static_cast<std::size_t>(nblen(line))));
        say(run, run.free);
        say_ferror(run, status);
        continue;
      }
      prepare_segment(seg, run.settings.pi);
      run.segments.push_back(seg);
      const int number = static_cast<int>(run.segments.size());
      const std::string& f = seg.flags;
      if (f.find('+') != std::string::npos) plus.push_back(number);
      if (f.find('-') != std::string::npos) minus.push_back(number);
      if (f.find_first_of("[]") != std::string::npos) minus.push_back(number);
    } else if (first == 'P') {
      // The ramp of the last P line counts; a P line whose three numbers do
      // not all read leaves the ramp as it was.
      int pos = 2, sum = 0;
      RangeRamp ramp;
      sum |= read_line(line, pos, "R8", LineTarget(ramp.p1), kFaultsLine);
      sum |= read_line(line, pos, "R8", LineTarget(ramp.p2), kFaultsLine);
      sum |= read_line(line, pos, "R8", LineTarget(ramp.p3), kFaultsLine);
      if (sum == 0) run.ramp = ramp;
    }
    // Every other line is a comment.
  }

  if (run.segments.empty()) {
    run.free.clear().text("READ_FAULTS: no faults read in!");
    say(run, run.free);
    throw Stop{kFailureStatus, "READ_FAULTS: no faults read in!"};
  }
  if (s.has.test) list_segments(run, plus, minus);
  run.faults_file.close();
  return static_cast<int>(run.segments.size());
}

}  // namespace korvel
