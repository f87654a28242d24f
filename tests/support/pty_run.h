// SPDX-License-Identifier: MIT
// The real program on a pseudo-terminal of its own, for tests of what a
// terminal receives (escape sequences, colours) and of signals mid-run.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace quorvel::test {

/// Where a PtyRun's program writes: a pseudo-terminal in raw mode, one in
/// the mode a new terminal starts in (echo, line editing, keys that send
/// signals, CR LF on output), or one pipe for both standard output and
/// standard error (as under cron).
enum class RunScreen { kTerminal, kCookedTerminal, kPipe };

/// The program running on a pseudo-terminal in raw mode, so that the bytes
/// arrive exactly as written (no LF to CR LF translation), or on a pipe,
/// read as it goes.
struct PtyRun {
  /// Starts the program with `args` in `cwd`; `options.env`,
  /// `options.unset`, `options.uid`, `options.gid` and `options.program`
  /// apply.
  PtyRun(const std::vector<std::string>& args, const std::string& cwd,
         const RunOptions& options = {}, RunScreen screen = RunScreen::kTerminal);
  /// Kills the program when it still runs.
  ~PtyRun();
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  /// Reads what the terminal receives until `text` has come or `seconds`
  /// have passed; whether it came.
  bool WaitFor(const std::string& text, int seconds);
  /// Reads until `holds` is true of everything received so far or
  /// `seconds` have passed; whether it came true.
  bool WaitUntil(const std::function<bool(const std::string&)>& holds, int seconds);
  /// Reads to the end and waits for the program (killed after `seconds`);
  /// gives the status as waitpid reports it.
  int Finish(int seconds);

  pid_t pid = -1;
  int master = -1;
  std::string out;  // every byte the terminal received
};

}  // namespace quorvel::test
