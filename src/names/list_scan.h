// SPDX-License-Identifier: MIT
// The plain searches: one nodelist or pointlist search that reads its files
// from the first line, as a single row would without the run's indexes.
// They give the run-wide searches their expected answers in the tests.
#pragma once

#include <optional>
#include <string>

#include "config/settings.h"
#include "names/name_sources.h"
#include "outbound/entry.h"

namespace quorvel {

struct Console;

/// Opens a list through `open`, or LineReader::Open when `open` is empty.
/// An empty path is a list that cannot be opened; nothing is asked then.
OpenResult OpenListFile(const LineReaderOpener& open, const std::string& path, LineReader* reader);

/// Reads the whole of each list of the address's zone (NodelistFilesOf);
/// the last line that names `address` (point 0) gives the name.
std::optional<std::string> NodelistNameByScan(const Settings& settings, const FidoAddress& address,
                                              const LineReaderOpener& open = {});

/// Reads the pointlists of the address's zone in configuration order up to
/// the first list that cannot be opened or is empty; the first point line
/// that names `address` gives the name. Shows the status text at the
/// cursor and returns the cursor to the name column.
std::optional<std::string> PointlistNameByScan(const Settings& settings, Console& console,
                                               const FidoAddress& address,
                                               const LineReaderOpener& open = {});

}  // namespace quorvel
