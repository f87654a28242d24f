// SPDX-License-Identifier: MIT
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/signals.h"
#include "platform/timing.h"
#include "run/run.h"

namespace quorvel {

int ProgramMain(int argc, char** argv, const RunPasses& passes) {
  InstallSignalHandlers();
  std::vector<std::string> args(argv + 1, argv + argc);
  auto console = MakeStandardConsole();
  SystemTiming timing(*console);
  SystemClock clock;
  RunEnvironment env{*console, timing, clock, "quorvel.cfg", {}, passes};
  return RunProgram(args, env);
}

}  // namespace quorvel
