// SPDX-License-Identifier: MIT
// The file-name rules of the Binkley-style outbound: which item a name is,
// its address fields, flavour and control kind. They apply to the name
// upper-cased (ASCII letters only); paths keep the name as listed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

/// An item's name has eight characters, a dot and three. Longer or shorter
/// names carry no address the mailer would have written.
constexpr size_t kItemNameLength = 12;

/// The value of one hexadecimal digit; anything else is 0.
int HexDigitValue(char c);

/// A run of characters read as a hexadecimal number (non-digits count 0).
uint32_t HexField(std::string_view chars);

/// Characters `from` + 1 to `from` + `count` of an item's name as a
/// hexadecimal field (net and node, or point, in either case); a name too
/// short for them gives what it holds of them, or 0.
uint16_t NameField(std::string_view name, size_t from, size_t count);

/// The name with ASCII letters upper-cased.
std::string UpperName(std::string_view name);

/// The zone of a zone directory's name when it carries a zone extension
/// ("OUTBOUND.002" gives 2, "OUTBOUND.1000" gives 4096); nothing otherwise.
std::optional<uint16_t> ZoneFromDirectoryName(std::string_view name);

enum class ItemKind { kNone, kFlowFile, kPacket, kRequest, kPointDirectory };

/// The kind of a zone-directory or point-directory item by its name.
/// Point directories are recognised only when `in_zone_directory`.
ItemKind KindOfItem(std::string_view name, bool in_zone_directory);

/// The mailer's control files, by the last three characters of a
/// 12-character name upper-cased.
enum class ControlKind { kNone, kBusy, kCall, kHold, kTry };
ControlKind ControlKindOf(std::string_view name);

/// The flavour letter of a flow file's or packet's name, lower-cased.
char FlavourOf(std::string_view name);

/// Whether a listed file's name is that of a mail bundle: eight hexadecimal
/// digits, then ".SU", ".MO", ".TU", ".WE", ".TH", ".FR" or ".SA" and one
/// digit or letter, or ".PKT" (any case).
bool IsMailBundleName(std::string_view name);

}  // namespace quorvel
