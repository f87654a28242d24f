// SPDX-License-Identifier: MIT
#include "run/told_lines.h"

namespace quorvel {

void ToldLines::WriteErrorLine(std::string_view line) {
  screen.WriteErrorLine(line);
  std::string_view text = line.substr(0, line.find('\n'));
  if (text.starts_with("quorvel: ")) text.remove_prefix(9);
  if (text.starts_with("cannot list ") || text.starts_with("cannot read ")) ++lost_input;
  lines.emplace_back(text);
}

}  // namespace quorvel
