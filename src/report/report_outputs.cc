// SPDX-License-Identifier: MIT
#include "report/report_outputs.h"

#include "platform/console.h"

namespace quorvel {

ReportOutputs::ReportOutputs(Console& s, const Settings& st, OutputName name)
    : screen(s),
      settings(st),
      files(std::move(name)),
      files_in_use(files.display_files()),
      ascii(files.ascii()),
      ansi(files.ansi()),
      ansi_switches(st) {}

}  // namespace quorvel
