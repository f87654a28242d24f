// SPDX-License-Identifier: MIT
#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "platform/dir_search.h"
#include "support/fixture.h"

namespace quorvel {
namespace {

using test::Exists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

/// Every line the reader gives for `content`.
std::vector<std::string> ReadAll(const std::string& content) {
  TempDir dir;
  WriteFile(dir.Path("f.txt"), content);
  LineReader reader;
  EXPECT_TRUE(reader.Open(dir.Path("f.txt")).ok());
  std::vector<std::string> lines;
  std::string line;
  while (reader.ReadLine(&line)) lines.push_back(line);
  // Past the end it stays at the end.
  EXPECT_FALSE(reader.ReadLine(&line));
  EXPECT_TRUE(reader.AtEnd());
  // The views give the same lines.
  LineReader views;
  EXPECT_TRUE(views.Open(dir.Path("f.txt")).ok());
  std::vector<std::string> viewed;
  std::string_view view;
  while (views.ReadLine(&view)) viewed.emplace_back(view);
  EXPECT_FALSE(views.ReadLine(&view));
  EXPECT_TRUE(views.AtEnd());
  EXPECT_EQ(lines, viewed);
  return lines;
}

/// The names in a directory other than "." and "..".
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  ListDirectory(dir, [&](std::string_view n) {
    if (n != "." && n != "..") names.emplace_back(n);
  });
  return names;
}

TEST(LineReader, CheapOnTheStack) {
  // Its buffer lives on the heap, so that a reader can be a local variable.
  EXPECT_LT(sizeof(LineReader), 256u);
}

TEST(LineReader, LineEnds) {
  using Lines = std::vector<std::string>;
  const std::string a255(255, 'a');
  struct Case {
    const char* what;
    std::string content;
    Lines lines;
  };
  const Case cases[] = {
      {"empty file", "", {}},
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"LF", "one\ntwo\n", {"one", "two"}},
      {"CR", "one\rtwo\r", {"one", "two"}},
      {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"CR CR LF is two line ends", "a\r\r\nb", {"a", "", "b"}},
      {"empty lines", "\r\n\n\r", {"", "", ""}},
      {"last line without a line end", "a\r\nlast", {"a", "last"}},
      {"Ctrl-Z mid-line ends the text",
       "ab\x1A"
       "cd\r\nef\r\n",
       {"ab"}},
      {"Ctrl-Z at a line start",
       "ab\r\n\x1A"
       "cd\r\n",
       {"ab"}},
      {"Ctrl-Z after a lone CR", "ab\r\x1A", {"ab"}},
      {"file starting with Ctrl-Z",
       "\x1A"
       "abc\r\n",
       {}},
      {"a long line keeps 255 characters, the rest is skipped",
       a255 + "bbbbbbbbbb\r\nnext",
       {a255, "next"}},
      {"a line of exactly 255", a255 + "\n", {a255}},
      {"other control characters stay", "a\tb\x01\r\n", {"a\tb\x01"}},
      {"a CR LF across the read buffer's edge is one line end",
       std::string(65535, 'x') + "\r\nafter",
       {std::string(255, 'x'), "after"}},
      {"a long line across the read buffer's edge",
       std::string(70000, 'y') + "\nafter",
       {std::string(255, 'y'), "after"}},
      {"a CR LF whose LF is the read buffer's last byte",
       std::string(65534, 'x') + "\r\nafter",
       {std::string(255, 'x'), "after"}},
      {"a lone CR as the read buffer's last byte",
       "a\n" + std::string(65533, 'x') + "\rafter\r\n",
       {"a", std::string(255, 'x'), "after"}},
      {"an LF as the read buffer's last byte",
       "a\n" + std::string(65533, 'x') + "\nafter",
       {"a", std::string(255, 'x'), "after"}},
      {"CR line ends and LF far behind them",
       std::string(2000, 'c') + "\rd\re\r" + std::string(3000, 'f') + "\ng",
       {std::string(255, 'c'), "d", "e", std::string(255, 'f'), "g"}},
      {"Ctrl-Z after a short line in a long file",
       "a\r\nb\x1A" + std::string(5000, 'z'),
       {"a", "b"}},
      {"Ctrl-Z in the second read, lines before it in both",
       "a\n" + std::string(65533, 'x') + "\nb\nc\x1A" "d\n",
       {"a", std::string(255, 'x'), "b", "c"}},
      {"Ctrl-Z inside a line across the read buffer's edge",
       "a\n" + std::string(65534, 'x') + "yz\x1A" "after\n",
       {"a", std::string(255, 'x')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.lines, ReadAll(c.content));
  }
}

TEST(LineReader, AtEnd) {
  TempDir dir;
  struct Case {
    const char* content;
    bool at_end;
  };
  const Case cases[] = {
      {"", true}, {"\x1A", true}, {"\x1Arest", true}, {"\n", false}, {"a", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    WriteFile(dir.Path("f.txt"), c.content);
    LineReader reader;
    ASSERT_TRUE(reader.Open(dir.Path("f.txt")).ok());
    EXPECT_EQ(c.at_end, reader.AtEnd());
    // Asking does not use up a character.
    std::string line;
    EXPECT_EQ(!c.at_end, reader.ReadLine(&line));
  }

  // After the last line the reader is at its end.
  WriteFile(dir.Path("f.txt"), "a\r\n");
  LineReader reader;
  ASSERT_TRUE(reader.Open(dir.Path("f.txt")).ok());
  std::string line;
  ASSERT_TRUE(reader.ReadLine(&line));
  EXPECT_TRUE(reader.AtEnd());
}

TEST(LineReader, OpensOnlyRegularFiles) {
  TempDir dir;
  LineReader reader;
  EXPECT_EQ(ENOENT, reader.Open(dir.Path("missing")).error);
  EXPECT_FALSE(reader.is_open());
  EXPECT_EQ(ENOENT, reader.Open("").error);
  EXPECT_EQ(EISDIR, reader.Open(dir.root).error);

  // A FIFO with no writer would block an ordinary open or read.
  ASSERT_EQ(0, mkfifo(dir.Path("fifo").c_str(), 0644));
  EXPECT_EQ(ENODEV, reader.Open(dir.Path("fifo")).error);
  EXPECT_FALSE(reader.is_open());
  std::string line;
  EXPECT_FALSE(reader.ReadLine(&line));

  // A symbolic link to a regular file is followed.
  WriteFile(dir.Path("real"), "x\n");
  ASSERT_EQ(0, symlink("real", dir.Path("link").c_str()));
  ASSERT_TRUE(reader.Open(dir.Path("link")).ok());
  ASSERT_TRUE(reader.ReadLine(&line));
  EXPECT_EQ("x", line);

  // Opening again starts over.
  ASSERT_TRUE(reader.Open(dir.Path("real")).ok());
  ASSERT_TRUE(reader.ReadLine(&line));
  EXPECT_EQ("x", line);
}

TEST(ReplacementFile, CommitReplacesTheTarget) {
  TempDir dir;
  WriteFile(dir.Path("STAT.ASC"), "old");
  std::string big(200000, 'b');  // more than one internal buffer
  {
    ReplacementFile file;
    ASSERT_TRUE(file.Create(dir.Path("STAT.ASC")));
    file.Write("new ");
    file.Write(big);
    // Until the commit, readers see the old file.
    EXPECT_EQ("old", ReadFile(dir.Path("STAT.ASC")));
    ASSERT_TRUE(file.Commit());
    EXPECT_FALSE(file.is_open());
  }
  EXPECT_EQ("new " + big, ReadFile(dir.Path("STAT.ASC")));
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
      struct rlimit limit {c.file_size_limit, c.file_size_limit};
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
      {"Ctrl-Zs inside stay, those at the end go", "old\x1Aline\r\n\x1A",
       "old\x1Aline\r\nnew\r\n"},
      {"a short file that is only Ctrl-Z", "\x1A", "new\r\n"},
      {"a long file ending in Ctrl-Z", a + "\x1A", a + "new\r\n"},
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
    struct rlimit limit {room, room};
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

}  // namespace
}  // namespace quorvel
