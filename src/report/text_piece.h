// SPDX-License-Identifier: MIT
// The fixed parts of a report's record (names of members, numbers, dates,
// true and false) put together on the stack and appended to the text at
// once: the JSON report and the web page write one such record for every
// row, and a hub's outbound has many.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "base/fido_address.h"

namespace quorvel {

/// Whatever is added between two AppendTo() stays far below the room (1024
/// bytes, a record's fixed parts with a name): a text of unbounded length
/// goes to the text directly, after an AppendTo().
class TextPiece {
 public:
  /// Room for any int64_t in decimal.
  static constexpr size_t kDigitsRoom = 24;

  TextPiece& operator<<(std::string_view s) {
    // An empty view may have no data, which memcpy must not be given; for
    // a literal the test costs nothing.
    if (!s.empty()) std::memcpy(at_, s.data(), s.size());
    at_ += s.size();
    return *this;
  }
  TextPiece& operator<<(char c) {
    *at_++ = c;
    return *this;
  }
  void Number(int64_t value) {
    // Most counts of a record are a single digit, most often 0.
    if (static_cast<uint64_t>(value) < 10) {
      *at_++ = static_cast<char>('0' + value);
      return;
    }
    at_ += Decimal(at_, value);
  }
  /// `value` in decimal with `fill` in front to `width` characters, never
  /// cut (as AppendRightAligned gives it).
  void RightAligned(int64_t value, size_t width, char fill = ' ') {
    if (static_cast<uint64_t>(value) < 10) {
      for (size_t i = 1; i < width; ++i) *at_++ = fill;
      *at_++ = static_cast<char>('0' + value);
      return;
    }
    char digits[kDigitsRoom] = {};  // all of it is copied
    const size_t length = Decimal(digits, value);
    for (size_t i = length; i < width; ++i) *at_++ = fill;
    Digits(digits, length);
  }
  /// Writes `value` in decimal at `to`, which has kDigitsRoom bytes of
  /// room; gives its length.
  static size_t Decimal(char* to, int64_t value) {
    // Most numbers of a record (an address's parts, a size, a year) have
    // at most five digits: two at a time from a table.
    if (static_cast<uint64_t>(value) >= 100000)
      return static_cast<size_t>(std::to_chars(to, to + kDigitsRoom, value).ptr - to);
    auto v = static_cast<uint32_t>(value);
    if (v < 10) {
      to[0] = static_cast<char>('0' + v);
      return 1;
    }
    if (v < 100) {
      Pair(to, v);
      return 2;
    }
    if (v < 1000) {
      to[0] = static_cast<char>('0' + v / 100);
      Pair(to + 1, v % 100);
      return 3;
    }
    if (v < 10000) {
      Pair(to, v / 100);
      Pair(to + 2, v % 100);
      return 4;
    }
    to[0] = static_cast<char>('0' + v / 10000);
    v %= 10000;
    Pair(to + 1, v / 100);
    Pair(to + 3, v % 100);
    return 5;
  }
  /// The first `length` bytes of a number's `digits`, all of whose room is
  /// copied: a copy of known size is a few moves, and the piece's room
  /// takes what lies beyond its end.
  void Digits(const char (&digits)[kDigitsRoom], size_t length) {
    std::memcpy(at_, digits, kDigitsRoom);
    at_ += length;
  }
  /// The address as "Z:N/F.P", the text AppendAddressString gives.
  void Address(const FidoAddress& a) {
    Number(a.zone);
    *at_++ = ':';
    Number(a.net);
    *at_++ = '/';
    Number(a.node);
    *at_++ = '.';
    Number(a.point);
  }
  void Bool(bool value) { *this << (value ? std::string_view("true") : std::string_view("false")); }
  /// Where the next byte goes, for Fit().
  size_t size() const { return static_cast<size_t>(at_ - room_); }
  /// What was added since `mark` (a size()) cut or filled with blanks to
  /// `width` bytes.
  void Fit(size_t mark, size_t width) {
    char* const end = room_ + mark + width;
    // The columns' widths are below kBlanks: one copy of known size fills
    // them, and the room takes what lies beyond.
    if (at_ < end && end - at_ <= static_cast<ptrdiff_t>(sizeof kBlanks))
      std::memcpy(at_, kBlanks, sizeof kBlanks);
    else
      while (at_ < end) *at_++ = ' ';
    at_ = end;
  }
  void AppendTo(std::string& out) {
    out.append(room_, size());
    at_ = room_;
  }

 private:
  /// The two digits of `v` (below 100).
  static void Pair(char* to, uint32_t v) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    std::memcpy(to, kPairs + 2 * v, 2);
  }

  static constexpr char kBlanks[32] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                       ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                       ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

  char room_[1024];
  char* at_ = room_;
};

}  // namespace quorvel
