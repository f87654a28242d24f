// SPDX-License-Identifier: MIT
#include "platform/trusted_open.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/fixture.h"

namespace quorvel {
namespace {

using test::Exists;
using test::kNobody;
using test::kNogroup;
using test::MakeDirs;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

constexpr uid_t kStranger = 4321;  // a user who is neither root nor the run's

void MakeLink(const std::string& target, const std::string& path, uid_t owner) {
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path << ": " << strerror(errno);
  ASSERT_EQ(lchown(path.c_str(), owner, static_cast<gid_t>(-1)), 0) << strerror(errno);
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(n));
  close(fd);
  return text;
}

/// What each opener makes of `name` in `dir`: "ok" and what it found, or
/// the reason it failed, with "untrusted" where the rule said no.
std::string Opened(const std::string& dir, const std::string& name, int flags) {
  UntrustedLink untrusted;
  int fd = OpenTrusted(AT_FDCWD, (dir + "/" + name).c_str(), flags, 0644, &untrusted);
  if (fd < 0) return std::string(untrusted ? "untrusted " : "") + strerror(errno);
  if ((flags & O_ACCMODE) != O_RDONLY || (flags & O_DIRECTORY)) {
    close(fd);
    return "ok";
  }
  return "ok " + ReadAll(fd);
}

std::string Stated(const std::string& dir, const std::string& name) {
  UntrustedLink untrusted;
  struct stat st;
  if (StatTrusted(AT_FDCWD, (dir + "/" + name).c_str(), &st, &untrusted) != 0)
    return std::string(untrusted ? "untrusted " : "") + strerror(errno);
  return "ok " + std::to_string(st.st_size);
}

/// secret (6 bytes), a directory d, and links to them of root, of the
/// user `self` who runs the checks and of a stranger.
void BuildLinks(const TempDir& dir, uid_t self) {
  WriteFile(dir.Path("secret"), "secret");
  MakeDirs(dir.Path("d"));
  MakeLink("secret", dir.Path("root-link"), 0);
  MakeLink(dir.Path("secret"), dir.Path("own-link"), self);
  MakeLink("secret", dir.Path("stranger-link"), kStranger);
  MakeLink("new", dir.Path("stranger-dangling"), kStranger);
  MakeLink("created", dir.Path("own-dangling"), self);
  MakeLink("stranger-link", dir.Path("root-to-stranger"), 0);
  MakeLink("own-link", dir.Path("root-to-own"), 0);
  MakeLink("d", dir.Path("stranger-dir"), kStranger);
  MakeLink("d", dir.Path("root-dir"), 0);
  MakeLink("loop", dir.Path("loop"), self);
}

/// The rule as `self` meets it, one line per case: "case: result".
std::string Verdicts(const std::string& dir) {
  std::string out;
  auto add = [&](const std::string& what, const std::string& result) {
    out += what + ": " + result + "\n";
  };
  add("plain file", Opened(dir, "secret", O_RDONLY));
  add("root's link", Opened(dir, "root-link", O_RDONLY));
  add("own link", Opened(dir, "own-link", O_RDONLY));
  add("stranger's link", Opened(dir, "stranger-link", O_RDONLY));
  add("stranger's link, for writing", Opened(dir, "stranger-link", O_WRONLY | O_APPEND));
  add("stranger's dangling link, created", Opened(dir, "stranger-dangling", O_WRONLY | O_CREAT));
  add("own dangling link, created", Opened(dir, "own-dangling", O_WRONLY | O_CREAT));
  add("root's link to a stranger's", Opened(dir, "root-to-stranger", O_RDONLY));
  add("root's link to an own one", Opened(dir, "root-to-own", O_RDONLY));
  add("stranger's link to a directory", Opened(dir, "stranger-dir", O_RDONLY | O_DIRECTORY));
  add("the same with a trailing slash", Opened(dir, "stranger-dir/", O_RDONLY));
  add("root's link to a directory", Opened(dir, "root-dir/", O_RDONLY | O_DIRECTORY));
  add("a file as a directory", Opened(dir, "secret", O_RDONLY | O_DIRECTORY));
  add("a loop", Opened(dir, "loop", O_RDONLY));
  add("stat of root's link", Stated(dir, "root-link"));
  add("stat of a stranger's link", Stated(dir, "stranger-link"));
  add("stat of root's link to a stranger's", Stated(dir, "root-to-stranger"));
  add("stat of a stranger's link to a directory", Stated(dir, "stranger-dir/"));
  add("stat of a missing name", Stated(dir, "missing"));
  add("new file behind a stranger's link", Exists(dir + "/new") ? "made" : "none");
  return out;
}

const char kExpected[] =
    "plain file: ok secret\n"
    "root's link: ok secret\n"
    "own link: ok secret\n"
    "stranger's link: untrusted Permission denied\n"
    "stranger's link, for writing: untrusted Permission denied\n"
    "stranger's dangling link, created: untrusted Permission denied\n"
    "own dangling link, created: ok\n"
    "root's link to a stranger's: untrusted Permission denied\n"
    "root's link to an own one: ok secret\n"
    "stranger's link to a directory: untrusted Permission denied\n"
    "the same with a trailing slash: untrusted Permission denied\n"
    "root's link to a directory: ok\n"
    "a file as a directory: Not a directory\n"
    "a loop: Too many levels of symbolic links\n"
    "stat of root's link: ok 6\n"
    "stat of a stranger's link: untrusted Permission denied\n"
    "stat of root's link to a stranger's: untrusted Permission denied\n"
    "stat of a stranger's link to a directory: untrusted Permission denied\n"
    "stat of a missing name: No such file or directory\n"
    "new file behind a stranger's link: none\n";

TEST(TrustedOpen, RootFollowsOnlyItsOwnLinks) {
  if (!test::RunningAsRoot()) GTEST_SKIP() << "only root may give links to other users";
  TempDir dir;
  BuildLinks(dir, 0);
  EXPECT_EQ(Verdicts(dir.root), kExpected);
  EXPECT_TRUE(Exists(dir.Path("created"))) << "a trusted dangling link makes its file";
}

// Another user than root: their own links and root's are followed, a
// third user's are not.
TEST(TrustedOpen, AnotherUserFollowsItsOwnLinksAndRoots) {
  if (!test::RunningAsRoot()) GTEST_SKIP() << "needs root to act as nobody";
  TempDir dir;
  BuildLinks(dir, kNobody);
  ASSERT_EQ(chmod(dir.root.c_str(), 0777), 0);
  ASSERT_EQ(chmod(dir.Path("secret").c_str(), 0644), 0);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(pipe_fds[0]);
    if (setgroups(0, nullptr) != 0 || setgid(kNogroup) != 0 || setuid(kNobody) != 0) _exit(2);
    if (access(dir.root.c_str(), X_OK) != 0) _exit(3);
    const std::string verdicts = Verdicts(dir.root);
    ssize_t ignored = write(pipe_fds[1], verdicts.data(), verdicts.size());
    (void)ignored;
    _exit(0);
  }
  close(pipe_fds[1]);
  const std::string verdicts = ReadAll(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "nobody cannot enter " << dir.root;
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(verdicts, kExpected);
}

// A link of /proc names an open file, not a path: /dev/stdout leads to
// one. It is followed by the system.
TEST(TrustedOpen, LinksOfProcNameOpenFiles) {
  TempDir dir;
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  ASSERT_EQ(
      symlink(("/proc/self/fd/" + std::to_string(pipe_fds[1])).c_str(), dir.Path("stdout").c_str()),
      0);
  TrustedTarget target;
  ASSERT_TRUE(ResolveTrusted(AT_FDCWD, dir.Path("stdout"), &target));
  EXPECT_TRUE(target.by_system);
  EXPECT_TRUE(target.exists);
  EXPECT_TRUE(S_ISFIFO(target.status.st_mode));

  int fd = OpenTrusted(AT_FDCWD, dir.Path("stdout").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0) << strerror(errno);
  ASSERT_EQ(write(fd, "table", 5), 5);
  close(fd);
  close(pipe_fds[1]);
  EXPECT_EQ(ReadAll(pipe_fds[0]), "table");
}

// A target to be made: the trusted links are followed to the name that
// does not exist yet, relative to the directory of each link.
TEST(TrustedOpen, ResolveFollowsLinksToAMissingFile) {
  TempDir dir;
  MakeDirs(dir.Path("text"));
  MakeDirs(dir.Path("bbs"));
  ASSERT_EQ(symlink("../text/hold.asc", dir.Path("bbs/stat.ASC").c_str()), 0);
  ASSERT_EQ(symlink("stat.ASC", dir.Path("bbs/again").c_str()), 0);
  TrustedTarget target;
  ASSERT_TRUE(ResolveTrusted(AT_FDCWD, dir.Path("bbs/again"), &target)) << strerror(errno);
  EXPECT_FALSE(target.exists);
  EXPECT_FALSE(target.by_system);
  EXPECT_EQ(target.path, dir.Path("bbs/../text/hold.asc"));

  WriteFile(dir.Path("text/hold.asc"), "old");
  ASSERT_TRUE(ResolveTrusted(AT_FDCWD, dir.Path("bbs/again"), &target));
  EXPECT_TRUE(target.exists);
  EXPECT_TRUE(S_ISREG(target.status.st_mode));
  EXPECT_EQ(target.status.st_size, 3);
  EXPECT_EQ(ReadFile(target.path), "old");
}

/// Where OpenDirectoryTrusted of `path` from `base` lands: "ok" and the
/// names in it (the probe file's), or the reason it failed.
std::string DirectoryVerdict(int base, const std::string& path) {
  UntrustedLink untrusted;
  const int fd = OpenDirectoryTrusted(base, path, &untrusted);
  if (fd < 0)
    return std::string(untrusted ? "untrusted " + std::to_string(untrusted.owner) + " " : "") +
           strerror(errno);
  struct stat st;
  const bool probe = fstatat(fd, "probe", &st, 0) == 0;
  close(fd);
  return probe ? "ok" : "ok, no probe";
}

// The directories on the way to a file that is written are opened one by
// one; a link among them is followed only when it is root's or the
// caller's, also when a trusted link leads to one that is not.
TEST(TrustedOpen, DirectoriesAreOpenedOneByOne) {
  if (!test::RunningAsRoot()) GTEST_SKIP() << "only root may give links to other users";
  TempDir dir;
  MakeDirs(dir.Path("a/b"));
  WriteFile(dir.Path("a/b/probe"), "");
  MakeLink("a", dir.Path("root-a"), 0);
  MakeLink(dir.Path("a/b"), dir.Path("root-abs"), 0);
  MakeLink("a", dir.Path("stranger-a"), kStranger);
  MakeLink("stranger-a/b", dir.Path("root-via-stranger"), 0);
  MakeLink("loop", dir.Path("loop"), 0);
  const int base = open(dir.root.c_str(), O_PATH | O_DIRECTORY);
  ASSERT_GE(base, 0);
  const std::string untrusted = "untrusted " + std::to_string(kStranger) + " " + strerror(EACCES);
  const std::pair<std::string, std::string> cases[] = {
      {"a/b", "ok"},
      {"./a//b/", "ok"},
      {"a/b/../b", "ok"},
      {"root-a/b", "ok"},
      {"root-abs", "ok"},
      {dir.Path("root-a/b"), "ok"},
      {"stranger-a/b", untrusted},
      {dir.Path("stranger-a/b"), untrusted},
      {"root-via-stranger", untrusted},
      {"a/missing", strerror(ENOENT)},
      {"a/b/probe", strerror(ENOTDIR)},
      {"loop/x", strerror(ELOOP)},
  };
  for (const auto& [path, expected] : cases)
    EXPECT_EQ(DirectoryVerdict(base, path), expected) << path;
  close(base);
}

}  // namespace
}  // namespace quorvel
