// SPDX-License-Identifier: MIT
// Where the display name of an address comes from: the configuration's name
// table, the nodelist (nodes) and the pointlists (points). Each search
// returns a name; writing it into the table is the report's business.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/address_set.h"
#include "config/settings.h"
#include "names/name_index.h"
#include "names/nodelist.h"
#include "names/pointlist.h"
#include "outbound/entry.h"
#include "platform/line_reader.h"
#include "platform/warning.h"

namespace quorvel {

struct Console;
struct NodelistIndex;
struct PointlistIndex;

/// Where an address's name was found; kNone when no source names it.
enum class NameSource { kNone, kTable, kNodelist, kPointlist };

/// The source's word: "table", "nodelist" or "pointlist"; empty for kNone.
std::string_view NameSourceText(NameSource source);

/// A search of the nodelist or the pointlists for the name of an address.
using ListSearch = std::optional<std::string> (*)(NameSources& sources, const FidoAddress& address);

/// The searches a row asks: the run-wide ones, or in the benchmark's
/// reference program the plain ones that read the lists for every row.
struct NameSearches {
  ListSearch nodelist = NodelistName;
  ListSearch pointlist = PointlistName;
};

/// The name sources of a run. The nodelist and the pointlists are read at
/// most once per run, when the first row needs them, and only the names of
/// the held addresses are kept: the lists name no other address.
struct NameSources {
  /// `held` holds every address a row may ask for (those the outbound
  /// holds); `warnings` takes a list whose reading failed part way (such a
  /// list names nothing from its later lines); `open` opens the lists
  /// (empty: LineReader::Open).
  NameSources(const Settings& settings, AddressSet held, Console& console, Warnings& warnings,
              LineReaderOpener open = {}, NameSearches searches = {});
  ~NameSources();

  const Settings& settings;
  const AddressSet held;
  Console& console;
  Warnings& warnings;
  const LineReaderOpener open_list;
  const NameSearches searches;

  /// The plain nodelist's index, once a row has needed it.
  const NodelistIndex* nodelist_index() const { return nodelist_.get(); }

 private:
  friend std::optional<std::string> NodelistName(NameSources&, const FidoAddress&);
  friend std::optional<std::string> PointlistName(NameSources&, const FidoAddress&);
  friend const NameEntry* FindName(NameSources&, const FidoAddress&);

  std::unique_ptr<NodelistIndex> nodelist_;
  /// The index of each zone's own lists, once a row of that zone needed it.
  std::vector<std::pair<uint16_t, std::unique_ptr<NodelistIndex>>> zone_nodelists_;
  std::unique_ptr<PointlistIndex> pointlists_;
  /// The name table's naming rows sorted by address, each beside its key
  /// so that a search reads one array; built on first use.
  std::vector<std::pair<uint64_t, const NameEntry*>> name_index_;
  KeySlots name_slots_;  // where each address of name_index_ stands
  bool name_index_built_ = false;
};

}  // namespace quorvel
