#include "out_stream.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace korvel {

OutStream::~OutStream() {
  if (fd_ >= 0) close();
}

int OutStream::open(const std::string& path) {
  if (fd_ >= 0) close();
  name_ = path;
  error_ = 0;
  buffer_.clear();
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  fd_ = fd;
  owned_ = true;
  buffer_.reserve(kCapacity);
  return 0;
}

void OutStream::attach(int fd, std::string name) {
  fd_ = fd;
  owned_ = false;
  error_ = 0;
  name_ = std::move(name);
  buffer_.clear();
  buffer_.reserve(kCapacity);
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
  return e;
}

}  // namespace korvel
