// SPDX-License-Identifier: MIT
#include "names/nodelist.h"

#include <algorithm>
#include <memory>

#include "names/list_scan.h"
#include "names/name_index.h"
#include "names/name_sources.h"
#include "names/name_text.h"
#include "platform/warning.h"

namespace quorvel {
namespace {

// Reads the whole nodelist once. Every line that names a system adds a row
// for the system it makes current; the last such row of an address wins,
// as when the file is searched to its end for one address.
std::unique_ptr<NodelistIndex> ReadNodelist(const NameSources& sources) {
  auto index = std::make_unique<NodelistIndex>();
  const Settings& settings = sources.settings;
  LineReader reader;
  if (OpenListFile(sources.open_list, settings.nodelist, &reader).ok()) {
    index->opened = true;
    size_t room = kListNameLength - std::min(kListNameLength, settings.pre_string.size());
    NodelistPosition position;
    std::string_view line;
    while (reader.ReadLine(&line)) {
      std::optional<std::string_view> field = ApplyNodelistLine(line, &position);
      if (field)
        index->names.Add(NodeKey(position.zone, position.net, position.node), *field, room);
    }
    if (reader.error()) sources.warnings.Cannot("read", settings.nodelist, reader.error());
  }
  index->names.Seal(NameIndex::Keep::kLast);
  return index;
}

}  // namespace

std::optional<std::string> NodelistName(NameSources& sources, const FidoAddress& address) {
  if (address.point != 0) return std::nullopt;
  if (!sources.nodelist_) sources.nodelist_ = ReadNodelist(sources);
  std::optional<std::string_view> field =
      sources.nodelist_->names.Find(NodeKey(address.zone, address.net, address.node));
  if (!field) return std::nullopt;
  return NameText(*field, sources.settings.pre_string);
}

}  // namespace quorvel
