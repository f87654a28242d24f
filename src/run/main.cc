// SPDX-License-Identifier: MIT
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/signals.h"
#include "platform/timing.h"
#include "run/run.h"

int main(int argc, char** argv) {
  quorvel::InstallSignalHandlers();
  std::vector<std::string> args(argv + 1, argv + argc);
  auto console = quorvel::MakeStandardConsole();
  quorvel::SystemTiming timing(*console);
  quorvel::SystemClock clock;
  quorvel::RunEnvironment env{*console, timing, clock, "quorvel.cfg", {}};
  return quorvel::RunProgram(args, env);
}
