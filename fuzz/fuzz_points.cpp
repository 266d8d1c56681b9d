// Fuzz target: the points file reader with its cards (read_calc_points through
// korvel_main, as the command line runs it). The first byte chooses the option
// string; the rest is split at the byte 0x01 into the points file, an RGF grid
// file g.grd and a depth file g.dep, written with a fixed faults file into a
// scratch folder of this process, which is also the working folder (the "G"
// and "M" cards write disp.ini there).
//
// The print file and the grid field files are written under private names
// (".NAME.korvel-XXXXXX") and put in place when closed: after every run, however
// it ends, none of these may be left in the folder.
//
// Sizes are bounded here, not in the program: a grid card asks for as many
// points as its counts say, so a "G" or "M" card and an RGF header whose
// counts ask for more than kMaxGridPoints points are taken out of the input
// (the card's letter is replaced; an input with such a header whose rows are
// all in the file is skipped). Names on "U", "S" and
// "D" lines lose their slashes, so that every file the run opens or writes
// lies in the scratch folder.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "rgf.h"
#include "run_control.h"
#include "text_input.h"
#include "tokenizer.h"

namespace {

constexpr long long kMaxGridPoints = 4096;

const char* const kOptions[] = {"ascii",   "residual", "vector", "strain",          "partial",
                                "analytic", "ascii test", "residual vector", "strain partial"};

const char kFaults[] =
    "* one thrust and one strike-slip segment\n"
    " 0 0 30 1 10 45 1 1 100 200 0 10 5 +\n"
    " 3 -2 120 1 6 90 1 1 -300 0 50 4 6 -\n"
    "P 0.5 0.25 10.0\n";

// True when the counts nx (points along a row) and ny (rows) stay within the bound.
bool small_grid(long long nx, long long ny) {
  if (nx > kMaxGridPoints || ny > kMaxGridPoints) return false;
  return nx <= 0 || ny <= 0 || nx * ny <= kMaxGridPoints;
}

// A "G" or "M" card whose fields read (as the card reader takes them) and ask
// for too large a grid.
bool large_grid_card(const std::string& line) {
  int pos = 2;
  double r = 0;
  std::int32_t nx = 0, ny = 0;
  int sum = 0;
  for (int k = 0; k < 4; ++k) sum += korvel::read_line(line, pos, "R8", korvel::LineTarget(r), 132);
  sum += korvel::read_line(line, pos, "I4", korvel::LineTarget(nx), 132);
  sum += korvel::read_line(line, pos, "I4", korvel::LineTarget(ny), 132);
  return sum == 0 && !small_grid(nx, ny);
}

std::string bounded_points(const std::string& text) {
  std::string out;
  std::size_t b = 0;
  while (b < text.size()) {
    std::size_t e = text.find('\n', b);
    if (e == std::string::npos) e = text.size();
    std::string line = text.substr(b, e - b);
    if (!line.empty()) {
      const char c = line[0];
      if (c == 'U' || c == 'S' || c == 'D') {
        for (char& ch : line)
          if (ch == '/') ch = '_';
      }
      if ((c == 'G' || c == 'M') && large_grid_card(line)) line[0] = '#';
    }
    out += line;
    if (e < text.size()) out += '\n';
    b = e + 1;
  }
  return out;
}

// True when the file, read as an RGF grid, has a header asking for too many
// points and the file holds a line for each of their rows. A header whose rows
// are not there is left in: the program must fail on it without sizing arrays
// from its counts.
bool large_rgf_grid(const std::string& path) {
  korvel::LineReader in;
  if (in.open(path) != 0) return false;
  int mmax = 0, nmax = 0;
  if (korvel::reargfhdr(in, mmax, nmax) != 0) return false;
  if (small_grid(mmax + 1LL, nmax + 1LL)) return false;
  long long lines = 0;
  for (int st = 0; lines < 2LL * nmax && ((st = in.read()) == 0 || st == korvel::kReadLineTooLong);) ++lines;
  return lines >= 2LL * nmax;
}

// A private file of a staged output left in the folder, or nullptr.
const char* leftover_private_file(const std::string& dir) {
  static std::string found;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return nullptr;
  const char* result = nullptr;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.' && std::strstr(e->d_name, ".korvel-") != nullptr) {
      found = e->d_name;
      result = found.c_str();
      break;
    }
  }
  ::closedir(d);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The working folder of every run: "G" and "M" cards write disp.ini into it.
  if (::chdir(korvel_fuzz::ScratchDir::get().path().c_str()) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char* option = kOptions[data[0] % (sizeof kOptions / sizeof kOptions[0])];
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string parts[3];
  std::size_t b = 0;
  for (int k = 0; k < 3; ++k) {
    const std::size_t e = k < 2 ? rest.find('\x01', b) : std::string::npos;
    parts[k] = rest.substr(b < rest.size() ? b : rest.size(), e == std::string::npos ? std::string::npos : e - b);
    if (e == std::string::npos) break;
    b = e + 1;
  }

  korvel_fuzz::ScratchDir& dir = korvel_fuzz::ScratchDir::get();
  dir.clear();
  dir.write("points.txt", bounded_points(parts[0]));
  dir.write("faults.txt", kFaults);
  dir.write("g.grd", parts[1]);
  dir.write("g.dep", parts[2]);
  // Any of the three files may be named on a "U" or "S" line.
  for (const char* f : {"points.txt", "g.grd", "g.dep"}) {
    if (large_rgf_grid(f)) return 0;
  }
  const int fd = korvel_fuzz::null_fd();
  const int status = korvel::korvel_main({"points.txt", "faults.txt", "out.prt", option}, fd, fd);
  if (status != 0 && status != 1 && status != 2) {
    std::fprintf(stderr, "exit status %d\n", status);
    std::abort();
  }
  if (const char* left = leftover_private_file(dir.path())) {
    std::fprintf(stderr, "private output file left behind: %s\n", left);
    std::abort();
  }
  return 0;
}
