// SPDX-License-Identifier: MIT
// The nodelist search: the name of a node from the run-wide index of
// the nodelist.
#pragma once

#include <optional>
#include <string>

#include "base/fido_address.h"

namespace quorvel {

struct NameSources;

/// The name of a node (point 0) from the nodelist: the last line that names
/// it. The first call reads the whole nodelist into an index; a run that
/// never asks never opens it.
std::optional<std::string> NodelistName(NameSources& sources, const FidoAddress& address);

}  // namespace quorvel
