#pragma once
#include <string>
#include <string_view>

namespace korvel {

// A buffered output stream over a file descriptor. Writes are collected in a
// buffer and handed to the system when it fills, on flush() and on close().
// The first system error is kept: every later write or flush reports it again,
// so a failure is never lost in the buffer.
class OutStream {
 public:
  OutStream() = default;
  ~OutStream();
  OutStream(const OutStream&) = delete;
  OutStream& operator=(const OutStream&) = delete;

  // Creates or truncates the named file; returns 0 or the system error number.
  int open(const std::string& path);
  // Writes to an already open descriptor (standard output), which close() leaves open.
  void attach(int fd, std::string name);

  // Appends text; returns 0, or the error number of a failed hand-over.
  int write(std::string_view text);
  // Appends a record and its line end.
  int line(std::string_view record) {
    int e = write(record);
    return e ? e : write("\n");
  }
  int flush();
  // Flushes and closes the descriptor; returns 0 or the error number.
  int close();

  bool is_open() const { return fd_ >= 0; }
  int error() const { return error_; }
  const std::string& name() const { return name_; }

 private:
  int hand_over(const char* data, std::size_t size);

  int fd_ = -1;
  bool owned_ = false;
  int error_ = 0;
  std::string name_;
  std::string buffer_;
  static constexpr std::size_t kCapacity = 1 << 16;
};

}  // namespace korvel
