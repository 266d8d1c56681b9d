// Fuzz target: the line reader and the file reads of the input layer
// (LineReader with step back, mark and seek; line limits; free-format reads
// that span lines; fixed-layout rows). The first byte gives the length of a
// program of operations that follows it; the rest of the input is the file.
// Every line the reader returns is checked against the file split at its line
// ends (after a byte-order mark at its start), cut at the limit in force.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "text_input.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "text input check failed: %s\n", what);
    std::abort();
  }
}

// The lines of the file as they stand between its line ends ('\n'), a
// carriage return before a line end still in them; a last line without a line
// end kept; a UTF-8 byte-order mark at the start of the file not part of the
// first line.
std::vector<std::string> split(const std::string& file) {
  std::vector<std::string> lines;
  std::size_t b = file.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (b < file.size()) {
    std::size_t e = file.find('\n', b);
    const bool last = e == std::string::npos;
    if (last) e = file.size();
    lines.push_back(file.substr(b, e - b));
    b = e + 1;
  }
  return lines;
}

// What read() gives for the raw line under a limit: its status and its text.
struct Expected {
  int status;
  std::string line;
};

Expected expect(const std::string& raw, std::size_t limit, std::size_t skip_limit) {
  // The reader keeps limit + 1 characters (room for the carriage return of a
  // line end) and passes over the rest, up to skip_limit characters.
  if (raw.size() > limit + 1 && raw.size() - (limit + 1) > skip_limit) return {korvel::kReadNoLineEnd, ""};
  std::string l = raw;
  if (l.size() <= limit + 1 && !l.empty() && l.back() == '\r') l.pop_back();
  if (l.size() > limit) return {korvel::kReadLineTooLong, l.substr(0, limit)};
  return {0, l};
}

bool line_status(int st) { return st == 0 || st == korvel::kReadLineTooLong; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t nprog = data[0] % 48;
  if (size < 1 + nprog) return 0;
  FuzzedDataProvider prog(data + 1, nprog);
  const std::string file(reinterpret_cast<const char*>(data + 1 + nprog), size - 1 - nprog);
  const std::vector<std::string> lines = split(file);
  const long long nlines = static_cast<long long>(lines.size());

  korvel_fuzz::ScratchDir& dir = korvel_fuzz::ScratchDir::get();
  dir.write("input.txt", file);
  korvel::LineReader in;
  check(in.open(dir.file("input.txt")) == 0, "open");

  korvel::LineReader::Mark mark = in.mark();
  long long steps_back_allowed = 0;  // lines read since the last seek, up to 64
  std::size_t limit = korvel::kLineLimit, skip_limit = korvel::kLineSkipLimit;
  check(in.line_limit() == limit, "default line limit");
  while (prog.remaining_bytes() > 0) {
    switch (prog.ConsumeIntegralInRange(0, 7)) {
      case 0: {  // one line
        const long long before = in.line_number();
        const int st = in.read();
        if (before >= nlines) {
          check(st == -1, "a line beyond the end of the file");
        } else {
          const Expected e = expect(lines[static_cast<std::size_t>(before)], limit, skip_limit);
          check(st == e.status, "read status");
          check(in.line() == e.line, "line text");
          if (st == korvel::kReadNoLineEnd) return 0;  // no text of lines: reading ends here
          check(in.line().size() <= limit, "a line longer than the limit");
          check(in.line_number() == before + 1, "line number");
          if (steps_back_allowed < 64) ++steps_back_allowed;
        }
        break;
      }
      case 7: {  // a new line limit, small enough for the lines of the input
        limit = prog.ConsumeIntegralInRange<std::size_t>(0, 80);
        skip_limit = prog.ConsumeIntegralInRange<std::size_t>(0, 400);
        in.set_line_limit(limit, skip_limit);
        check(in.line_limit() == limit, "line limit");
        break;
      }
      case 1: {  // step back
        const long long before = in.line_number();
        const int st = in.step_back();
        if (st == 0) {
          check(steps_back_allowed > 0, "stepped back over a line it does not remember");
          --steps_back_allowed;
          check(in.line_number() == before - 1, "line number after a step back");
        }
        break;
      }
      case 2:
        mark = in.mark();
        break;
      case 3:
        check(in.seek(mark) == 0, "seek");
        check(in.line_number() == mark.line_number, "line number after a seek");
        steps_back_allowed = 0;
        break;
      case 4: {  // a free-format read of a few targets
        std::int32_t i4[4] = {};
        double r8[6] = {};
        float r4 = 0;
        std::int16_t i2 = 0;
        std::string text;
        const std::size_t ni = prog.ConsumeIntegralInRange<std::size_t>(0, 4);
        const std::size_t nr = prog.ConsumeIntegralInRange<std::size_t>(0, 6);
        const korvel::FreeTarget targets[] = {korvel::FreeTarget::text(text, 5), korvel::FreeTarget::i4s(i4, ni),
                                              korvel::FreeTarget::r8s(r8, nr), korvel::FreeTarget::r4(r4),
                                              korvel::FreeTarget::i2(i2)};
        const long long before = in.line_number();
        const int st = korvel::read_free(in, targets);
        check(st == 0 || st == -1 || st == korvel::kReadBadValue || st == korvel::kReadOverflow ||
                  st == korvel::kReadLineTooLong || st == korvel::kReadNoLineEnd,
              "free read status");
        if (st == korvel::kReadNoLineEnd) return 0;
        check(in.line_number() >= before && in.line_number() <= nlines, "lines taken by a free read");
        if (st != -1) check(in.line_number() > before, "a free read took no line");
        steps_back_allowed = std::min<long long>(64, steps_back_allowed + (in.line_number() - before));
        break;
      }
      case 5: {  // a fixed-layout row
        double v[16];
        const std::size_t count = prog.ConsumeIntegralInRange<std::size_t>(0, 16);
        const int skip = prog.ConsumeIntegralInRange(0, 12), per_line = prog.ConsumeIntegralInRange(0, 6);
        const int w = prog.ConsumeIntegralInRange(1, 14), d = prog.ConsumeIntegralInRange(0, 3);
        const long long before = in.line_number();
        const int st = korvel::read_fixed_row(in, v, count, skip, per_line, w, d);
        check(st == 0 || st == -1 || st == korvel::kReadBadValue || st == korvel::kReadOverflow ||
                  st == korvel::kReadLineTooLong || st == korvel::kReadNoLineEnd,
              "fixed row status");
        if (st == korvel::kReadNoLineEnd) return 0;
        if (st == 0) {
          const long long per = per_line < 1 ? 1 : per_line;
          const long long need = count == 0 ? 1 : (static_cast<long long>(count) + per - 1) / per;
          check(in.line_number() == before + need, "lines taken by a fixed row");
        }
        steps_back_allowed = std::min<long long>(64, steps_back_allowed + (in.line_number() - before));
        break;
      }
      default: {  // the whole rest of the file, line by line
        std::string out;
        int st;
        while (line_status(st = in.read(out))) check(out == in.line(), "read into a string");
        if (st == korvel::kReadNoLineEnd) return 0;
        check(st == -1, "end of the file");
        check(in.line_number() == nlines, "lines of the file");
        steps_back_allowed = 64;
        break;
      }
    }
  }
  check(in.close() == 0, "close");
  return 0;
}
