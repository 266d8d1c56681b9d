#include "text_input.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

namespace korvel {

std::string io_error_text(int status) {
  switch (status) {
    case kReadBadValue:
      return "Bad value during read";
    case kReadOverflow:
      return "Value overflowed during read";
    case kReadLineTooLong:
      return "Line too long";
    case kReadNoLineEnd:
      return "No line end: not a text file";
    case -1:
      return "End of file";
    default:
      return std::strerror(status);
  }
}

// ---------------------------------------------------------------------------
// LineReader

namespace {
constexpr std::size_t kChunk = 1 << 16;

int errno_or_eio() { return errno != 0 ? errno : EIO; }
}  // namespace

LineReader::~LineReader() { close(); }

int LineReader::open(const std::string& name) {
  close();
  name_ = name;
  errno = 0;
  file_ = std::fopen(name.c_str(), "rb");
  if (file_ == nullptr) {
    last_errno_ = errno_or_eio();
    return last_errno_;
  }
  // A directory opens on some systems and reads on none: refuse it here, with
  // the system's own reason.
  struct stat st;
  if (::fstat(::fileno(file_), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(file_);
    file_ = nullptr;
    last_errno_ = EISDIR;
    return last_errno_;
  }
  line_.clear();
  buf_.clear();
  buf_pos_ = 0;
  buf_offset_ = 0;
  eof_ = false;
  line_number_ = 0;
  n_starts_ = 0;
  next_start_ = 0;
  limit_ = kLineLimit;
  skip_limit_ = kLineSkipLimit;
  // The first bytes are read now: a file that cannot be read fails its open.
  const int first = fill();
  if (first > 0) {
    std::fclose(file_);
    file_ = nullptr;
    return first;
  }
  // A UTF-8 byte-order mark at the start of the file is no part of its text.
  if (buf_.size() >= 3 && std::memcmp(buf_.data(), "\xEF\xBB\xBF", 3) == 0) buf_pos_ = 3;
  return 0;
}

void LineReader::set_line_limit(std::size_t limit, std::size_t skip_limit) {
  // Bounded so that limit + 1 (the carriage return kept with a full line)
  // cannot overflow.
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max() / 2;
  limit_ = std::min(limit, kMax);
  skip_limit_ = std::min(skip_limit, kMax);
}

int LineReader::close() {
  if (file_ == nullptr) return 0;
  errno = 0;
  const int rc = std::fclose(file_);
  file_ = nullptr;
  if (rc != 0) {
    last_errno_ = errno_or_eio();
    return last_errno_;
  }
  return 0;
}

int LineReader::fill() {
  if (eof_) return -1;
  buf_offset_ += static_cast<long long>(buf_.size());
  buf_.resize(kChunk);
  errno = 0;
  const std::size_t n = std::fread(buf_.data(), 1, kChunk, file_);
  buf_.resize(n);
  buf_pos_ = 0;
  if (n < kChunk) {
    if (std::ferror(file_)) {
      last_errno_ = errno_or_eio();
      std::clearerr(file_);
      return n > 0 ? 0 : last_errno_;
    }
    eof_ = true;
  }
  return n > 0 ? 0 : -1;
}

inline void LineReader::count_line(long long start) {
  starts_[next_start_] = start;
  next_start_ = (next_start_ + 1) % kHistory;
  if (n_starts_ < kHistory) ++n_starts_;
  ++line_number_;
}

int LineReader::read() {
  line_.clear();
  if (file_ == nullptr) {
    last_errno_ = EBADF;
    return EBADF;
  }
  const long long start = buf_offset_ + static_cast<long long>(buf_pos_);
  // The common case: the whole line and its line end lie in the read-ahead
  // buffer, and the line is within the limit.  (The carriage return is looked
  // for in the buffer, not in the line just copied.)
  if (buf_pos_ < buf_.size()) {
    const char* p = buf_.data() + buf_pos_;
    const void* nl = std::memchr(p, '\n', buf_.size() - buf_pos_);
    if (nl != nullptr) {
      std::size_t n = static_cast<std::size_t>(static_cast<const char*>(nl) - p);
      const std::size_t next = buf_pos_ + n + 1;
      if (n > 0 && p[n - 1] == '\r') --n;
      if (n <= limit_) {
        line_.append(p, n);
        buf_pos_ = next;
        count_line(start);
        return 0;
      }
    }
  }
  return read_across(start);
}

int LineReader::read_across(long long start) {
  bool any = false;  // a character or a line end was met
  // At most the limit and one character more are kept: the one more may be
  // the carriage return of a line end.
  const std::size_t keep = limit_ + 1;
  std::size_t skipped = 0;  // characters passed over beyond `keep`
  for (;;) {
    if (buf_pos_ >= buf_.size()) {
      const int st = fill();
      if (st == -1) {
        if (!any) return -1;
        break;  // a last line without a line end
      }
      if (st != 0) {
        line_.clear();
        return st;
      }
    }
    const char* p = buf_.data() + buf_pos_;
    const std::size_t avail = buf_.size() - buf_pos_;
    const void* nl = std::memchr(p, '\n', avail);
    any = true;
    if (nl != nullptr) {
      const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(nl) - p);
      buf_pos_ += n + 1;
      if (n <= keep - line_.size()) {
        line_.append(p, n);
      } else if (!keep_part(p, n, keep, skipped)) {
        return kReadNoLineEnd;
      }
      break;
    }
    buf_pos_ += avail;
    if (avail <= keep - line_.size()) {
      line_.append(p, avail);
    } else if (!keep_part(p, avail, keep, skipped)) {
      return kReadNoLineEnd;
    }
  }
  // A carriage return before the line end belongs to the line end.
  if (skipped == 0 && !line_.empty() && line_.back() == '\r') line_.pop_back();
  count_line(start);
  if (line_.size() > limit_) {
    line_.resize(limit_);
    return kReadLineTooLong;
  }
  return 0;
}

bool LineReader::keep_part(const char* p, std::size_t n, std::size_t keep, std::size_t& skipped) {
  const std::size_t room = keep - line_.size();
  line_.append(p, room);
  skipped += n - room;
  if (skipped <= skip_limit_) return true;
  line_.clear();
  return false;
}

int LineReader::read(std::string& out) {
  const int st = read();
  out = line_;
  return st;
}

int LineReader::reposition(long long offset) {
  const long long end = buf_offset_ + static_cast<long long>(buf_.size());
  if (offset >= buf_offset_ && offset <= end) {
    buf_pos_ = static_cast<std::size_t>(offset - buf_offset_);
    return 0;
  }
  // Outside the read-ahead buffer: reposition the file itself.  (std::fseek
  // takes a long, which limits the offsets to 2 GiB where long has 32 bits.)
  std::clearerr(file_);
  errno = 0;
  if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) {
    last_errno_ = errno_or_eio();
    return last_errno_;
  }
  buf_.clear();
  buf_pos_ = 0;
  buf_offset_ = offset;
  eof_ = false;
  return 0;
}

int LineReader::step_back() {
  if (file_ == nullptr) {
    last_errno_ = EBADF;
    return EBADF;
  }
  if (n_starts_ == 0) return EINVAL;
  const int idx = (next_start_ + kHistory - 1) % kHistory;
  const int st = reposition(starts_[idx]);
  if (st != 0) return st;
  next_start_ = idx;
  --n_starts_;
  --line_number_;
  line_.clear();
  return 0;
}

LineReader::Mark LineReader::mark() const {
  return Mark{buf_offset_ + static_cast<long long>(buf_pos_), line_number_};
}

int LineReader::seek(const Mark& m) {
  if (file_ == nullptr) {
    last_errno_ = EBADF;
    return EBADF;
  }
  const int st = reposition(m.offset);
  if (st != 0) return st;
  line_number_ = m.line_number;
  n_starts_ = 0;  // the remembered lines no longer precede the position
  line_.clear();
  return 0;
}

// ---------------------------------------------------------------------------
// Number conversion shared by the free-format and the fixed-format reads.

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Parses an integer text: an optional sign and at least one digit, nothing
// else.  Returns 0, kReadBadValue or kReadOverflow.
int parse_integer(std::string_view t, long long lo, long long hi, long long& out) {
  std::size_t i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    neg = t[i] == '-';
    ++i;
  }
  if (i == t.size()) return kReadBadValue;
  for (std::size_t k = i; k < t.size(); ++k)
    if (!is_digit(t[k])) return kReadBadValue;
  // Accumulate as a negative number, so that the most negative value fits.
  long long v = 0;
  for (std::size_t k = i; k < t.size(); ++k) {
    const int dgt = t[k] - '0';
    if (v < (std::numeric_limits<long long>::min() + dgt) / 10) return kReadOverflow;
    v = v * 10 - dgt;
  }
  if (!neg) {
    if (v < -hi) return kReadOverflow;
    v = -v;
  } else if (v < lo) {
    return kReadOverflow;
  }
  out = v;
  return 0;
}

// Normalized decimal text of a real: sign, digits with the point, and an
// 'e' exponent, ready for std::from_chars.
class RealText {
 public:
  // Parses a real in the input forms: an optional sign, digits with an
  // optional point (at least one digit), and an optional exponent: E or D
  // followed by an optionally signed integer, or (when sign_exponent) a sign
  // alone followed by an integer.  With no point, the last `implied` digits
  // are the decimals.  Returns 0 or kReadBadValue.
  int parse(std::string_view t, int implied, bool sign_exponent) {
    text_.clear();
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
      if (t[i] == '-') text_.push_back('-');
      ++i;
    }
    int digits = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
      const char c = t[i];
      if (is_digit(c)) {
        text_.push_back(c);
        ++digits;
      } else if (c == '.' && !point) {
        text_.push_back('.');
        point = true;
      } else {
        break;
      }
    }
    if (digits == 0) return kReadBadValue;
    long long exponent = 0;
    if (i < t.size()) {
      const char c = t[i];
      bool exp_sign_only = false;
      if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
        ++i;
      } else if (sign_exponent && (c == '+' || c == '-')) {
        exp_sign_only = true;
      } else {
        return kReadBadValue;
      }
      bool neg = false;
      if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        neg = t[i] == '-';
        ++i;
      } else if (exp_sign_only) {
        return kReadBadValue;
      }
      if (i == t.size()) return kReadBadValue;
      for (; i < t.size(); ++i) {
        if (!is_digit(t[i])) return kReadBadValue;
        // Saturate: beyond this every double overflows or underflows.
        if (exponent < 100000) exponent = exponent * 10 + (t[i] - '0');
      }
      if (neg) exponent = -exponent;
    }
    if (!point) exponent -= implied;
    if (exponent != 0) {
      char tmp[24];
      tmp[0] = 'e';
      const auto r = std::to_chars(tmp + 1, tmp + sizeof tmp, exponent);
      text_.append(tmp, static_cast<std::size_t>(r.ptr - tmp));
    }
    return 0;
  }

  // Converts the parsed text to T (double or float), rounded once.
  template <class T>
  int convert(T& out) const {
    T v{};
    const char* first = text_.data();
    const char* last = first + text_.size();
    const auto r = std::from_chars(first, last, v, std::chars_format::general);
    if (r.ec == std::errc()) {
      out = v;
      return 0;
    }
    if (r.ec != std::errc::result_out_of_range) return kReadBadValue;
    // Out of range: an overflow is an error; an underflow gives the nearest
    // representable value (zero or a subnormal), with its sign.
    errno = 0;
    T w;
    if constexpr (std::is_same_v<T, float>) {
      w = std::strtof(text_.c_str(), nullptr);
    } else {
      w = std::strtod(text_.c_str(), nullptr);
    }
    if (std::isinf(w)) return kReadOverflow;
    out = w;
    return 0;
  }

 private:
  std::string text_;
};

// ---------------------------------------------------------------------------
// Free-format (list-directed) scanning.

// One item of a free-format record: a null value, a slash, an undelimited
// value (its text), or a delimited text (decoded).
struct Item {
  enum class Kind { Null, Slash, Value, Quoted } kind = Kind::Null;
  std::string_view text;
};

class ListScanner {
 public:
  // Scans the lines of `in`, or the single record `record` when in is null.
  ListScanner(LineReader* in, std::string_view record) : in_(in), rec_(record) {}

  // Takes the first record of the read.
  int start() {
    if (in_ == nullptr) return 0;
    return next_record();
  }

  // The next item; returns 0, -1 at the end of the input, errno, or
  // kReadBadValue for a malformed repeat count or delimited text.
  int next(Item& item) {
    if (repeat_left_ > 0) {
      --repeat_left_;
      item = repeat_item_;
      return 0;
    }
    for (;;) {
      while (i_ < rec_.size() && rec_[i_] == ' ') ++i_;
      if (i_ == rec_.size()) {
        const int st = next_record();
        if (st != 0) return st;
        continue;
      }
      const char c = rec_[i_];
      if (c == ',') {
        ++i_;
        if (need_sep_) {  // the comma that ends the previous value
          need_sep_ = false;
          continue;
        }
        item.kind = Item::Kind::Null;  // nothing before this comma
        return 0;
      }
      if (c == '/') {
        item.kind = Item::Kind::Slash;
        return 0;
      }
      break;
    }
    // A value, possibly with a repeat count r*.
    long long repeat = 1;
    std::size_t k = i_;
    while (k < rec_.size() && is_digit(rec_[k])) ++k;
    if (k > i_ && k < rec_.size() && rec_[k] == '*') {
      long long r = 0;
      const int st = parse_integer(rec_.substr(i_, k - i_), 0, std::numeric_limits<std::int32_t>::max(), r);
      if (st != 0 || r == 0) return kReadBadValue;
      repeat = r;
      i_ = k + 1;
      if (i_ == rec_.size() || is_separator(rec_[i_])) {
        item.kind = Item::Kind::Null;  // r* alone: r null values
        item.text = {};
        return finish(item, repeat);
      }
    }
    const char q = rec_[i_];
    if (q == '\'' || q == '"') {
      const int st = scan_quoted(q);
      if (st != 0) return st;
      item.kind = Item::Kind::Quoted;
      item.text = quoted_;
      if (i_ < rec_.size() && !is_separator(rec_[i_])) return kReadBadValue;
    } else {
      const std::size_t b = i_;
      while (i_ < rec_.size() && !is_separator(rec_[i_])) ++i_;
      item.kind = Item::Kind::Value;
      item.text = rec_.substr(b, i_ - b);
    }
    return finish(item, repeat);
  }

 private:
  static bool is_separator(char c) { return c == ' ' || c == ',' || c == '/'; }

  int finish(const Item& item, long long repeat) {
    need_sep_ = true;
    if (repeat > 1) {
      repeat_left_ = repeat - 1;
      repeat_item_ = item;
    }
    return 0;
  }

  int next_record() {
    if (in_ == nullptr) return -1;  // a single record has no successor
    const int st = in_->read();
    if (st != 0) return st;
    rec_ = in_->line();
    i_ = 0;
    need_sep_ = false;  // a comma first on a line gives a null value
    return 0;
  }

  // A delimited text from the opening delimiter at i_; a doubled delimiter
  // stands for one; the text may continue on the next line.
  int scan_quoted(char q) {
    quoted_.clear();
    ++i_;
    for (;;) {
      const std::size_t at = rec_.find(q, i_);
      if (at == std::string_view::npos) {
        quoted_.append(rec_.substr(i_));
        const int st = next_record();
        if (st != 0) return st;
        continue;
      }
      quoted_.append(rec_.substr(i_, at - i_));
      if (at + 1 < rec_.size() && rec_[at + 1] == q) {
        quoted_.push_back(q);
        i_ = at + 2;
        continue;
      }
      i_ = at + 1;
      return 0;
    }
  }

  LineReader* in_;
  std::string_view rec_;
  std::size_t i_ = 0;
  bool need_sep_ = false;
  long long repeat_left_ = 0;
  Item repeat_item_;
  std::string quoted_;
};

// Stores one item into element k of a target.
int store(const Item& item, const FreeTarget& t, std::size_t k, RealText& real) {
  if (t.kind == FreeTarget::Kind::Text) {
    std::string& s = *static_cast<std::string*>(t.data);
    s.assign(item.text.substr(0, t.length));
    s.resize(t.length, ' ');
    return 0;
  }
  if (item.kind == Item::Kind::Quoted) return kReadBadValue;
  switch (t.kind) {
    case FreeTarget::Kind::I2: {
      long long v = 0;
      const int st = parse_integer(item.text, std::numeric_limits<std::int16_t>::min(),
                                   std::numeric_limits<std::int16_t>::max(), v);
      if (st == 0) static_cast<std::int16_t*>(t.data)[k] = static_cast<std::int16_t>(v);
      return st;
    }
    case FreeTarget::Kind::I4: {
      long long v = 0;
      const int st = parse_integer(item.text, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max(), v);
      if (st == 0) static_cast<std::int32_t*>(t.data)[k] = static_cast<std::int32_t>(v);
      return st;
    }
    case FreeTarget::Kind::R4: {
      const int st = real.parse(item.text, 0, false);
      if (st != 0) return st;
      return real.convert(static_cast<float*>(t.data)[k]);
    }
    case FreeTarget::Kind::R8: {
      const int st = real.parse(item.text, 0, false);
      if (st != 0) return st;
      return real.convert(static_cast<double*>(t.data)[k]);
    }
    case FreeTarget::Kind::Text:
      break;
  }
  return 0;
}

int read_list(ListScanner& scan, std::span<const FreeTarget> targets) {
  int st = scan.start();
  if (st != 0) return st;
  RealText real;
  for (const FreeTarget& t : targets) {
    const std::size_t n = t.kind == FreeTarget::Kind::Text ? 1 : t.count;
    for (std::size_t k = 0; k < n; ++k) {
      Item item;
      st = scan.next(item);
      if (st != 0) return st;
      if (item.kind == Item::Kind::Slash) return 0;
      if (item.kind == Item::Kind::Null) continue;
      st = store(item, t, k, real);
      if (st != 0) return st;
    }
  }
  return 0;
}

}  // namespace

int read_free(LineReader& in, std::span<const FreeTarget> targets) {
  ListScanner scan(&in, {});
  return read_list(scan, targets);
}

int read_free(LineReader& in, std::initializer_list<FreeTarget> targets) {
  return read_free(in, std::span<const FreeTarget>(targets.begin(), targets.size()));
}

int read_free_record(std::string_view record, std::span<const FreeTarget> targets) {
  ListScanner scan(nullptr, record);
  return read_list(scan, targets);
}

int read_free_record(std::string_view record, std::initializer_list<FreeTarget> targets) {
  return read_free_record(record, std::span<const FreeTarget>(targets.begin(), targets.size()));
}

// ---------------------------------------------------------------------------
// Fixed-format input

int read_fixed_real(std::string_view line, int col, int w, int d, double& value) {
  // Gather the field without its blanks; columns past the line are blanks.
  char small[64];
  std::string big;
  char* field = small;
  if (w > static_cast<int>(sizeof small)) {
    big.resize(static_cast<std::size_t>(w));
    field = big.data();
  }
  std::size_t n = 0;
  for (int c = col; c < col + w; ++c) {
    if (c < 1 || c > static_cast<int>(line.size())) continue;
    const char ch = line[static_cast<std::size_t>(c - 1)];
    if (ch != ' ') field[n++] = ch;
  }
  if (n == 0) {
    value = 0.0;
    return 0;
  }
  RealText real;
  const int st = real.parse(std::string_view(field, n), d, true);
  if (st != 0) return st;
  return real.convert(value);
}

int read_fixed_row(LineReader& in, double* values, std::size_t count, int skip, int per_line, int w,
                   int d) {
  if (per_line < 1) per_line = 1;
  std::size_t k = 0;
  do {
    const int st = in.read();
    if (st != 0) return st;
    const std::string& line = in.line();
    for (int j = 0; j < per_line && k < count; ++j, ++k) {
      const int fs = read_fixed_real(line, skip + 1 + j * w, w, d, values[k]);
      if (fs != 0) return fs;
    }
  } while (k < count);
  return 0;
}

}  // namespace korvel
