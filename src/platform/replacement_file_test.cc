// SPDX-License-Identifier: MIT
#include "platform/replacement_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dir_search.h"
#include "support/fixture.h"

namespace quorvel {
namespace {

using test::Exists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

/// The names in a directory other than "." and "..".
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  ListDirectory(dir, [&](std::string_view n) {
    if (n != "." && n != "..") names.emplace_back(n);
  });
  return names;
}

TEST(ReplacementFile, CommitReplacesTheTarget) {
  TempDir dir;
  WriteFile(dir.Path("STAT.ASC"), "old");
  std::string big(200000, 'b');  // more than one internal buffer
  {
    ReplacementFile file;
    ASSERT_TRUE(file.Create(dir.Path("STAT.ASC")));
    file.Write("new ");
    file.Write(big);  // goes out as it is, after what was buffered before it
    file.Write(" end");
    // Until the commit, readers see the old file.
    EXPECT_EQ("old", ReadFile(dir.Path("STAT.ASC")));
    ASSERT_TRUE(file.Commit());
    EXPECT_FALSE(file.is_open());
  }
  EXPECT_EQ("new " + big + " end", ReadFile(dir.Path("STAT.ASC")));
  EXPECT_EQ(std::vector<std::string>{"STAT.ASC"}, Names(dir.root));

  // Mailbox callers read the file, so it is not left private to its owner.
  struct stat st;
  ASSERT_EQ(0, stat(dir.Path("STAT.ASC").c_str(), &st));
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(0644 & ~mask, st.st_mode & 0777);
}

TEST(ReplacementFile, CommitCreatesAMissingTarget) {
  TempDir dir;
  ReplacementFile file;
  ASSERT_TRUE(file.Create(dir.Path("NEW.ANS")));
  file.Write("x\r\n");
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ("x\r\n", ReadFile(dir.Path("NEW.ANS")));
  EXPECT_EQ(std::vector<std::string>{"NEW.ANS"}, Names(dir.root));
}

/// Whether files without a name can be made in `dir` (O_TMPFILE).
bool UnnamedFilesWork(const std::string& dir) {
  int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (fd < 0) return false;
  close(fd);
  return true;
}

TEST(ReplacementFile, DiscardLeavesTheTargetAlone) {
  for (bool unnamed : {false, true}) {
    SCOPED_TRACE(unnamed ? "unnamed temporary file" : "named temporary file");
    TempDir dir;
    if (unnamed && !UnnamedFilesWork(dir.root)) GTEST_SKIP() << "no O_TMPFILE in " << dir.root;
    WriteFile(dir.Path("STAT.ASC"), "old");
    {
      ReplacementFile file;
      file.options.unnamed_temporary = unnamed;
      ASSERT_TRUE(file.Create(dir.Path("STAT.ASC")));
      file.Write("half a table");
      // The target and the temporary file, where it has a name.
      EXPECT_EQ(unnamed ? 1u : 2u, Names(dir.root).size());
      file.Discard();
      EXPECT_FALSE(file.is_open());
      EXPECT_FALSE(file.Commit());
    }
    EXPECT_EQ("old", ReadFile(dir.Path("STAT.ASC")));
    EXPECT_EQ(std::vector<std::string>{"STAT.ASC"}, Names(dir.root));

    {
      ReplacementFile file;  // destroyed without a commit
      file.options.unnamed_temporary = unnamed;
      ASSERT_TRUE(file.Create(dir.Path("STAT.ASC")));
      file.Write("half a table");
    }
    EXPECT_EQ("old", ReadFile(dir.Path("STAT.ASC")));
    EXPECT_EQ(std::vector<std::string>{"STAT.ASC"}, Names(dir.root));
  }
}

// Two display files are both finished before either is renamed, so the
// target stays as it was until the commit. A temporary file without a
// name gets one only in the commit, when its text is complete.
TEST(ReplacementFile, FinishWritesButLeavesTheTargetUntilCommit) {
  for (bool unnamed : {false, true}) {
    SCOPED_TRACE(unnamed ? "unnamed temporary file" : "named temporary file");
    TempDir dir;
    if (unnamed && !UnnamedFilesWork(dir.root)) GTEST_SKIP() << "no O_TMPFILE in " << dir.root;
    WriteFile(dir.Path("STAT.ANS"), "old");
    ReplacementFile file;
    file.options.unnamed_temporary = unnamed;
    ASSERT_TRUE(file.Create(dir.Path("STAT.ANS")));
    file.Write("new");
    ASSERT_TRUE(file.Finish());
    EXPECT_EQ("old", ReadFile(dir.Path("STAT.ANS")));
    if (unnamed) {
      EXPECT_EQ(std::vector<std::string>{"STAT.ANS"}, Names(dir.root)) << "no name yet";
    } else {
      EXPECT_FALSE(file.is_open());
      ASSERT_EQ(2u, Names(dir.root).size());
      for (const std::string& name : Names(dir.root)) {
        if (name == "STAT.ANS") continue;
        EXPECT_EQ("new", ReadFile(dir.Path(name))) << "all of it is written";
      }
    }
    ASSERT_TRUE(file.Commit());
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ("new", ReadFile(dir.Path("STAT.ANS")));
    EXPECT_EQ(std::vector<std::string>{"STAT.ANS"}, Names(dir.root));

    // A finished file that is discarded leaves nothing behind.
    ASSERT_TRUE(file.Create(dir.Path("STAT.ANS")));
    file.Write("newer");
    ASSERT_TRUE(file.Finish());
    file.Discard();
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ("new", ReadFile(dir.Path("STAT.ANS")));
    EXPECT_EQ(std::vector<std::string>{"STAT.ANS"}, Names(dir.root));
  }
}

TEST(ReplacementFile, Failures) {
  TempDir dir;
  ReplacementFile file;
  EXPECT_FALSE(file.Create(dir.Path("missing/STAT.ASC")));
  EXPECT_EQ(ENOENT, file.error());
  EXPECT_FALSE(file.is_open());
  EXPECT_FALSE(file.Commit());
  EXPECT_TRUE(Names(dir.root).empty());

  // A target that is a directory is refused at once.
  test::MakeDirs(dir.Path("DIR.ASC"));
  EXPECT_FALSE(file.Create(dir.Path("DIR.ASC")));
  EXPECT_EQ(EISDIR, file.error());

  // A rename that fails (a directory that holds something came in the way
  // of the target) leaves no temporary file behind.
  ASSERT_TRUE(file.Create(dir.Path("STAT.ASC")));
  WriteFile(dir.Path("STAT.ASC/inside"), "");
  file.Write("x");
  EXPECT_FALSE(file.Commit());
  EXPECT_NE(0, file.error());
  std::vector<std::string> left = Names(dir.root);
  std::sort(left.begin(), left.end());
  EXPECT_EQ((std::vector<std::string>{"DIR.ASC", "STAT.ASC"}), left);
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// A device or a FIFO is written without blocking: one that takes nothing
// for the limit fails the write; one that takes its time, a little at a
// time, gets all of it.
TEST(ReplacementFile, AFifoThatTakesNothingFailsTheWrite) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.Path("STAT.ASC").c_str(), 0644), 0);
  int reader = open(dir.Path("STAT.ASC").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const int room = fcntl(reader, F_SETPIPE_SZ, 4096);  // the smallest pipe
  ASSERT_GT(room, 0);
  const std::string text(static_cast<size_t>(room) * 4, 't');

  ReplacementFile file;
  file.options.stall_limit_ms = 50;
  ASSERT_TRUE(file.Create(dir.Path("STAT.ASC")));
  file.Write(text);
  EXPECT_FALSE(file.Finish());
  EXPECT_EQ(ETIMEDOUT, file.error());
  EXPECT_FALSE(file.Commit());
  std::string got(text.size(), '\0');
  EXPECT_EQ(read(reader, got.data(), got.size()), room) << "what the pipe took";

  file.options.stall_limit_ms = 5000;
  ASSERT_TRUE(file.Create(dir.Path("STAT.ASC")));
  file.Write(text);
  std::thread slow([&] {
    got.clear();
    char buffer[1024];
    while (got.size() < text.size()) {
      ssize_t n = read(reader, buffer, sizeof buffer);
      if (n > 0) got.append(buffer, static_cast<size_t>(n));
      usleep(2000);
    }
  });
  EXPECT_TRUE(file.Commit()) << strerror(file.error());
  slow.join();
  EXPECT_EQ(got, text);
  close(reader);
  EXPECT_TRUE(S_ISFIFO(StatOf(dir.Path("STAT.ASC")).st_mode));
}

// A reader that takes a little now and then never stalls the write for
// long, but the writing as a whole has its limit too.
TEST(ReplacementFile, AFifoThatTricklesFailsTheWriteAfterItsLimitInAll) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.Path("STAT.ASC").c_str(), 0644), 0);
  int reader = open(dir.Path("STAT.ASC").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const int room = fcntl(reader, F_SETPIPE_SZ, 4096);
  ASSERT_GT(room, 0);
  // At 1 KiB every 10 ms the whole text would take more than 5 seconds.
  const std::string text(static_cast<size_t>(room) * 128, 't');
  ReplacementFile file;
  file.options.stall_limit_ms = 5000;
  file.options.writing_limit_ms = 300;
  ASSERT_TRUE(file.Create(dir.Path("STAT.ASC")));
  file.Write(text);
  std::atomic<bool> done = false;
  size_t taken = 0;
  std::thread trickle([&] {
    char buffer[1024];
    while (!done) {
      ssize_t n = read(reader, buffer, sizeof buffer);
      if (n > 0) taken += static_cast<size_t>(n);
      usleep(10000);
    }
  });
  EXPECT_FALSE(file.Commit());
  done = true;
  trickle.join();
  EXPECT_EQ(ETIMEDOUT, file.error());
  EXPECT_GT(taken, 0u) << "the reader took part of it";
  EXPECT_LT(taken, text.size());
  close(reader);
}

/// Runs `check` in a child that is the user nobody and gives its exit code
/// (-1 when it could not become nobody).
int AsNobody(const std::function<int()>& check) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(test::kNogroup) != 0 || setuid(test::kNobody) != 0)
      _exit(255);
    signal(SIGXFSZ, SIG_IGN);
    _exit(check());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
}

// A file in a directory that is not the run's is rewritten in place: its
// room is taken before anything is written, so a disk that cannot hold
// the new text leaves the old one whole; the file is cut to the new length
// only when all of it is written.
TEST(ReplacementFile, ARewriteInPlaceIsWholeOrNothing) {
  if (!test::RunningAsRoot()) GTEST_SKIP() << "needs root to act as nobody";
  TempDir dir;
  ASSERT_EQ(chmod(dir.root.c_str(), 0755), 0);
  const std::string path = dir.Path("STAT.ASC");
  const std::string old_text = std::string(300, 'o') + "\r\n";
  struct Case {
    const char* what;
    std::string text;
    rlim_t file_size_limit;  // the most the file may hold: a disk that is full
    int exit_code;           // 0, or the errno of the failed commit
    std::string left;
  };
  const std::string longer(1000, 'n');
  const Case cases[] = {
      {"a longer text on a full disk", longer, 500, EFBIG, old_text},
      {"a shorter text", "new\r\n", RLIM_INFINITY, 0, "new\r\n"},
      {"a longer text", longer, RLIM_INFINITY, 0, longer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(path, old_text);
    ASSERT_EQ(chown(path.c_str(), test::kNobody, test::kNogroup), 0);
    const ino_t inode = StatOf(path).st_ino;
    int code = AsNobody([&] {
      struct rlimit limit {
        c.file_size_limit, c.file_size_limit
      };
      setrlimit(RLIMIT_FSIZE, &limit);
      ReplacementFile file;
      if (!file.Create(path)) return 100;
      file.Write(c.text);
      if (!file.Finish()) return 101;  // nothing is touched before the commit
      return file.Commit() ? 0 : file.error();
    });
    if (code == -1) GTEST_SKIP() << "nobody cannot work in " << dir.root;
    EXPECT_EQ(code, c.exit_code) << strerror(code);
    EXPECT_EQ(ReadFile(path), c.left);
    EXPECT_EQ(StatOf(path).st_ino, inode) << "the same file";
    EXPECT_EQ(std::vector<std::string>{"STAT.ASC"}, Names(dir.root));
  }
}

}  // namespace
}  // namespace quorvel
