// SPDX-License-Identifier: MIT
#include "support/pty_run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

extern char** environ;

namespace quorvel::test {
namespace {

std::vector<std::string> Environment(const RunOptions& options) {
  auto name_of = [](const std::string& v) { return v.substr(0, v.find('=')); };
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    bool dropped = false;
    for (const auto& add : options.env) dropped = dropped || name_of(add) == name_of(v);
    for (const auto& name : options.unset) dropped = dropped || name == name_of(v);
    if (!dropped) env.push_back(v);
  }
  env.insert(env.end(), options.env.begin(), options.env.end());
  return env;
}

/// Reads what is there within `ms`; false at the end of the output.
bool ReadSome(int fd, std::string* out, int ms) {
  pollfd p{fd, POLLIN, 0};
  int ready = poll(&p, 1, ms);
  if (ready < 0) return errno == EINTR;
  if (ready == 0) return true;
  char buf[4096];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n < 0 && errno == EINTR) return true;
  if (n <= 0) return false;  // EIO once the terminal's last user has gone
  out->append(buf, static_cast<size_t>(n));
  return true;
}

}  // namespace

PtyRun::PtyRun(const std::vector<std::string>& args, const std::string& cwd,
               const RunOptions& options, RunScreen screen) {
  std::vector<std::string> argv_s{options.program.empty() ? QUORVEL_BINARY : options.program};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_s = Environment(options);
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);

  int pipe_fds[2] = {-1, -1};
  if (screen == RunScreen::kPipe) {
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid = fork();
    if (pid == 0 && (dup2(pipe_fds[1], 1) < 0 || dup2(pipe_fds[1], 2) < 0)) _exit(126);
    if (pid > 0) {
      close(pipe_fds[1]);
      master = pipe_fds[0];
    }
  } else {
    termios raw{};
    cfmakeraw(&raw);
    winsize size{60, 80, 0, 0};
    pid = forkpty(&master, nullptr, screen == RunScreen::kTerminal ? &raw : nullptr, &size);
  }
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (options.gid >= 0 && (setgroups(0, nullptr) != 0 || setgid(options.gid) != 0)) _exit(126);
    if (options.uid >= 0 && setuid(options.uid) != 0) _exit(126);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  fcntl(master, F_SETFD, FD_CLOEXEC);
}

PtyRun::~PtyRun() {
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  if (master >= 0) close(master);
}

bool PtyRun::WaitFor(const std::string& text, int seconds) {
  return WaitUntil(
      [&](const std::string& received) { return received.find(text) != std::string::npos; },
      seconds);
}

bool PtyRun::WaitUntil(const std::function<bool(const std::string&)>& holds, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!holds(out)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (!ReadSome(master, &out, 50)) return holds(out);
  }
  return true;
}

int PtyRun::Finish(int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (ReadSome(master, &out, 50)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      break;
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  pid = -1;
  return status;
}

}  // namespace quorvel::test
