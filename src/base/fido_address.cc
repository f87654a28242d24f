// SPDX-License-Identifier: MIT
#include "base/fido_address.h"

#include <charconv>

namespace quorvel {
namespace {

void AppendDecimal(std::string& out, uint16_t value) {
  char digits[8];
  const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, r.ptr);
}

}  // namespace

void AppendAddressString(std::string& out, const FidoAddress& a) {
  AppendDecimal(out, a.zone);
  out += ':';
  AppendDecimal(out, a.net);
  out += '/';
  AppendDecimal(out, a.node);
  out += '.';
  AppendDecimal(out, a.point);
}

std::string AddressString(const FidoAddress& a) {
  std::string text;
  AppendAddressString(text, a);
  return text;
}

}  // namespace quorvel
