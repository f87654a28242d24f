// SPDX-License-Identifier: MIT
// The nodelist search: the name of a node from the run-wide index of
// the nodelist.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/fido_address.h"
#include "config/settings.h"

namespace quorvel {

struct NameSources;

/// A nodelist as a search of one zone's nodes reads it: its path, and for
/// a zone's own list that zone, in which its lines stand until a Zone line
/// says otherwise and the only zone whose nodes it names.
struct NodelistFile {
  const std::string* path;
  std::optional<uint16_t> zone;
};

/// The lists that name the nodes of `zone`, in configuration order: the
/// zone's own lists when it has any, else the plain nodelist.
std::vector<NodelistFile> NodelistFilesOf(const Settings& settings, uint16_t zone);

/// The name of a node (point 0) from the lists of its zone: the last line
/// that names it. The first call for a zone's lists reads them whole into
/// an index; a run that never asks never opens them.
std::optional<std::string> NodelistName(NameSources& sources, const FidoAddress& address);

}  // namespace quorvel
