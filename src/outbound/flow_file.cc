// SPDX-License-Identifier: MIT
#include "outbound/flow_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "outbound/hygiene.h"
#include "outbound/item_names.h"
#include "platform/console.h"
#include "platform/dir_search.h"
#include "platform/timing.h"
#include "platform/warning.h"

namespace quorvel {
namespace {

constexpr int kWaitCycles = 20;
constexpr int kFrameMs = 25;

/// The four frames of the waiting message; the first character turns.
constexpr std::string_view kWaitMessages[] = {
    "\\ Fileaccess denied (Network?) * waiting for ",
    "| Fileaccess denied (Network?) * waiting for ",
    "/ Fileaccess denied (Network?) * waiting for ",
    "- Fileaccess denied (Network?) * waiting for ",
};

/// True when the open failed because there is no flow file to wait for:
/// the mailer sent and removed it after the listing, or the name belongs to
/// something that is not a regular file (a socket gives ENXIO, other
/// special files other reasons). Waiting cannot change either.
bool IsGone(int error, const std::string& path) {
  // Another user's hard link counts as nothing there, as that user's
  // symbolic link does.
  if (error == ENOENT || error == ENOTDIR || error == ELOOP || error == ENODEV || error == EISDIR ||
      error == ENXIO || error == ENAMETOOLONG || error == kRefusedHardLink)
    return true;
  std::optional<FoundFile> found = FindExact(path, SearchMask::kEverything);
  return !found || !found->is_regular;
}

OpenResult OpenFlowFile(Scanner& scanner, const Item& item, LineReader* reader) {
  if (scanner.given.open_flow_file) return scanner.given.open_flow_file(item.path, reader);
  // From the listed directory, the name alone: no walk along the path.
  if (item.directory) return reader->OpenIn(item.directory->fd(), std::string(item.name));
  return reader->Open(item.path);
}

/// One cycle of 80 frames, two seconds in all.
void WaitCycle(Console& console, Timing& timing) {
  for (int k = 20; k >= 1; --k) {
    char seconds[16];
    std::snprintf(seconds, sizeof seconds, "%5.2f", k * 0.25);
    for (std::string_view message : kWaitMessages) {
      console.Write(message);
      console.Write(seconds);
      console.Write(" ms !");
      console.Flush();
      timing.Wait(kFrameMs);
      console.MoveToColumn(1);
    }
  }
}

/// Blanks the waiting message out once the wait is over.
void ClearWaitLine(Console& console) {
  console.Write("-" + std::string(67, ' '));
  console.MoveToColumn(1);
  console.Flush();
}

enum class Opened { kOpen, kGone, kUnreadable };

/// Opens the flow file, waiting up to 20 cycles while it exists but cannot
/// be opened. `error` holds the last reason when it stays unreadable.
Opened OpenWithWaiting(Scanner& scanner, const Item& item, LineReader* reader, int* error) {
  const std::string& path = item.path;
  OpenResult r = OpenFlowFile(scanner, item, reader);
  if (r.ok()) return Opened::kOpen;
  // A link the rule lets the run follow that loops is there and cannot be
  // read: told, and the run goes on without it (waiting cannot mend it).
  if (r.error == ELOOP && !r.link) scanner.given.warnings.Cannot("read", path, r.error);
  if (IsGone(r.error, path)) return Opened::kGone;
  if (scanner.given.options.locked_flow_file != LockedFlowFile::kWait) {
    *error = r.error;
    return Opened::kUnreadable;
  }
  for (int cycle = 1; cycle <= kWaitCycles; ++cycle) {
    WaitCycle(scanner.given.console, scanner.given.timing);
    r = OpenFlowFile(scanner, item, reader);
    if (r.ok() || IsGone(r.error, path)) {
      ClearWaitLine(scanner.given.console);
      return r.ok() ? Opened::kOpen : Opened::kGone;
    }
  }
  *error = r.error;
  return Opened::kUnreadable;
}

/// A line that the mailer passes over ("~" sent already, "!" skipped):
/// its file is not waiting to be sent, found or not.
bool IsSkippedLine(std::string_view path) { return path[0] == '~' || path[0] == '!'; }

void NoteMissing(ControlNotes& notes, std::string_view path) {
  RareNotes& rare = notes.rare();
  if (rare.missing.size() < kMissingKept) rare.missing.emplace_back(path);
  ++rare.missing_count;
}

/// The entry of a flow file that cannot be read now: its address, the
/// flow file's date, nothing counted, and the mark that its row shows.
void MarkLocked(Scanner& scanner, const Item& item, size_t position) {
  OutboundEntry& entry = scanner.given.table.entries[position];
  entry.address = item.address;
  entry.locked = true;
  const int dir_fd = item.directory ? item.directory->fd() : AT_FDCWD;
  const std::string name = item.directory ? std::string(item.name) : item.path;
  if (std::optional<long long> mtime = ModificationTime(name, dir_fd))
    entry.date = ItemDate(scanner, *mtime);
}

}  // namespace

std::optional<std::string_view> ListedPath(std::string_view line) {
  // Directives before the path: "#" truncate, "^" and "-" delete after
  // sending, "@" send as is. "~" and "!" (skip the line) stay part of the
  // path, so such lines find nothing.
  size_t start = line.find_first_not_of(" #^-@");
  if (start == std::string_view::npos) return std::nullopt;
  std::string_view path = line.substr(start);
  if (path.size() <= 1) return std::nullopt;
  return path.substr(0, kMaxLineLength);
}

ScanResult ReadFlowFile(Scanner& scanner, const Item& item) {
  // The entry takes its place in the table now, before any waiting.
  const size_t position = scanner.given.table.size();
  scanner.given.table.Append();

  LineReader& reader = scanner.caches.flow_reader;
  int error = 0;
  switch (OpenWithWaiting(scanner, item, &reader, &error)) {
    case Opened::kOpen: break;
    case Opened::kGone: scanner.given.table.DropLast(); return {};
    case Opened::kUnreadable:
      switch (scanner.given.options.locked_flow_file) {
        case LockedFlowFile::kWait:
        case LockedFlowFile::kFail: return ScanResult{false, item.path, error};
        case LockedFlowFile::kShow: MarkLocked(scanner, item, position); return {};
        case LockedFlowFile::kTell:
          scanner.given.table.DropLast();
          scanner.given.warnings.Cannot("read", item.path, error);
          return {};
      }
      return {};
  }

  // The flow file's own date, from the file as it was opened.
  const Date self = ItemDate(scanner, reader.modified());
  if (scanner.given.options.keep_notes && IsPendingPoll(FlavourOf(item.name), reader.size()))
    NotesOf(scanner, item.address)->rare().poll = true;

  int64_t files = 0;
  int64_t bytes = 0;
  int64_t waiting_since = reader.modified();
  HygieneNotes* hygiene = scanner.given.options.hygiene;
  ListedCount listed_count;
  // The address's notes, looked up at the first thing to note.
  ControlNotes* notes = nullptr;
  auto noted = [&]() -> ControlNotes& {
    if (!notes) notes = NotesOf(scanner, item.address);
    return *notes;
  };
  std::string_view line;
  // A flow file that was empty when it was opened lists nothing: no read
  // to learn that (a hub's outbound holds many).
  while (reader.size() > 0 && reader.ReadLine(&line)) {
    std::optional<std::string_view> path = ListedPath(line);
    if (!path) continue;
    // A path with wildcards stands for its first match only.
    std::optional<FoundFile> listed =
        scanner.caches.listed_files.Find(*path, SearchMask::kEverything);
    if (hygiene)
      NoteHygieneOfListedLine(*hygiene, *path, listed ? &*listed : nullptr, &listed_count);
    if (!listed) {
      if (scanner.given.options.keep_notes && !IsSkippedLine(*path)) NoteMissing(noted(), *path);
      continue;
    }
    if (listed->size == 0) continue;
    ++files;
    bytes += listed->size;
    waiting_since = std::min<int64_t>(waiting_since, listed->mtime);
    scanner.given.totals.bytes += listed->size;
    if (scanner.given.options.keep_notes) {
      ItemKinds& kinds = scanner.given.table.kinds[position].kinds;
      KindCount& kind = IsMailBundleName(listed->name) ? kinds.echomail : kinds.files;
      kind.files += 1;
      kind.bytes += listed->size;
    }
  }
  // A wildcard's directory whose listing failed part way is told (once a
  // run); its names before the failure were matched.
  std::string unlisted;
  int unlisted_error = 0;
  while (scanner.caches.listed_files.TakeFailure(&unlisted, &unlisted_error))
    scanner.given.warnings.Cannot("list", unlisted, unlisted_error);
  while (scanner.caches.listed_files.TakeReadFailure(&unlisted, &unlisted_error))
    scanner.given.warnings.Cannot("read", unlisted, unlisted_error);
  // A read that failed part way would leave files and bytes out unseen:
  // the run ends as for a flow file that stays unreadable.
  if (int failed = reader.error()) {
    reader.Close();
    return ScanResult{false, item.path, failed};
  }
  if (hygiene)
    NoteHygieneOfFlowFile(*hygiene, item.path, reader.modified(), reader.size(), listed_count);
  reader.Close();

  OutboundEntry& entry = scanner.given.table.entries[position];
  entry.date = self;
  // Nothing to send: the entry keeps address 0:0/0.0 and never shows as a
  // row, but it still makes the zone area's bar appear.
  if (bytes == 0) return {};
  entry.address = item.address;
  entry.files = files;
  entry.bytes = bytes;
  entry.waiting_since = waiting_since;
  scanner.given.console.SetColor(kWhite);
  scanner.given.totals.files += files;
  return {};
}

}  // namespace quorvel
