/*
 * Reads the points file one line at a time and acts on its first character: a blank or empty line
 * is taken as a point and computed at once, a letter selects a card. Cards leave their results in
 * the shared Run, so a card affects only the points that come after it, and a Z card has to
 * precede an E card, which uses its meridian and origin. Point lines and cards with unreadable
 * fields are skipped and reading goes on. A failed file read, an E card after an accepted V card,
 * or an F card combined with the residual option throws Stop.
 */
#include "points.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "derivative_rows.h"
#include "grid_cards.h"
#include "range.h"
#include "run.h"
#include "stop.h"
#include "strain_rows.h"
#include "tokenizer.h"
#include "utm.h"

namespace korvel {
namespace {

constexpr int kPointsLine = 132;  // a points line counts as padded to 132 columns

// The number reads of point lines, "E" and "V" cards share one scratch cell: a
// failed read leaves in a field the last number read before it.
struct NumberReader {
  // A view, so the string behind it must outlive the reader.
  std::string_view line;
  int pos;
  // Stays 0 while reads succeed, so a caller can make all its reads first and test once.
  int sum = 0;
  int last = 0;
  // Refers to the variable in read_calc_points, so its value carries over from one line to the
  // next.
  double& scratch;

  double r8() {
    note(read_line(line, pos, "R8", LineTarget(scratch), kPointsLine));
    // Returned even when the read failed, so callers must check sum before relying on the value.
    return scratch;
  }
  // Adds a read's status to the sum; `last` keeps the latest failure, whose
  // text FERROR shows for a rejected line.
  void note(int status) {
    sum += status;
    if (status != 0) last = status;
  }
};

void point_line(Run& run, const std::string& line, int nseg, double& scratch) {
  NumberReader in{line, 1, 0, 0, scratch};
  PointBuffer& p = run.point;
  p.x = in.r8();
  p.y = in.r8();
  // Without the residual option no third number is consumed, and whatever follows y is left for
  // the label.
  p.observed = run.settings.has.residual ? in.r8() : 0.0;
  // The point buffer is reused, so blanking the label keeps the previous point's label from
  // showing on a line without one.
  p.label.assign(8, ' ');
  if (in.pos < nblen(line)) {
    in.note(read_line(line, in.pos, "CH", LineTarget(p.label, 8), kPointsLine));
  }
  // By now x, y and label are already overwritten, but a rejected line is neither counted,
  // computed nor added to the extent.
  if (in.sum != 0) {
    run.free.clear().text("Error reading line : ").text(std::string_view(line).substr(0, static_cast<std::size_t>(nblen(line))));
    say(run, run.free);
    say_ferror(run, in.last);
    return;
  }
  run.extent.npts += 1;
  // Checked once, at the first accepted point, when the look vector that point will use is known.
  // It only warns: 1.002 is reported, 1.0005 is not, and the computation continues either way.
  if (run.extent.npts == 1) {
    const LookGeometry& l = run.look;
    const double n = vmag3(l.le, l.ln, l.lu);
    if (std::fabs(n - 1.0) > 0.001) {
      run.fixed.clear().a("WARNING: V-CARD missing or not a unit vector! ");
      run.fixed.f(l.le, 14, 6).x(1).f(l.ln, 14, 6).x(1).f(l.lu, 14, 6).x(1).f(n, 14, 6).x(1);
      say(run, run.fixed);
    }
  }
  compute_point(run, nseg);
  run.extent.add(p.x, p.y);
}

void z_card(Run& run, const std::string& line) {
  int pos = 2;
  std::int32_t zone = 0;
  double lon0 = 0, lat0 = 0;
  int sum = read_line(line, pos, "I4", LineTarget(zone), kPointsLine);
  sum += read_line(line, pos, "R8", LineTarget(lon0), kPointsLine);
  sum += read_line(line, pos, "R8", LineTarget(lat0), kPointsLine);
  // A bad card is dropped without a message, and the earlier zone and origin stay in force.
  if (sum != 0) return;
  run.fixed.clear().a("Setting UTM zone and origin (lon,lat): ").x(1).i(zone, 5).x(1);
  run.fixed.f(lon0, 14, 8).x(1).f(lat0, 14, 8).x(1);
  say(run, run.fixed);
  // Central meridian of the zone (zone 31 is centred on 3 degrees east).
  double cm = 6.0 * zone + 180.0 - 3.0;
  // Brings the meridian below 360: zone 10 gives 60 + 177 = 237 and stays, zone 31 gives 363 and
  // becomes 3. One subtraction is enough for zones 1 to 60.
  if (cm >= 360.0) cm -= 360.0;
  run.central_meridian = cm;
  // The card gives longitude first, while utm takes latitude first.
  const UtmXY o = utm(lat0, lon0, cm);
  run.utm_x0 = o.x;
  run.utm_y0 = o.y;
  run.fixed.clear().a("UTM origin (x0,y0)(m): ").x(1).f(o.x, 14, 1).x(1).f(o.y, 14, 1).x(1);
  say(run, run.fixed);
}

void e_card(Run& run, const std::string& line, double& scratch) {
  if (run.look.given) {
    run.fixed.clear().a("READ_CALC_POINTS: conflicting E and V cards.");
    say(run, run.fixed);
    throw Stop{kFailureStatus, "READ_CALC_POINTS: conflicting E and V cards."};
  }
  NumberReader in{line, 2, 0, 0, scratch};
  // Declarators are evaluated left to right, so the reads follow the order on the card. As
  // arguments of a single call their order would not be guaranteed.
  const double lon1 = in.r8(), lat1 = in.r8(), lon2 = in.r8(), lat2 = in.r8();
  in.r8();  // a fifth number, read and not used
  // The unused fifth number counts here too: if its read fails, the whole card is dropped.
  if (in.sum != 0) return;
  run.fixed.clear().a("Setting near-range edge of image (lon1,lat1),(lon2,lat2): ").x(1);
  run.fixed.f(lon1, 14, 8).x(1).f(lat1, 14, 8).x(1).f(lon2, 14, 8).x(1).f(lat2, 14, 8).x(1);
  say(run, run.fixed);
  const UtmXY c1 = utm(lat1, lon1, run.central_meridian);
  const UtmXY c2 = utm(lat2, lon2, run.central_meridian);
  LookGeometry& l = run.look;
  // Metres from the Z card's origin become kilometres: 512000 with an origin at 500000 gives 12.
  l.x1 = (c1.x - run.utm_x0) / 1000.0;
  l.y1 = (c1.y - run.utm_y0) / 1000.0;
  l.x2 = (c2.x - run.utm_x0) / 1000.0;
  l.y2 = (c2.y - run.utm_y0) / 1000.0;
  run.fixed.clear().a("Setting near-range edge of image (x1,y1),(x2,y2): ").x(1);
  run.fixed.f(l.x1, 14, 1).x(1).f(l.y1, 14, 1).x(1).f(l.x2, 14, 1).x(1).f(l.y2, 14, 1).x(1);
  say(run, run.fixed);
}

void v_card(Run& run, const std::string& line, double& scratch) {
  NumberReader in{line, 2, 0, 0, scratch};
  const double l1 = in.r8(), l2 = in.r8(), l3 = in.r8();
  in.r8();  // a fourth number, read and not used
  const double n = vmag3(l1, l2, l3);
  if (std::fabs(n - 1.0) > 0.001) {
    run.fixed.clear().a("WARNING: V-CARD not a unit vector! ");
    run.fixed.f(l1, 14, 6).x(1).f(l2, 14, 6).x(1).f(l3, 14, 6).x(1).f(n, 14, 6).x(1);
    say(run, run.fixed);
  }
  // A rejected card leaves the look vector in use as it was.
  if (in.sum != 0) return;
  // Stored as read, without scaling to unit length, even when the warning above was printed.
  run.look.le = l1;
  run.look.ln = l2;
  run.look.lu = l3;
  run.look.given = true;
}

void f_card(Run& run, const std::string& line) {
  int pos = 3;
  std::string name(80, ' ');
  double number = 0;
  int sum = read_line(line, pos, "CH", LineTarget(name, 80), kPointsLine);
  sum += read_line(line, pos, "R8", LineTarget(number), kPointsLine);
  if (sum != 0) return;
  // Stored before the option is checked, so the name is set in both outcomes below.
  run.settings.binary.name = name;
  if (run.settings.has.residual) {
    run.free.clear().text("Cannot read binary file with with option: ").text(run.settings.option);
    say(run, run.free);
    throw Stop{kFailureStatus, "Binary file problem"};
  }
  run.free.clear().text("Do not need input binary file with option: ").text(run.settings.option);
  say(run, run.free);
}

}  // namespace

// The first option that is set wins: with both partial and strain on, only form_all_part runs. The
// caller must have filled run.point beforehand; the observed value is passed on only in the last
// case.
void compute_point(Run& run, int nseg) {
  const RunOptions& has = run.settings.has;
  if (has.partial) {
    form_all_part(run);
  } else if (has.analytic) {
    form_all_part2(run);
  } else if (has.strain) {
    form_strain(run, nseg);
  } else {
    form_range(run, nseg, run.point.observed);
  }
}

long long read_calc_points(Run& run) {
  const int nseg = static_cast<int>(run.segments.size());
  FileSlot& slot = run.settings.points;
  double scratch = 0.0;
  for (;;) {
    slot.status = run.points_file.read();
    if (slot.status == -1) break;
    // Must be tested before the general failure below, which would otherwise end the run over a
    // single long line.
    if (slot.status == kReadLineTooLong) {
      // Reported like a line that cannot be read, shown by its first
      // characters only, and skipped.
      run.scratch.clear();
      long_line_report("Error reading line : ", run.points_file, run.scratch);
      say(run, run.scratch);
      continue;
    }
    if (slot.status != 0) {
      // A read error is not the end of the file: report it and stop.
      run.free.clear().text("Error reading file: ").text(name_field(slot.name));
      say(run, run.free);
      say_ferror(run, slot.status);
      throw Stop{kFailureStatus, "Could not read points file."};
    }
    const std::string& line = run.points_file.line();
    // An empty line has no first character to switch on, so it is treated as a blank one and goes
    // to point_line.
    switch (line.empty() ? ' ' : line[0]) {
      case ' ': point_line(run, line, nseg, scratch); break;
      case 'Z': z_card(run, line); break;
      case 'E': e_card(run, line, scratch); break;
      case 'V': v_card(run, line, scratch); break;
      case 'F': f_card(run, line); break;
      case 'G':
      case 'M':
      case 'U':
      case 'S': grid_card(run, nseg); break;
      default: break;  // any other line is ignored
    }
  }
  const std::pair<const char*, double> extent[] = {{"sxmin = ", run.extent.sxmin},
                                                   {"sxmax = ", run.extent.sxmax},
                                                   {"symin = ", run.extent.symin},
                                                   {"symax = ", run.extent.symax}};
  for (const auto& [label, value] : extent) {
    run.free.clear().text(label).r8(value);
    say(run, run.free);
  }
  run.points_file.close();
  return run.extent.npts;
}

}  // namespace korvel
