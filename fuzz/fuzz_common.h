// Shared helpers of the fuzz targets: a scratch folder of this process for the
// files a target writes and reads back, and a descriptor on /dev/null for the
// console of a run.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace korvel_fuzz {

// A folder of this process under /tmp, made on first use and removed at exit.
class ScratchDir {
 public:
  static ScratchDir& get() {
    // Never destroyed: the exit handler below still needs it.
    static ScratchDir* const dir = new ScratchDir;
    return *dir;
  }
  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

  // Writes `data` to the file `name` in the folder (created or replaced).
  void write(std::string_view name, std::string_view data) const {
    std::FILE* f = std::fopen(file(name).c_str(), "wb");
    if (f == nullptr) std::abort();
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), f) != data.size()) std::abort();
    if (std::fclose(f) != 0) std::abort();
  }

  // Removes every file in the folder, so that each input starts from the same state.
  void clear() const {
    DIR* d = ::opendir(path_.c_str());
    if (d == nullptr) return;
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      ::unlink(file(name).c_str());
    }
    ::closedir(d);
  }

 private:
  ScratchDir() {
    char templ[] = "/tmp/korvel-fuzz.XXXXXX";
    if (::mkdtemp(templ) == nullptr) std::abort();
    path_ = templ;
    std::atexit([] {
      ScratchDir& d = get();
      d.clear();
      ::rmdir(d.path_.c_str());
    });
  }
  std::string path_;
};

// A descriptor open on /dev/null for the whole process.
inline int null_fd() {
  static const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  return fd;
}

}  // namespace korvel_fuzz
