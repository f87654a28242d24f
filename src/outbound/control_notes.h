// SPDX-License-Identifier: MIT
// What the walk notes of a zone area besides its entries: the zone it
// found, and per address the flavours of its flow files and packets and the
// mailer's busy, call and hold files. None of it makes an entry or a row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "outbound/entry.h"

namespace quorvel {

/// The notes of one address.
struct ControlNotes {
  /// The flavour letters (character 10 of the name, lower-cased) of its
  /// flow files and packets, sorted, each once: "c" crash, "h" hold, ...
  std::string flavours;
  bool busy = false;  // a .BSY file: a mailer is talking to it
  bool call = false;  // a .CSY file: a mailer is calling it
  /// The Unix time on the first line of its .HLD file; nothing without one
  /// or when that line holds no time.
  std::optional<int64_t> hold_until;
};

/// The Unix time on the first line of the hold file at `path` (decimal
/// digits between blanks); nothing when it cannot be read or holds none.
std::optional<int64_t> ReadHoldTime(const std::string& path);

struct AreaNotes {
  /// The zone of the zone directory; nothing when it was not found.
  std::optional<uint16_t> zone;

  void Clear();
  /// The notes of `address`, made empty when there are none yet.
  ControlNotes& For(const FidoAddress& address);
  /// The notes of `address`, or nullptr.
  const ControlNotes* Find(const FidoAddress& address) const;
  size_t size() const { return by_address_.size(); }

 private:
  std::unordered_map<uint64_t, ControlNotes> by_address_;
};

/// Adds `flavour` to the sorted letters of `notes`, once.
void AddFlavour(ControlNotes& notes, char flavour);

}  // namespace quorvel
