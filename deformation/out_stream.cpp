#include "out_stream.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace korvel {
namespace {

// At most this much of the target's name goes into the private name, so that
// the private name stays within the length a file system allows for a name.
constexpr std::size_t kPrivateBase = 200;

// The folder that holds a path's last component ("." for a bare name), and
// that component.
struct PathParts {
  std::string folder, entry;
};
PathParts split_path(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

OutStream::~OutStream() {
  if (staged()) {
    discard();
  } else if (fd_ >= 0) {
    close();
  }
}

void OutStream::reset(std::string name) {
  fd_ = -1;
  owned_ = false;
  error_ = 0;
  name_ = std::move(name);
  buffer_.clear();
  buffer_.reserve(kCapacity);
}

int OutStream::open(const std::string& path) {
  if (fd_ >= 0) close();
  reset(path);
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  fd_ = fd;
  owned_ = true;
  return 0;
}

int OutStream::open_staged(const std::string& path) {
  if (fd_ >= 0) close();
  reset(path);
  struct stat st;
  std::string target;  // the path the private file is renamed to
  mode_t mode;
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists) {
    if (!S_ISREG(st.st_mode)) return open(path);
    // The file must be one that could be written in place.
    int probe;
    do {
      probe = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    } while (probe < 0 && errno == EINTR);
    if (probe < 0) return errno;
    ::close(probe);
    // The file itself is replaced, not a link that leads to it.
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return errno;
    target = real;
    std::free(real);
    mode = st.st_mode & 0777;
    // In a folder with the sticky bit (such as /tmp) only the owner of a file
    // or of the folder may replace it: say so now, not after the whole run.
    struct stat dir;
    const uid_t me = ::geteuid();
    if (::stat(split_path(target).folder.c_str(), &dir) == 0 && (dir.st_mode & S_ISVTX) != 0 && me != 0 && st.st_uid != me &&
        dir.st_uid != me)
      return EPERM;
  } else {
    struct stat link;
    if (errno != ENOENT || ::lstat(path.c_str(), &link) == 0) return open(path);
    target = path;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  const std::size_t slash = target.find_last_of('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  std::string private_name = target.substr(0, base) + "." + target.substr(base, kPrivateBase) + ".korvel-XXXXXX";
  const int fd = ::mkostemp(private_name.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  // mkostemp makes the file private to its owner; it gets the permissions the
  // file would have had in place. A file system without permissions refuses
  // the change, and the file is written all the same.
  ::fchmod(fd, mode);
  fd_ = fd;
  owned_ = true;
  staged_ = std::move(private_name);
  target_ = std::move(target);
  return 0;
}

void OutStream::attach(int fd, std::string name) {
  reset(std::move(name));
  fd_ = fd;
}

int OutStream::hand_over(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return error_;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int OutStream::write(std::string_view text) {
  if (error_) return error_;
  if (fd_ < 0) return error_ = EBADF;
  if (buffer_.size() + text.size() > kCapacity) {
    if (int e = flush()) return e;
    if (text.size() >= kCapacity) return hand_over(text.data(), text.size());
  }
  buffer_.append(text);
  return 0;
}

int OutStream::flush() {
  if (error_) return error_;
  if (fd_ < 0) return buffer_.empty() ? 0 : (error_ = EBADF);
  int e = hand_over(buffer_.data(), buffer_.size());
  buffer_.clear();
  return e;
}

int OutStream::close() {
  if (fd_ < 0) return error_;
  int e = flush();
  if (owned_) {
    if (::close(fd_) != 0 && e == 0) e = error_ = errno;
  }
  fd_ = -1;
  if (staged()) {
    if (e == 0 && ::rename(staged_.c_str(), target_.c_str()) != 0) e = error_ = errno;
    if (e != 0) ::unlink(staged_.c_str());
    staged_.clear();
    target_.clear();
  }
  return e;
}

void OutStream::discard() {
  if (fd_ >= 0 && owned_) ::close(fd_);
  fd_ = -1;
  buffer_.clear();
  if (staged()) {
    ::unlink(staged_.c_str());
    staged_.clear();
    target_.clear();
  }
}

FileTarget file_target(const std::string& path) {
  FileTarget t;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    t.valid = t.exists = true;
    t.dev = st.st_dev;
    t.ino = st.st_ino;
    return t;
  }
  if (errno != ENOENT) return t;
  // No file yet: the directory that would hold it, and its name there. A
  // link that leads to no file yet writes where it leads.
  std::string where = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat link;
    if (::lstat(where.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) break;
    std::string to(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : 4096), '\0');
    const ssize_t n = ::readlink(where.c_str(), to.data(), to.size());
    if (n <= 0) return t;
    to.resize(static_cast<std::size_t>(n));
    const std::size_t cut = where.find_last_of('/');
    where = (to.front() == '/' || cut == std::string::npos) ? to : where.substr(0, cut + 1) + to;
  }
  PathParts parts = split_path(where);
  if (parts.entry.empty() || ::stat(parts.folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return t;
  t.valid = true;
  t.dev = st.st_dev;
  t.ino = st.st_ino;
  t.entry = std::move(parts.entry);
  return t;
}

bool same_target(const FileTarget& a, const FileTarget& b) {
  return a.valid && b.valid && a.exists == b.exists && a.dev == b.dev && a.ino == b.ino && a.entry == b.entry;
}

}  // namespace korvel
