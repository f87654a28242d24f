// SPDX-License-Identifier: MIT
#include "view/keys.h"

namespace quorvel {
namespace {

/// The key of an escape sequence's final byte (ESC [ A, ESC O A, ...).
Key FinalKey(char final) {
  switch (final) {
    case 'A': return Key::kUp;
    case 'B': return Key::kDown;
    case 'H': return Key::kHome;
    case 'F': return Key::kEnd;
    default: return Key::kOther;
  }
}

/// The key of ESC [ NUMBER ~.
Key NumberedKey(std::string_view number) {
  if (number == "1" || number == "7") return Key::kHome;
  if (number == "4" || number == "8") return Key::kEnd;
  if (number == "5") return Key::kPageUp;
  if (number == "6") return Key::kPageDown;
  return Key::kOther;
}

}  // namespace

std::vector<Key> DecodeKeys(std::string_view input) {
  std::vector<Key> keys;
  size_t at = 0;
  while (at < input.size()) {
    const char c = input[at];
    if (c == 'q' || c == 'Q') {
      keys.push_back(Key::kQuit);
      ++at;
      continue;
    }
    if (c == '\x03') {
      keys.push_back(Key::kInterrupt);
      ++at;
      continue;
    }
    const bool sequence =
        c == '\x1b' && at + 2 < input.size() && (input[at + 1] == '[' || input[at + 1] == 'O');
    if (!sequence) {
      keys.push_back(Key::kOther);
      ++at;
      continue;
    }
    // The parameters (digits and ";"), then the final byte.
    size_t end = at + 2;
    while (end < input.size() && ((input[end] >= '0' && input[end] <= '9') || input[end] == ';'))
      ++end;
    if (end == input.size()) {
      keys.push_back(Key::kOther);
      break;
    }
    const std::string_view parameters = input.substr(at + 2, end - at - 2);
    const char final = input[end];
    keys.push_back(final == '~' ? NumberedKey(parameters) : FinalKey(final));
    at = end + 1;
  }
  return keys;
}

}  // namespace quorvel
