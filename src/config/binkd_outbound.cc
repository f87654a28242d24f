// SPDX-License-Identifier: MIT
#include "config/binkd_outbound.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "config/quoted.h"
#include "platform/dir_search.h"
#include "platform/file_id.h"

namespace quorvel {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// The zone of `name` when it is `base` with a zone extension of three or
/// four hexadecimal digits.
std::optional<uint16_t> ZoneOfSibling(std::string_view name, std::string_view base) {
  if (name.size() != base.size() + 4 && name.size() != base.size() + 5) return std::nullopt;
  if (name.substr(0, base.size()) != base || name[base.size()] != '.') return std::nullopt;
  unsigned zone = 0;
  for (char c : name.substr(base.size() + 1)) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    zone = zone * 16 + static_cast<unsigned>(digit);
  }
  return static_cast<uint16_t>(zone);
}

std::string Caption(const BinkdDomain& domain, uint16_t zone) {
  return (domain.name + " zone " + std::to_string(zone)).substr(0, kCaptionLength);
}

std::string AreaText(const ZoneArea& area) {
  return "zone area " + Quoted(area.path) + ", caption " + Quoted(area.caption);
}

}  // namespace

BinkdOutbound FindBinkdOutbound(const BinkdConfiguration& config) {
  BinkdOutbound found;
  for (const BinkdDomain& domain : config.domains) {
    const std::string dir = domain.Directory();
    found.zone_areas.push_back({{dir, Caption(domain, domain.zone), domain.zone}, domain.place});
    const std::string head = "domain " + domain.name + ": ";
    std::optional<FoundFile> main = FindExact(dir, SearchMask::kEverything);
    if (!main)
      found.notes.push_back({domain.place, head + "no such directory: " + dir + " (no bar)", true});
    else if (!main->is_directory)
      found.notes.push_back({domain.place, head + "not a directory: " + dir + " (no bar)", true});

    const std::string parent = domain.parent.empty() ? "." : domain.parent;
    LookupDirectory listed;
    if (!listed.Open(parent)) {
      const int error = errno;
      if (error != ENOENT && error != ENOTDIR) found.failures.push_back({parent, error});
      continue;
    }
    // A listing that failed part way: the names before the failure count.
    DirectoryNames names;
    if (const int error = listed.ListNames(&names)) found.failures.push_back({parent, error});
    std::vector<std::pair<uint16_t, std::string>> zones;
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string_view name = names[i];
      const std::optional<uint16_t> zone = ZoneOfSibling(name, domain.base);
      if (!zone) continue;
      std::optional<FoundFile> entry = FindIn(listed, name, SearchMask::kEverything);
      if (entry && entry->is_directory) zones.emplace_back(*zone, std::string(name));
    }
    std::sort(zones.begin(), zones.end());
    for (const auto& [zone, name] : zones)
      found.zone_areas.push_back(
          {{JoinPath(domain.parent, name), Caption(domain, zone), std::nullopt}, domain.place});
  }
  return found;
}

BinkdTaken TakeBinkdConfiguration(Settings* settings) {
  BinkdTaken taken;
  if (!settings->binkd_config) return taken;
  const BinkdConfigLine& line = *settings->binkd_config;
  taken.config = ReadBinkdConfiguration(line.path);
  taken.notes = taken.config.notes;
  if (taken.config.refused()) return taken;
  taken.outbound = FindBinkdOutbound(taken.config);
  taken.notes.insert(taken.notes.end(), taken.outbound.notes.begin(), taken.outbound.notes.end());

  // quorvel.cfg's own lines win for their directories.
  std::vector<std::pair<FileId, std::string>> named;
  for (const ZoneArea& area : settings->zone_areas)
    if (std::optional<FileId> id = IdOf(area.path)) named.emplace_back(*id, area.path);
  std::vector<ZoneArea> areas;
  for (const BinkdZoneArea& found : taken.outbound.zone_areas) {
    const std::string head = "zone area " + Quoted(found.area.path) + ": ";
    std::optional<FileId> id = IdOf(found.area.path);
    const auto same = std::find_if(named.begin(), named.end(),
                                   [&](const auto& n) { return id && n.first == *id; });
    if (same != named.end()) {
      taken.notes.push_back(
          {found.place, head + "the zone area " + Quoted(same->second) + " names it; that wins"});
      continue;
    }
    if (id) named.emplace_back(*id, found.area.path);
    taken.notes.push_back(
        {found.place, AreaText(found.area) +
                          (found.area.zone ? ", zone " + std::to_string(*found.area.zone) : "")});
    areas.push_back(found.area);
  }
  const size_t at = std::min(line.zone_areas_before, settings->zone_areas.size());
  settings->zone_areas.insert(settings->zone_areas.begin() + static_cast<ptrdiff_t>(at),
                              areas.begin(), areas.end());

  if (const std::optional<int64_t> seconds = taken.config.kill_old_bsy_seconds) {
    const int64_t hours = (*seconds + 3599) / 3600;
    const BinkdPlace& place = taken.config.kill_old_bsy_place;
    if (settings->busy_stale_hours_set) {
      taken.notes.push_back({place, "kill-old-bsy: " + std::to_string(*seconds) +
                                        " seconds; quorvel.cfg's busy_stale_hours wins"});
    } else {
      settings->busy_stale_hours = hours;
      taken.notes.push_back({place, "kill-old-bsy: " + std::to_string(*seconds) +
                                        " seconds, busy_stale_hours " + std::to_string(hours)});
    }
  }
  return taken;
}

}  // namespace quorvel
