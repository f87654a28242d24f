// SPDX-License-Identifier: MIT
// A run ended by a signal (Ctrl-C, SIGTERM, SIGHUP and the others whose
// default action ends a process) while it waits for a flow file,
// and a run whose screen is a closed pipe.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/pty_run.h"

extern char** environ;

namespace quorvel::test {
namespace {

/// Old display files and JSON report in bbs/, and an outbound whose flow
/// file the run's user cannot open (root passes every permission check, so
/// then the run is made as nobody).
struct WaitingRun {
  WaitingRun() {
    WriteFile(dir.Path("quorvel.cfg"),
              "mainzone 2\r\nzonepath(outbound)name\"Zone 2\"end\r\njson_file bbs/queue.json\r\n");
    WriteFile(dir.Path("outbound/00f1000a.out"), std::string(100, 'p'));
    WriteFile(dir.Path("outbound/00f1000b.flo"), "");
    EXPECT_EQ(chmod(dir.Path("outbound/00f1000b.flo").c_str(), 0), 0);
    for (const char* name : {"stat.ASC", "stat.ANS", "queue.json"})
      WriteFile(dir.Path("bbs/") + name, std::string("old ") + name);
    if (RunningAsRoot()) {
      options.uid = kNobody;
      options.gid = kNogroup;
      options.program = ProgramCopy(dir.root);
      for (const char* path : {"", "/bbs", "/bbs/stat.ASC", "/bbs/stat.ANS", "/bbs/queue.json"})
        EXPECT_EQ(chown((dir.root + path).c_str(), kNobody, kNogroup), 0);
      EXPECT_EQ(chmod(dir.root.c_str(), 0755), 0);
    }
    options.env = {"LC_ALL=C.UTF-8", "TERM=xterm"};
    options.unset = {"NO_COLOR"};
  }
  TempDir dir;
  RunOptions options;
};

// Every signal whose default action ends the process: Ctrl-C, SIGTERM and
// SIGHUP, Ctrl-\, the user's and the timers' signals, the CPU limit and
// the real-time signals. No temporary file stays under a name.
TEST(Signals, EndTheWaitingRunAndLeaveThePreviousFiles) {
  std::vector<int> signals = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1,  SIGUSR2,
                              SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGRTMIN, SIGRTMAX};
  for (int signal_number : signals) {
    SCOPED_TRACE(strsignal(signal_number));
    WaitingRun w;
    if (RunningAsRoot() && RunQuorvelWith({"--version"}, w.dir.root, w.options).out.empty())
      GTEST_SKIP() << "nobody cannot run the program from " << w.dir.root;
    PtyRun run({"bbs/stat"}, w.dir.root, w.options);
    ASSERT_TRUE(run.WaitFor("Fileaccess denied", 20)) << run.out;
    ASSERT_EQ(kill(run.pid, signal_number), 0);
    int status = run.Finish(20);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal_number);
    EXPECT_EQ(DirectoryNames(w.dir.Path("bbs")),
              (std::vector<std::string>{"queue.json", "stat.ANS", "stat.ASC"}));
    for (const char* name : {"stat.ASC", "stat.ANS", "queue.json"})
      EXPECT_EQ(ReadFile(w.dir.Path("bbs/") + name), std::string("old ") + name);
    const std::string reset = "\x1b[0m";
    ASSERT_GE(run.out.size(), reset.size());
    EXPECT_EQ(run.out.substr(run.out.size() - reset.size()), reset)
        << "the terminal gets its own colours back";
  }
}

// SIGKILL cannot be caught: what keeps a name free of a half-written file
// then is that the temporary files have none until they are complete.
TEST(Signals, AKilledRunLeavesNoTemporaryFileUnderAName) {
  WaitingRun w;
  int probe = open(w.dir.Path("bbs").c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (probe < 0) GTEST_SKIP() << "no unnamed temporary files here: " << strerror(errno);
  close(probe);
  if (RunningAsRoot() && RunQuorvelWith({"--version"}, w.dir.root, w.options).out.empty())
    GTEST_SKIP() << "nobody cannot run the program from " << w.dir.root;
  PtyRun run({"bbs/stat"}, w.dir.root, w.options);
  ASSERT_TRUE(run.WaitFor("Fileaccess denied", 20)) << run.out;
  ASSERT_EQ(kill(run.pid, SIGKILL), 0);
  int status = run.Finish(20);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(DirectoryNames(w.dir.Path("bbs")),
            (std::vector<std::string>{"queue.json", "stat.ANS", "stat.ASC"}));
  for (const char* name : {"stat.ASC", "stat.ANS", "queue.json"})
    EXPECT_EQ(ReadFile(w.dir.Path("bbs/") + name), std::string("old ") + name);
}

// On a pipe every line that has ended is out before the wait: a reader
// sees the run up to its wait, and a run that a signal ends has given all
// of them. The waiting frame's line has not ended, so it is not there.
TEST(Signals, APipeHasEveryEndedLineBeforeTheWait) {
  WaitingRun w;
  if (RunningAsRoot() && RunQuorvelWith({"--version"}, w.dir.root, w.options).out.empty())
    GTEST_SKIP() << "nobody cannot run the program from " << w.dir.root;
  w.options.env = {"LC_ALL=C"};
  PtyRun run({"bbs/stat"}, w.dir.root, w.options, RunScreen::kPipe);
  const std::string heading_end = "Files\xB3\n";
  EXPECT_TRUE(run.WaitFor(heading_end, 15)) << "nothing came while the run waits: " << run.out;
  ASSERT_EQ(kill(run.pid, SIGTERM), 0);
  const int status = run.Finish(20);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_EQ(run.out.find("* Quorvel - What`s on hold?"), 0u) << run.out;
  EXPECT_NE(run.out.find("Ausgabedatei : bbs/stat.ASC & bbs/stat.ANS\n"), std::string::npos);
  ASSERT_GE(run.out.size(), heading_end.size());
  EXPECT_EQ(run.out.substr(run.out.size() - heading_end.size()), heading_end) << run.out;
}

// A screen that nobody reads any more: the writes fail, and the run goes
// on to its end, display files and all.
TEST(Signals, AClosedPipeEndsTheRunAsUsual) {
  TempDir dir;
  WriteFile(dir.Path("quorvel.cfg"), "mainzone 2\r\nzonepath(outbound)name\"Zone 2\"end\r\n");
  WriteFile(dir.Path("outbound/00f1000a.out"), std::string(100, 'p'));
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  close(pipe_fds[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addchdir_np(&actions, dir.root.c_str());
  // The program must ignore SIGPIPE itself, whatever it inherits.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  std::string binary = QUORVEL_BINARY, output = "stat";
  char* argv[] = {binary.data(), output.data(), nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, &attr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(pipe_fds[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(ReadFile(dir.Path("stat.ASC")).find("2:241/10.0"), std::string::npos);
  EXPECT_NE(ReadFile(dir.Path("stat.ANS")).find("2:241/10.0"), std::string::npos);
}

}  // namespace
}  // namespace quorvel::test
