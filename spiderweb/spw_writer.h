// Writer of "meteo_on_spiderweb_grid" files: the track of a cyclone eye and the wind speed, wind
// direction and pressure drop on a polar grid that moves with the eye, one block per time step.
// No MEX dependency: the gateway, the unit tests and the benchmark all call it directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace quillabrand {

// A spiderweb file that could not be opened, written or closed. what() names the file and gives
// the system's reason, e.g. "cannot write 'a.spw': No space left on device".
class SpwFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes the header block and nt time-step blocks of a spiderweb file.
//
// times, x_eye and y_eye hold nt values; wind_speed, wind_from_direction and p_drop hold at least
// nt x n_rows x n_cols values each, the value of step it, row i, column j (0-based) standing at
// it + i*nt + j*nt*n_rows (the step varies fastest, then the row, then the column); p_drop also
// holds at least nt values, since each step's eye line repeats its value at position it (row 1,
// column 1 of that step), which is read even when the grids are empty. Counts of 0 or
// below write no step, row or value; the header shows n_rows and n_cols as given. Trailing blanks
// of file_name and reference_time are removed; leading blanks stay. The file is created or
// replaced; lines end with a line feed.
//
// Throws SpwFileError when the file cannot be opened, written or closed (a partly written file is
// then left behind, closed); the caller's arrays are only read.
void write_spw_file(std::int64_t nt, std::int64_t n_rows, std::int64_t n_cols, const double* times,
                    const double* x_eye, const double* y_eye, const double* wind_speed,
                    const double* wind_from_direction, const double* p_drop,
                    std::string_view file_name, std::string_view reference_time,
                    double spw_radius);

// Field forms of the file. Each writes exactly w characters at out (1 <= w <= 32).
//
// F w.d (d <= 8): the value rounded to d decimals, right-justified, a minus sign when negative and
// a 0 before the point when the magnitude is below 1. A value exactly halfway between two values of
// d decimals (possible only for binary fractions such as 0.125) goes to the even last digit. A value
// below zero keeps its sign also when it rounds to zero (-0.001 gives -0.00 in F9.2); negative zero
// is written without a sign (0.00). NaN is written as "NaN", +infinity as "Infinity" and -infinity
// as "-Infinity", right-justified, the same texts as the deformation program's print file. A value
// or text that does not fit fills the field with asterisks.
void format_fixed(char* out, double value, int w, int d);

// I w: the integer right-justified, a minus sign when negative, asterisks when it does not fit.
void format_int(char* out, std::int64_t value, int w);

// Removes trailing blanks (only blanks: other white space is part of the text).
std::string_view trim_trailing_blanks(std::string_view text);

}  // namespace quillabrand
