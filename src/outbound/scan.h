// SPDX-License-Identifier: MIT
// The walk over one zone area: its zone directory, the point directories
// in it, and the flow files, packets and requests they hold.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "outbound/control_notes.h"
#include "outbound/entry.h"
#include "platform/dir_search.h"
#include "platform/line_reader.h"
#include "platform/timing.h"
#include "platform/warning.h"

namespace quorvel {

struct Console;
struct HygieneNotes;
struct LookupDirectory;
struct PointDirectoryListing;
struct Timing;
struct ZoneAreaListing;

/// One listed item of a zone or point directory, as the walk hands it to
/// the code that makes its entry.
struct Item {
  FidoAddress address;  // from the directory's zone and the item's name
  std::string path;     // the directory joined with the name as listed
  std::string_view name;
  /// The directory that holds the item, from which it is opened and looked
  /// up by its name; without one, by its path.
  const LookupDirectory* directory = nullptr;
  /// Whether that is a zone directory, else a point directory.
  bool in_zone_directory = true;
};

/// What the walk does with a flow file that exists but cannot be opened
/// (EACCES is how a mailer's lock looks).
enum class LockedFlowFile : uint8_t {
  kWait,  // waited for; one that stays unreadable ends the scan (a run)
  kFail,  // ends the scan at once (the monitoring check)
  kShow,  // its entry is marked locked and the walk goes on (the live view)
  kTell,  // told as unreadable, and the walk goes on (--hygiene)
};

/// How a walk goes beyond what it reads.
struct WalkOptions {
  /// Whether the per-address notes and the entries' kinds are gathered at
  /// all: only a report that shows them needs them, and without it no
  /// control file is opened.
  bool keep_notes = false;
  LockedFlowFile locked_flow_file = LockedFlowFile::kWait;
  /// Where the walk gathers what --hygiene finds; nullptr: not gathered.
  HygieneNotes* hygiene = nullptr;
};

/// The walk's share of the run: what it reads, where it writes and how.
struct WalkShare {
  const Settings& settings;
  Console& console;
  Timing& timing;
  RunTotals& totals;
  EntryTable& table;
  /// Takes a directory that exists but cannot be listed.
  Warnings& warnings;
  WalkOptions options;
  LineReaderOpener open_flow_file;  // empty: LineReader::Open
};

/// What the walk keeps for itself from item to item and from one zone area
/// to the next.
struct WalkCaches {
  /// The spinner's phase.
  int spinner_phase = 0;
  /// The reader of every flow file in turn, so that its buffer is taken
  /// once for the run.
  LineReader flow_reader;
  /// The lookups of the files that flow files list, for the whole walk.
  ListedFileFinder listed_files;
  /// The local dates of the items' modification times.
  LocalDates dates;
};

/// The walk: what it is given, its own caches, and what it notes of the
/// zone area in hand beside the entries and their kinds.
struct Scanner {
  Scanner(const Settings& settings, Console& console, Timing& timing, RunTotals& totals,
          EntryTable& table, Warnings& warnings, WalkOptions options = {},
          LineReaderOpener open_flow_file = {});

  WalkShare given;
  WalkCaches caches;
  /// The zone area's zone, and per address control files, missing files
  /// and flavours that are no letter; cleared when ScanZoneArea starts and
  /// finished when it ends.
  AreaNotes notes{};
};

/// Where the item in hand notes what it finds of `address` (its own
/// address); nullptr when the walk keeps no notes. The pointer holds while
/// the item is in hand.
ControlNotes* NotesOf(Scanner& scanner, const FidoAddress& address);

/// Tells of an item at `path` that is there but could not be looked up
/// (`error` 0: it is not there): in a directory that lists but cannot be
/// searched (EACCES) the directory could not be read, else the item (EIO).
void TellUnread(Warnings& warnings, const std::string& path, int error);

/// The local calendar date of a modification time (Unix seconds), as an
/// entry keeps it.
Date ItemDate(Scanner& scanner, long long mtime);

/// A scan either completes or ends the run: a flow file that exists and
/// stayed unreadable through all its waiting cycles, or one whose reading
/// failed part way.
struct ScanResult {
  bool ok = true;
  std::string failed_path;
  int error = 0;
};

/// Fills the (just cleared) entry table from zone area `index`, as
/// `listing` (its ListZoneArea) lists it, and tells the listing's failures.
ScanResult ScanZoneArea(Scanner& scanner, size_t index, const ZoneAreaListing& listing);

/// Dispatches every item of the zone directory at `dir` as `listing`
/// lists it, with the zone `zone`.
ScanResult ScanZoneDirectory(Scanner& scanner, const std::string& dir, uint16_t zone,
                             const ZoneAreaListing& listing);

/// Dispatches every item of the point directory `directory` (its name as
/// the zone directory listed it, its address the node's) as `listing`
/// lists it.
ScanResult ScanPointDirectory(Scanner& scanner, const Item& directory,
                              const PointDirectoryListing& listing);

/// Makes the entry of a packet or a file request.
void AddSingleFileEntry(Scanner& scanner, const Item& item);

/// The one-character activity mark at the cursor.
void Spinner(Scanner& scanner);

}  // namespace quorvel
