#pragma once
// Line tokenizer and text helpers.
//
// The faults and points readers read each input line whole and take its fields
// one by one with read_line: the next blank-delimited token from a running
// 1-based position, converted to the type named by a two-letter type code.
// A line counts as blank-padded to its buffer length (128 for the faults file,
// 132 for the points file) when it is shorter; a longer line is used whole, so
// a number that straddles the buffer's last column is read as the whole number.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvel {

// The 16-byte cell of type code "R6": the double followed by 8 zero bytes.
struct R6Cell {
  double value = 0.0;
  std::uint64_t zero = 0;
};

// Where read_line puts a token: one value cell or one text of a given length.
//
// The type code decides how the token is converted.  "CH" sets only a text
// target; a numeric code sets only a target of its own type ("I2" int16_t,
// "I4" int32_t, "R4" float, "R8" double, "R6" R6Cell).  Any other pairing
// converts the token and returns the status, but stores nothing.
class LineTarget {
 public:
  enum class Kind : std::uint8_t { I2, I4, R4, R8, R6, Text };

  LineTarget(std::int16_t& v) : kind_(Kind::I2), p_(&v) {}
  LineTarget(std::int32_t& v) : kind_(Kind::I4), p_(&v) {}
  LineTarget(float& v) : kind_(Kind::R4), p_(&v) {}
  LineTarget(double& v) : kind_(Kind::R8), p_(&v) {}
  LineTarget(R6Cell& v) : kind_(Kind::R6), p_(&v) {}
  // "CH" target: receives the token cut or blank-padded to `length`.
  LineTarget(std::string& text, std::size_t length)
      : kind_(Kind::Text), p_(&text), length_(length) {}

  Kind kind() const { return kind_; }
  void* data() const { return p_; }
  std::size_t length() const { return length_; }

 private:
  Kind kind_;
  void* p_;
  std::size_t length_ = 0;
};

// Takes the next token of `line` from the 1-based position `pos`.
//   type_code  "CH", "I2", "I4", "R4", "R8" or "R6", in either case;
//   padded     the buffer length the line counts as (128, 132); 0 or a
//              value below the line's length means the line's own length.
// Returns
//   0   a token was found and converted (for "CH": taken as text); the target
//       is set; pos is just after the token (the blank that ends it, or the
//       padded length plus one when the token runs to the last column);
//  -1   no token from pos on; pos (raised to 1 when below) and the target are
//       unchanged; the type code is not examined;
//   1   a token was found but the type code is none of the six: the
//       bad_option record (with the folded code and "READ_LINE") is appended
//       to *console, or written to standard output when console is null;
//       the target is unchanged, pos is just after the token;
//   other positive: the conversion failed (kReadBadValue, kReadOverflow);
//       the target is unchanged, pos is just after the token.
// A numeric token is converted by one free-format read of one value: a token
// that gives no value (a lone comma, a slash, r*) gives 0 and status 0.
// Only the blank separates tokens: a tab or a NUL is part of a token.
int read_line(std::string_view line, int& pos, std::string_view type_code,
              LineTarget target, int padded = 0, std::string* console = nullptr);

// Appends to out the fixed-format record
// " *** Bad option " option " passed to routine " routine, and a '\n'.
void bad_option(std::string_view option, std::string_view routine, std::string& out);

// 1-based position of the last character that is neither a blank nor a NUL;
// 0 when there is none.
int nblen(std::string_view text);
// 1-based position of the last character that is not a blank (a NUL counts as
// a character); 0 when there is none.
int trimlen(std::string_view text);
// Upper-cases a-z in place, in positions 1 to trimlen(text); every other
// character stays as it is.
void casefold(std::string& text);
void casefold(char* text, std::size_t n);

// The error text of FERROR: the input layer's text for `status` (see
// io_error_text: strerror for an errno value), blank-padded or cut to 127
// characters.
std::string ferror_text(int status);
// Appends FERROR's record to out: the 127-character text as one free-format
// record (two lines: a blank and 79 characters, a blank and the other 48).
void ferror_record(int status, std::string& out);

class LineReader;

// Characters of an over-long line that its report shows.
inline constexpr std::size_t kLongLineShown = 80;

// Appends to out the report of the line that in.read() found longer than the
// reader's limit (kReadLineTooLong): the free-format record of `prefix` and
// the line's first 80 characters, up to the last of them that is neither a
// blank nor a NUL; then, in the layout of FERROR's record (blank-padded to 127
// characters, never cut), the reason:
// "Line <number> of file <name> is longer than <limit> characters".
void long_line_report(std::string_view prefix, const LineReader& in, std::string& out);

}  // namespace korvel
