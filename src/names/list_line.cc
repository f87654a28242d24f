// SPDX-License-Identifier: MIT
#include "names/list_line.h"

#include <cstring>

#include "config/config_reader.h"
#include "text/screen_text.h"

namespace quorvel {
namespace {

// The first field names the kind of a line. A line without a comma is one
// field as a whole.
std::string_view FirstField(std::string_view line) { return CutAtComma(line); }

std::string_view ThirdField(std::string_view line) {
  return CutAtComma(DropThroughComma(DropThroughComma(line)));
}

// "net/node" as a host: the net from at most the first 8 characters before
// the "/", the node from the text after it. Without a "/" the whole text
// is the node of net 0.
void ReadHost(std::string_view text, PointlistHost* host) {
  size_t slash = text.find('/');
  if (slash == std::string_view::npos) {
    host->net = 0;
    host->node = ListNumber(text);
  } else {
    host->net = ListNumber(text.substr(0, slash).substr(0, 8));
    host->node = ListNumber(text.substr(slash + 1));
  }
  host->known = true;
}

/// Whether `text` begins with a Unicode format character in UTF-8: the
/// zero-width and direction marks U+200B to U+200F, the embeddings and
/// overrides U+202A to U+202E, U+2060 to U+2069 (the isolates among them)
/// and the byte-order mark U+FEFF. On a terminal they reorder or hide
/// what follows them.
bool IsFormatCharacter(std::string_view text) {
  if (text.size() < 3) return false;
  const unsigned char a = static_cast<unsigned char>(text[0]);
  const unsigned char b = static_cast<unsigned char>(text[1]);
  const unsigned char c = static_cast<unsigned char>(text[2]);
  if (a == 0xEF) return b == 0xBB && c == 0xBF;
  if (a != 0xE2) return false;
  if (b == 0x80) return (c >= 0x8B && c <= 0x8F) || (c >= 0xAA && c <= 0xAE);
  return b == 0x81 && c >= 0xA0 && c <= 0xA9;
}

}  // namespace

size_t TakeListName(std::string_view field, char* to, size_t room) {
  // Printable ASCII, the whole of nearly every name, is copied as it is.
  const size_t plain = PlainAsciiPrefix(field.substr(0, room));
  std::memcpy(to, field.data(), plain);
  size_t written = plain;
  for (size_t at = plain; at < field.size() && written < room; ++at) {
    const unsigned char c = static_cast<unsigned char>(field[at]);
    if (c < 32 || c == 127) {
      to[written++] = '?';
    } else if (c == 0xC2 && at + 1 < field.size() &&
               static_cast<unsigned char>(field[at + 1]) <= 0x9F &&
               static_cast<unsigned char>(field[at + 1]) >= 0x80) {
      to[written++] = '?';
      ++at;
    } else if (IsFormatCharacter(field.substr(at))) {
      to[written++] = '?';
      at += 2;
    } else {
      to[written++] = static_cast<char>(c);
    }
  }
  return written;
}

uint16_t ListNumber(std::string_view text) {
  // Nearly every number of a list is plain digits, read here; anything
  // else (blanks, a sign, hex, more than nine digits) goes to TextToNumber.
  if (!text.empty() && text.size() <= 9) {
    uint32_t value = 0;
    size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
      value = value * 10 + static_cast<uint32_t>(text[i] - '0');
    if (i == text.size()) return static_cast<uint16_t>(value);
  }
  return static_cast<uint16_t>(static_cast<uint32_t>(TextToNumber(text)));
}

NodelistLine KindOfNodelistLine(std::string_view line) {
  std::string_view first = FirstField(line);
  if (first == "Zone") return NodelistLine::kZone;
  if (first == "Region" || first == "Host") return NodelistLine::kNet;
  if (first == "Hub" || first == "Pvt" || first == "Hold" || first == "Down" ||
      (first.empty() && !line.empty()))
    return NodelistLine::kNode;
  return NodelistLine::kOther;
}

std::optional<std::string_view> ApplyNodelistLine(std::string_view line,
                                                  NodelistPosition* position) {
  const NodelistLine kind = KindOfNodelistLine(line);
  if (kind == NodelistLine::kOther) return std::nullopt;
  std::string_view rest = DropThroughComma(line);
  uint16_t number = ListNumber(CutAtComma(rest));
  switch (kind) {
    case NodelistLine::kZone:
      // A zone is also a net: its coordinator is Z:Z/0.
      position->zone = number;
      position->net = number;
      position->node = 0;
      break;
    case NodelistLine::kNet:
      position->net = number;
      position->node = 0;
      break;
    case NodelistLine::kNode: position->node = number; break;
    case NodelistLine::kOther: break;
  }
  return CutAtComma(DropThroughComma(rest));
}

std::optional<PointLine> ApplyPointlistLine(std::string_view line, PointlistHost* host) {
  if (line.empty()) return std::nullopt;
  if (IsPointLine(line)) {
    std::string_view rest = line.substr(1);
    PointLine point;
    point.point = ListNumber(CutAtComma(rest).substr(0, 8));
    point.name_field = CutAtComma(DropThroughComma(DropThroughComma(DropThroughComma(rest))));
    return point;
  }
  std::string_view kind = FirstField(line);
  if (kind == "Host") {
    ReadHost(ThirdField(line), host);
  } else if (kind == "Boss") {
    // "Boss,2:241/10": the zone is the list's own; a domain is no part of
    // the node number.
    std::string_view address = CutAtComma(DropThroughComma(line));
    size_t colon = address.find(':');
    if (colon != std::string_view::npos) address = address.substr(colon + 1);
    address = address.substr(0, address.find('@'));
    ReadHost(address, host);
  }
  return std::nullopt;
}

}  // namespace quorvel
