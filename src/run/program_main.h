// SPDX-License-Identifier: MIT
// The process around a run: the real console, timing and clock, the
// locale and the configuration's name from the environment.
#pragma once

#include "run/run.h"

namespace quorvel {

/// The whole process: the command line, the real console, timing and
/// clock, and RunProgram with `passes`.
int ProgramMain(int argc, char** argv, const RunPasses& passes);

}  // namespace quorvel
