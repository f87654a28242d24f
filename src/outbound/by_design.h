// SPDX-License-Identifier: MIT
// The files that the mailers and tossers of a real installation keep in a
// Binkley-style outbound by design: none of them is a finding of
// --hygiene. Each row says which program writes it and where that was seen.
#pragma once

#include <span>
#include <string_view>

namespace quorvel {

struct ByDesignFile {
  /// The name: "?" stands for one hexadecimal digit, letters match in any
  /// case, everything else stands for itself.
  std::string_view pattern;
  std::string_view written_by;
  std::string_view seen;  // where the file was seen written
};

/// Every row, in no particular order.
std::span<const ByDesignFile> ByDesignFiles();

/// The row whose pattern `name` matches; nullptr when none does.
const ByDesignFile* ByDesignFileOf(std::string_view name);

}  // namespace quorvel
