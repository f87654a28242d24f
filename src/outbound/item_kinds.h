// SPDX-License-Identifier: MIT
// What the items behind an entry are: the kinds of its files and the
// flavours of its flow files and packets. A report shows them per address,
// so they are kept beside the entries and fold and move with them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

/// Files and bytes of one kind of item.
struct KindCount {
  int64_t files = 0;
  int64_t bytes = 0;
};

/// What the counted items of an address are: bare packets (netmail), listed
/// mail bundles and packets (echomail), other listed files, and requests.
struct ItemKinds {
  KindCount netmail;
  KindCount echomail;
  KindCount files;
  int64_t requests = 0;
};

/// The kinds of an entry's items and the flavour letters "a" to "z" of its
/// flow files and packets (bit 0 for "a"). A flavour outside those letters,
/// which no mailer writes, is kept with the address's rare notes.
struct EntryKinds {
  ItemKinds kinds;
  uint32_t flavour_letters = 0;
};

/// Adds what `from` counts and its flavours to `to`.
inline void AddKinds(EntryKinds& to, const EntryKinds& from) {
  auto add = [](KindCount& sum, const KindCount& more) {
    sum.files += more.files;
    sum.bytes += more.bytes;
  };
  add(to.kinds.netmail, from.kinds.netmail);
  add(to.kinds.echomail, from.kinds.echomail);
  add(to.kinds.files, from.kinds.files);
  to.kinds.requests += from.kinds.requests;
  to.flavour_letters |= from.flavour_letters;
}

/// The bit of `flavour` in EntryKinds::flavour_letters; 0 for a flavour that
/// is no lower-case letter.
inline uint32_t FlavourLetterBit(char flavour) {
  return flavour >= 'a' && flavour <= 'z' ? uint32_t{1} << (flavour - 'a') : 0;
}

/// Adds `flavour` to the sorted characters of `flavours`, once.
void AddFlavour(std::string& flavours, char flavour);

/// The flavours as one sorted text, each once: the letters of `letters`
/// among the sorted `others`.
std::string FlavourText(uint32_t letters, std::string_view others);

}  // namespace quorvel
