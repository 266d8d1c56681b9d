// Helpers shared by the spiderweb tests: a scratch folder per test and whole-file reads.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace quillabrand::testing {

// A fresh folder for one test, removed afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            ("quillabrand_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" +
             info->name());
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string expected_file(const std::string& name) {
  return read_file(std::string(SPW_EXPECTED_DIR) + "/" + name);
}

// The data of expected/basic.spw: 2 steps, 2 rows, 3 columns; the quantities in the file's
// element order (step fastest, then row, then column).
struct BasicData {
  double times[2] = {-60.0, 1440.06};
  double x_eye[2] = {-75.123456, 123456789.5};
  double y_eye[2] = {25.5, -0.00004};
  double wind_speed[12] = {10.0, 20.5, 11.25, 21.125, 12.004, 22.996,
                           13.0, -23.5, 0.5,   -0.001, 999999.99, 1000000.0};
  double wind_from_direction[12] = {0, 30, 60, 90, 120, 150, 180, 210, 240, 270, 300, 330};
  double p_drop[12] = {2500.25, 2400.75, -99999.99, -100000.0, 100, 200,
                       300,     400,     500,       600,       700, 800};
  double n_rows = 2, n_cols = 3, spw_radius = 600000.0;
  const char* reference_time = "2024-09-01 00:00:00   ";
};

}  // namespace quillabrand::testing
