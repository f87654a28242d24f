// SPDX-License-Identifier: MIT
// Real temporary directories, files with set modification times, and runs
// of the real program, for the tests.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::test {

/// A fresh directory under $TMPDIR (or /tmp), removed with its contents at
/// the end of the test.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  /// The path of `relative` inside the directory.
  std::string Path(const std::string& relative = "") const;

  std::string root;
};

/// A local time as Unix seconds (noon of the day unless given).
time_t LocalTimeOf(int year, int month, int day, int hour = 12, int minute = 0, int second = 0);

/// Noon of the local day `days` before today, as Unix seconds.
time_t NoonDaysBefore(int days);

/// Writes `content` to `path` (making its directories), then sets its
/// modification time when `mtime` is not 0.
void WriteFile(const std::string& path, const std::string& content, time_t mtime = 0);

/// Makes a directory and its parents.
void MakeDirs(const std::string& path);

/// Sets the modification time of an existing path.
void SetMtime(const std::string& path, time_t mtime);

/// A file of `size` bytes that holds no data (sparse).
void MakeSparseFile(const std::string& path, long long size, time_t mtime = 0);

std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);

struct RunOutput {
  int exit_code = -1;
  std::string out;
  std::string err;
  /// The program did not end within its timeout and was killed.
  bool timed_out = false;
};

/// Runs the built program with `args` in directory `cwd`, standard output
/// into a pipe; `env` entries ("NAME=value") are added to the environment.
RunOutput RunQuorvel(const std::vector<std::string>& args, const std::string& cwd,
                     const std::vector<std::string>& env = {});

/// How RunCommand and RunQuorvelWith run a program beyond its arguments.
struct RunOptions {
  /// Entries ("NAME=value") added to the environment, replacing any of the
  /// same name.
  std::vector<std::string> env;
  /// Names removed from the environment.
  std::vector<std::string> unset;
  /// Seconds after which a program that has not ended is killed (and the
  /// run marked timed out), so that a hang fails a test instead of blocking
  /// it; 0 waits for ever.
  int timeout_seconds = 0;
  /// RLIMIT_FSIZE for the program, in bytes: a write beyond it fails with
  /// EFBIG. Below 0 the limit is left as it is.
  long long file_size_limit = -1;
  /// The user and group the program runs as (only root may change them;
  /// supplementary groups are dropped); below 0 they stay.
  int uid = -1;
  int gid = -1;
  /// The program RunQuorvelWith and PtyRun start; empty: the built one.
  std::string program;
  /// Where standard output goes: into the pipe that RunOutput::out reads,
  /// nowhere (the descriptor closed), /dev/full (every write fails with
  /// ENOSPC), or a pipe whose reader has gone (EPIPE).
  enum class Output { kPipe, kClosed, kFull, kReaderGone };
  Output standard_output = Output::kPipe;
};

/// The user and group "nobody" runs as, for tests that need a user whom
/// the file modes bind (root passes every permission check).
constexpr int kNobody = 65534;
constexpr int kNogroup = 65534;

/// Whether the tests run as root, so that a run can be made as nobody.
bool RunningAsRoot();

/// The environment that preloads `library` (the fault library) into the
/// program; under the sanitizers their runtime is then no longer the first
/// library, which they are told to accept.
std::vector<std::string> PreloadEnvironment(const std::string& library);

/// Copies the built program into `dir` (mode 0755) and gives the copy's
/// path: a build tree inside a private directory is closed to nobody.
std::string ProgramCopy(const std::string& dir);

RunOutput RunQuorvelWith(const std::vector<std::string>& args, const std::string& cwd,
                         const RunOptions& options);

/// The built program as the end-to-end tests run it: in the C locale (the
/// screen shows raw code page 437), QUORVEL_CONFIG unset, killed after 30
/// seconds; what `options` sets itself (an LC_ALL, a QUORVEL_CONFIG, a
/// timeout) holds over these.
RunOutput RunGuarded(const std::vector<std::string>& args, const std::string& cwd,
                     RunOptions options = {});

/// Runs any program (`argv[0]` looked up in PATH when it holds no "/") in
/// `cwd`, standard input from /dev/null, standard output and error into
/// pipes.
RunOutput RunCommand(const std::vector<std::string>& argv, const std::string& cwd = ".",
                     const RunOptions& options = {});

/// Sets TZ for the process (and so for the runs it starts) while it lives
/// and puts the old value back.
struct ScopedTimeZone {
  explicit ScopedTimeZone(const char* tz);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::string previous_;
  bool had_previous_ = false;
};

/// A log with the time stamp of every line (columns 3 to 17, which differ
/// from run to run) replaced by "#".
std::string MaskLogTimes(std::string log);

/// The names in a directory, "." and ".." left out, sorted; none when it
/// cannot be listed.
std::vector<std::string> DirectoryNames(const std::string& path);

/// One row of the table as a plain (code page 437) screen shows it.
struct ScreenRow {
  std::string name;  // the 31-character name column, trailing blanks removed
  long long bytes = -1;
  long long files = -1;
};

/// The row of `address` (as the table writes it, "2:241/10.0") on the
/// screen, or nothing when the table has none.
std::optional<ScreenRow> RowOf(const std::string& screen, const std::string& address);

/// Whether an executable `name` is found in PATH.
bool ToolExists(const std::string& name);

/// The lines of `text` split at "\n" (a last empty piece dropped).
std::vector<std::string> Lines(const std::string& text);

/// A path below the project's test data, tests/data (the real nodelist).
std::string TestData(const std::string& name);

/// A path below the source tree (examples, expected files).
std::string SourcePath(const std::string& relative);

}  // namespace quorvel::test
