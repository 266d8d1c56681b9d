// The gateway called as a host would call it, through our MEX stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "mex.h"
#include "mx_standin.h"
#include "spw_test_util.h"

// Runs the gateway's two entry points in process and checks what a caller can observe: the bytes
// of the written file, or the identifier and message of the error. A Call starts as a complete
// valid argument set built from BasicData; a test overwrites the slots it is about and then calls
// run(), which hands the arrays to mexFunction. Errors come back as HostError exceptions. Output
// goes into a ScratchDir of the running test, so a test can also check that nothing was written.
extern "C" void mexfilerequiredapiversion(unsigned int* built_by_release,
                                          unsigned int* target_api_version);

namespace quillabrand {
namespace {

using mx_standin::HostError;
using testing::BasicData;
using testing::expected_file;
using testing::read_file;
using testing::ScratchDir;

// Deleter that gives an mxArray back through mxDestroyArray, since it comes from the mxCreate
// functions and not from new. unique_ptr skips it for a null pointer.
struct Destroy {
  void operator()(mxArray* a) const { mxDestroyArray(a); }
};
using Array = std::unique_ptr<mxArray, Destroy>;

// Copies values in memory order, first dimension fastest, so the shape never reorders them. The
// caller must supply as many values as the product of dims: {2, 2, 3} reads 12. With a zero
// dimension the product is 0 and nothing is read.
Array doubles(const std::vector<mwSize>& dims, const double* values) {
  Array a(mxCreateNumericArray(dims.size(), dims.data(), mxDOUBLE_CLASS, mxREAL));
  std::size_t n = 1;
  for (mwSize d : dims) n *= d;
  for (std::size_t k = 0; k < n; ++k) mxGetPr(a.get())[k] = values[k];
  return a;
}
// n may be 0, which gives a 0-by-1 array and leaves values unread.
Array column(const double* values, std::size_t n) { return doubles({n, 1}, values); }
Array scalar(double value) { return Array(mxCreateDoubleScalar(value)); }
// c_str() makes the text end at the first NUL, so a text that must contain one has to be built
// with chars() instead.
Array text(const std::string& s) { return Array(mxCreateString(s.c_str())); }
// A 1-by-n character array of every character of s, NUL characters included.
Array chars(const std::string& s) {
  const mwSize dims[] = {1, s.size()};
  Array a(mxCreateCharArray(2, dims));
  std::copy(s.begin(), s.end(), mxGetChars(a.get()));
  return a;
}
// An n-by-1 array of another class, for the cases where the class alone must be refused while the
// number of elements is right.
Array of_class(mxClassID id, mwSize n) {
  const mwSize dims[] = {n, 1};
  return Array(mxCreateNumericArray(2, dims, id, mxREAL));
}

// The eleven arguments of one call, by default those of expected/basic.spw.
struct Call {
  // Each slot owns its array. Assigning a new one destroys the old one, so a test may replace
  // arguments freely, also between two runs.
  Array args[11];
  // The argument count reported to mexFunction, kept apart from args so that a case can claim 10
  // or 0 arguments while all eleven arrays still exist.
  int nrhs = 11;

  // The arrays hold copies, so the local BasicData may go out of scope. The 12 values of each
  // quantity are 2 steps x 2 rows x 3 columns.
  explicit Call(const std::string& file_name) {
    const BasicData d;
    args[0] = column(d.times, 2);
    args[1] = column(d.x_eye, 2);
    args[2] = column(d.y_eye, 2);
    args[3] = column(d.wind_speed, 12);
    args[4] = column(d.wind_from_direction, 12);
    args[5] = column(d.p_drop, 12);
    args[6] = scalar(d.n_rows);
    args[7] = scalar(d.n_cols);
    args[8] = scalar(d.spw_radius);
    args[9] = text(file_name);
    args[10] = text(d.reference_time);
  }
  // Passes borrowed pointers; ownership stays in args, which keeps the Call usable for another
  // run. All eleven pointers are filled whatever nrhs says. No outputs are requested, hence 0 and
  // a null plhs.
  void run() const {
    const mxArray* prhs[11];
    for (int k = 0; k < 11; ++k) prhs[k] = args[k].get();
    mexFunction(0, nullptr, nrhs, prhs);
  }
};

TEST(MexGateway, RequiredApiVersion) {
  // Both start at 0, so an output that is left unset fails the comparison.
  unsigned int release = 0, api = 0;
  mexfilerequiredapiversion(&release, &api);
  EXPECT_EQ(release, 131450u);  // 0x2017a
  EXPECT_EQ(api, 120586240u);   // 0x07300000
}

TEST(MexGateway, WritesTheFile) {
  ScratchDir dir;
  const std::string path = dir.file("basic.spw");
  Call call(path + "  ");  // trailing blanks are not part of the name
  call.run();
  EXPECT_EQ(read_file(path), expected_file("basic.spw"));
}

// Arrays are taken by their number of elements in memory order: a row of times, or the
// quantities as nt-by-n_rows-by-n_cols arrays, give the same file as the columns.
TEST(MexGateway, ArraysOfAnyShape) {
  ScratchDir dir;
  const BasicData d;
  const std::string path = dir.file("shaped.spw");
  Call call(path);
  call.args[0] = doubles({1, 2}, d.times);
  call.args[1] = doubles({1, 2}, d.x_eye);
  // Element (it, i, j) stands at it + 2*i + 4*j: step 1, row 0, column 2 is element 9, the value
  // -0.001, just as in the flat column.
  call.args[3] = doubles({2, 2, 3}, d.wind_speed);
  call.args[4] = doubles({2, 6}, d.wind_from_direction);
  call.args[5] = doubles({1, 12}, d.p_drop);
  call.run();
  EXPECT_EQ(read_file(path), expected_file("basic.spw"));
}

// Counts are truncated toward zero; extra values of the count arguments are not used.
TEST(MexGateway, CountsTruncatedTowardZero) {
  ScratchDir dir;
  const std::string path = dir.file("counts.spw");
  // Only provides a valid pointer, as C++ has no arrays of length zero; its element is never read.
  const double empty[1] = {0.0};
  const double rows[] = {3.7, 50.0};
  Call call(path);
  call.args[0] = doubles({0, 0}, empty);
  // 3.7 counts as 3 rows and the 50.0 behind it is ignored. The rows appear only in the header,
  // because the empty times array leaves no step to write.
  call.args[6] = doubles({1, 2}, rows);
  call.args[7] = scalar(-0.5);
  call.args[8] = scalar(-0.1);
  call.run();
  EXPECT_EQ(read_file(path), expected_file("header_only.spw"));
}

// Rows without columns need no grid values: empty wind arrays are taken (their copies hold no
// element at all) and every row of each of the three grids is an empty line.
TEST(MexGateway, RowsWithoutColumns) {
  ScratchDir dir;
  const std::string path = dir.file("no_columns.spw");
  const double empty[1] = {0.0};
  Call call(path);
  // p_drop keeps its values: each step's eye line repeats p_drop[it] even when the grids have no
  // columns.
  call.args[3] = doubles({0, 0}, empty);
  call.args[4] = doubles({0, 0}, empty);
  call.args[6] = scalar(2.0);
  call.args[7] = scalar(0.0);
  call.run();
  const std::string text = read_file(path);
  // Two steps, each its four eye lines and then 3 grids x 2 rows of empty lines.
  std::size_t steps = 0;
  for (std::size_t at = text.find("TIME "); at != std::string::npos; at = text.find("TIME ", at + 1)) ++steps;
  EXPECT_EQ(steps, 2u);
  const std::size_t last_eye = text.rfind("p_drop_spw_eye");
  // Must stop the test here: without a match the substr below would start at npos and throw.
  ASSERT_NE(last_eye, std::string::npos);
  // Seven line feeds: one ends the last eye line, six are the 3 x 2 empty rows. Comparing the
  // whole rest of the text also shows that nothing follows them.
  EXPECT_EQ(text.substr(text.find('\n', last_eye)), std::string(7, '\n'));
}

// Neither the file name nor the reference text is cut at 256 characters; a second call with a
// shorter name writes that name alone.
TEST(MexGateway, LongTexts) {
  ScratchDir dir;
  // The length is split over folder and file name because file systems commonly limit one name to
  // 255 bytes; together they still pass 256 characters.
  const std::string folder = dir.file(std::string(200, 'd'));
  // Opening a file for writing does not create its folder, so it has to exist first.
  std::filesystem::create_directory(folder);
  const std::string long_path = folder + "/" + std::string(150, 'f') + ".spw";
  const std::string reference(300, 'r');
  Call call(long_path);
  call.args[10] = text(reference + "   ");
  call.run();
  const std::string written = read_file(long_path);
  EXPECT_NE(written.find(" minutes since " + reference + " +00:00\n"), std::string::npos);

  const std::string short_path = folder + "/s.spw";
  // Only the name changes, and the name is not part of the file's content, so both files must be
  // equal.
  call.args[9] = text(short_path);
  call.run();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
  EXPECT_EQ(read_file(short_path), written);
}

// Every misuse is an error under quillabrand:args that names the argument; no file is written.
TEST(MexGateway, MisuseIsReported) {
  ScratchDir dir;
  const std::string path = dir.file("never.spw");
  // Built by count, since a "\0" literal would convert to an empty string.
  const std::string nul(1, '\0');
  // Positions in the messages count from 1: a NUL right after a path of 40 characters is at
  // position 41.
  const std::string after_path = std::to_string(path.size() + 1);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double values[13] = {};
  struct Case {
    const char* what;
    std::function<void(Call&)> change;
    std::string message;
    // Needed where a prefix proves too little: "position 1" would also match a message ending in
    // "position 11".
    bool whole = false;  // the whole message, not only its beginning
  };
  const Case cases[] = {
      {"ten arguments", [](Call& c) { c.nrhs = 10; },
       "expected 11 arguments (times, x_eye, y_eye, wind_speed, wind_from_direction, p_drop, n_rows, "
       "n_cols, spw_radius, file_name, reference_time), got 10"},
      {"none", [](Call& c) { c.nrhs = 0; }, "expected 11 arguments"},
      {"int32 times", [](Call& c) { c.args[0] = of_class(mxINT32_CLASS, 2); },
       "argument 1 (times) must be a real array of doubles (not complex, not sparse)"},
      {"complex x_eye", [](Call& c) {
         const mwSize dims[] = {2, 1};
         c.args[1] = Array(mxCreateNumericArray(2, dims, mxDOUBLE_CLASS, mxCOMPLEX));
       }, "argument 2 (x_eye) must be a real array of doubles"},
      {"sparse wind_speed", [](Call& c) { c.args[3] = Array(mxCreateSparse(12, 1, 1, mxREAL)); },
       "argument 4 (wind_speed) must be a real array of doubles"},
      {"single p_drop", [](Call& c) { c.args[5] = of_class(mxSINGLE_CLASS, 12); },
       "argument 6 (p_drop) must be a real array of doubles"},
      {"text n_rows", [](Call& c) { c.args[6] = text("2"); },
       "argument 7 (n_rows) must be a real array of doubles"},
      {"logical spw_radius", [](Call& c) { c.args[8] = of_class(mxLOGICAL_CLASS, 1); },
       "argument 9 (spw_radius) must be a real array of doubles"},
      {"numeric file_name", [](Call& c) { c.args[9] = scalar(1.0); },
       "argument 10 (file_name) must be a character array"},
      {"numeric reference_time", [](Call& c) { c.args[10] = scalar(1.0); },
       "argument 11 (reference_time) must be a character array"},
      {"empty n_rows", [&](Call& c) { c.args[6] = doubles({0, 1}, values); },
       "argument 7 (n_rows) is empty"},
      {"empty spw_radius", [&](Call& c) { c.args[8] = doubles({1, 0}, values); },
       "argument 9 (spw_radius) is empty"},
      {"NaN n_rows", [&](Call& c) { c.args[6] = scalar(nan); },
       "argument 7 (n_rows) is nan, not a finite count"},
      {"infinite n_cols", [&](Call& c) { c.args[7] = scalar(-inf); },
       "argument 8 (n_cols) is -inf, not a finite count"},
      {"n_cols too large", [](Call& c) { c.args[7] = scalar(10000.0); },
       "argument 8 (n_cols) is 10000: a count must lie between -999 and 9999 to fit the file's "
       "4-column header field"},
      {"n_rows too large", [](Call& c) { c.args[6] = scalar(1e30); }, "argument 7 (n_rows) is 1e+30:"},
      {"n_rows too negative", [](Call& c) { c.args[6] = scalar(-1000.5); },
       "argument 7 (n_rows) is -1000.5:"},
      {"short x_eye", [&](Call& c) { c.args[1] = column(values, 1); },
       "argument 2 (x_eye) holds 1 values, fewer than the 2 time steps of argument 1 (times)"},
      {"empty y_eye", [&](Call& c) { c.args[2] = column(values, 0); },
       "argument 3 (y_eye) holds 0 values, fewer than the 2 time steps"},
      {"short wind_speed", [&](Call& c) { c.args[3] = column(values, 11); },
       "argument 4 (wind_speed) holds 11 values, fewer than the 12 needed (2 steps x 2 rows x 3 "
       "columns)"},
      {"short wind_from_direction", [&](Call& c) { c.args[4] = column(values, 6); },
       "argument 5 (wind_from_direction) holds 6 values, fewer than the 12 needed"},
      {"short p_drop", [&](Call& c) { c.args[5] = column(values, 0); },
       "argument 6 (p_drop) holds 0 values, fewer than the 12 needed"},
      {"more columns than given", [](Call& c) { c.args[7] = scalar(4.0); },
       "argument 4 (wind_speed) holds 12 values, fewer than the 16 needed (2 steps x 2 rows x 4 "
       "columns)"},
      {"no eye pressure", [&](Call& c) {
         // With 0 rows the grids need no values, so a single p_drop value is enough for them; the
         // eye lines of the 2 steps still need two.
         c.args[6] = scalar(0.0);
         c.args[3] = column(values, 0);
         c.args[4] = column(values, 0);
         c.args[5] = column(values, 1);
       }, "argument 6 (p_drop) holds 1 values, fewer than the 2 needed for the eye's pressure drop "
          "of each time step"},
      // A NUL anywhere in a text: cut there, the name would be another file's.
      {"NUL inside file_name", [&](Call& c) { c.args[9] = chars(path + nul + ".new"); },
       "argument 10 (file_name) holds a NUL character at position " + after_path, true},
      {"NUL ending file_name", [&](Call& c) { c.args[9] = chars(path + nul + "  "); },
       "argument 10 (file_name) holds a NUL character at position " + after_path, true},
      {"NUL first in file_name", [&](Call& c) { c.args[9] = chars(nul + path); },
       "argument 10 (file_name) holds a NUL character at position 1", true},
      {"NUL inside reference_time", [&](Call& c) { c.args[10] = chars("2024-09-01" + nul + " 00:00"); },
       "argument 11 (reference_time) holds a NUL character at position 11", true},
      {"NUL alone as reference_time", [&](Call& c) { c.args[10] = chars(nul); },
       "argument 11 (reference_time) holds a NUL character at position 1", true},
  };
  for (const Case& c : cases) {
    // A fresh Call per case, so that one case's change cannot carry over into the next.
    Call call(path);
    c.change(call);
    try {
      call.run();
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << c.what << ": no error";
    } catch (const HostError& e) {
      EXPECT_EQ(e.id(), "quillabrand:args") << c.what;
      if (c.whole) {
        EXPECT_EQ(e.what(), c.message) << c.what;
      } else {
        // Position 0 means the message begins with the expected text; a missing text gives npos
        // and fails.
        EXPECT_EQ(std::string(e.what()).find(c.message), 0u) << c.what << ": " << e.what();
      }
    }
    EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
    // Also catches a file written under some other name, such as the path with the NUL dropped.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.what;
  }
}

// A file that cannot be opened or written is an error under quillabrand:file.
TEST(MexGateway, FileFailuresAreReported) {
  ScratchDir dir;
  struct Case {
    std::string path, message;
  };
  std::vector<Case> cases = {
      {dir.file("missing/x.spw"),
       "cannot open '" + dir.file("missing/x.spw") + "' for writing: No such file or directory"},
      {"   ", "cannot open '' for writing: No such file or directory"},
  };
  // This device exists only on some systems. It opens normally and refuses the data, so the error
  // arises at the write: the small file stays in SpwStream's buffer until close() flushes it.
  if (std::filesystem::exists("/dev/full")) {
    cases.push_back({"/dev/full", "cannot write '/dev/full': No space left on device"});
  }
  for (const Case& c : cases) {
    Call call(c.path);
    try {
      call.run();
      ADD_FAILURE() << c.path << ": no error";
    } catch (const HostError& e) {
      EXPECT_EQ(e.id(), "quillabrand:file") << c.path;
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace quillabrand
