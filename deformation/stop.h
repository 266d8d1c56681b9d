#pragma once
#include <string>

namespace korvel {

// A stop of the program's own: the console records that explain it have been
// written already; main() flushes the console, writes `text` (when not empty)
// as one line to standard error and ends the process with `status`.
struct Stop {
  int status = 0;
  std::string text;
};

// An input/output failure that no routine reports itself (a console write, a
// close without its own check): main() writes `diagnostic` to standard error and
// ends with a non-zero status.
struct IoFailure {
  std::string diagnostic;
  int status = 2;
};

// Every stop that reports a failure ends with this status, so that scripts can
// tell a failed run from a good one.
inline constexpr int kFailureStatus = 1;

}  // namespace korvel
