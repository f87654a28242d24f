// SPDX-License-Identifier: MIT
#include "support/fixture.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace quorvel::test {

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/quorvel-test-XXXXXX";
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  root = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only directories behind; make them writable first.
  for (auto it = std::filesystem::recursive_directory_iterator(
           root, std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0755);
  }
  chmod(root.c_str(), 0755);
  std::filesystem::remove_all(root, ec);
}

std::string TempDir::Path(const std::string& relative) const {
  return relative.empty() ? root : root + "/" + relative;
}

time_t LocalTimeOf(int year, int month, int day, int hour, int minute, int second) {
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return mktime(&t);
}

time_t NoonDaysBefore(int days) {
  const time_t now = time(nullptr);
  tm t{};
  localtime_r(&now, &t);
  return LocalTimeOf(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday - days);
}

void MakeDirs(const std::string& path) { std::filesystem::create_directories(path); }

void SetMtime(const std::string& path, time_t mtime) {
  timespec times[2] = {{mtime, 0}, {mtime, 0}};
  if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
    throw std::runtime_error("utimensat " + path + ": " + strerror(errno));
}

void WriteFile(const std::string& path, const std::string& content, time_t mtime) {
  auto parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << content;
  f.close();
  if (!f) throw std::runtime_error("cannot write " + path);
  if (mtime) SetMtime(path, mtime);
}

void MakeSparseFile(const std::string& path, long long size, time_t mtime) {
  WriteFile(path, "");
  if (truncate(path.c_str(), size) != 0) throw std::runtime_error("truncate " + path);
  if (mtime) SetMtime(path, mtime);
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

namespace {

/// The child's side of a run with a file size limit, another user or
/// another standard output: only async-signal-safe
/// calls between fork and exec.
[[noreturn]] void ExecChild(int out_fd, int err_fd, const char* cwd, const RunOptions& options,
                            char** argv, char** envp) {
  int in_fd = open("/dev/null", O_RDONLY);
  if (in_fd < 0 || dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0) _exit(126);
  switch (options.standard_output) {
    case RunOptions::Output::kPipe: break;
    case RunOptions::Output::kClosed: close(1); break;
    case RunOptions::Output::kFull: {
      int full = open("/dev/full", O_WRONLY);
      if (full < 0 || dup2(full, 1) < 0) _exit(126);
      break;
    }
    case RunOptions::Output::kReaderGone: {
      int gone[2];
      if (pipe(gone) != 0 || close(gone[0]) != 0 || dup2(gone[1], 1) < 0) _exit(126);
      break;
    }
  }
  if (options.gid >= 0 && (setgroups(0, nullptr) != 0 || setgid(options.gid) != 0)) _exit(126);
  if (options.uid >= 0 && setuid(options.uid) != 0) _exit(126);
  if (chdir(cwd) != 0) _exit(126);
  if (options.file_size_limit >= 0) {
    rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                 static_cast<rlim_t>(options.file_size_limit)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  execvpe(argv[0], argv, envp);
  _exit(127);
}

}  // namespace

RunOutput RunQuorvel(const std::vector<std::string>& args, const std::string& cwd,
                     const std::vector<std::string>& env) {
  RunOptions options;
  options.env = env;
  return RunQuorvelWith(args, cwd, options);
}

RunOutput RunQuorvelWith(const std::vector<std::string>& args, const std::string& cwd,
                         const RunOptions& options) {
  std::vector<std::string> argv{options.program.empty() ? QUORVEL_BINARY : options.program};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(argv, cwd, options);
}

RunOutput RunGuarded(const std::vector<std::string>& args, const std::string& cwd,
                     RunOptions options) {
  auto named = [&](std::string_view name) {
    for (const std::string& entry : options.env)
      if (entry.compare(0, entry.find('='), name) == 0) return true;
    return false;
  };
  for (const char* entry : {"LC_ALL=C", "LANG=C"}) {
    const std::string_view text(entry);
    if (!named(text.substr(0, text.find('=')))) options.env.emplace_back(entry);
  }
  if (!named("QUORVEL_CONFIG")) options.unset.emplace_back("QUORVEL_CONFIG");
  if (options.timeout_seconds == 0) options.timeout_seconds = 30;
  return RunQuorvelWith(args, cwd, options);
}

RunOutput RunCommand(const std::vector<std::string>& args, const std::string& cwd,
                     const RunOptions& options) {
  // Close-on-exec, so that runs started at once from several threads do not
  // hold each other's pipes open.
  int out_pipe[2], err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");

  std::vector<std::string> args_s = args;
  std::vector<char*> argv;
  for (auto& a : args_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  auto name_of = [](const std::string& v) { return v.substr(0, v.find('=')); };
  std::vector<std::string> env_s;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    bool dropped = false;
    for (const auto& add : options.env) dropped = dropped || name_of(add) == name_of(v);
    for (const auto& name : options.unset) dropped = dropped || name == name_of(v);
    if (!dropped) env_s.push_back(v);
  }
  env_s.insert(env_s.end(), options.env.begin(), options.env.end());
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid;
  if (options.file_size_limit >= 0 || options.uid >= 0 || options.gid >= 0 ||
      options.standard_output != RunOptions::Output::kPipe) {
    // posix_spawn cannot set a resource limit or the user for the child alone.
    pid = fork();
    if (pid == 0)
      ExecChild(out_pipe[1], err_pipe[1], cwd.c_str(), options, argv.data(), envp.data());
    if (pid < 0) throw std::runtime_error("fork failed");
  } else {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      close(out_pipe[0]);
      close(out_pipe[1]);
      close(err_pipe[0]);
      close(err_pipe[1]);
      throw std::runtime_error("cannot start " + args[0]);
    }
  }
  close(out_pipe[1]);
  close(err_pipe[1]);

  RunOutput result;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_fds = 2;
  char buf[65536];
  while (open_fds > 0) {
    int wait_ms = -1;
    if (options.timeout_seconds > 0 && !result.timed_out) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        // Killed, its pipes close and the loop ends with what it wrote.
        kill(pid, SIGKILL);
        result.timed_out = true;
        continue;
      }
      wait_ms = static_cast<int>(left.count()) + 1;
    }
    int ready = poll(fds, 2, wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
      } else {
        (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
      }
    }
  }
  for (const pollfd& f : fds)
    if (f.fd >= 0) close(f.fd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

bool ToolExists(const std::string& name) {
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

bool RunningAsRoot() { return geteuid() == 0; }

std::vector<std::string> PreloadEnvironment(const std::string& library) {
  const char* asan = getenv("ASAN_OPTIONS");
  return {"LD_PRELOAD=" + library,
          std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0"};
}

std::string ProgramCopy(const std::string& dir) {
  const std::string copy = dir + "/quorvel";
  std::filesystem::copy_file(QUORVEL_BINARY, copy,
                             std::filesystem::copy_options::overwrite_existing);
  if (chmod(copy.c_str(), 0755) != 0) throw std::runtime_error("chmod " + copy);
  return copy;
}

ScopedTimeZone::ScopedTimeZone(const char* tz) {
  if (const char* old = getenv("TZ")) previous_ = old, had_previous_ = true;
  setenv("TZ", tz, 1);
  tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (had_previous_)
    setenv("TZ", previous_.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

std::string MaskLogTimes(std::string log) {
  for (size_t at = 0; at + 17 <= log.size();) {
    for (size_t i = at + 2; i < at + 17; ++i) log[i] = '#';
    size_t next = log.find("\r\n", at);
    if (next == std::string::npos) break;
    at = next + 2;
  }
  return log;
}

std::vector<std::string> DirectoryNames(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(path, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

std::string TestData(const std::string& name) {
  return std::string(QUORVEL_SOURCE_DIR) + "/tests/data/" + name;
}

std::string SourcePath(const std::string& relative) {
  return std::string(QUORVEL_SOURCE_DIR) + "/" + relative;
}

std::optional<ScreenRow> RowOf(const std::string& screen, const std::string& address) {
  constexpr char kBar = '\xB3';
  const std::string start = std::string(1, kBar) + " " + address + " ";
  for (const std::string& line : Lines(screen)) {
    if (line.compare(0, start.size(), start) != 0) continue;
    std::vector<std::string> cells;
    size_t at = 1;
    for (size_t bar; (bar = line.find(kBar, at)) != std::string::npos; at = bar + 1)
      cells.push_back(line.substr(at, bar - at));
    if (cells.size() != 4 || cells[0].size() < 50) return std::nullopt;
    ScreenRow row;
    std::string name = cells[0].substr(19, 31);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    row.name = name;
    row.bytes = std::stoll(cells[2]);
    row.files = std::stoll(cells[3]);
    return row;
  }
  return std::nullopt;
}

}  // namespace quorvel::test
