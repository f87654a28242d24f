// SPDX-License-Identifier: MIT
#include "base/fido_address.h"

#include <charconv>

namespace quorvel {
void AppendAddressString(std::string& out, const FidoAddress& a) {
  // Put together in place and appended once: four numbers of up to five
  // digits and three marks.
  char text[4 * 5 + 3];
  char* p = text;
  auto number = [&p](uint16_t value) { p = std::to_chars(p, p + 5, value).ptr; };
  number(a.zone);
  *p++ = ':';
  number(a.net);
  *p++ = '/';
  number(a.node);
  *p++ = '.';
  number(a.point);
  out.append(text, p);
}

std::string AddressString(const FidoAddress& a) {
  std::string text;
  AppendAddressString(text, a);
  return text;
}

}  // namespace quorvel
