// quillabrand: the MEX gateway of the spiderweb writer. MATLAB (or GNU Octave) code calls
//
//   quillabrand(times, x_eye, y_eye, wind_speed, wind_from_direction, p_drop,
//               n_rows, n_cols, spw_radius, file_name, reference_time)
//
// and gets a "meteo_on_spiderweb_grid" file; nothing is returned. Written against the C MEX API
// only (mex.h): the plug-in build takes the host's header, the host-less build our stand-in.
//
// Every misuse is reported to the host as an error before anything is allocated or any file is
// opened, and no C++ exception ever leaves mexFunction (one that did would end the host process).
// The error is raised only after every object of the call has been destroyed: a host may leave
// mexFunction by a long jump, which runs no destructor.
#include "mex.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "spw_writer.h"

namespace quillabrand {
namespace {

enum Argument {
  kTimes,
  kXEye,
  kYEye,
  kWindSpeed,
  kWindFromDirection,
  kPDrop,
  kNRows,
  kNCols,
  kSpwRadius,
  kFileName,
  kReferenceTime,
  kArgumentCount
};

constexpr const char* kArgumentNames[kArgumentCount] = {
    "times",  "x_eye",  "y_eye",      "wind_speed", "wind_from_direction", "p_drop",
    "n_rows", "n_cols", "spw_radius", "file_name",  "reference_time"};

// The header writes n_rows and n_cols in 4 columns; a count outside this range would fill the
// field with asterisks and no reader could take the grid's shape from the file.
constexpr double kSmallestCount = -999.0;
constexpr double kLargestCount = 9999.0;

// A misuse of the arguments, reported under quillabrand:args.
struct ArgumentError {
  std::string message;
};

std::string label(int a) {
  return "argument " + std::to_string(a + 1) + " (" + kArgumentNames[a] + ")";
}

std::string number_text(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

struct Doubles {
  const double* data;
  std::size_t count;
};

// Arguments 1 to 9: full real arrays of doubles, taken by their number of elements in memory
// order, whatever their shape (a row, a column, an nt-by-n_rows-by-n_cols array).
Doubles doubles(const mxArray* const prhs[], int a) {
  const mxArray* array = prhs[a];
  if (!mxIsDouble(array) || mxIsComplex(array) || mxIsSparse(array)) {
    throw ArgumentError{label(a) + " must be a real array of doubles (not complex, not sparse)"};
  }
  return {mxGetPr(array), mxGetNumberOfElements(array)};
}

// n_rows and n_cols: the first value, truncated toward zero.
std::int64_t count(const Doubles& v, int a) {
  if (v.count == 0) throw ArgumentError{label(a) + " is empty"};
  const double value = v.data[0];
  if (!std::isfinite(value)) throw ArgumentError{label(a) + " is " + number_text(value) + ", not a finite count"};
  const double whole = std::trunc(value);
  if (whole < kSmallestCount || whole > kLargestCount) {
    throw ArgumentError{label(a) + " is " + number_text(value) +
                        ": a count must lie between -999 and 9999 to fit the file's 4-column header field"};
  }
  return static_cast<std::int64_t>(whole);
}

// Arguments 10 and 11: the whole text of a character array, however long. A NUL character is
// refused: a C text ends at it, so the file would be opened under the name cut at the NUL (another
// file) and the TIME lines would carry only the start of the reference text. The characters are
// scanned in the array itself, since the copy that mxGetString makes ends at the first NUL for
// every reader of it.
std::string text(const mxArray* const prhs[], int a) {
  const mxArray* array = prhs[a];
  if (!mxIsChar(array)) throw ArgumentError{label(a) + " must be a character array"};
  const mxChar* chars = mxGetChars(array);
  const std::size_t n = mxGetNumberOfElements(array);
  for (std::size_t k = 0; k < n; ++k) {
    if (chars[k] == 0) {
      throw ArgumentError{label(a) + " holds a NUL character at position " + std::to_string(k + 1)};
    }
  }
  // Room for every character even where the host hands them over in a multi-byte encoding.
  std::string buffer(4 * n + 1, '\0');
  if (mxGetString(array, buffer.data(), static_cast<mwSize>(buffer.size())) != 0) {
    throw ArgumentError{label(a) + " could not be read as text"};
  }
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

void require(const Doubles& v, int a, std::size_t needed, const std::string& what) {
  if (v.count < needed) {
    throw ArgumentError{label(a) + " holds " + std::to_string(v.count) + " values, fewer than the " +
                        std::to_string(needed) + " " + what};
  }
}

void run(int nrhs, const mxArray* const prhs[]) {
  if (nrhs < kArgumentCount) {
    throw ArgumentError{"expected 11 arguments (times, x_eye, y_eye, wind_speed, wind_from_direction, "
                        "p_drop, n_rows, n_cols, spw_radius, file_name, reference_time), got " +
                        std::to_string(nrhs)};
  }
  Doubles numeric[kFileName];
  for (int a = kTimes; a < kFileName; ++a) numeric[a] = doubles(prhs, a);
  for (int a = kFileName; a <= kReferenceTime; ++a) {
    if (!mxIsChar(prhs[a])) throw ArgumentError{label(a) + " must be a character array"};
  }
  const std::int64_t n_rows = count(numeric[kNRows], kNRows);
  const std::int64_t n_cols = count(numeric[kNCols], kNCols);
  if (numeric[kSpwRadius].count == 0) throw ArgumentError{label(kSpwRadius) + " is empty"};
  const double spw_radius = numeric[kSpwRadius].data[0];

  const std::size_t nt = numeric[kTimes].count;
  const std::string steps = "time steps of argument 1 (times)";
  require(numeric[kXEye], kXEye, nt, steps);
  require(numeric[kYEye], kYEye, nt, steps);

  // Values per quantity: nt x n_rows x n_cols (none when a count is 0 or negative).
  std::size_t grid_values = 0;
  bool too_many = false;
  if (nt > 0 && n_rows > 0 && n_cols > 0) {
    too_many = __builtin_mul_overflow(nt, static_cast<std::size_t>(n_rows), &grid_values) ||
               __builtin_mul_overflow(grid_values, static_cast<std::size_t>(n_cols), &grid_values);
  }
  const std::string grids = "needed (" + std::to_string(nt) + " steps x " + std::to_string(n_rows) +
                            " rows x " + std::to_string(n_cols) + " columns)";
  for (int a = kWindSpeed; a <= kPDrop; ++a) {
    if (too_many) throw ArgumentError{label(a) + " cannot hold the values " + grids};
    require(numeric[a], a, grid_values, grids);
  }
  // Each step's eye line repeats p_drop at the step's own position, also when the grids are empty.
  require(numeric[kPDrop], kPDrop, nt, "needed for the eye's pressure drop of each time step");

  const std::string file_name = text(prhs, kFileName);
  const std::string reference_time = text(prhs, kReferenceTime);

  // Copies of the host's data that the writer reads; released on every way out of this call.
  const auto copy = [](const Doubles& v, std::size_t n) {
    return std::vector<double>(v.data, v.data + n);
  };
  const std::vector<double> times = copy(numeric[kTimes], nt);
  const std::vector<double> x_eye = copy(numeric[kXEye], nt);
  const std::vector<double> y_eye = copy(numeric[kYEye], nt);
  const std::vector<double> wind_speed = copy(numeric[kWindSpeed], grid_values);
  const std::vector<double> wind_from_direction = copy(numeric[kWindFromDirection], grid_values);
  const std::vector<double> p_drop = copy(numeric[kPDrop], std::max(grid_values, nt));

  write_spw_file(static_cast<std::int64_t>(nt), n_rows, n_cols, times.data(), x_eye.data(),
                 y_eye.data(), wind_speed.data(), wind_from_direction.data(), p_drop.data(),
                 file_name, reference_time, spw_radius);
}

// Copies a text into fixed storage that outlives the C++ objects of the call; a message longer
// than the storage ends in "...".
template <std::size_t N>
void keep(char (&storage)[N], const char* text) {
  const std::size_t n = std::strlen(text);
  if (n < N) {
    std::memcpy(storage, text, n + 1);
  } else {
    std::memcpy(storage, text, N - 4);
    std::memcpy(storage + N - 4, "...", 4);
  }
}

}  // namespace
}  // namespace quillabrand

// The gateway. nlhs and plhs are not used: the plug-in returns nothing.
extern "C" void mexFunction(int /*nlhs*/, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
  using namespace quillabrand;
  char id[32];
  char message[2048];
  bool failed = true;
  try {
    run(nrhs, prhs);
    failed = false;
  } catch (const ArgumentError& e) {
    keep(id, "quillabrand:args");
    keep(message, e.message.c_str());
  } catch (const SpwFileError& e) {
    keep(id, "quillabrand:file");
    keep(message, e.what());
  } catch (const std::bad_alloc&) {
    keep(id, "quillabrand:memory");
    keep(message, "not enough memory for the copies of the arguments");
  } catch (const std::exception& e) {
    keep(id, "quillabrand:internal");
    keep(message, e.what());
  } catch (...) {
    keep(id, "quillabrand:internal");
    keep(message, "unexpected failure");
  }
  if (failed) mexErrMsgIdAndTxt(id, "%s", message);
}

// Asked by MATLAB when it loads the plug-in: built for release 2017a (0x2017a), needing the
// matrix interface 7.3 with 64-bit sizes (0x07300000). GNU Octave does not ask.
extern "C" void mexfilerequiredapiversion(unsigned int* built_by_release,
                                          unsigned int* target_api_version) {
  *built_by_release = 0x2017a;
  *target_api_version = 0x07300000;
}
