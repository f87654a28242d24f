// SPDX-License-Identifier: MIT
#include "report/columns.h"

namespace quorvel {

std::string FitToWidth(std::string_view text, size_t width) {
  std::string fitted(text.substr(0, width));
  fitted.resize(width, ' ');
  return fitted;
}

std::string NotFoundColumn(const Settings& settings) {
  return FitToWidth(settings.not_found, kNameWidth);
}

}  // namespace quorvel
