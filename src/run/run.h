// SPDX-License-Identifier: MIT
// The program's one pass: command line, configuration, and the help screen,
// the error lines or the run.
#pragma once

#include <string>
#include <vector>

#include "outbound/scan.h"

namespace quorvel {

struct Console;
struct Timing;
struct Clock;

/// What a run is given from outside; main builds the real one, tests their
/// own.
struct RunEnvironment {
  Console& console;
  Timing& timing;
  Clock& clock;
  std::string config_path = "quorvel.cfg";
  FlowFileOpener open_flow_file;  // empty: the real open
};

/// Runs the program on `args` (argument 1 first) and returns the exit code.
int RunProgram(const std::vector<std::string>& args, RunEnvironment& env);

}  // namespace quorvel
