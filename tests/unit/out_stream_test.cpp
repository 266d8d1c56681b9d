// Staged output files: a new version of a file is written under a private name
// beside it and renamed into place when closed, so that the former content
// survives a failed write, a discarded file and a stop; devices and pipes are
// written through. And the identity of the file a path leads to.
#include "out_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "temp_dir.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using testing_support::slurp;
using testing_support::TempDir;

// The names in a folder, sorted.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t current_umask() {
  const mode_t m = ::umask(0);
  ::umask(m);
  return m;
}

mode_t mode_of(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

// Writes `text` as the whole new content of `path`; true when it went through
// a private file.
bool write_whole(const std::string& path, const std::string& text) {
  OutStream out;
  EXPECT_EQ(out.open_staged(path), 0) << path;
  const bool staged = out.staged();
  EXPECT_EQ(out.write(text), 0);
  EXPECT_EQ(out.close(), 0);
  return staged;
}

TEST(StagedOutput, NewFileAppearsOnlyWhenClosed) {
  TempDir dir;
  const std::string path = dir.file("new.prt");
  OutStream out;
  ASSERT_EQ(out.open_staged(path), 0);
  EXPECT_TRUE(out.staged());
  ASSERT_EQ(out.line("first row"), 0);
  ASSERT_EQ(out.flush(), 0);
  // The text is in the private file beside the target; the target is not there yet.
  EXPECT_FALSE(fs::exists(path));
  const std::vector<std::string> during = entries(dir.file(""));
  ASSERT_EQ(during.size(), 1u);
  EXPECT_EQ(during[0].rfind(".new.prt.korvel-", 0), 0u) << during[0];
  ASSERT_EQ(out.line("second row"), 0);
  ASSERT_EQ(out.close(), 0);
  EXPECT_FALSE(out.is_open());
  EXPECT_EQ(slurp(path), "first row\nsecond row\n");
  EXPECT_EQ(entries(dir.file("")), std::vector<std::string>{"new.prt"});
  // A new file gets the permissions of a file created in place.
  EXPECT_EQ(mode_of(path), 0666 & ~current_umask());
}

TEST(StagedOutput, FormerFileStaysUntilClosedAndKeepsItsPermissions) {
  TempDir dir;
  const std::string path = dir.write("old.prt", "former content, longer than the new one\n");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  OutStream out;
  ASSERT_EQ(out.open_staged(path), 0);
  ASSERT_EQ(out.line("new"), 0);
  ASSERT_EQ(out.flush(), 0);
  EXPECT_EQ(slurp(path), "former content, longer than the new one\n");
  ASSERT_EQ(out.close(), 0);
  EXPECT_EQ(slurp(path), "new\n");
  EXPECT_EQ(mode_of(path), 0640u);
  EXPECT_EQ(entries(dir.file("")), std::vector<std::string>{"old.prt"});
}

// discard(), and a staged stream that goes out of scope unclosed (a stop that
// unwinds past it), leave the former file and no private file.
TEST(StagedOutput, DiscardedFileLeavesTheFormerOne) {
  TempDir dir;
  const std::string old_path = dir.write("old.ini", "former\n");
  const std::string new_path = dir.file("new.ini");
  {
    OutStream out;
    ASSERT_EQ(out.open_staged(old_path), 0);
    ASSERT_EQ(out.write("replacement"), 0);
    ASSERT_EQ(out.flush(), 0);
    out.discard();
    EXPECT_FALSE(out.is_open());
    EXPECT_FALSE(out.staged());
  }
  {
    OutStream out;
    ASSERT_EQ(out.open_staged(old_path), 0);
    ASSERT_EQ(out.write("replacement"), 0);
    ASSERT_EQ(out.flush(), 0);
    OutStream fresh;
    ASSERT_EQ(fresh.open_staged(new_path), 0);
    ASSERT_EQ(fresh.write("never put in place"), 0);
  }
  EXPECT_EQ(slurp(old_path), "former\n");
  EXPECT_EQ(entries(dir.file("")), std::vector<std::string>{"old.ini"});
}

// A file-size limit: with SIGXFSZ ignored the write fails with EFBIG, the
// failure comes back from close(), and the former file is left as it was.
TEST(StagedOutput, FailedWriteLeavesTheFormerFile) {
  TempDir dir;
  const std::string path = dir.write("limited.prt", "former\n");
  struct rlimit old_limit;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  if (old_limit.rlim_cur != RLIM_INFINITY && old_limit.rlim_cur < 8192) GTEST_SKIP() << "limit already set";
  void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = old_limit;
  limit.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);

  OutStream out;
  int opened = out.open_staged(path);
  int written = opened == 0 ? out.write(std::string(10000, 'x')) : 0;
  int closed = opened == 0 ? out.close() : 0;

  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  ASSERT_EQ(opened, 0);
  EXPECT_EQ(written, 0);  // still in the buffer
  EXPECT_EQ(closed, EFBIG);
  EXPECT_EQ(out.error(), EFBIG);
  EXPECT_EQ(slurp(path), "former\n");
  EXPECT_EQ(entries(dir.file("")), std::vector<std::string>{"limited.prt"});
}

// A link to a file: the file it leads to is replaced and the link stays; a
// link that leads nowhere is written through and creates the file it names.
TEST(StagedOutput, LinksKeepLeadingToTheFile) {
  TempDir dir;
  const std::string file = dir.write("data.prt", "former\n");
  const std::string link = dir.file("link.prt");
  fs::create_symlink("data.prt", link);
  EXPECT_TRUE(write_whole(link, "through the link\n"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "data.prt");
  EXPECT_EQ(slurp(file), "through the link\n");

  const std::string dangling = dir.file("dangling.prt");
  fs::create_symlink("made.prt", dangling);
  EXPECT_FALSE(write_whole(dangling, "made through the link\n"));
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_EQ(slurp(dir.file("made.prt")), "made through the link\n");
  EXPECT_EQ(entries(dir.file("")), (std::vector<std::string>{"dangling.prt", "data.prt", "link.prt", "made.prt"}));
}

// What exists and is not a regular file is written through: a pipe gets the
// text and stays a pipe; a full device reports its failure.
TEST(StagedOutput, DevicesAndPipesAreWrittenThrough) {
  TempDir dir;
  const std::string fifo = dir.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_FALSE(write_whole(fifo, "through the pipe\n"));
  char got[64] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 17);
  EXPECT_EQ(std::string(got), "through the pipe\n");
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(entries(dir.file("")), std::vector<std::string>{"pipe"});

  if (fs::exists("/dev/full")) {
    OutStream out;
    ASSERT_EQ(out.open_staged("/dev/full"), 0);
    EXPECT_FALSE(out.staged());
    ASSERT_EQ(out.write("x"), 0);
    EXPECT_EQ(out.close(), ENOSPC);
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
  }
}

// Files that cannot be written are refused as an open in place refuses them,
// and nothing is left behind.
TEST(StagedOutput, RefusedLikeAnOpenInPlace) {
  TempDir dir;
  OutStream out;
  EXPECT_EQ(out.open_staged(dir.file("missing/out.prt")), ENOENT);
  EXPECT_FALSE(out.is_open());
  fs::create_directory(dir.file("folder"));
  EXPECT_EQ(out.open_staged(dir.file("folder")), EISDIR);
  EXPECT_EQ(entries(dir.file("")), std::vector<std::string>{"folder"});
  EXPECT_TRUE(fs::is_empty(dir.file("folder")));
  if (::geteuid() != 0) {
    const std::string locked = dir.write("locked.prt", "former\n");
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    EXPECT_EQ(out.open_staged(locked), EACCES);
    EXPECT_EQ(slurp(locked), "former\n");
    EXPECT_EQ(entries(dir.file("")), (std::vector<std::string>{"folder", "locked.prt"}));
  }
}

// Paths that write the same file have the same target, whether the file
// exists (links, hard links, "." and "..") or not yet (its folder and name).
TEST(FileTargets, SameFileByAnyPath) {
  TempDir dir;
  fs::create_directory(dir.file("sub"));
  const std::string grid = dir.write("bay.grd", "grid\n");
  fs::create_symlink("bay.grd", dir.file("link.grd"));
  fs::create_hard_link(grid, dir.file("hard.grd"));
  const FileTarget t = file_target(grid);
  EXPECT_TRUE(t.valid && t.exists);
  for (const char* other : {"sub/../bay.grd", "./bay.grd", "link.grd", "hard.grd"}) {
    EXPECT_TRUE(same_target(t, file_target(dir.file(other)))) << other;
  }
  EXPECT_FALSE(same_target(t, file_target(dir.file("sub"))));

  const FileTarget fresh = file_target(dir.file("disp.ini"));
  EXPECT_TRUE(fresh.valid);
  EXPECT_FALSE(fresh.exists);
  EXPECT_TRUE(same_target(fresh, file_target(dir.file("sub/../disp.ini"))));
  EXPECT_FALSE(same_target(fresh, file_target(dir.file("sub/disp.ini"))));
  EXPECT_FALSE(same_target(fresh, file_target(dir.file("disp.in"))));

  // A folder that does not exist holds no file: such a path is never the same as another.
  const FileTarget nowhere = file_target(dir.file("missing/disp.ini"));
  EXPECT_FALSE(nowhere.valid);
  EXPECT_FALSE(same_target(nowhere, nowhere));
}

}  // namespace
}  // namespace korvel
