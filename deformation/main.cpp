// korvel_init: surface deformation of buried fault segments (Okada 1985) at
// observation points and on grids; see README.md.
#include <string>
#include <vector>

#include "run_control.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return korvel::korvel_main(args, 1, 2);
}
