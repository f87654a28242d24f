// SPDX-License-Identifier: MIT
#include "outbound/unconfigured.h"

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

#include "outbound/item_names.h"
#include "platform/dir_search.h"
#include "platform/file_id.h"

namespace quorvel {
namespace {

/// `name` without its zone extension of three or four hexadecimal digits,
/// and that zone; nothing when it has none.
std::optional<std::pair<std::string_view, uint16_t>> SplitZone(std::string_view name) {
  for (size_t digits : {3u, 4u}) {
    if (name.size() < digits + 2 || name[name.size() - digits - 1] != '.') continue;
    uint32_t zone = 0;
    bool hex = true;
    for (char c : name.substr(name.size() - digits)) {
      hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
      zone = zone * 16 + static_cast<uint32_t>(HexDigitValue(c));
    }
    if (hex)
      return std::pair(name.substr(0, name.size() - digits - 1), static_cast<uint16_t>(zone));
  }
  return std::nullopt;
}

std::pair<std::string, std::string> ParentAndName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.rfind('/');
  if (slash == std::string::npos) return {".", p};
  return {slash == 0 ? "/" : p.substr(0, slash), p.substr(slash + 1)};
}

/// Adds the items of directory `dir` to `area`; `zone_directory` also
/// counts the items of its point directories.
void CountItems(const std::string& dir, bool zone_directory, UnconfiguredZoneArea* area) {
  std::vector<std::string> names;
  ListDirectory(dir, [&](std::string_view name) { names.emplace_back(name); });
  for (const std::string& name : names) {
    const ItemKind kind = KindOfItem(name, zone_directory);
    if (kind == ItemKind::kNone) continue;
    std::optional<FoundFile> found = FindExact(JoinPath(dir, name), SearchMask::kEverything);
    if (!found) continue;
    if (kind == ItemKind::kPointDirectory) {
      if (found->is_directory) CountItems(JoinPath(dir, name), false, area);
      continue;
    }
    if (!found->is_regular) continue;
    if (area->items == 0 || found->mtime < area->oldest) area->oldest = found->mtime;
    ++area->items;
    area->bytes += found->size;
  }
}

}  // namespace

std::optional<uint16_t> SiblingZone(std::string_view configured, std::string_view name,
                                    uint16_t mainzone) {
  if (name == configured) return std::nullopt;
  const auto own = SplitZone(configured);
  const std::string_view base = own ? own->first : configured;
  if (own && name == base) return mainzone;
  const auto other = SplitZone(name);
  if (other && other->first == base) return other->second;
  return std::nullopt;
}

UnconfiguredZoneAreas FindUnconfiguredZoneAreas(const Settings& settings) {
  UnconfiguredZoneAreas found;
  std::set<std::pair<uint64_t, uint64_t>> covered;
  for (const ZoneArea& area : settings.zone_areas)
    if (std::optional<FileId> id = IdOf(area.path)) covered.emplace(id->device, id->inode);
  std::set<std::string> parents_listed;
  for (const ZoneArea& area : settings.zone_areas) {
    const auto [parent, own] = ParentAndName(area.path);
    std::vector<std::string> names;
    const bool listed =
        ListDirectory(parent, [&](std::string_view name) { names.emplace_back(name); });
    if (!listed && errno != ENOENT && errno != ENOTDIR && parents_listed.insert(parent).second)
      found.unlisted.emplace_back(parent, errno);
    for (const std::string& name : names) {
      const std::optional<uint16_t> zone = SiblingZone(own, name, settings.mainzone);
      if (!zone) continue;
      // A relative path without a directory stays one.
      const std::string path =
          area.path.find('/') == std::string::npos ? name : JoinPath(parent, name);
      std::optional<FoundFile> entry = FindExact(path, SearchMask::kEverything);
      if (!entry || !entry->is_directory) continue;
      std::optional<FileId> id = IdOf(path);
      if (!id || !covered.emplace(id->device, id->inode).second) continue;
      UnconfiguredZoneArea unconfigured{path, *zone, 0, 0, 0};
      CountItems(path, true, &unconfigured);
      if (unconfigured.items > 0) found.areas.push_back(std::move(unconfigured));
    }
  }
  std::sort(found.areas.begin(), found.areas.end(),
            [](const auto& a, const auto& b) { return a.path < b.path; });
  return found;
}

}  // namespace quorvel
