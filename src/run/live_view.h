// SPDX-License-Identifier: MIT
// --watch: the run's table kept up to date on a terminal, drawn again when
// the outbound or the lists change.
#pragma once

namespace quorvel {

struct RunEnvironment;

/// The live view until "q" or Ctrl-C (exit 0); a signal that ends the
/// process gives the terminal back as it was (signals.h). Without standard
/// input and output on a terminal: "quorvel: --watch needs a terminal" on
/// standard error and exit 1.
int WatchOutbound(RunEnvironment& env);

}  // namespace quorvel
