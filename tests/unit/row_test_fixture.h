#pragma once
// A run whose print file and console go to scratch files of the test, for
// the tests of the row writers.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "run.h"
#include "temp_dir.h"

namespace korvel::testing_support {

class RowFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    print_path_ = dir_.file("print.txt");
    console_path_ = dir_.file("console.txt");
    console_file_ = std::fopen(console_path_.c_str(), "w");
    ASSERT_NE(console_file_, nullptr);
    run_.console.attach(fileno(console_file_), "console");
    ASSERT_EQ(run_.print.open(print_path_), 0);
  }
  void TearDown() override {
    run_.console.flush();
    if (console_file_ != nullptr) std::fclose(console_file_);
  }
  std::string console() {
    run_.console.flush();
    return slurp(console_path_);
  }

  TempDir dir_;
  korvel::Run run_;
  std::string print_path_, console_path_;
  std::FILE* console_file_ = nullptr;
};

}  // namespace korvel::testing_support
