// SPDX-License-Identifier: MIT
#include "run/program_main.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/signals.h"
#include "platform/timing.h"

namespace quorvel {

int ProgramMain(int argc, char** argv, const RunPasses& passes) {
  ReserveStandardDescriptors();
  InstallSignalHandlers();
  std::vector<std::string> args(argv + 1, argv + argc);
  // The locale is read once: whether the screen shows UTF-8.
  auto console = MakeStandardConsole(LocaleIsUtf8());
  SystemTiming timing(*console);
  SystemClock clock;
  // QUORVEL_CONFIG names another configuration; relative paths inside it
  // stay relative to the current directory.
  const char* config = getenv("QUORVEL_CONFIG");
  RunEnvironment env{*console, timing, clock, config && *config ? config : "quorvel.cfg",
                     {},       passes};
  return RunProgram(args, env);
}

}  // namespace quorvel
