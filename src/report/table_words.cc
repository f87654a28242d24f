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
  // Put together in place and appended once; each number has the room
  // PutRightAligned asks for (a field takes at most five digits).
  char text[2 * 6 + kWidestNumber];
  char* p = PutRightAligned(text, date.day, 2);
  *p++ = '.';
  p = PutRightAligned(p, date.month, 2);
  *p++ = '.';
  p = PutRightAligned(p, date.year, 4);
  out.append(text, p);
}

}  // namespace quorvel
