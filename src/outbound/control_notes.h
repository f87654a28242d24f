// SPDX-License-Identifier: MIT
// What the walk notes of a zone area besides its entries and their kinds:
// the zone it found, and per address the mailer's busy, call, hold and try
// files and which listed files are missing. None of it makes an entry or a
// row, and the walk gathers it only for a report that shows it.
#pragma once

#include <fcntl.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/fido_address.h"
#include "outbound/entry.h"

namespace quorvel {

/// The mailer's record of its calls to an address (its .TRY file): how many
/// calls went well and how many failed since the counters were last reset,
/// and the text of the last call's outcome.
struct TryNote {
  std::string text;  // bytes as the mailer wrote them
  int good = 0;
  int failed = 0;
  long long at = 0;  // the file's modification time, Unix seconds
};

/// At most this many missing paths are kept per address; the rest are
/// only counted.
inline constexpr size_t kMissingKept = 100;

/// What few addresses have: a hold, a lock's age, a try file, missing
/// listed files, a flavour that is no letter.
struct RareNotes {
  /// The Unix time on the first line of its .HLD file; nothing without one
  /// or when that line holds no time.
  std::optional<int64_t> hold_until;
  /// The earliest modification time of its .BSY and .CSY files.
  std::optional<long long> busy_since;
  std::optional<TryNote> last_try;
  /// The first kMissingKept paths that its flow files list but that do not
  /// exist, in listing order, and how many there are in all.
  std::vector<std::string> missing;
  int64_t missing_count = 0;
  /// The flavours of its flow files and packets that are no letter from
  /// "a" to "z" (those are kept beside the entries), sorted, each once.
  std::string flavours;
  /// An empty flow file of a flavour but hold asks the mailer to call.
  bool poll = false;
};

/// The notes of one address beyond its entries' kinds: its mailer's lock
/// files, and behind one pointer, made when first needed, the rest.
struct ControlNotes {
  ControlNotes() = default;
  ControlNotes(const ControlNotes& other);
  ControlNotes& operator=(const ControlNotes& other);
  ControlNotes(ControlNotes&&) noexcept = default;
  ControlNotes& operator=(ControlNotes&&) noexcept = default;

  bool busy = false;  // a .BSY file: a mailer is talking to it
  bool call = false;  // a .CSY file: a mailer is calling it

  bool has_rare() const { return rare_ != nullptr; }
  /// The rare notes; empty ones when none were made.
  const RareNotes& rare() const;
  /// The rare notes, made empty when there are none yet.
  RareNotes& rare();

 private:
  std::unique_ptr<RareNotes> rare_;
};

/// The Unix time on the first line of the hold file at `path` (from the
/// directory `dir_fd`: decimal digits between blanks); nothing when it
/// cannot be read or holds none.
/// With `error`, a hold or try file that is there but could not be opened
/// or read (EACCES, EIO) sets it to the errno; not there, another user's
/// link, no regular file and a file too large set nothing.
std::optional<int64_t> ReadHoldTime(const std::string& path, int dir_fd = AT_FDCWD,
                                    int* error = nullptr);

/// The try file at `path` (from the directory `dir_fd`): two 16-bit
/// little-endian counters (good calls, then failed calls), one length byte
/// and that many bytes of text, and nothing more. Nothing when it cannot be
/// read or is shorter, longer or otherwise not of that form.
std::optional<TryNote> ReadTryNote(const std::string& path, int dir_fd = AT_FDCWD,
                                   int* error = nullptr);

/// How an address's hold file stands at a moment: none, held (its time
/// lies ahead), or a hold that has ended (its time has passed; the mailer
/// calls again and removes the file then).
enum class HoldState { kNone, kHeld, kEnded };

/// The state of the hold until `hold_until` at `now` (Unix seconds).
HoldState HoldStateAt(const std::optional<int64_t>& hold_until, long long now);

/// Whether a try file's text tells of a good session: binkd writes one
/// beginning with the exact bytes "CONNECT" ("CONNECT/BND"), and the reason
/// of a failed call otherwise ("Connection refused", "Bad password").
bool TellsOfGoodSession(std::string_view text);

/// Whether the last call that the try file tells of failed: failed calls
/// since the last good one, or a text that is no good session's. When
/// binkd puts an address on hold after failed calls it zeroes both
/// counters, and only the text still tells of the failure.
bool LastCallFailed(const TryNote& note);

/// Whether a flow file of `flavour` (its letter, lower case) and `size`
/// bytes is a pending poll: an empty one of any flavour but hold asks the
/// mailer to call with nothing to send.
bool IsPendingPoll(char flavour, int64_t size);

/// The notes of a zone area's addresses. The walk meets the addresses in
/// listing order and the report looks each up again, so they stay in one
/// open-addressed table of indices over notes kept in blocks: no
/// allocation per address, no copy of them all when the table grows (a
/// hub's peak memory holds them once), and notes found stay where they are
/// while more addresses are noted.
class AreaNotes {
 public:
  /// The zone of the zone directory; nothing when it was not found.
  std::optional<uint16_t> zone;

  void Clear();
  /// Where an item notes what it finds of `address`. The notes wait in a
  /// batch with those of the items before it and are added to the table
  /// when the batch is full or at Finish: added together, between system
  /// calls, their lookups in a table far larger than the cache overlap.
  /// The reference holds until notes of another address are asked for.
  ControlNotes& Note(const FidoAddress& address);
  /// Adds the batch to the table: the walk's last step in a zone area,
  /// before its notes are looked up.
  void Finish();

  /// The notes of `address`, or nullptr.
  const ControlNotes* Find(const FidoAddress& address) const;
  size_t size() const;
  /// Calls `visit(address, notes)` for every address with notes, in the
  /// order they were first noted.
  template <typename Visit>
  void ForEach(Visit&& visit) const {
    for (uint32_t i = 0; i < keys_.size(); ++i) visit(AddressOfKey(keys_[i]), At(i));
  }

 private:
  friend class EntryNotes;
  static constexpr uint32_t kBlockShift = 10;
  static constexpr uint32_t kBlock = 1u << kBlockShift;
  /// How many items' notes wait to be added at once.
  static constexpr size_t kBatch = 256;

  struct Pending {
    FidoAddress address;
    ControlNotes notes;
  };

  /// The notes of `address` in the table, made empty when there are none yet.
  ControlNotes& For(const FidoAddress& address);
  ControlNotes& At(uint32_t i) { return blocks_[i >> kBlockShift][i & (kBlock - 1)]; }
  const ControlNotes& At(uint32_t i) const { return blocks_[i >> kBlockShift][i & (kBlock - 1)]; }
  size_t Home(uint64_t key) const {
    // The keys of a net differ in their low bits only: a multiplicative
    // hash spreads them over the whole table.
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  /// Starts to bring the table's slot of `address` into the cache.
  void PrefetchSlot(const FidoAddress& address) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[Home(AddressKey(address))]);
  }
  /// Starts to bring the key and the notes in the home slot of `address`
  /// into the cache, once the slot is there.
  void PrefetchNotes(const FidoAddress& address) const;
  /// Starts to bring both cache lines of `notes` in.
  static void PrefetchLines(const ControlNotes& notes);
  /// The slot that holds `key`, or the empty slot where it belongs.
  size_t SlotOf(uint64_t key) const;
  void Grow();

  std::vector<uint64_t> keys_;  // of the notes at each index
  std::vector<std::unique_ptr<ControlNotes[]>> blocks_;
  std::vector<uint32_t> slots_;   // index + 1 of the notes, 0 for none
  unsigned shift_ = 64;           // 64 - log2 of slots_.size()
  std::vector<Pending> pending_;  // the batch, not yet in the table
};

/// The notes of a table's entries, asked for by the entry's position. They
/// are looked up a batch at a time, whose lookups overlap: the notes of a
/// hub's rows lie anywhere in memory, and one at a time each would wait for
/// its own.
class EntryNotes {
 public:
  /// `notes` finished and `entries` left as they are while this is asked.
  EntryNotes(const AreaNotes& notes, const std::vector<OutboundEntry>& entries)
      : notes_(notes), entries_(entries) {}
  /// The notes of entry `index`'s address (nullptr: none).
  const ControlNotes* operator[](size_t index);

 private:
  static constexpr size_t kBatch = 64;

  const AreaNotes& notes_;
  const std::vector<OutboundEntry>& entries_;
  size_t first_ = 0;  // the entry of found_[0]
  size_t count_ = 0;  // how many of found_ are looked up
  const ControlNotes* found_[kBatch] = {};
};

/// Adds what a later item noted of an address (`later`, taken) to what the
/// items before it noted (`notes`), as if that item had noted it there:
/// locks and flavours join, the later hold and the later try hold,
/// the earlier lock time holds, and missing files follow in their order up
/// to kMissingKept.
void MergeNotes(ControlNotes& notes, ControlNotes&& later);

}  // namespace quorvel
