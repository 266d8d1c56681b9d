#pragma once
#include <string>
#include <vector>

namespace korvel {

struct Run;

// The whole run of korvel_init on the command-line arguments (program name not
// included): takes the four arguments, checks the option string, opens the
// points, faults and print files, writes the echo and header lines, reads the
// faults file, computes the points file and closes the print file. Console
// records go to run.console. Returns normally only after a complete run; every
// other end is thrown as a Stop or an IoFailure.
void korvel(Run& run, const std::vector<std::string>& args);

// Runs korvel() with the console on descriptor out_fd and stop texts on
// err_fd; returns the exit status.
int korvel_main(const std::vector<std::string>& args, int out_fd, int err_fd);

}  // namespace korvel
