// SPDX-License-Identifier: MIT
#include "run/hygiene_list.h"

#include <string>

#include "platform/console.h"
#include "platform/warning.h"
#include "text/screen_text.h"

namespace quorvel {

int WriteHygieneList(Console& c, const HygieneReport& report, long long now) {
  for (const HygieneFinding& f : report.findings) {
    std::string line(HygieneKindWord(f.kind));
    line += "  ";
    AppendScreenText(f.path, c.ShowsUtf8(), &line);
    const int64_t days = AgeInDays(f.mtime, now);
    line += "  " + std::to_string(days) + (days == 1 ? " day  " : " days  ");
    line += std::to_string(f.size) + (f.size == 1 ? " byte  " : " bytes  ");
    line += HygieneAdvice(f.kind);
    c.Write(line);
    c.LineEnd();
  }
  std::string counts = "hygiene:";
  for (int k = 0; k < kHygieneKinds; ++k)
    counts += (k == 0 ? " " : ", ") + std::to_string(report.counts[static_cast<size_t>(k)]) + " " +
              std::string(HygieneKindWord(static_cast<HygieneKind>(k)));
  c.Write(counts);
  c.LineEnd();
  c.Flush();
  for (const HygieneFailure& f : report.failures) WarnCannot(c, f.verb, f.path, f.error);
  if (!report.failures.empty()) return 2;
  return report.findings.empty() ? 0 : 1;
}

}  // namespace quorvel
