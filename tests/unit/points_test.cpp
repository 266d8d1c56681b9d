// The points file through a whole run: what its cards leave in effect for
// the point lines that follow them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "run_control.h"
#include "temp_dir.h"

namespace korvel {
namespace {

using testing_support::slurp;
using testing_support::TempDir;

// A thrust under the points, with strike, dip and opening slip, so that every
// component of the look vector shows in the range change.
constexpr const char* kFaults = " 0 0 30 1 12 40 30000 30000 400 900 150 20 10 f\n";

class PointsRun : public ::testing::Test {
 protected:
  // Runs the program on kFaults and the given points file; gives the print
  // file. The folder and the file names are the same for every run of a test,
  // so that the print files can be compared whole.
  std::string print_of(const std::string& points) {
    dir_.write("faults.txt", kFaults);
    dir_.write("points.txt", points);
    const int out_fd = ::open(dir_.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = ::open(dir_.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int status =
        korvel_main({dir_.file("points.txt"), dir_.file("faults.txt"), dir_.file("out.prt"), "ascii"}, out_fd, err_fd);
    ::close(out_fd);
    ::close(err_fd);
    console_ = slurp(dir_.file("stdout"));
    EXPECT_EQ(status, 0) << console_ << slurp(dir_.file("stderr"));
    return slurp(dir_.file("out.prt"));
  }

  TempDir dir_;
  std::string console_;
};

// A "V" card that is rejected (a number that cannot be read, or one missing)
// leaves the look vector of the card before it in effect, while its warning
// still shows the numbers it read; a card that is taken does change the rows.
TEST_F(PointsRun, RejectedVCardKeepsTheLookVector) {
  const std::string before = "V 0.6 0 0.8 0\n 5 6\n";
  const std::string after = " 7 8\n -3 2.5\n";
  const std::string kept = print_of(before + after);

  const char* const rejected[] = {"V 0 1 x 0\n", "V 0 0 2\n", "V 1 0\n"};
  for (const char* card : rejected) {
    EXPECT_EQ(print_of(before + card + after), kept) << card;
    if (card == rejected[1]) {
      EXPECT_NE(console_.find("WARNING: V-CARD not a unit vector!       0.000000       0.000000       2.000000"
                              "       2.000000"),
                std::string::npos)
          << console_;
    }
  }

  EXPECT_NE(print_of(before + "V 0 0 1 0\n" + after), kept);
}

}  // namespace
}  // namespace korvel
