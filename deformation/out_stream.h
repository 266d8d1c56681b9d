#pragma once
#include <string>
#include <string_view>
#include <sys/types.h>

namespace korvel {

// A buffered output stream over a file descriptor. Writes are collected in a
// buffer and handed to the system when it fills, on flush() and on close().
// The first system error is kept: every later write or flush reports it again,
// so a failure is never lost in the buffer.
class OutStream {
 public:
  OutStream() = default;
  // A staged file that was never closed is discarded (its target keeps its
  // former content); any other open stream is closed.
  ~OutStream();
  OutStream(const OutStream&) = delete;
  OutStream& operator=(const OutStream&) = delete;

  // Creates or truncates the named file and writes it in place; returns 0 or
  // the system error number.
  int open(const std::string& path);
  // Opens a new version of the named file. When the name leads (through any
  // links) to an existing regular file, or to no file yet, the text goes to a
  // private file beside the target (".NAME.korvel-XXXXXX" in the target's own
  // directory, so that the rename is atomic), made with the target's
  // permissions (a new file: 0666 less the umask); close() renames it into
  // place. Until then the target keeps its former content, and a failed
  // write or close, or discard(), removes the private file and leaves the
  // target as it was. An existing file that cannot be written is refused as
  // open() refuses it. Anything else that exists (a device such as /dev/null
  // or /dev/full, a pipe, a terminal) and a link that leads nowhere are
  // written through, as open() does. Returns 0 or the system error number.
  int open_staged(const std::string& path);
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
  // Flushes and closes the descriptor, then puts a staged file in place;
  // returns 0 or the error number (a staged file is then removed).
  int close();
  // Closes the descriptor without handing over what is still buffered; a
  // staged file is removed and its target keeps its former content.
  void discard();

  bool is_open() const { return fd_ >= 0; }
  // True while the text goes to a private file that close() puts in place.
  bool staged() const { return !staged_.empty(); }
  int error() const { return error_; }
  const std::string& name() const { return name_; }

 private:
  int hand_over(const char* data, std::size_t size);
  void reset(std::string name);  // a closed stream of that name, no error, empty buffer

  int fd_ = -1;
  bool owned_ = false;
  int error_ = 0;
  std::string name_;
  std::string staged_;  // the private file of a staged stream
  std::string target_;  // the path it is renamed to
  std::string buffer_;
  static constexpr std::size_t kCapacity = 1 << 16;
};

// Where a path leads, links followed: the device and inode of the file it
// names, or, for a name that names no file yet, those of the directory that
// would hold it together with the name's last component. Two paths with equal
// targets write the same file: through links, hard links, "." and "..".
struct FileTarget {
  bool valid = false;   // false: neither the file nor its directory exists
  bool exists = false;  // dev and ino are the file's own
  dev_t dev = 0;
  ino_t ino = 0;
  std::string entry;  // for a file that does not exist yet: its last component
};
FileTarget file_target(const std::string& path);
// True when both are valid and lead to the same file.
bool same_target(const FileTarget& a, const FileTarget& b);

}  // namespace korvel
