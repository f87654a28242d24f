// SPDX-License-Identifier: MIT
// The fixed parts of a report's record (names of members, numbers, dates,
// true and false) put together on the stack and appended to the text at
// once: the JSON report and the web page write one such record for every
// row, and a hub's outbound has many.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/fido_address.h"
#include "base/right_aligned.h"

namespace quorvel {

/// Whatever is added between two AppendTo() stays within the room (1024
/// bytes, a record's fixed parts): a text of unbounded length goes to the
/// text directly, after an AppendTo().
class TextPiece {
 public:
  TextPiece& operator<<(std::string_view s) {
    Take(s.size());
    // An empty view may have no data, which memcpy must not be given.
    if (!s.empty()) std::memcpy(at_, s.data(), s.size());
    at_ += s.size();
    return *this;
  }
  TextPiece& operator<<(char c) {
    Take(1);
    *at_++ = c;
    return *this;
  }
  void Number(int64_t value) { RightAligned(value, 0); }
  /// `value` in decimal with `fill` in front to `width` characters, never
  /// cut (as AppendRightAligned gives it).
  void RightAligned(int64_t value, size_t width, char fill = ' ') {
    Take(std::max(width, kWidestNumber));
    at_ = PutRightAligned(at_, value, width, fill);
  }
  /// The address as "Z:N/F.P", the text AppendAddressString gives.
  void Address(const FidoAddress& a) {
    Number(a.zone);
    *this << ':';
    Number(a.net);
    *this << '/';
    Number(a.node);
    *this << '.';
    Number(a.point);
  }
  void Bool(bool value) { *this << (value ? std::string_view("true") : std::string_view("false")); }
  /// Where the next byte goes, for Fit().
  size_t size() const { return static_cast<size_t>(at_ - room_); }
  /// What was added since `mark` (a size()) cut or filled with blanks to
  /// `width` bytes.
  void Fit(size_t mark, size_t width) {
    assert(mark <= size());
    const size_t added = size() - mark;
    if (added < width)
      Blanks(width - added, ' ');
    else
      at_ = room_ + mark + width;
  }
  void AppendTo(std::string& out) {
    out.append(room_, size());
    at_ = room_;
  }

 private:
  /// Asserts the room for `count` more bytes.
  void Take(size_t count) const {
    assert(count <= sizeof room_ - size() && "a record's fixed parts fit the piece");
    (void)count;
  }
  void Blanks(size_t count, char fill) {
    Take(count);
    std::memset(at_, fill, count);
    at_ += count;
  }

  char room_[1024];
  char* at_ = room_;
};

}  // namespace quorvel
