// SPDX-License-Identifier: MIT
#include "outbound/item_kinds.h"

#include <bit>

namespace quorvel {

void AddFlavour(std::string& flavours, char flavour) {
  size_t at = 0;
  while (at < flavours.size() &&
         static_cast<unsigned char>(flavours[at]) < static_cast<unsigned char>(flavour))
    ++at;
  if (at < flavours.size() && flavours[at] == flavour) return;
  flavours.insert(at, 1, flavour);
}

std::string FlavourText(uint32_t letters, std::string_view others) {
  std::string text;
  // Sorted as bytes: the others below "a", the letters, the others above "z".
  size_t o = 0;
  while (o < others.size() && static_cast<unsigned char>(others[o]) < 'a') text += others[o++];
  for (uint32_t rest = letters; rest != 0; rest &= rest - 1)
    text += static_cast<char>('a' + std::countr_zero(rest));
  text.append(others.substr(o));
  return text;
}

}  // namespace quorvel
