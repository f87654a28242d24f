// SPDX-License-Identifier: MIT
#include "platform/write_access.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "support/fixture.h"

namespace quorvel {
namespace {

/// The errnos of a file of mode 0444, a directory of 0555 and one of 0600,
/// and of a writable file, packed one per byte.
int Answers(const test::TempDir& dir) {
  return WriteAccessError(dir.Path("ro-file"), false) |
         WriteAccessError(dir.Path("ro-dir"), true) << 8 |
         WriteAccessError(dir.Path("unsearchable"), true) << 16 |
         WriteAccessError(dir.Path("rw-file"), false) << 24;
}

// The user's own view: as another user the modes hold; root may write
// whatever they say. Asked through the effective ids, as a run that took
// run_as's identity writes.
TEST(WriteAccess, TellsWhyNot) {
  test::TempDir dir;
  test::WriteFile(dir.Path("rw-file"), "x");
  test::WriteFile(dir.Path("ro-file"), "x");
  test::MakeDirs(dir.Path("ro-dir"));
  test::MakeDirs(dir.Path("unsearchable"));
  ASSERT_EQ(chmod(dir.Path("rw-file").c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir.Path("ro-file").c_str(), 0444), 0);
  ASSERT_EQ(chmod(dir.Path("ro-dir").c_str(), 0555), 0);
  ASSERT_EQ(chmod(dir.Path("unsearchable").c_str(), 0733 & ~0111), 0);
  EXPECT_EQ(WriteAccessError(dir.Path("missing"), false), ENOENT);
  const int others_see = EACCES | EACCES << 8 | EACCES << 16;
  if (!test::RunningAsRoot()) {
    EXPECT_EQ(Answers(dir), others_see);
    return;
  }
  EXPECT_EQ(Answers(dir), 0);
  ASSERT_EQ(chmod(dir.root.c_str(), 0755), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(test::kNogroup) != 0 || setuid(test::kNobody) != 0)
      _exit(2);
    _exit(Answers(dir) == others_see ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "nobody's answers differ";
}

}  // namespace
}  // namespace quorvel
