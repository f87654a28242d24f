// STUB: to be written.
#include "run/run.h"

namespace quorvel {
int RunProgram(const std::vector<std::string>&, RunEnvironment&) { return 0; }
}  // namespace quorvel
