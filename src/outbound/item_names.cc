// SPDX-License-Identifier: MIT
#include "outbound/item_names.h"

#include <array>
#include <cstdint>

namespace quorvel {
namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

/// True when `name` holds the upper-case `word` at `at`, in either case:
/// every entry of the outbound is asked, so no upper-case copy is made. A
/// name too short to hold it there does not.
bool ReadsAt(std::string_view name, size_t at, std::string_view word) {
  if (at > name.size() || word.size() > name.size() - at) return false;
  for (size_t k = 0; k < word.size(); ++k) {
    char c = name[at + k];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != word[k]) return false;
  }
  return true;
}

}  // namespace

int HexDigitValue(char c) {
  // Looked up: every name of every listing has its fields read twice.
  static constexpr std::array<uint8_t, 256> kValues = [] {
    std::array<uint8_t, 256> values{};
    for (int d = 0; d < 10; ++d) values['0' + d] = static_cast<uint8_t>(d);
    for (int d = 0; d < 6; ++d) {
      values['a' + d] = static_cast<uint8_t>(10 + d);
      values['A' + d] = static_cast<uint8_t>(10 + d);
    }
    return values;
  }();
  return kValues[static_cast<unsigned char>(c)];
}

uint32_t HexField(std::string_view chars) {
  uint32_t value = 0;
  for (char c : chars) value = value * 16 + static_cast<uint32_t>(HexDigitValue(c));
  return value;
}

uint16_t NameField(std::string_view name, size_t from, size_t count) {
  if (from >= name.size()) return 0;
  return static_cast<uint16_t>(HexField(name.substr(from, count)));
}

std::string UpperName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

std::optional<uint16_t> ZoneFromDirectoryName(std::string_view name) {
  const size_t n = name.size();
  // Zones up to 4095: a three-character extension, whatever its characters.
  if (n >= 4 && name[n - 4] == '.') return static_cast<uint16_t>(HexField(name.substr(n - 3)));
  // Zones above 4095: four hexadecimal digits after the dot.
  if (n >= 5 && name[n - 5] == '.') {
    std::string_view digits = name.substr(n - 4);
    for (char c : digits)
      if (!IsHexDigit(c)) return std::nullopt;
    return static_cast<uint16_t>(HexField(digits));
  }
  return std::nullopt;
}

ItemKind KindOfItem(std::string_view name, bool in_zone_directory) {
  if (name.size() != kItemNameLength) return ItemKind::kNone;
  // The first letter of the extension is the flavour and is not read.
  if (ReadsAt(name, 10, "LO")) return ItemKind::kFlowFile;
  if (ReadsAt(name, 10, "UT")) return ItemKind::kPacket;
  if (ReadsAt(name, 10, "EQ")) return ItemKind::kRequest;
  if (in_zone_directory && ReadsAt(name, 9, "PNT")) return ItemKind::kPointDirectory;
  return ItemKind::kNone;
}

ControlKind ControlKindOf(std::string_view name) {
  if (name.size() != kItemNameLength) return ControlKind::kNone;
  if (ReadsAt(name, 9, "BSY")) return ControlKind::kBusy;
  if (ReadsAt(name, 9, "CSY")) return ControlKind::kCall;
  if (ReadsAt(name, 9, "HLD")) return ControlKind::kHold;
  if (ReadsAt(name, 9, "TRY")) return ControlKind::kTry;
  return ControlKind::kNone;
}

bool IsMailBundleName(std::string_view name) {
  if (name.size() != kItemNameLength || name[8] != '.') return false;
  const std::string upper = UpperName(name);
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (size_t i = 0; i < 8; ++i)
    if (!digit(upper[i]) && !(upper[i] >= 'A' && upper[i] <= 'F')) return false;
  const std::string_view extension = std::string_view(upper).substr(9);
  if (extension == "PKT") return true;
  static constexpr std::string_view kDays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
  const char last = extension[2];
  if (!digit(last) && !(last >= 'A' && last <= 'Z')) return false;
  for (std::string_view day : kDays)
    if (extension.compare(0, 2, day) == 0) return true;
  return false;
}

char FlavourOf(std::string_view name) {
  if (name.size() < 10) return 0;
  const char c = name[9];
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace quorvel
