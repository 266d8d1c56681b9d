// korvel_init: surface deformation of buried fault segments (Okada 1985) at
// observation points and on grids; see README.md.
#include <csignal>
#include <string>
#include <vector>

#include "run_control.h"

int main(int argc, char** argv) {
#ifdef SIGXFSZ
  // A file-size limit (ulimit -f) then fails the write with EFBIG ("File too
  // large"), which the print file and grid field file report like any failed
  // write, instead of killing the process without a word.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
#ifdef SIGPIPE
  // A console piped to a reader that has gone (korvel_init ... | head) then
  // fails its write with EPIPE, which is reported like any console failure,
  // and the print and grid field files are closed or put in place as usual.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return korvel::korvel_main(args, 1, 2);
}
