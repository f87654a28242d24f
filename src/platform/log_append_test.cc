// SPDX-License-Identifier: MIT
#include "platform/log_append.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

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

TEST(AppendLine, CreatesAndAppends) {
  TempDir dir;
  std::string log = dir.Path("binkley.log");
  ASSERT_TRUE(AppendLine(log, "one\r\n").ok());
  EXPECT_EQ("one\r\n", ReadFile(log));
  ASSERT_TRUE(AppendLine(log, "two\r\n").ok());
  EXPECT_EQ("one\r\ntwo\r\n", ReadFile(log));
}

TEST(AppendLine, OnlyCtrlZAtTheEndIsCut) {
  const std::string a(200, 'a');
  struct Case {
    const char* what;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"a Ctrl-Z at the end", "old\r\n\x1A", "old\r\nnew\r\n"},
      {"all the Ctrl-Zs that end the file", "old\r\n\x1A\x1A\x1A", "old\r\nnew\r\n"},
      {"a Ctrl-Z inside the mailer's line stays",
       "old\x1A"
       "x\x1Ay",
       "old\x1A"
       "x\x1Aynew\r\n"},
      {"Ctrl-Zs inside stay, those at the end go", "old\x1Aline\r\n\x1A", "old\x1Aline\r\nnew\r\n"},
      {"a short file that is only Ctrl-Z", "\x1A", "new\r\n"},
      {"a long file ending in Ctrl-Z", a + "\x1A", a + "new\r\n"},
      {"128 Ctrl-Zs all go", "old\r\n" + std::string(128, '\x1A'), "old\r\nnew\r\n"},
      {"of more, those in the last 128 bytes go", "old\r\n" + std::string(200, '\x1A'),
       "old\r\n" + std::string(72, '\x1A') + "new\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir.Path("log"), c.before);
    ASSERT_TRUE(AppendLine(dir.Path("log"), "new\r\n").ok());
    EXPECT_EQ(c.after, ReadFile(dir.Path("log")));
  }
}

// The mailer appends its line between the look at the tail and the cut:
// the log has grown, so nothing is cut and the mailer's line stays.
TEST(AppendLine, NoCutWhenTheLogGrewSinceItsTailWasRead) {
  TempDir dir;
  const std::string log = dir.Path("log");
  WriteFile(log, "old\r\n\x1A");
  ASSERT_TRUE(AppendLine(log, "new\r\n", [&] {
                int fd = open(log.c_str(), O_WRONLY | O_APPEND);
                ASSERT_GE(fd, 0);
                ASSERT_EQ(write(fd, "+ BINK line\r\n", 13), 13);
                close(fd);
              }).ok());
  EXPECT_EQ("old\r\n\x1A+ BINK line\r\nnew\r\n", ReadFile(log));
}

// Another copy of the program holds the log's lock: the cut waits for it,
// and once that copy has added its line the Ctrl-Z no longer ends the log
// and stays. The file's events tell what the appender did meanwhile.
TEST(AppendLine, TheCutWaitsForTheLock) {
  TempDir dir;
  const std::string log = dir.Path("log");
  WriteFile(log, "old\r\n\x1A");
  const int held = open(log.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, log.c_str(), IN_ACCESS | IN_MODIFY), 0);
  // The mask of the log's next event within `ms` milliseconds; 0 for none.
  auto next_event = [&](int ms) -> uint32_t {
    pollfd ready{watch, POLLIN, 0};
    if (poll(&ready, 1, ms) <= 0) return 0;
    alignas(inotify_event) char buffer[sizeof(inotify_event) + 256];
    if (read(watch, buffer, sizeof buffer) < static_cast<ssize_t>(sizeof(inotify_event))) return 0;
    return reinterpret_cast<const inotify_event*>(buffer)->mask;
  };
  std::thread appender([&] { EXPECT_TRUE(AppendLine(log, "new\r\n").ok()); });
  EXPECT_EQ(next_event(10000), static_cast<uint32_t>(IN_ACCESS)) << "the look at the tail";
  EXPECT_EQ(next_event(200), 0u) << "the log changed while another copy held its lock";
  EXPECT_EQ(write(held, "copy\r\n", 6), 6);
  close(held);  // the lock goes with it
  appender.join();
  close(watch);
  EXPECT_EQ(ReadFile(log),
            "old\r\n\x1A"
            "copy\r\nnew\r\n");
}

/// Runs `check` in a child process and gives its exit code.
int InChild(const std::function<int()>& check) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    _exit(check());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A disk that takes only part of the line: the part goes again, so the
// mailer's next line does not stick to half of ours.
TEST(AppendLine, AFailedAppendLeavesNoPartOfTheLine) {
  TempDir dir;
  const std::string log = dir.Path("log");
  const std::string old_text = "+ 25 Dec 03:32:40 BINK done\r\n";
  WriteFile(log, old_text + "\x1A");
  const std::string line = "* 25 Dec  3:32:45 QUORVEL Outboundpath contains 9 Files \r\n";
  int code = InChild([&] {
    // Room for ten bytes of the line.
    const rlim_t room = old_text.size() + 10;
    struct rlimit limit {
      room, room
    };
    setrlimit(RLIMIT_FSIZE, &limit);
    return AppendLine(log, line).error;
  });
  EXPECT_EQ(code, EFBIG);
  EXPECT_EQ(ReadFile(log), old_text) << "the end mark is cut, no part of the line stays";
}

TEST(AppendLine, WritesOnlyRegularFiles) {
  TempDir dir;
  EXPECT_EQ(ENOENT, AppendLine(dir.Path("missing/log"), "x").error);
  EXPECT_EQ(ENOENT, AppendLine("", "x").error);
  EXPECT_FALSE(AppendLine(dir.root, "x").ok());
  ASSERT_EQ(0, mkfifo(dir.Path("fifo").c_str(), 0644));
  EXPECT_EQ(ENODEV, AppendLine(dir.Path("fifo"), "x").error);
  EXPECT_FALSE(Exists(dir.Path("missing")));
}

// A run's lines go to the directory its first line found, held open: one
// put in its place meanwhile takes none of them (the way to it is not
// walked again). The log itself is opened anew by its name each line; a
// directory that could not be opened is tried again; another path is
// another directory.
TEST(LogFile, HoldsTheDirectoryOfItsFirstLine) {
  TempDir dir;
  ASSERT_EQ(0, mkdir(dir.Path("logs").c_str(), 0755));
  const std::string log = dir.Path("logs/binkley.log");
  LogFile file;
  ASSERT_TRUE(file.Append(log, "one\r\n").ok());
  ASSERT_EQ(0, rename(dir.Path("logs").c_str(), dir.Path("held").c_str()));
  ASSERT_EQ(0, mkdir(dir.Path("logs").c_str(), 0755));
  ASSERT_TRUE(file.Append(log, "two\r\n").ok());
  EXPECT_EQ("one\r\ntwo\r\n", ReadFile(dir.Path("held/binkley.log")));
  EXPECT_FALSE(Exists(log));
  ASSERT_EQ(0,
            rename(dir.Path("held/binkley.log").c_str(), dir.Path("held/binkley.log.1").c_str()));
  ASSERT_TRUE(file.Append(log, "three\r\n").ok());
  EXPECT_EQ("three\r\n", ReadFile(dir.Path("held/binkley.log")));

  const std::string later = dir.Path("later/binkley.log");
  EXPECT_EQ(ENOENT, file.Append(later, "lost\r\n").error);
  ASSERT_EQ(0, mkdir(dir.Path("later").c_str(), 0755));
  ASSERT_TRUE(file.Append(later, "four\r\n").ok());
  EXPECT_EQ("four\r\n", ReadFile(later));
  ASSERT_TRUE(file.Append(log, "five\r\n").ok());
  EXPECT_EQ("five\r\n", ReadFile(log)) << "another path, walked anew";
}

}  // namespace
}  // namespace quorvel
