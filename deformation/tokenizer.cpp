#include "tokenizer.h"

namespace korvel {

int read_line(std::string_view, int&, std::string_view, LineTarget, int, std::string*) { return -1; }
void bad_option(std::string_view, std::string_view, std::string&) {}
int nblen(std::string_view) { return 0; }
int trimlen(std::string_view) { return 0; }
void casefold(std::string&) {}
void casefold(char*, std::size_t) {}
std::string ferror_text(int) { return std::string(127, ' '); }
void ferror_record(int, std::string&) {}

}  // namespace korvel
