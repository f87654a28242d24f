// SPDX-License-Identifier: MIT
// The pointlist search: the name of a point from the run-wide index of
// its zone's pointlists.
#pragma once

#include <optional>
#include <string>

#include "base/fido_address.h"

namespace quorvel {

struct NameSources;

/// The name of a point from the pointlists of its zone: the first point line
/// that names it, in the lists before the first one that cannot be opened
/// or is empty. Each list is read once per run. Shows the status
/// text " searching in pointlist ..." at the cursor and puts the cursor back
/// to column 21 on every way out.
std::optional<std::string> PointlistName(NameSources& sources, const FidoAddress& address);

}  // namespace quorvel
