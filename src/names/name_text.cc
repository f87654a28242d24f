// SPDX-License-Identifier: MIT
#include "names/name_text.h"

#include <algorithm>
#include <string>

#include "names/list_line.h"

namespace quorvel {

std::string NameText(std::string_view field, std::string_view pre_string) {
  // The name column is 31 characters wide: a short field is filled with
  // blanks, a long one is cut, and the prefix always stands in front.
  // Made at its full width at once, so that it costs one allocation.
  std::string text(kListNameLength, ' ');
  const size_t pre = pre_string.copy(text.data(), kListNameLength);
  TakeListName(field, text.data() + pre, kListNameLength - pre);
  return text;
}

}  // namespace quorvel
