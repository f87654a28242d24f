// SPDX-License-Identifier: MIT
// The keys a view reads from a terminal in its key mode: the bytes of a
// key, and of the arrow and page keys' escape sequences, as the key.
#pragma once

#include <string_view>
#include <vector>

namespace quorvel {

enum class Key { kQuit, kInterrupt, kUp, kDown, kPageUp, kPageDown, kHome, kEnd, kOther };

/// The keys in `input`, in order: "q" or "Q", Ctrl-C (byte 3), and the
/// sequences that VT100 and xterm send for the arrow, page, Home and End
/// keys (both as ESC [ and ESC O); anything else is kOther, one a byte
/// outside a sequence.
std::vector<Key> DecodeKeys(std::string_view input);

}  // namespace quorvel
