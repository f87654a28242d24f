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

#include "config/settings.h"
#include "outbound/entry.h"
#include "platform/text_file.h"
#include "platform/warning.h"

namespace quorvel {

struct Console;
struct NodelistIndex;
struct PointlistIndex;

struct NameSources;

/// A search of the nodelist or the pointlists for the name of an address.
using ListSearch = std::optional<std::string> (*)(NameSources& sources, const FidoAddress& address);

/// The name of a node (point 0) from the nodelist: the last line that names
/// it. The first call reads the whole nodelist into an index; a run that
/// never asks never opens it.
std::optional<std::string> NodelistName(NameSources& sources, const FidoAddress& address);

/// The name of a point from the pointlists of its zone: the first point line
/// that names it, in the lists before the first one that cannot be opened
/// or is empty. Each list is read once per run. Shows the status
/// text " searching in pointlist ..." at the cursor and puts the cursor back
/// to column 21 on every way out.
std::optional<std::string> PointlistName(NameSources& sources, const FidoAddress& address);

/// The searches a row asks: the run-wide ones, or in the benchmark's
/// reference program the plain ones that read the lists for every row.
struct NameSearches {
  ListSearch nodelist = NodelistName;
  ListSearch pointlist = PointlistName;
};

/// The name sources of a run. The nodelist and the pointlists are read at
/// most once per run, when the first row needs them.
struct NameSources {
  /// `warnings` takes a list whose reading failed part way (such a list
  /// names nothing from its later lines); `open` opens the lists (empty:
  /// LineReader::Open).
  NameSources(const Settings& settings, Console& console, Warnings& warnings,
              LineReaderOpener open = {}, NameSearches searches = {});
  ~NameSources();

  const Settings& settings;
  Console& console;
  Warnings& warnings;
  const LineReaderOpener open_list;
  const NameSearches searches;

  /// The nodelist's index, once a row has needed it.
  const NodelistIndex* nodelist_index() const { return nodelist_.get(); }

 private:
  friend std::optional<std::string> NodelistName(NameSources&, const FidoAddress&);
  friend std::optional<std::string> PointlistName(NameSources&, const FidoAddress&);
  friend const NameEntry* FindName(NameSources&, const FidoAddress&);

  std::unique_ptr<NodelistIndex> nodelist_;
  std::unique_ptr<PointlistIndex> pointlists_;
  /// The name table's naming rows sorted by address, each beside its key
  /// so that a search reads one array; built on first use.
  std::vector<std::pair<uint64_t, const NameEntry*>> name_index_;
  bool name_index_built_ = false;
};

/// The name-table row that names `address` (all four numbers equal), or null.
/// Of several rows for one address the first in the configuration counts;
/// a row whose line stopped before its display text names nothing.
const NameEntry* FindNameEntry(const Settings& settings, const FidoAddress& address);

/// The same answer as FindNameEntry, from an index of the name table, so
/// that a large table costs a lookup per row rather than a pass.
const NameEntry* FindName(NameSources& sources, const FidoAddress& address);

/// A list field as a 31-character name: `pre_string`, the field, blanks.
std::string NameText(std::string_view field, std::string_view pre_string);

}  // namespace quorvel
