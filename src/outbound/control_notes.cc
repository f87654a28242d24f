// SPDX-License-Identifier: MIT
#include "outbound/control_notes.h"

#include <algorithm>
#include <bit>

#include "platform/line_reader.h"
#include "platform/small_file.h"

namespace quorvel {
namespace {

// The last second of the year 9999: a later "time" is no time a mailer
// wrote, and it could not be shown as a four-digit year.
constexpr int64_t kLatestHoldTime = 253402300799;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<int64_t> ReadHoldTime(const std::string& path, int dir_fd) {
  LineReader reader;
  if (!reader.OpenIn(dir_fd, path).ok()) return std::nullopt;
  std::string line;
  if (!reader.ReadLine(&line)) return std::nullopt;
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

std::optional<TryNote> ReadTryNote(const std::string& path, int dir_fd) {
  constexpr size_t kHead = 5;  // two counters and the length byte
  SmallFile file;
  if (!ReadSmallFile(path, kHead + 255, &file, dir_fd).ok()) return std::nullopt;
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

void AreaNotes::Clear() {
  zone.reset();
  keys_.clear();
  blocks_.clear();
  slots_.clear();
  shift_ = 64;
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

void AreaNotes::FindEach(const OutboundEntry* entries, size_t count,
                         const ControlNotes** notes) const {
  for (size_t i = 0; i < count; ++i) PrefetchSlot(entries[i].address);
  for (size_t i = 0; i < count; ++i) {
    const ControlNotes* found = Find(entries[i].address);
    notes[i] = found;
    if (found) PrefetchLines(*found);  // the caller reads them soon
  }
}

ControlNotes::ControlNotes(const ControlNotes& other)
    : kinds(other.kinds),
      busy(other.busy),
      call(other.call),
      flavour_count_(other.flavour_count_),
      rare_(other.rare_ ? std::make_unique<RareNotes>(*other.rare_) : nullptr) {
  std::copy(std::begin(other.flavour_letters_), std::end(other.flavour_letters_),
            flavour_letters_);
}

ControlNotes& ControlNotes::operator=(const ControlNotes& other) {
  if (this != &other) *this = ControlNotes(other);
  return *this;
}

std::string_view ControlNotes::flavours() const {
  if (flavour_count_ <= kFlavoursInline) return {flavour_letters_, flavour_count_};
  return rare_->flavours;
}

void ControlNotes::set_flavours(std::string_view letters) {
  if (letters.size() <= kFlavoursInline) {
    std::copy(letters.begin(), letters.end(), flavour_letters_);
    flavour_count_ = static_cast<uint8_t>(letters.size());
    if (rare_) rare_->flavours.clear();
    return;
  }
  rare().flavours.assign(letters);
  flavour_count_ = kFlavoursInline + 1;
}

const RareNotes& ControlNotes::rare() const {
  static const RareNotes kNone;
  return rare_ ? *rare_ : kNone;
}

RareNotes& ControlNotes::rare() {
  if (!rare_) rare_ = std::make_unique<RareNotes>();
  return *rare_;
}

void AddFlavour(ControlNotes& notes, char flavour) {
  const std::string_view f = notes.flavours();
  size_t at = 0;
  while (at < f.size() && static_cast<unsigned char>(f[at]) < static_cast<unsigned char>(flavour))
    ++at;
  if (at < f.size() && f[at] == flavour) return;
  if (f.size() < ControlNotes::kFlavoursInline) {
    // Most addresses: the letters stay in place, no text is made.
    char letters[ControlNotes::kFlavoursInline];
    std::copy(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(at), letters);
    letters[at] = flavour;
    std::copy(f.begin() + static_cast<std::ptrdiff_t>(at), f.end(), letters + at + 1);
    notes.set_flavours(std::string_view(letters, f.size() + 1));
    return;
  }
  std::string letters(f);
  letters.insert(at, 1, flavour);
  notes.set_flavours(letters);
}

void MergeNotes(ControlNotes& notes, ControlNotes&& later) {
  auto add = [](KindCount& to, const KindCount& from) {
    to.files += from.files;
    to.bytes += from.bytes;
  };
  add(notes.kinds.netmail, later.kinds.netmail);
  add(notes.kinds.echomail, later.kinds.echomail);
  add(notes.kinds.files, later.kinds.files);
  notes.kinds.requests += later.kinds.requests;
  notes.busy = notes.busy || later.busy;
  notes.call = notes.call || later.call;
  for (char f : later.flavours()) AddFlavour(notes, f);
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
}

}  // namespace quorvel
