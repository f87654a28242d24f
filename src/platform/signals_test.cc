// SPDX-License-Identifier: MIT
#include "platform/signals.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace quorvel {
namespace {

using test::Exists;
using test::TempDir;
using test::WriteFile;

/// Runs a child that installs the handlers, notes `path` as a temporary
/// file and gets `signal_number` from outside; gives its wait status.
int StatusAfter(int signal_number, const std::string& path) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // A fault signal makes no core dump outside the test's directory.
    struct rlimit none {};
    setrlimit(RLIMIT_CORE, &none);
    prctl(PR_SET_DUMPABLE, 0);
    InstallSignalHandlers();
    {
      SignalHold hold;
      NoteTemporaryFile(path.c_str());
    }
    ssize_t ignored = write(ready[1], "x", 1);
    (void)ignored;
    for (;;) pause();
  }
  char c;
  close(ready[1]);
  ssize_t got = read(ready[0], &c, 1);
  close(ready[0]);
  if (got == 1) kill(pid, signal_number);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(SignalHandlers, EveryEndingSignalRemovesTheTemporaryFilesAndEndsWith128PlusItsNumber) {
  std::vector<int> ending = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2,
                             SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO};
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) ending.push_back(s);
  for (int signal_number : ending) {
    SCOPED_TRACE(strsignal(signal_number));
    TempDir dir;
    WriteFile(dir.Path("stat.ASC.a1B2c3"), "half a table");
    int status = StatusAfter(signal_number, dir.Path("stat.ASC.a1B2c3"));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal_number);
    EXPECT_FALSE(Exists(dir.Path("stat.ASC.a1B2c3")));
  }
}

TEST(SignalHandlers, AFaultRemovesTheTemporaryFilesAndIsRaisedAgain) {
  for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP}) {
    SCOPED_TRACE(strsignal(signal_number));
    TempDir dir;
    WriteFile(dir.Path("stat.ANS.a1B2c3"), "half a table");
    int status = StatusAfter(signal_number, dir.Path("stat.ANS.a1B2c3"));
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_FALSE(Exists(dir.Path("stat.ANS.a1B2c3")));
  }
}

// A closed pipe and a file that may grow no more give failed writes.
TEST(SignalHandlers, SigpipeAndSigxfszAreIgnored) {
  TempDir dir;
  WriteFile(dir.Path("stat.ASC.a1B2c3"), "half a table");
  for (int signal_number : {SIGPIPE, SIGXFSZ}) {
    SCOPED_TRACE(strsignal(signal_number));
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      InstallSignalHandlers();
      raise(signal_number);
      _exit(7);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
  }
}

}  // namespace
}  // namespace quorvel
