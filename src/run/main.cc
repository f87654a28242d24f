// SPDX-License-Identifier: MIT
#include <signal.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/timing.h"
#include "run/run.h"

int main(int argc, char** argv) {
  // A closed pipe or a full disk must give failed writes, not a dead process.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  auto console = quorvel::MakeStandardConsole();
  quorvel::SystemTiming timing(*console);
  quorvel::SystemClock clock;
  quorvel::RunEnvironment env{*console, timing, clock, "quorvel.cfg", {}};
  return quorvel::RunProgram(args, env);
}
