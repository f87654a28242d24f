// SPDX-License-Identifier: MIT
#include "config/quoted.h"

namespace quorvel {

std::string Quoted(std::string_view text) {
  // Appended, not "\"" + std::string(text) + "\"": g++ 12 at -O3 warns of
  // an overlapping copy in that concatenation.
  std::string quoted = "\"";
  quoted.append(text).append("\"");
  return quoted;
}

}  // namespace quorvel
