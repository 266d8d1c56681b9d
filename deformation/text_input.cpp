#include "text_input.h"

namespace korvel {

std::string io_error_text(int) { return {}; }
LineReader::~LineReader() { close(); }
int LineReader::open(const std::string&) { return 0; }
int LineReader::close() { return 0; }
int LineReader::read() { return -1; }
int LineReader::read(std::string& out) { out.clear(); return -1; }
int LineReader::step_back() { return 0; }
LineReader::Mark LineReader::mark() const { return {}; }
int LineReader::seek(const Mark&) { return 0; }
int read_free(LineReader&, std::span<const FreeTarget>) { return -1; }
int read_free(LineReader& in, std::initializer_list<FreeTarget> t) {
  return read_free(in, std::span<const FreeTarget>(t.begin(), t.size()));
}
int read_free_record(std::string_view, std::span<const FreeTarget>) { return -1; }
int read_free_record(std::string_view r, std::initializer_list<FreeTarget> t) {
  return read_free_record(r, std::span<const FreeTarget>(t.begin(), t.size()));
}
int read_fixed_real(std::string_view, int, int, int, double&) { return 0; }
int read_fixed_row(LineReader&, double*, std::size_t, int, int, int, int) { return -1; }

}  // namespace korvel
