#include "tokenizer.h"

#include <cstdio>
#include <cstring>

#include "records.h"
#include "text_input.h"

namespace korvel {

namespace {

// Converts a token by one free-format read of one value into a scratch cell
// of the code's type, cleared to zero first, and copies the cell to the
// target only on success and only when the target has that type.
// The status of the one-value read of a token. The token is never empty, so
// the read can only run out of record inside a delimited text that the token
// opens and does not close: a text where a number is due, a bad value like any
// other, not the end of the line (-1 is kept for "no token").
int token_status(int st) { return st == -1 ? kReadBadValue : st; }

template <class T>
int convert_token(std::string_view token, FreeTarget (*make)(T&), LineTarget::Kind kind,
                  const LineTarget& target) {
  T scratch{};
  const int st = token_status(read_free_record(token, {make(scratch)}));
  if (st == 0 && target.kind() == kind) *static_cast<T*>(target.data()) = scratch;
  return st;
}

}  // namespace

int read_line(std::string_view line, int& pos, std::string_view type_code, LineTarget target,
              int padded, std::string* console) {
  // The line counts as blank-padded to `padded` columns; a longer line is
  // taken whole.
  const long long n = padded > static_cast<long long>(line.size()) ? padded
                                                                    : static_cast<long long>(line.size());
  const long long len = static_cast<long long>(line.size());
  if (pos < 1) pos = 1;
  long long q = pos;
  auto blank_at = [&](long long c) { return c > len || line[static_cast<std::size_t>(c - 1)] == ' '; };
  while (q < n && blank_at(q)) ++q;
  if (q > n || blank_at(q)) return -1;
  long long e = q;
  while (e <= n && !blank_at(e)) ++e;
  const std::string_view token = line.substr(static_cast<std::size_t>(q - 1), static_cast<std::size_t>(e - q));

  // Fold a copy of the type code; trailing blanks do not count in the
  // comparison, as with any fixed-length text.
  std::string code(type_code);
  casefold(code);
  const std::string_view c = std::string_view(code).substr(0, static_cast<std::size_t>(trimlen(code)));

  int status = 0;
  if (c == "CH") {
    if (target.kind() == LineTarget::Kind::Text) {
      std::string& s = *static_cast<std::string*>(target.data());
      s.assign(token.substr(0, target.length()));
      s.resize(target.length(), ' ');
    }
  } else if (c == "I2") {
    status = convert_token<std::int16_t>(token, &FreeTarget::i2, LineTarget::Kind::I2, target);
  } else if (c == "I4") {
    status = convert_token<std::int32_t>(token, &FreeTarget::i4, LineTarget::Kind::I4, target);
  } else if (c == "R4") {
    status = convert_token<float>(token, &FreeTarget::r4, LineTarget::Kind::R4, target);
  } else if (c == "R8") {
    status = convert_token<double>(token, &FreeTarget::r8, LineTarget::Kind::R8, target);
  } else if (c == "R6") {
    double scratch = 0.0;
    status = token_status(read_free_record(token, {FreeTarget::r8(scratch)}));
    if (status == 0 && target.kind() == LineTarget::Kind::R6) {
      R6Cell& cell = *static_cast<R6Cell*>(target.data());
      cell.value = scratch;
      cell.zero = 0;
    }
  } else {
    if (console != nullptr) {
      bad_option(code, "READ_LINE", *console);
    } else {
      std::string rec;
      bad_option(code, "READ_LINE", rec);
      std::fwrite(rec.data(), 1, rec.size(), stdout);
      std::fflush(stdout);
    }
    status = 1;
  }
  pos = static_cast<int>(e);
  return status;
}

void bad_option(std::string_view option, std::string_view routine, std::string& out) {
  FixedRecord r;
  r.lit(" *** Bad option ").a(option).lit(" passed to routine ").a(routine);
  r.append_line(out);
}

int nblen(std::string_view text) {
  std::size_t i = text.size();
  while (i > 0 && (text[i - 1] == ' ' || text[i - 1] == '\0')) --i;
  return static_cast<int>(i);
}

int trimlen(std::string_view text) {
  std::size_t i = text.size();
  while (i > 0 && text[i - 1] == ' ') --i;
  return static_cast<int>(i);
}

void casefold(char* text, std::size_t n) {
  const std::size_t m = static_cast<std::size_t>(trimlen(std::string_view(text, n)));
  for (std::size_t i = 0; i < m; ++i)
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 32);
}

void casefold(std::string& text) { casefold(text.data(), text.size()); }

std::string ferror_text(int status) {
  std::string t = io_error_text(status);
  t.resize(127, ' ');
  return t;
}

void ferror_record(int status, std::string& out) {
  FreeRecord r;
  r.text(ferror_text(status));
  r.append_to(out);
}

void long_line_report(std::string_view prefix, const LineReader& in, std::string& out) {
  const std::string_view head = std::string_view(in.line()).substr(0, kLongLineShown);
  FreeRecord r;
  r.text(prefix).text(head.substr(0, static_cast<std::size_t>(nblen(head))));
  r.append_to(out);
  std::string reason = "Line " + std::to_string(in.line_number()) + " of file " + in.name() + " is longer than " +
                       std::to_string(in.line_limit()) + " characters";
  if (reason.size() < 127) reason.resize(127, ' ');
  r.clear().text(reason);
  r.append_to(out);
}

}  // namespace korvel
