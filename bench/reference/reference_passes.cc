// SPDX-License-Identifier: MIT
#include "reference/reference_passes.h"

#include "names/list_scan.h"
#include "tally/pairwise.h"

namespace quorvel {
namespace {

std::optional<std::string> NodelistByScan(NameSources& sources, const FidoAddress& address) {
  return NodelistNameByScan(sources.settings, address, sources.open_list);
}

std::optional<std::string> PointlistByScan(NameSources& sources, const FidoAddress& address) {
  return PointlistNameByScan(sources.settings, sources.console, address, sources.open_list);
}

}  // namespace

RunPasses ReferencePasses() {
  return RunPasses{MergeEntriesPairwise, OrderEntriesPairwise, NodelistByScan, PointlistByScan};
}

}  // namespace quorvel
