// SPDX-License-Identifier: MIT
#include "report/table_words.h"

#include "base/right_aligned.h"
#include "base/version.h"

namespace quorvel {

std::string TitleVersionText() { return "***    Version " + std::string(kQuorvelVersion); }

std::string FooterVersionText() {
  return std::string(kTitleName) + " Version " + std::string(kQuorvelVersion);
}

void AppendTableDate(std::string& out, const Date& date) {
  AppendRightAligned(out, date.day, 2);
  out += '.';
  AppendRightAligned(out, date.month, 2);
  out += '.';
  AppendRightAligned(out, date.year, 4);
}

std::string TableDate(const Date& date) {
  std::string text;
  AppendTableDate(text, date);
  return text;
}

}  // namespace quorvel
