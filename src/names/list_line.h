// SPDX-License-Identifier: MIT
// How one line of a nodelist or a pointlist moves a search along: the text
// operations on its comma-separated fields, the kind of line, and the field
// that names a system. The single-file searches and the run-wide indexes
// share these, so both read a line alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvel {

/// A name taken from a list fills the 31 columns of a row's name column.
constexpr size_t kListNameLength = 31;
/// The name column begins at column 21 of a row's screen line.
constexpr int kNameColumn = 21;
/// What the screen shows while the pointlists are read.
constexpr std::string_view kPointlistStatus = " searching in pointlist ...";

/// The place of the first comma in `text`, or its size when it has none.
/// A plain loop: fields are short, and every line of a list passes here.
inline size_t CommaAt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] != ',') ++i;
  return i;
}

/// Removes everything up to and including the first comma; a text without
/// a comma stays as it is.
inline std::string_view DropThroughComma(std::string_view text) {
  size_t comma = CommaAt(text);
  return comma == text.size() ? text : text.substr(comma + 1);
}

/// Removes the first comma and everything after it; a text without a comma
/// stays as it is.
inline std::string_view CutAtComma(std::string_view text) { return text.substr(0, CommaAt(text)); }

/// Copies at most `room` bytes of a list field to `to` as a name is taken
/// from it, and gives how many it wrote. The list is written by strangers
/// and its names reach callers' terminals through the display files: each
/// byte 0 to 31 and 127, each UTF-8 C1 control (C2 80 to C2 9F), and each
/// Unicode format character in UTF-8 (U+200B-U+200F, U+202A-U+202E,
/// U+2060-U+2069, U+FEFF: marks that reorder or hide text) becomes "?".
/// Taking a name taken before changes nothing.
size_t TakeListName(std::string_view field, char* to, size_t room);

/// A list number as a 16-bit field: the low 16 bits of TextToNumber.
uint16_t ListNumber(std::string_view text);

/// Where a nodelist search stands: the system that the last zone, region,
/// host or node line introduced.
struct NodelistPosition {
  uint16_t zone = 0;
  uint16_t net = 0;
  uint16_t node = 0;
};

/// The kind of a nodelist line, which its first field names: "Zone" a
/// zone, "Region" and "Host" a net, "Hub", "Pvt", "Hold", "Down" and the
/// empty field of a plain node line (the line begins with ",") a node;
/// anything else (a comment, an empty line, an unknown keyword) is other.
enum class NodelistLine { kOther, kZone, kNet, kNode };
NodelistLine KindOfNodelistLine(std::string_view line);

/// Applies one nodelist line to `position`. A zone line makes the zone
/// coordinator Z:Z/0 current, a net line the coordinator R/0 or net/0, and
/// a node line the node of the current net. Such a line describes the
/// system it makes current, and the result is its third field (the system
/// name). Any other line changes nothing and names nothing.
std::optional<std::string_view> ApplyNodelistLine(std::string_view line,
                                                  NodelistPosition* position);

/// The host whose points a pointlist search is reading. `known` stays false
/// until the first host line of the search, so that point lines standing
/// before it belong to no one.
struct PointlistHost {
  bool known = false;
  uint16_t net = 0;
  uint16_t node = 0;
};

/// A point line: its point number and its fifth field (the operator).
struct PointLine {
  uint16_t point = 0;
  std::string_view name_field;
};

/// Whether a pointlist line is a point line: it begins with a comma.
inline bool IsPointLine(std::string_view line) { return !line.empty() && line.front() == ','; }

/// Applies one pointlist line. A line whose first field is "Host" (net/node
/// in its third field) or "Boss" (an address in its second field) moves
/// `host`; a point line is returned; every other line (comments, and the
/// Pvt, Hold and Down point lines of the Boss format) changes nothing.
std::optional<PointLine> ApplyPointlistLine(std::string_view line, PointlistHost* host);

}  // namespace quorvel
