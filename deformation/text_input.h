#pragma once
// Text input of the deformation program: whole lines from a file, free-format
// (list-directed) reads of values that may span lines, and the fixed-format
// number fields of the RGF fallback layout.
//
// Statuses follow one convention everywhere: 0 success, -1 end of file, a
// positive number for an error: the system error number (errno) for a failed
// read of the file, or one of the conversion codes below for a value that
// cannot be read.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace korvel {

// Conversion errors of the input layer (positive, above every errno value).
inline constexpr int kReadBadValue = 5010;  // not a value of the target's type
inline constexpr int kReadOverflow = 5011;  // outside the range of the target
// Line errors of LineReader::read (positive, above every errno value).
inline constexpr int kReadLineTooLong = 5012;  // a line longer than the limit: skipped
inline constexpr int kReadNoLineEnd = 5013;    // no line end within the skip limit

// Longest line the reader takes by default: far more than any segment, point
// or header line needs, and little enough memory for any machine.  The fuzz
// build sets a short one, so that small inputs reach the over-long lines.
#ifdef KORVEL_FUZZ_LINE_LIMIT
inline constexpr std::size_t kLineLimit = KORVEL_FUZZ_LINE_LIMIT;
#else
inline constexpr std::size_t kLineLimit = std::size_t{1} << 20;  // 1 MiB
#endif
// Characters the reader passes over, beyond the limit, to find the end of an
// over-long line, before it takes the file for one that has no line ends (such
// as a device of endless zeros).
inline constexpr std::size_t kLineSkipLimit = std::size_t{256} << 20;  // 256 MiB

// The input layer's text for a status: the conversion codes above have their
// own texts, every other positive number is taken as an errno value and gets
// the system's text (strerror).
std::string io_error_text(int status);

// Sequential reader of the lines of a text file.
//
// A line is read whole up to the reader's line limit (never cut at 128 or 132
// characters); its line end ('\n', and a carriage return just before it, as
// written on Windows) is not part of it.  A last line without a line end is
// still a line.  A UTF-8 byte-order mark (EF BB BF) at the very start of the
// file, as Windows editors write it, is not part of the first line; the same
// bytes anywhere else are data.  The reader remembers where the most recent
// lines began, so that it can step back over them (the points reader's
// look-ahead, the RGF reader's return to a block), and it can mark a place and
// come back to it.
//
// A line longer than the limit is not held whole: read() keeps its first
// `limit` characters, passes over the rest up to the line end in bounded
// memory, counts the line and returns kReadLineTooLong; the next read() gives
// the next line.  When no line end comes within kLineSkipLimit characters
// beyond the limit, read() returns kReadNoLineEnd instead: the file is not a
// text of lines, and reading it cannot usefully go on.
class LineReader {
 public:
  // Place of a line start, for mark()/seek().
  struct Mark {
    long long offset = 0;
    long long line_number = 0;
  };

  LineReader() = default;
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens an existing file for reading (a name with trailing blanks is used
  // as given: callers pass the name without them) and reads ahead its first
  // bytes.  Returns 0 or errno: a directory gives EISDIR, and a file whose
  // first read fails gives that read's errno, so that an input that cannot be
  // read as a text file is refused at its open.  The line limit returns to
  // kLineLimit.
  int open(const std::string& name);
  // Closes the file; returns 0 or errno.  Closing a reader that is not open
  // returns 0.
  int close();
  bool is_open() const { return file_ != nullptr; }
  const std::string& name() const { return name_; }

  // The longest line read() returns whole (its line end not counted), and
  // how far beyond it read() looks for the end of an over-long line; both
  // hold until the next open().
  void set_line_limit(std::size_t limit, std::size_t skip_limit = kLineSkipLimit);
  std::size_t line_limit() const { return limit_; }

  // Reads the next line into the reader's own buffer, see line().
  // Returns 0, -1 at the end of the file, errno for a read error,
  // kReadLineTooLong for a line over the limit (line() holds its first
  // line_limit() characters) or kReadNoLineEnd (see the class comment).
  int read();
  // Reads the next line into out (out is left empty on -1 or an error).
  int read(std::string& out);
  // The last line read (empty after -1 or an error other than
  // kReadLineTooLong).
  const std::string& line() const { return line_; }

  // Steps back over the last line read, so that the next read() returns it
  // again; may be repeated to step back over earlier lines (the 64 most
  // recent ones are remembered).  Returns 0, or errno when the file cannot
  // be repositioned, or EINVAL when there is no remembered line to step back
  // over.  After an end of file, the first step back goes back over the
  // last line of the file.
  int step_back();

  // The place of the next line to be read, and a return to such a place.
  Mark mark() const;
  int seek(const Mark& m);  // 0 or errno

  // Number of lines read so far (after a step back: the line number of the
  // line last read, i.e. one less).
  long long line_number() const { return line_number_; }
  // errno of the last failed open, read, seek or close (0 when none failed).
  int last_errno() const { return last_errno_; }

 private:
  int fill();  // refills buf_; returns 0, -1 (end) or errno
  // read() of a line that runs past the read-ahead buffer or the limit.
  int read_across(long long start);
  // Remembers the start of the line just read and counts it.
  void count_line(long long start);
  // Appends to line_ what of the n characters at p fits within `keep` and
  // counts the rest in `skipped`; false (line_ cleared) once that passes the
  // skip limit.
  bool keep_part(const char* p, std::size_t n, std::size_t keep, std::size_t& skipped);
  int reposition(long long offset);

  std::FILE* file_ = nullptr;
  std::string name_;
  std::string line_;
  std::string buf_;            // read-ahead buffer
  std::size_t buf_pos_ = 0;    // next unread byte in buf_
  long long buf_offset_ = 0;   // file offset of buf_[0]
  bool eof_ = false;           // the file has no bytes beyond buf_
  long long line_number_ = 0;
  int last_errno_ = 0;
  std::size_t limit_ = kLineLimit;
  std::size_t skip_limit_ = kLineSkipLimit;
  static constexpr int kHistory = 64;
  long long starts_[kHistory] = {};  // ring of recent line starts
  int n_starts_ = 0;                 // how many of them are valid
  int next_start_ = 0;               // ring index of the next entry
};

// A target of a free-format read: one value, or a contiguous run of values of
// one type (a grid row), or a text of a given length.
struct FreeTarget {
  enum class Kind : std::uint8_t { I2, I4, R4, R8, Text };
  Kind kind = Kind::I4;
  void* data = nullptr;
  std::size_t count = 1;  // values (for Text: always 1)
  std::size_t length = 0;  // Text: the target's length (cut or blank-padded)

  static FreeTarget i2(std::int16_t& v) { return {Kind::I2, &v, 1, 0}; }
  static FreeTarget i4(std::int32_t& v) { return {Kind::I4, &v, 1, 0}; }
  static FreeTarget r4(float& v) { return {Kind::R4, &v, 1, 0}; }
  static FreeTarget r8(double& v) { return {Kind::R8, &v, 1, 0}; }
  static FreeTarget i4s(std::int32_t* v, std::size_t n) { return {Kind::I4, v, n, 0}; }
  static FreeTarget r4s(float* v, std::size_t n) { return {Kind::R4, v, n, 0}; }
  static FreeTarget r8s(double* v, std::size_t n) { return {Kind::R8, v, n, 0}; }
  // The value is cut or blank-padded to `length` characters.
  static FreeTarget text(std::string& s, std::size_t length) {
    return {Kind::Text, &s, 1, length};
  }
};

// One free-format (list-directed) read: fills the targets in order from the
// next lines of `in`.
//   - values are separated by blanks, or by a comma with optional blanks
//     around it; the end of a line also separates values;
//   - two commas with only blanks between them, or a comma as the first
//     non-blank character of a line, give a null value: the target keeps
//     what it held;
//   - r*v stands for r copies of v, r* for r null values;
//   - a slash ends the read; the remaining targets keep what they held;
//   - a number for an integer target is an optional sign and digits; for a
//     real target it may also have a point and an exponent (E or D and an
//     optionally signed integer); a single-precision target is rounded once
//     from the decimal text;
//   - a text is delimited by apostrophes or quotation marks (a doubled
//     delimiter stands for one; a delimited text may continue on the next
//     line) or runs to the next blank, comma, slash or line end;
//   - the read takes as many lines as its targets need and drops what is left
//     of the last line it touched; the next read starts on a new line.
// Returns 0; -1 when the file ends before the read is complete; errno for a
// failed read of the file; kReadBadValue / kReadOverflow for a value that
// cannot be read (the read stops there: that target keeps its value, the
// targets before it hold what was read, the line holding the bad value is the
// reader's last line).
int read_free(LineReader& in, std::span<const FreeTarget> targets);
int read_free(LineReader& in, std::initializer_list<FreeTarget> targets);

// One free-format read of the targets from a single record (no further line is
// taken): used to convert one token of a line.  Returns as read_free; -1 when
// the record ends before the targets are filled (a slash or r* nulls fill
// them without a value).
int read_free_record(std::string_view record, std::span<const FreeTarget> targets);
int read_free_record(std::string_view record, std::initializer_list<FreeTarget> targets);

// Fixed-format input field Fw.d: the w columns from 1-based column `col` of
// `line` (columns beyond the line's end count as blanks).  Blanks are ignored
// and a field of blanks is 0; a sign, digits, a point and an exponent (E or D,
// or a sign alone, followed by digits) may appear; when the field holds no
// point, the last d digits are the decimals.  Sets value and returns 0, or
// returns kReadBadValue / kReadOverflow and leaves value unchanged.
int read_fixed_real(std::string_view line, int col, int w, int d, double& value);

// Fixed-format read of `count` values in the layout skip X, per_line Fw.d
// (the RGF fallback layout is 10X,5F12.0): starts on the next line of `in`,
// takes per_line values from each line and goes on to the next line while
// more values are due; reads one line even when count is 0.  Returns 0, -1 at
// the end of the file, errno for a failed read, or a conversion code (values
// before the bad field are stored).
int read_fixed_row(LineReader& in, double* values, std::size_t count,
                   int skip = 10, int per_line = 5, int w = 12, int d = 0);

}  // namespace korvel
