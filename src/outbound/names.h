// SPDX-License-Identifier: MIT
// The naming rules of the Binkley-style outbound. They apply to the name
// upper-cased (ASCII letters only); paths keep the name as listed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

/// The value of one hexadecimal digit; anything else is 0.
int HexDigitValue(char c);

/// A run of characters read as a hexadecimal number (non-digits count 0).
uint32_t HexField(std::string_view chars);

/// The name with ASCII letters upper-cased.
std::string UpperName(std::string_view name);

/// The zone of a zone directory's name when it carries a zone extension
/// ("OUTBOUND.002" gives 2, "OUTBOUND.1000" gives 4096); nothing otherwise.
std::optional<uint16_t> ZoneFromDirectoryName(std::string_view name);

enum class ItemKind { kNone, kFlowFile, kPacket, kRequest, kPointDirectory };

/// The kind of a zone-directory or point-directory item by its name.
/// Point directories are recognised only when `in_zone_directory`.
ItemKind KindOfItem(std::string_view name, bool in_zone_directory);

}  // namespace quorvel
