// SPDX-License-Identifier: MIT
// The run's settings, filled once from quorvel.cfg and then only read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/fido_address.h"

namespace quorvel {

/// One row of the configuration's name table; it names the address whose
/// four numbers all match.
struct NameEntry {
  FidoAddress address;
  /// 31 characters when its line was read to the end; empty when the line
  /// stopped early (no ":", "/" or ".").
  std::string display_name;
  friend bool operator==(const NameEntry&, const NameEntry&) = default;
};

/// The most bytes of a zone area's caption that its line gives.
inline constexpr size_t kCaptionLength = 82;

/// One configured outbound directory.
struct ZoneArea {
  std::string path;     // as written, whole
  std::string caption;  // as written, at most 82 characters
  /// The zone of a directory whose name carries no zone extension, when
  /// the line gives one ("zone N" after its end); mainzone otherwise.
  std::optional<uint16_t> zone = std::nullopt;
  friend bool operator==(const ZoneArea&, const ZoneArea&) = default;
};

struct PointlistRef {
  uint16_t zone = 0;
  std::string path;
  friend bool operator==(const PointlistRef&, const PointlistRef&) = default;
};

/// A nodelist for the nodes of one zone ("nodelist Z,PATH"), such as a
/// second network's.
struct NodelistRef {
  uint16_t zone = 0;
  std::string path;
  friend bool operator==(const NodelistRef&, const NodelistRef&) = default;
};

/// Where quorvel.cfg names binkd's configuration, whose outbound gives
/// zone areas.
struct BinkdConfigLine {
  std::string path;
  /// The zone areas of the lines before it: binkd's stand after them.
  size_t zone_areas_before = 0;
  friend bool operator==(const BinkdConfigLine&, const BinkdConfigLine&) = default;
};

struct Settings {
  uint16_t mainzone = 0;
  std::vector<NameEntry> name_table;
  std::vector<ZoneArea> zone_areas;
  std::string ansi_background;   // at most 2 characters
  std::string ansi_frame_color;  // at most 5 characters each
  std::string ansi_highlight_color;
  std::string ansi_text_color;
  std::vector<PointlistRef> pointlists;
  /// The plain nodelist line's list: it names the nodes of every zone
  /// that has no list of its own in `zone_nodelists`.
  std::string nodelist;
  /// The zones' own nodelists, in configuration order.
  std::vector<NodelistRef> zone_nodelists;
  std::string pre_string;       // at most 8 characters once its quotes are gone
  std::string not_found;        // empty, or exactly 31 characters
  int64_t max_size_nonode = 0;  // limits are 64-bit, like the sizes
  int64_t max_size_node = 0;
  std::string log_file;
  std::string json_file;
  int64_t max_age = 0;
  std::string html_file;
  /// Whether the web page shows the local paths of missing files and the
  /// mailer's session texts ("html_details yes"); a page for callers shows
  /// neither.
  bool html_details = false;
  /// Hours after which a busy or call file counts as left behind by a
  /// mailer that ended without removing it; 0 or less: never.
  int64_t busy_stale_hours = 6;
  /// Whether a busy_stale_hours line gave it (binkd's kill-old-bsy then
  /// does not).
  bool busy_stale_hours_set = false;
  /// binkd's configuration (binkd_config PATH), read after run_as.
  std::optional<BinkdConfigLine> binkd_config;
  /// The user whose identity a run started as root takes before it reads
  /// anything but the configuration; empty: the run keeps its own.
  std::string run_as;
  /// Days of waiting after which the monitoring check is critical; 0 or
  /// less: twice max_age (and never when that is 0 too).
  int64_t check_critical_days = 0;
  /// The Prometheus text file for the node exporter; empty: none.
  std::string prom_file;
  friend bool operator==(const Settings&, const Settings&) = default;
};

/// The size limit of `address`'s outbound: max_size_node for a node,
/// max_size_nonode for a point.
inline int64_t SizeLimit(const Settings& settings, const FidoAddress& address) {
  return address.point == 0 ? settings.max_size_node : settings.max_size_nonode;
}

}  // namespace quorvel
