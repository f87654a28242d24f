// SPDX-License-Identifier: MIT
#include "report/report.h"

#include "platform/console.h"

namespace quorvel {

ReportOutputs::ReportOutputs(Console& s, const Settings& st, std::string name, bool publish)
    : screen(s),
      settings(st),
      output_name(std::move(name)),
      files_in_use(publish && output_name != "ohne") {}

ReportOutputs::OtherFile& ReportOutputs::AddOtherFile(std::string path) {
  others.emplace_back();
  others.back().path = std::move(path);
  return others.back();
}

void ReportOutputs::WriteAll(std::string_view text) {
  screen.Write(text);
  screen.Flush();
  if (!files_in_use) return;
  ascii.Write(text);
  ansi.Write(text);
}

}  // namespace quorvel
