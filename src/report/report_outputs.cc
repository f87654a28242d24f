// SPDX-License-Identifier: MIT
#include "report/report.h"

#include "platform/console.h"

namespace quorvel {

ReportOutputs::ReportOutputs(Console& s, const Settings& st, OutputName name)
    : screen(s),
      settings(st),
      files(std::move(name)),
      files_in_use(files.display_files()),
      ascii(files.ascii()),
      ansi(files.ansi()) {}

void ReportOutputs::WriteAll(std::string_view text) {
  screen.Write(text);
  screen.Flush();
  if (!files_in_use) return;
  ascii.Write(text);
  ansi.Write(text);
}

}  // namespace quorvel
