// SPDX-License-Identifier: MIT
// The configuration's name table: the display names that the sysop set for
// addresses, asked before any list.
#pragma once

#include "base/fido_address.h"
#include "config/settings.h"

namespace quorvel {

struct NameSources;

/// The name-table row that names `address` (all four numbers equal), or null.
/// Of several rows for one address the first in the configuration counts;
/// a row whose line stopped before its display text names nothing.
const NameEntry* FindNameEntry(const Settings& settings, const FidoAddress& address);

/// The same answer as FindNameEntry, from an index of the name table, so
/// that a large table costs a lookup per row rather than a pass.
const NameEntry* FindName(NameSources& sources, const FidoAddress& address);

}  // namespace quorvel
