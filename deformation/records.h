#pragma once
// Output records of the deformation program.
//
// Two kinds of record are written to the print file, the grid field file and
// the console:
//   - fixed-format records, built field by field from the classic field forms
//     (A, Aw, nX, Iw, Fw.d, 1P,Ew.d, Gw.d and literal texts), so that other
//     programs can read the columns back;
//   - free-format records, built from values alone, each in a width that
//     depends only on its type, broken into 80-column lines.
//
// Numbers are converted with std::to_chars (correctly rounded, locale-free);
// no printf-family call is made on these paths.  Both builders keep their
// buffer between records: clear() empties it but keeps its capacity, so that
// writing one row per point costs no allocation once the buffer has grown.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvel {

// One fixed-format record, without a line end.
//
// The record has no leading blank of its own: its first character is the first
// character its first form produces.  Its length is the last column written.
// A value that does not fit its field fills the field with w asterisks.
// An infinity is written as "Infinity" ("-Infinity"), a NaN as "NaN", right-
// justified; in a field too narrow for that, "Inf" ("-Inf") or "NaN" when they
// fit, asterisks otherwise.  A negative value that rounds to zero keeps its
// minus sign ("-0.0000"), as does a negative zero.
// A field width w <= 0 writes nothing.
class FixedRecord {
 public:
  FixedRecord() = default;

  // Empties the record (the capacity is kept).
  FixedRecord& clear();

  // A literal text, as it stands.
  FixedRecord& lit(std::string_view text);
  // Form A: the text at its own full length, trailing blanks included.
  FixedRecord& a(std::string_view text);
  // Form Aw: right-justified in w columns when shorter than w, its first w
  // characters when longer.
  FixedRecord& a(std::string_view text, int w);
  // Form nX: moves the position n columns to the right.  Writes no blank
  // itself; the columns passed over become blanks only when a later form
  // writes beyond them, so a trailing skip adds nothing to the record.
  FixedRecord& x(int n);
  // Form Iw: the integer right-justified in w columns.
  FixedRecord& i(long long value, int w);
  // Form Fw.d: rounded to d digits after the point, right-justified in w
  // columns; the 0 before the point of a magnitude below 1 is dropped when
  // the field has no room for it.
  FixedRecord& f(double value, int w, int d);
  // Form 1P,Ew.d (E with a scale of one): sign, one digit (not 0 unless the
  // value is 0), the point, d digits, then E+nn, or the sign and three digits
  // without the letter when the exponent lies outside -99..99.
  FixedRecord& e(double value, int w, int d);
  // Form Gw.d: when the value rounded to d significant digits has a magnitude
  // from 0.1 to below 10^d, the F form of width w-4 with d significant digits
  // followed by 4 blanks; otherwise (zero included) the E form of width w with
  // a scale of zero (0.dddd and the exponent).
  FixedRecord& g(double value, int w, int d);

  // The record so far, without a line end.
  std::string_view str() const { return std::string_view(buf_.data(), len_); }
  std::size_t size() const { return len_; }
  // Appends the record and a '\n' to out.
  void append_line(std::string& out) const;

 private:
  void place(std::string_view field, int w);  // right-justify in w columns
  void stars(int w);                           // a field of w asterisks
  char* reserve_at_position(std::size_t n);    // pads a pending skip
  // Lays out an F field of n / 10^d (n >= 0) in w blank columns: gives the
  // field's first column and the count of digits before the point (0 when
  // the optional 0 is dropped), or nullptr after writing asterisks.
  char* fixed_field(std::uint64_t n, int d, int w, bool neg, int& whole);

  // buf_ is working storage: only its first len_ characters are the record,
  // so that appending a field is plain stores, not string operations.
  std::string buf_;
  std::size_t len_ = 0;  // length of the record
  std::size_t pos_ = 0;  // 0-based column of the next form
};

// One free-format record, made of one or more 80-column lines.
//
// Every line begins with one blank and ends with '\n'.  Items follow one
// another in the width of their type:
//   text  at its own full length (adjacent texts are not separated);
//   i4    32-bit integer in 12 columns (I12);
//   r4    single-precision real in 15 columns: 7 significant digits in the
//         fixed-point form followed by 4 blanks when 0.1 <= |v| < 10^7
//         (after rounding), otherwise 1P,E15.7 with a 2-digit exponent;
//   r8    double-precision real in 24 columns: 15 significant digits followed
//         by 5 blanks, or 1P,E24.15 with a 3-digit exponent (E+000).
// An item that does not fit in what is left of the current line starts a new
// line.  A text longer than a whole line (79 columns after the blank) fills
// the lines and continues on the following ones.
// Infinity, -Infinity and NaN are right-justified in the item's width.
// A record with no item is one line holding a single blank.
class FreeRecord {
 public:
  static constexpr int kLineWidth = 80;

  FreeRecord() { clear(); }

  // Starts a new record (the capacity is kept).
  FreeRecord& clear();

  FreeRecord& text(std::string_view text);
  FreeRecord& i4(std::int32_t value);
  FreeRecord& r4(float value);
  FreeRecord& r8(double value);

  // All lines of the record, each ending with '\n'.
  std::string_view str() const { return buf_; }
  // Appends all lines of the record to out.
  void append_to(std::string& out) const { out.append(buf_); }

 private:
  void new_line();
  void put_numeric(std::string_view field);

  std::string buf_;  // always ends with '\n'
  int col_ = 0;      // columns used on the current line, the blank included
};

}  // namespace korvel
