// SPDX-License-Identifier: MIT
#include <string>

#include "names/list_line.h"
#include "names/name_sources.h"

namespace quorvel {

std::string NameText(std::string_view field, std::string_view pre_string) {
  // The name column is 31 characters wide: a short field is filled with
  // blanks, a long one is cut, and the prefix always stands in front.
  std::string text(pre_string);
  text += field;
  text.append(34, ' ');
  text.resize(kListNameLength);
  return text;
}

}  // namespace quorvel
