// SPDX-License-Identifier: MIT
#include "names/pointlist.h"

#include <algorithm>
#include <memory>

#include "base/address_set.h"
#include "names/list_scan.h"
#include "names/name_index.h"
#include "names/name_sources.h"
#include "names/name_text.h"
#include "platform/console.h"
#include "platform/regular_file.h"
#include "platform/warning.h"

namespace quorvel {
namespace {

PointlistHost& HostOfZone(PointlistIndex& index, uint16_t zone) {
  for (auto& [z, host] : index.hosts) {
    if (z == zone) return host;
  }
  return index.hosts.emplace_back(zone, PointlistHost{}).second;
}

/// Tells of a list whose reading failed part way; true when it did.
bool ReadFailed(const NameSources& sources, const LineReader& reader, const std::string& path) {
  if (!reader.error()) return false;
  sources.warnings.Cannot("read", path, reader.error());
  return true;
}

// Reads the next configured list into the index, going on from the host
// that the zone's earlier lists left. A list that cannot be opened, is
// empty or fails to be read ends the reading of lists for good; only one
// that is not there does so without a line.
void ReadNextPointlist(const NameSources& sources, PointlistIndex& index) {
  const Settings& settings = sources.settings;
  const PointlistRef& list = settings.pointlists[index.next++];
  LineReader reader;
  const OpenResult opened = OpenListFile(sources.open_list, list.path, &reader);
  if (!opened.ok() || reader.AtEnd()) {
    // A list that is not there ends the search silently, one that is
    // there but cannot be opened or read with its line.
    if (!opened.ok() && !MeansNotThere(opened.error))
      sources.warnings.Cannot("read", list.path, OpenFailureText(opened));
    ReadFailed(sources, reader, list.path);
    index.ended = true;
    return;
  }
  size_t room = kListNameLength - std::min(kListNameLength, settings.pre_string.size());
  const AddressSet& held = sources.held;
  PointlistHost& host = HostOfZone(index, list.zone);
  // The held points of the current host; a point line of a host that
  // holds none is passed over unparsed.
  auto held_points = [&] {
    return host.known ? held.PointsOf(list.zone, host.net, host.node) : AddressRange();
  };
  AddressRange points = held_points();
  std::string_view line;
  while (reader.ReadLine(&line)) {
    const bool point_line = IsPointLine(line);
    if (point_line && points.empty()) continue;
    std::optional<PointLine> point = ApplyPointlistLine(line, &host);
    if (!point_line) points = held_points();
    // A point line is read only below a host that holds points, so never
    // before the search's first host line; point 0 is the node itself,
    // never a point.
    const FidoAddress address{list.zone, host.net, host.node, point ? point->point : uint16_t{0}};
    if (point && address.point != 0 && points.Contains(address))
      index.names.Add(AddressKey(address), point->name_field, room);
  }
  if (ReadFailed(sources, reader, list.path)) index.ended = true;
  index.names.Seal(NameIndex::Keep::kFirst);
}

std::optional<std::string> FindPoint(NameSources& sources, PointlistIndex& index,
                                     const FidoAddress& address) {
  const std::vector<PointlistRef>& lists = sources.settings.pointlists;
  // Only the lists up to the zone's last one are needed; the lists of
  // other zones among them are read too, because an empty or missing one
  // ends the search, and so each list is opened once in the run.
  size_t needed = 0;
  for (size_t i = 0; i < lists.size(); ++i) {
    if (lists[i].zone == address.zone) needed = i + 1;
  }
  while (!index.ended && index.next < needed) ReadNextPointlist(sources, index);
  std::optional<std::string_view> field = index.names.Find(AddressKey(address));
  if (!field) return std::nullopt;
  return NameText(*field, sources.settings.pre_string);
}

}  // namespace

std::optional<std::string> PointlistName(NameSources& sources, const FidoAddress& address) {
  sources.console.Write(kPointlistStatus);
  sources.console.Flush();
  if (!sources.pointlists_) sources.pointlists_ = std::make_unique<PointlistIndex>();
  std::optional<std::string> name = FindPoint(sources, *sources.pointlists_, address);
  sources.console.MoveToColumn(kNameColumn);
  return name;
}

}  // namespace quorvel
