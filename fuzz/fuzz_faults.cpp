// Fuzz target: the faults file reader (read_faults) and the row writers on the
// segments it reads. The first byte chooses the option keywords; the rest is
// the faults file. After a good read, a few fixed points are computed through
// the range row, the strain row and both derivative rows, so that whatever
// values a segment line can carry (huge, tiny, infinite, NaN) go through the
// kernels under the sanitizers.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "faults.h"
#include "fuzz_common.h"
#include "points.h"
#include "run.h"
#include "stop.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "faults check failed: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  const std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
  korvel_fuzz::ScratchDir& dir = korvel_fuzz::ScratchDir::get();
  dir.write("faults.txt", file);

  korvel::Run run;
  run.console.attach(korvel_fuzz::null_fd(), "standard output");
  run.print.attach(korvel_fuzz::null_fd(), "print file");
  korvel::RunOptions& has = run.settings.has;
  has.test = flags & 1;
  has.residual = flags & 2;
  has.vector = flags & 4;
  run.settings.option = has.residual ? "residual vector " : "ascii vector    ";
  run.settings.faults.name = dir.file("faults.txt");
  check(run.faults_file.open(run.settings.faults.name) == 0, "open");
  int nseg = 0;
  try {
    nseg = korvel::read_faults(run);
  } catch (const korvel::Stop& stop) {
    check(run.segments.empty(), "a stop with segments read");
    return 0;
  }
  check(nseg == static_cast<int>(run.segments.size()) && nseg > 0, "segment count");
  check(!run.faults_file.is_open(), "faults file left open");

  // A point on the first segment's origin, one beside it, one far away.
  const korvel::Segment& s = run.segments.front();
  const double points[][2] = {{s.x0, s.y0}, {s.x0 + 1.5, s.y0 - 0.5}, {100.0, -250.0}};
  try {
    for (int row = 0; row < 4; ++row) {
      has.strain = row == 1;
      has.partial = row == 2;
      has.analytic = row == 3;
      for (const auto& p : points) {
        run.point.x = p[0];
        run.point.y = p[1];
        run.point.observed = 1.0;
        korvel::compute_point(run, nseg);
      }
    }
  } catch (const korvel::Stop&) {
    // A row that cannot be written; /dev/null takes every row.
    check(false, "a row writer stopped");
  }
  return 0;
}
