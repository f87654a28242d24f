// SPDX-License-Identifier: MIT
#include "run/program_main.h"

#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/regular_file.h"
#include "platform/signals.h"
#include "platform/timing.h"

namespace quorvel {
namespace {

void WriteText(int fd, std::string_view text) {
  if (!WriteAll(fd, text.data(), text.size())) {
    // Nothing is left to tell it with.
  }
}

}  // namespace

int ProgramMain(int argc, char** argv, const RunPasses& passes) {
  ReserveStandardDescriptors();
  InstallSignalHandlers();
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The locale is read once: whether the screen shows UTF-8.
  auto console = MakeStandardConsole(LocaleIsUtf8());
  SystemTiming timing(*console);
  SystemClock clock;
  // QUORVEL_CONFIG names another configuration; relative paths inside it
  // stay relative to the current directory.
  const char* config = getenv("QUORVEL_CONFIG");
  RunEnvironment env{*console, timing, clock, config && *config ? config : "quorvel.cfg",
                     {},       passes};
  try {
    return RunProgram(args, env);
  } catch (const std::bad_alloc&) {
    // Full memory is a failure like any other: the run's files were
    // removed as the stack unwound, nothing was replaced. What is said
    // here takes no memory.
    console->End();
    if (!args.empty() && args[0] == "--check")
      WriteText(STDOUT_FILENO, "QUORVEL UNKNOWN - out of memory\n");
    else
      WriteText(STDERR_FILENO, "quorvel: out of memory\n");
    return FailureExitCode(args, 0);
  }
}

}  // namespace quorvel
