// SPDX-License-Identifier: MIT
#include "outbound/control_notes.h"

#include <algorithm>

#include "platform/line_reader.h"
#include "platform/small_file.h"

namespace quorvel {
namespace {

// The last second of the year 9999: a later "time" is no time a mailer
// wrote, and it could not be shown as a four-digit year.
constexpr int64_t kLatestHoldTime = 253402300799;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<int64_t> ReadHoldTime(const std::string& path) {
  LineReader reader;
  if (!reader.Open(path).ok()) return std::nullopt;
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

std::optional<TryNote> ReadTryNote(const std::string& path) {
  constexpr size_t kHead = 5;  // two counters and the length byte
  SmallFile file;
  if (!ReadSmallFile(path, kHead + 255, &file).ok()) return std::nullopt;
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

std::vector<FidoAddress> AreaNotes::Addresses() const {
  std::vector<uint64_t> keys;
  keys.reserve(by_address_.size());
  for (const auto& [key, notes] : by_address_) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  std::vector<FidoAddress> addresses;
  for (uint64_t k : keys) addresses.push_back(AddressOfKey(k));
  return addresses;
}

void AreaNotes::Clear() {
  zone.reset();
  by_address_.clear();
}

ControlNotes& AreaNotes::For(const FidoAddress& address) { return by_address_[AddressKey(address)]; }

const ControlNotes* AreaNotes::Find(const FidoAddress& address) const {
  auto it = by_address_.find(AddressKey(address));
  return it == by_address_.end() ? nullptr : &it->second;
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
  std::string letters(f);
  letters.insert(at, 1, flavour);
  notes.set_flavours(letters);
}

}  // namespace quorvel
