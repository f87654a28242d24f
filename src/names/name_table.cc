#include "names/name_sources.h"

namespace quorvel {

const NameEntry* FindNameEntry(const Settings& settings, const FidoAddress& address) {
  // When several rows name one address, the first in the configuration
  // wins: a sysop reads the file from the top, and a later duplicate is
  // usually a leftover. A row whose line stopped before its display text
  // has no name to give and leaves the address to the lists.
  for (const NameEntry& entry : settings.name_table) {
    if (entry.zone == address.zone && entry.net == address.net && entry.node == address.node &&
        entry.point == address.point && !entry.display_name.empty()) {
      return &entry;
    }
  }
  return nullptr;
}

}  // namespace quorvel
