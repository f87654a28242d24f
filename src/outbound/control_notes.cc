// SPDX-License-Identifier: MIT
#include "outbound/control_notes.h"

#include <cerrno>

#include <algorithm>
#include <bit>
#include <cassert>
#include <utility>

#include "platform/line_reader.h"
#include "platform/small_file.h"

namespace quorvel {
namespace {

// The last second of the year 9999: a later "time" is no time a mailer
// wrote, and it could not be shown as a four-digit year.
constexpr int64_t kLatestHoldTime = 253402300799;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

/// The errno of an open that found a control file there but could not read
/// it, or 0 (see ReadHoldTime).
int UnreadableError(const OpenResult& opened) {
  const int e = opened.error;
  if (opened.ok() || opened.link || MeansNotThere(e) || e == kRefusedHardLink || e == ENODEV ||
      e == EISDIR || e == ENXIO || e == EFBIG)
    return 0;
  return e;
}

}  // namespace

std::optional<int64_t> ReadHoldTime(const std::string& path, int dir_fd, int* error) {
  LineReader reader;
  const OpenResult opened = reader.OpenIn(dir_fd, path);
  if (!opened.ok()) {
    if (error) *error = UnreadableError(opened);
    return std::nullopt;
  }
  std::string line;
  if (!reader.ReadLine(&line)) {
    if (error) *error = reader.error();
    return std::nullopt;
  }
  size_t at = 0;
  while (at < line.size() && IsBlank(line[at])) ++at;
  size_t end = line.size();
  while (end > at && IsBlank(line[end - 1])) --end;
  if (at == end) return std::nullopt;
  int64_t value = 0;
  for (size_t i = at; i < end; ++i) {
    const char c = line[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > kLatestHoldTime) return std::nullopt;
  }
  return value;
}

std::optional<TryNote> ReadTryNote(const std::string& path, int dir_fd, int* error) {
  constexpr size_t kHead = 5;  // two counters and the length byte
  SmallFile file;
  const OpenResult opened = ReadSmallFile(path, kHead + 255, &file, dir_fd);
  if (!opened.ok()) {
    if (error) *error = UnreadableError(opened);
    return std::nullopt;
  }
  const std::string& b = file.bytes;
  if (b.size() < kHead) return std::nullopt;
  auto byte = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
  if (b.size() != kHead + byte(4)) return std::nullopt;
  TryNote note;
  note.good = byte(0) | byte(1) << 8;
  note.failed = byte(2) | byte(3) << 8;
  note.text = b.substr(kHead);
  note.at = file.modified;
  return note;
}

HoldState HoldStateAt(const std::optional<int64_t>& hold_until, long long now) {
  if (!hold_until) return HoldState::kNone;
  return *hold_until > now ? HoldState::kHeld : HoldState::kEnded;
}

bool TellsOfGoodSession(std::string_view text) { return text.starts_with("CONNECT"); }

bool LastCallFailed(const TryNote& note) {
  return note.failed > 0 || !TellsOfGoodSession(note.text);
}

bool IsPendingPoll(char flavour, int64_t size) { return size == 0 && flavour != 'h'; }

void AreaNotes::Clear() {
  zone.reset();
  keys_.clear();
  blocks_.clear();
  slots_.clear();
  shift_ = 64;
  pending_.clear();
}

ControlNotes& AreaNotes::Note(const FidoAddress& address) {
  // An item notes one address, often more than once.
  if (!pending_.empty() && pending_.back().address == address) return pending_.back().notes;
  if (pending_.size() >= kBatch) Finish();
  pending_.push_back({address, ControlNotes()});
  return pending_.back().notes;
}

void AreaNotes::Finish() {
  // First every address's slot, then its key and notes, with no system
  // call in between to push them out of the cache again; then the merge.
  for (const Pending& p : pending_) PrefetchSlot(p.address);
  for (const Pending& p : pending_) PrefetchNotes(p.address);
  for (Pending& p : pending_) MergeNotes(For(p.address), std::move(p.notes));
  pending_.clear();
}

size_t AreaNotes::size() const {
  assert(pending_.empty() && "the walk finishes its notes before they are counted");
  return keys_.size();
}

size_t AreaNotes::SlotOf(uint64_t key) const {
  const size_t mask = slots_.size() - 1;
  size_t slot = Home(key);
  while (slots_[slot] != 0 && keys_[slots_[slot] - 1] != key) slot = (slot + 1) & mask;
  return slot;
}

void AreaNotes::Grow() {
  const size_t size = slots_.empty() ? 64 : slots_.size() * 2;
  slots_.assign(size, 0);
  shift_ = 64 - static_cast<unsigned>(std::countr_zero(size));
  for (uint32_t i = 0; i < keys_.size(); ++i) slots_[SlotOf(keys_[i])] = i + 1;
}

ControlNotes& AreaNotes::For(const FidoAddress& address) {
  const uint64_t key = AddressKey(address);
  // At most half full, so that a search ends soon at an empty slot.
  if ((keys_.size() + 1) * 2 > slots_.size()) Grow();
  const size_t slot = SlotOf(key);
  if (slots_[slot] != 0) return At(slots_[slot] - 1);
  const auto index = static_cast<uint32_t>(keys_.size());
  if ((index & (kBlock - 1)) == 0) blocks_.push_back(std::make_unique<ControlNotes[]>(kBlock));
  keys_.push_back(key);
  slots_[slot] = index + 1;
  return At(index);
}

const ControlNotes* AreaNotes::Find(const FidoAddress& address) const {
  assert(pending_.empty() && "the walk finishes its notes before they are looked up");
  if (slots_.empty()) return nullptr;
  const uint32_t index = slots_[SlotOf(AddressKey(address))];
  return index == 0 ? nullptr : &At(index - 1);
}

void AreaNotes::PrefetchLines(const ControlNotes& notes) {
  // Notes may straddle two cache lines.
  const char* bytes = reinterpret_cast<const char*>(&notes);
  __builtin_prefetch(bytes);
  __builtin_prefetch(bytes + sizeof(ControlNotes) - 1);
}

void AreaNotes::PrefetchNotes(const FidoAddress& address) const {
  if (slots_.empty()) return;
  const uint32_t index = slots_[Home(AddressKey(address))];
  if (index == 0) return;
  __builtin_prefetch(&keys_[index - 1]);
  PrefetchLines(At(index - 1));
}

const ControlNotes* EntryNotes::operator[](size_t index) {
  assert(index < entries_.size());
  if (index - first_ >= count_) {
    // A batch from `index` on: first every slot, then the notes found.
    first_ = index;
    count_ = std::min(kBatch, entries_.size() - index);
    for (size_t i = 0; i < count_; ++i) notes_.PrefetchSlot(entries_[first_ + i].address);
    for (size_t i = 0; i < count_; ++i) {
      found_[i] = notes_.Find(entries_[first_ + i].address);
      if (found_[i]) AreaNotes::PrefetchLines(*found_[i]);  // the caller reads them soon
    }
  }
  return found_[index - first_];
}

ControlNotes::ControlNotes(const ControlNotes& other)
    : busy(other.busy),
      call(other.call),
      rare_(other.rare_ ? std::make_unique<RareNotes>(*other.rare_) : nullptr) {}

ControlNotes& ControlNotes::operator=(const ControlNotes& other) {
  if (this != &other) *this = ControlNotes(other);
  return *this;
}

const RareNotes& ControlNotes::rare() const {
  static const RareNotes kNone;
  return rare_ ? *rare_ : kNone;
}

RareNotes& ControlNotes::rare() {
  if (!rare_) rare_ = std::make_unique<RareNotes>();
  return *rare_;
}

void MergeNotes(ControlNotes& notes, ControlNotes&& later) {
  notes.busy = notes.busy || later.busy;
  notes.call = notes.call || later.call;
  if (!later.has_rare()) return;
  RareNotes& from = later.rare();
  RareNotes& to = notes.rare();
  if (from.hold_until && (!to.hold_until || *from.hold_until > *to.hold_until))
    to.hold_until = from.hold_until;
  if (from.busy_since && (!to.busy_since || *from.busy_since < *to.busy_since))
    to.busy_since = from.busy_since;
  if (from.last_try && (!to.last_try || from.last_try->at > to.last_try->at))
    to.last_try = std::move(from.last_try);
  for (std::string& path : from.missing) {
    if (to.missing.size() >= kMissingKept) break;
    to.missing.push_back(std::move(path));
  }
  to.missing_count += from.missing_count;
  to.poll = to.poll || from.poll;
  for (char f : from.flavours) AddFlavour(to.flavours, f);
}

}  // namespace quorvel
