// SPDX-License-Identifier: MIT
// The boxed table's outputs: the screen and the two display files, NAME.ASC
// (code page 437) and NAME.ANS (with ANSI colours), with the run's other
// output files in one set.
#pragma once

#include <string>
#include "config/settings.h"

#include "platform/replacement_file.h"
#include "report/box_line.h"
#include "report/output_set.h"

namespace quorvel {

struct Console;

struct ReportOutputs {
  ReportOutputs(Console& screen, const Settings& settings, OutputName name);

  Console& screen;
  const Settings& settings;
  /// Every output file of the run; the extras are named before BeginReport.
  OutputSet files;
  bool files_in_use;       // the display files
  ReplacementFile& ascii;  // NAME.ASC
  ReplacementFile& ansi;   // NAME.ANS
  const AnsiSwitches ansi_switches;
  /// The row in hand and its lines in the display files, kept from row to
  /// row so that a row takes no memory of its own.
  BoxLine row;
  std::string row_text;
};

}  // namespace quorvel
