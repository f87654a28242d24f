// SPDX-License-Identifier: MIT
#include "names/nodelist.h"

#include <algorithm>
#include <memory>

#include "base/address_set.h"
#include "names/list_scan.h"
#include "names/name_index.h"
#include "names/name_sources.h"
#include "names/name_text.h"
#include "platform/regular_file.h"
#include "platform/warning.h"

namespace quorvel {
namespace {

// Reads the lists of a zone's nodes once, in their order, and keeps the
// names of the held nodes. Every line that names a held system of the
// list's zones adds a row for the system it makes current; the last such
// row of an address wins, as when the files are searched to their end for
// one address. A node line of a net that holds nothing is passed over
// unparsed: it could only name a node of that net.
std::unique_ptr<NodelistIndex> ReadNodelists(const NameSources& sources,
                                             const std::vector<NodelistFile>& files) {
  auto index = std::make_unique<NodelistIndex>();
  const Settings& settings = sources.settings;
  const AddressSet& held = sources.held;
  const size_t room = kListNameLength - std::min(kListNameLength, settings.pre_string.size());
  for (const NodelistFile& file : files) {
    LineReader reader;
    if (const OpenResult opened = OpenListFile(sources.open_list, *file.path, &reader);
        !opened.ok()) {
      if (!MeansNotThere(opened.error))
        sources.warnings.Cannot("read", *file.path, OpenFailureText(opened));
      continue;
    }
    index->opened = true;
    NodelistPosition position;
    if (file.zone) position.zone = *file.zone;
    // The held addresses of the current net, in which its node lines are
    // looked up.
    auto held_of_net = [&] {
      return !file.zone || position.zone == *file.zone ? held.Net(position.zone, position.net)
                                                       : AddressRange();
    };
    AddressRange net = held_of_net();
    std::string_view line;
    while (reader.ReadLine(&line)) {
      const NodelistLine kind = KindOfNodelistLine(line);
      if (kind == NodelistLine::kOther || (kind == NodelistLine::kNode && net.empty())) continue;
      std::optional<std::string_view> field = ApplyNodelistLine(line, &position);
      if (kind != NodelistLine::kNode) net = held_of_net();
      if (field && net.Contains({position.zone, position.net, position.node, 0}))
        index->names.Add(NodeKey(position.zone, position.net, position.node), *field, room);
    }
    if (reader.error()) sources.warnings.Cannot("read", *file.path, reader.error());
  }
  index->names.Seal(NameIndex::Keep::kLast);
  return index;
}

bool HasOwnLists(const Settings& settings, uint16_t zone) {
  return std::any_of(settings.zone_nodelists.begin(), settings.zone_nodelists.end(),
                     [&](const NodelistRef& list) { return list.zone == zone; });
}

}  // namespace

std::vector<NodelistFile> NodelistFilesOf(const Settings& settings, uint16_t zone) {
  if (!HasOwnLists(settings, zone)) return {{&settings.nodelist, std::nullopt}};
  std::vector<NodelistFile> files;
  for (const NodelistRef& list : settings.zone_nodelists)
    if (list.zone == zone) files.push_back({&list.path, list.zone});
  return files;
}

std::optional<std::string> NodelistName(NameSources& sources, const FidoAddress& address) {
  if (address.point != 0) return std::nullopt;
  std::unique_ptr<NodelistIndex>* index = &sources.nodelist_;
  if (HasOwnLists(sources.settings, address.zone)) {
    auto& zones = sources.zone_nodelists_;
    auto at = std::find_if(zones.begin(), zones.end(),
                           [&](const auto& zone) { return zone.first == address.zone; });
    if (at == zones.end()) at = zones.insert(zones.end(), {address.zone, nullptr});
    index = &at->second;
  }
  if (!*index) *index = ReadNodelists(sources, NodelistFilesOf(sources.settings, address.zone));
  std::optional<std::string_view> field =
      (*index)->names.Find(NodeKey(address.zone, address.net, address.node));
  if (!field) return std::nullopt;
  return NameText(*field, sources.settings.pre_string);
}

}  // namespace quorvel
