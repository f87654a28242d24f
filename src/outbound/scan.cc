// SPDX-License-Identifier: MIT
#include "outbound/scan.h"

#include <fcntl.h>

#include <cassert>
#include <cerrno>
#include <optional>
#include <vector>

#include "outbound/flow_file.h"
#include "outbound/hygiene.h"
#include "outbound/item_names.h"
#include "outbound/zone_area_listing.h"
#include "platform/console.h"
#include "platform/dir_search.h"
#include "platform/timing.h"
#include "platform/warning.h"

namespace quorvel {
namespace {

bool IsDotEntry(std::string_view name) { return name == "." || name == ".."; }

/// Tells of a directory whose listing failed with `error` (0: it did not),
/// when the walk reaches it.
void NoteUnlisted(Scanner& scanner, const std::string& dir, int error) {
  // A path that is missing, or that names a plain file, lists nothing and
  // is no failure.
  if (error != 0 && error != ENOENT && error != ENOTDIR)
    scanner.given.warnings.Cannot("list", dir, error);
}

void NoteUnread(Scanner& scanner, const std::string& path, int error) {
  TellUnread(scanner.given.warnings, path, error);
}

/// Notes the flavour of a flow file or packet beside its entry (made at
/// position `before`); a flow file that lists nothing to send, or an item
/// gone meanwhile, shows no flavour.
void NoteFlavour(Scanner& scanner, const Item& item, size_t before) {
  if (!scanner.given.options.keep_notes || scanner.given.table.size() <= before ||
      scanner.given.table.entries[before].files == 0)
    return;
  const char flavour = FlavourOf(item.name);
  if (const uint32_t bit = FlavourLetterBit(flavour)) {
    scanner.given.table.kinds[before].flavour_letters |= bit;
    return;
  }
  AddFlavour(NotesOf(scanner, item.address)->rare().flavours, flavour);
}

/// Notes the kind of a packet or request whose entry was just made.
void NoteSingleFile(Scanner& scanner, ItemKind kind, size_t before) {
  if (!scanner.given.options.keep_notes || scanner.given.table.size() <= before) return;
  ItemKinds& kinds = scanner.given.table.kinds[before].kinds;
  if (kind == ItemKind::kRequest) {
    kinds.requests = 1;
    return;
  }
  kinds.netmail.files = 1;
  kinds.netmail.bytes = scanner.given.table.entries[before].bytes;
}

/// Notes a busy, call, hold or try file of the item's address. Each is
/// looked at from its listed directory, by its name alone, as its entries
/// are.
void NoteControlFile(Scanner& scanner, const Item& item) {
  if (!scanner.given.options.keep_notes) return;
  const ControlKind kind = ControlKindOf(item.name);
  if (kind == ControlKind::kNone) return;
  ControlNotes& notes = *NotesOf(scanner, item.address);
  const int dir_fd = item.directory ? item.directory->fd() : AT_FDCWD;
  const std::string name = item.directory ? std::string(item.name) : item.path;
  // A hold or try file that is there but cannot be read is told.
  int unread = 0;
  switch (kind) {
    case ControlKind::kBusy:
    case ControlKind::kCall: {
      // The lock has stood since the first of the two was made. One gone
      // since the listing (or another user's link) is no lock; one that
      // cannot be looked up is told.
      int error = 0;
      if (std::optional<long long> since = ModificationTime(name, dir_fd, &error)) {
        (kind == ControlKind::kBusy ? notes.busy : notes.call) = true;
        RareNotes& rare = notes.rare();
        if (!rare.busy_since || *since < *rare.busy_since) rare.busy_since = since;
      }
      NoteUnread(scanner, item.path, error);
      break;
    }
    case ControlKind::kHold:
      // Two hold files of one address (names that differ in case only):
      // the later time holds.
      if (std::optional<int64_t> until = ReadHoldTime(name, dir_fd, &unread)) {
        RareNotes& rare = notes.rare();
        if (!rare.hold_until || *until > *rare.hold_until) rare.hold_until = until;
      }
      break;
    case ControlKind::kTry:
      // Likewise the later of two try files tells of the last call.
      if (std::optional<TryNote> tried = ReadTryNote(name, dir_fd, &unread)) {
        RareNotes& rare = notes.rare();
        if (!rare.last_try || tried->at > rare.last_try->at) rare.last_try = std::move(tried);
      }
      break;
    case ControlKind::kNone: break;
  }
  if (unread != 0) scanner.given.warnings.Cannot("read", item.path, unread);
}

/// The item itself, of any type, looked up from its directory when it has
/// one; `error` as for FindExact.
std::optional<FoundFile> LookUp(const Item& item, int* error) {
  return item.directory ? FindIn(*item.directory, item.name, SearchMask::kEverything, error)
                        : FindExact(item.path, SearchMask::kEverything, error);
}

/// Gathers for --hygiene a file that is no item: a bundle, a lock, a file
/// left behind. Each is looked up from its listed directory.
void NoteOtherFile(Scanner& scanner, const Item& item) {
  HygieneNotes* hygiene = scanner.given.options.hygiene;
  // Only a name that may give a finding is looked up (a hub's outbound
  // holds a try file for every node it called).
  if (!hygiene || !FindingsOfName(item.name, item.in_zone_directory).ForTheWalk()) return;
  int error = 0;
  std::optional<FoundFile> found = LookUp(item, &error);
  if (!found) {
    NoteUnread(scanner, item.path, error);
    return;
  }
  NoteHygieneOfFile(*hygiene, item.path, item.name, item.in_zone_directory, *found);
}

/// Hands a listed item to the code that makes its entry; a point directory
/// is entered by the walk of its zone directory.
ScanResult Dispatch(Scanner& scanner, ItemKind kind, const Item& item) {
  assert(kind != ItemKind::kPointDirectory);
  const size_t before = scanner.given.table.size();
  switch (kind) {
    case ItemKind::kFlowFile: {
      ScanResult r = ReadFlowFile(scanner, item);
      if (r.ok) NoteFlavour(scanner, item, before);
      return r;
    }
    case ItemKind::kPacket:
      AddSingleFileEntry(scanner, item);
      NoteFlavour(scanner, item, before);
      NoteSingleFile(scanner, kind, before);
      return {};
    case ItemKind::kRequest:
      AddSingleFileEntry(scanner, item);
      NoteSingleFile(scanner, kind, before);
      return {};
    case ItemKind::kNone:
      NoteControlFile(scanner, item);
      NoteOtherFile(scanner, item);
      break;
    case ItemKind::kPointDirectory: break;
  }
  return {};
}

}  // namespace

Scanner::Scanner(const Settings& s, Console& c, Timing& t, RunTotals& run_totals,
                 EntryTable& entry_table, Warnings& w, WalkOptions options, LineReaderOpener open)
    : given{s, c, t, run_totals, entry_table, w, options, std::move(open)} {
  entry_table.with_kinds = options.keep_notes;
}

void TellUnread(Warnings& warnings, const std::string& path, int error) {
  if (error == 0) return;
  if (error == EACCES) {
    const size_t slash = path.rfind('/');
    warnings.Cannot("list", slash == std::string::npos ? "." : path.substr(0, slash), error);
    return;
  }
  warnings.Cannot("read", path, error);
}

ControlNotes* NotesOf(Scanner& scanner, const FidoAddress& address) {
  return scanner.given.options.keep_notes ? &scanner.notes.Note(address) : nullptr;
}

Date ItemDate(Scanner& scanner, long long mtime) {
  const LocalTime date = scanner.caches.dates.DateOf(mtime);
  return Date{static_cast<uint16_t>(date.day), static_cast<uint16_t>(date.month),
              static_cast<uint16_t>(date.year)};
}

void Spinner(Scanner& scanner) {
  static constexpr char kMarks[] = {'\\', '|', '/', '-'};
  if (scanner.caches.spinner_phase == 5) scanner.caches.spinner_phase = 1;
  if (scanner.caches.spinner_phase >= 1 && scanner.caches.spinner_phase <= 4)
    scanner.given.console.Write(std::string_view(&kMarks[scanner.caches.spinner_phase - 1], 1));
  ++scanner.caches.spinner_phase;
  // Back onto the mark, so that the next one overwrites it; in column 1
  // (nothing written yet) the move to column 0 is ignored.
  scanner.given.console.MoveToColumn(scanner.given.console.Column() - 1);
  scanner.given.console.Flush();
}

namespace {

/// `dir` joined with `name` (as JoinPath does) into `path`, whose room is
/// kept from the last entry.
void PathInto(std::string_view dir, std::string_view name, std::string* path) {
  path->assign(dir);
  if (!dir.empty() && dir.back() != '/') path->push_back('/');
  path->append(name);
}

}  // namespace

void AddSingleFileEntry(Scanner& scanner, const Item& item) {
  // An item that vanished between the listing and this lookup has been sent
  // meanwhile: there is nothing to report, so it makes no entry.
  int error = 0;
  std::optional<FoundFile> found = LookUp(item, &error);
  if (!found) {
    NoteUnread(scanner, item.path, error);
    return;
  }
  if (HygieneNotes* hygiene = scanner.given.options.hygiene)
    NoteHygieneOfFile(*hygiene, item.path, item.name, item.in_zone_directory, *found);
  OutboundEntry& entry = scanner.given.table.Append();
  scanner.given.console.SetColor(kWhite);
  entry.address = item.address;
  entry.date = ItemDate(scanner, found->mtime);
  entry.waiting_since = found->mtime;
  entry.files = 1;
  entry.bytes = found->size;
  scanner.given.totals.files += 1;
}

ScanResult ScanPointDirectory(Scanner& scanner, const Item& directory,
                              const PointDirectoryListing& listing) {
  // The point directory is listed under its real name; only the naming
  // rules see it upper-cased.
  const std::string& dir = directory.path;
  NoteUnlisted(scanner, dir, listing.error);
  // Opened again to look up its items; one gone since the listing finds
  // none of them, as if they had been sent meanwhile.
  LookupDirectory opened;
  if (!listing.names.empty()) {
    if (directory.directory)
      opened.OpenIn(*directory.directory, std::string(directory.name));
    else
      opened.Open(dir);
  }
  // One item for all entries, so that its path is built in the same string.
  Item item{directory.address, {}, {}, &opened, /*in_zone_directory=*/false};
  for (size_t i = 0; i < listing.names.size(); ++i) {
    const std::string_view entry = listing.names[i];
    if (IsDotEntry(entry)) {
      Spinner(scanner);
      continue;
    }
    // The hexadecimal fields read either case.
    item.address.point = NameField(entry, 4, 4);
    PathInto(dir, entry, &item.path);
    item.name = entry;
    ScanResult r = Dispatch(scanner, KindOfItem(entry, /*in_zone_directory=*/false), item);
    if (!r.ok) return r;
  }
  return {};
}

ScanResult ScanZoneDirectory(Scanner& scanner, const std::string& dir, uint16_t zone,
                             const ZoneAreaListing& listing) {
  NoteUnlisted(scanner, dir, listing.error);
  LookupDirectory opened;
  if (!listing.names.empty()) opened.Open(dir);
  // One item for all entries, so that its path is built in the same string.
  Item item{{}, {}, {}, &opened};
  auto points = listing.point_directories.begin();
  for (size_t i = 0; i < listing.names.size(); ++i) {
    const std::string_view entry = listing.names[i];
    if (IsDotEntry(entry)) {
      Spinner(scanner);
      continue;
    }
    // The hexadecimal fields read either case.
    item.address = {zone, NameField(entry, 0, 4), NameField(entry, 4, 4), 0};
    PathInto(dir, entry, &item.path);
    item.name = entry;
    const ItemKind kind = KindOfItem(entry, /*in_zone_directory=*/true);
    ScanResult r;
    if (kind == ItemKind::kPointDirectory) {
      // The listing took the point directories by the same rule.
      assert(points != listing.point_directories.end() && points->at == i);
      r = ScanPointDirectory(scanner, item, *points++);
    } else {
      r = Dispatch(scanner, kind, item);
    }
    if (!r.ok) return r;
  }
  return {};
}

ScanResult ScanZoneArea(Scanner& scanner, size_t index, const ZoneAreaListing& listing) {
  if (index >= scanner.given.settings.zone_areas.size()) return {};
  const ZoneArea& area = scanner.given.settings.zone_areas[index];
  scanner.notes.Clear();
  if (!listing.found) {
    NoteUnlisted(scanner, area.path, listing.error);
    return {};
  }

  Spinner(scanner);
  Spinner(scanner);
  scanner.notes.zone = listing.zone;
  Spinner(scanner);
  ScanResult r = ScanZoneDirectory(scanner, area.path, listing.zone, listing);
  scanner.notes.Finish();
  // A flow file that stayed unreadable ends the run where it stands.
  if (!r.ok) return r;
  Spinner(scanner);
  scanner.given.console.SetColor(kWhite);
  return {};
}

}  // namespace quorvel
