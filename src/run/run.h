// SPDX-License-Identifier: MIT
// The program's one pass: command line, configuration, and the help screen,
// the error lines or the run.
#pragma once

#include <string>
#include <vector>

#include "config/settings.h"
#include "names/name_sources.h"
#include "outbound/entry.h"
#include "outbound/scan.h"
#include "tally/tally.h"

namespace quorvel {

struct Console;
struct Timing;
struct Clock;
struct RunContext;
struct Warnings;

/// The passes that have a literal reference form: the program runs the fast
/// ones; the benchmark's reference program the literal ones, which give the
/// same output slowly.
struct RunPasses {
  void (*merge_entries)(EntryTable& table) = MergeEntries;
  void (*order_entries)(EntryTable& table) = OrderEntries;
  ListSearch nodelist_name = NodelistName;
  ListSearch pointlist_name = PointlistName;
};

/// What a run is given from outside; main builds the real one, tests their
/// own.
struct RunEnvironment {
  Console& console;
  Timing& timing;
  Clock& clock;
  std::string config_path = "quorvel.cfg";
  LineReaderOpener open_flow_file;  // empty: the real open
  RunPasses passes;
};

/// A run's configuration as it is taken.
struct ConfiguredRun {
  Settings settings;
  /// False when the run must create or replace no file (RunContext).
  bool publish = false;
  /// The run ends here with exit code 1: the identity of `run_as` could not
  /// be taken (its line is told).
  bool ended = false;
};

/// Reads the configuration at `path` with its screen lines on `c` (and
/// the nodelist's pauses through `timing`), tells its failures through
/// `warnings`, takes the identity of `run_as` and then binkd's
/// configuration: the steps of every way of running that shows the table.
ConfiguredRun TakeConfiguration(const std::string& path, Console& c, Timing& timing,
                                Warnings& warnings);

/// The run after its configuration: the information lines, the table on
/// the screen and in every output the run publishes, the log's lines;
/// gives the exit code. The live view draws its screens with it.
int RunTable(RunContext& run, RunEnvironment& env, Warnings& warnings);

/// Runs the program on `args` (argument 1 first) and returns the exit code.
/// Everything is written out at its end (Console::End).
int RunProgram(const std::vector<std::string>& args, RunEnvironment& env);

/// The exit code of the program on `args` after a failure that did not end
/// it as such (standard output lost, memory full), where it would have
/// given `code`: 3 (UNKNOWN) for --check, 2 for --dump-config and
/// --hygiene, whose 1 means findings, else at least 1.
int FailureExitCode(const std::vector<std::string>& args, int code);

}  // namespace quorvel
