// SPDX-License-Identifier: MIT
#include "outbound/by_design.h"

namespace quorvel {
namespace {

// The captures named here are in tests/data (binkd/, outbound-debian/).
constexpr ByDesignFile kByDesign[] = {
    {"cmindex", "crashmail 1.7 (Debian's crashmail)",
     "its index of the bundles it made, beside them: outbound-debian/outb/cmindex"},
    {"????????.bsy", "binkd 1.1a (Debian's binkd), crashmail 1.7",
     "the lock of a session, removed at its end: binkd/session.bsy"},
    {"????????.csy", "binkd 1.1a", "the lock of a call, removed at its end: binkd/calling.csy"},
    {"????????.try", "binkd 1.1a",
     "each call's outcome, kept after good and failed calls: outbound-debian/outb/*.try"},
    {"????????.hld", "binkd 1.1a",
     "the hold after `try` failed calls, kept after it ends: outbound-debian/outb/00f10028.hld"},
};

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool Matches(std::string_view pattern, std::string_view name) {
  if (pattern.size() != name.size()) return false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char p = pattern[i];
    const char c = name[i];
    if (p == '?') {
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
        return false;
    } else if (Upper(p) != Upper(c)) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::span<const ByDesignFile> ByDesignFiles() { return kByDesign; }

const ByDesignFile* ByDesignFileOf(std::string_view name) {
  for (const ByDesignFile& row : kByDesign)
    if (Matches(row.pattern, name)) return &row;
  return nullptr;
}

}  // namespace quorvel
