// SPDX-License-Identifier: MIT
#include "report/json_report.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "base/fido_address.h"
#include "base/right_aligned.h"
#include "base/version.h"
#include "config/config_reader.h"
#include "log/log_writer.h"
#include "platform/cp437.h"
#include "platform/text_file.h"

namespace quorvel {
namespace {

using Json = nlohmann::ordered_json;

std::string IsoDate(int year, int month, int day) {
  return RightAligned(year, 4, '0') + "-" + RightAligned(month, 2, '0') + "-" +
         RightAligned(day, 2, '0');
}

/// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length;
    uint32_t code;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      code = c & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += length;
  }
  return true;
}

Json KindJson(const KindCount& k) { return Json{{"files", k.files}, {"bytes", k.bytes}}; }

/// What the walk noted of the entry's address.
void TakeNotes(const ControlNotes& notes, const Settings& settings, const LocalTime& start,
               JsonEntry* e) {
  e->flavours = notes.flavours;
  e->busy = notes.busy;
  e->call = notes.call;
  if (notes.hold_until) e->hold_until = ToLocalTime(*notes.hold_until);
  if (notes.busy_since) {
    e->busy_since = ToLocalTime(*notes.busy_since);
    // Hours beyond what seconds can hold are never reached.
    const int64_t hours = settings.busy_stale_hours;
    e->busy_stale = hours > 0 && hours < INT64_MAX / 3600 &&
                    UnixTimeOf(start) - *notes.busy_since > hours * 3600;
  }
  if (notes.last_try) {
    e->last_try = notes.last_try;
    e->last_try_at = ToLocalTime(notes.last_try->at);
  }
  e->kinds = notes.kinds;
  e->missing = notes.missing;
  e->missing_count = notes.missing_count;
}

/// What the notes add to an address's record, as JSON.
void AddWaiting(const JsonEntry& e, Json& j) {
  j["busy_since"] = e.busy_since ? Json(IsoLocalTime(*e.busy_since)) : Json(nullptr);
  j["busy_stale"] = e.busy_stale;
  if (e.last_try) {
    j["last_try"] = {{"text", PathText(e.last_try->text)},
                     {"good", e.last_try->good},
                     {"failed", e.last_try->failed},
                     {"at", IsoLocalTime(*e.last_try_at)}};
  } else {
    j["last_try"] = nullptr;
  }
}

Json MissingJson(const JsonEntry& e) {
  Json missing = Json::array();
  for (const std::string& path : e.missing) missing.push_back(PathText(path));
  return missing;
}

/// An address without a row: what its notes tell.
Json OtherJson(const JsonEntry& e) {
  Json j;
  j["address"] = AddressString(e.address);
  j["zone"] = e.address.zone;
  j["net"] = e.address.net;
  j["node"] = e.address.node;
  j["point"] = e.address.point;
  j["busy"] = e.busy;
  j["call"] = e.call;
  j["hold_until"] = e.hold_until ? Json(IsoLocalTime(*e.hold_until)) : Json(nullptr);
  AddWaiting(e, j);
  j["missing"] = MissingJson(e);
  j["missing_count"] = e.missing_count;
  return j;
}

Json EntryJson(const JsonEntry& e) {
  const FidoAddress& a = e.address;
  Json flavours = Json::array();
  for (char f : e.flavours) flavours.push_back(Cp437TextToUtf8(std::string_view(&f, 1)));
  Json j;
  j["address"] = AddressString(a);
  j["zone"] = a.zone;
  j["net"] = a.net;
  j["node"] = a.node;
  j["point"] = a.point;
  j["name"] = e.name_found ? Json(Cp437TextToUtf8(TrimBlanks(e.name))) : Json(nullptr);
  j["name_source"] = e.name_found ? Json(e.name_source) : Json(nullptr);
  j["oldest"] = IsoDate(e.oldest.year, e.oldest.month, e.oldest.day);
  j["bytes"] = e.bytes;
  j["files"] = e.files;
  j["flavours"] = std::move(flavours);
  j["busy"] = e.busy;
  j["call"] = e.call;
  j["hold_until"] = e.hold_until ? Json(IsoLocalTime(*e.hold_until)) : Json(nullptr);
  j["oversize"] = e.oversize;
  j["stale"] = e.stale;
  AddWaiting(e, j);
  j["kinds"] = {{"netmail", KindJson(e.kinds.netmail)},
                {"echomail", KindJson(e.kinds.echomail)},
                {"files", KindJson(e.kinds.files)},
                {"requests", e.kinds.requests}};
  j["missing"] = MissingJson(e);
  j["missing_count"] = e.missing_count;
  return j;
}

}  // namespace

/// A path is given to the file system as its bytes, and Linux paths are
/// mostly UTF-8 already: those stand as they are. Other bytes are read as
/// code page 437, like the rest of the configuration, so the JSON stays
/// valid.
std::string PathText(std::string_view path) {
  return IsUtf8(path) ? std::string(path) : Cp437TextToUtf8(path);
}

long long UnixTimeOf(const LocalTime& t) {
  // Days from the civil date (proleptic Gregorian), after H. Hinnant.
  const long long y = t.year - (t.month <= 2);
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long mp = (t.month + 9) % 12;
  const long long doy = (153 * mp + 2) / 5 + t.day - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const long long days = era * 146097 + doe - 719468;
  return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second - t.utc_offset_seconds;
}

int64_t RowBytes(const JsonReport& report) {
  int64_t sum = 0;
  for (const JsonZoneArea& area : report.zone_areas)
    for (const JsonEntry& e : area.entries) sum += e.bytes;
  return sum;
}

JsonEntry JsonEntryOf(const OutboundEntry& entry, const RowResult& row, const ControlNotes* notes,
                      const Settings& settings, const LocalTime& start) {
  JsonEntry e;
  e.address = entry.address;
  e.name_found = row.found;
  e.name = row.name;
  e.name_source = row.found ? row.source : "";
  e.oldest = entry.date;
  e.bytes = entry.bytes;
  e.files = entry.files;
  if (notes) TakeNotes(*notes, settings, start, &e);
  e.oversize = IsOversize(settings, entry);
  e.stale = IsStale(settings, start, entry);
  return e;
}

bool TellsOfWaiting(const ControlNotes& n) {
  return n.busy || n.call || n.hold_until || n.last_try || n.missing_count > 0;
}

JsonEntry JsonOtherOf(const FidoAddress& address, const ControlNotes& notes,
                      const Settings& settings, const LocalTime& start) {
  JsonEntry e;
  e.address = address;
  TakeNotes(notes, settings, start, &e);
  return e;
}

std::string IsoLocalTime(const LocalTime& t) {
  const long minutes = std::labs(t.utc_offset_seconds) / 60;
  return IsoDate(t.year, t.month, t.day) + "T" + RightAligned(t.hour, 2, '0') + ":" +
         RightAligned(t.minute, 2, '0') + ":" + RightAligned(t.second, 2, '0') +
         (t.utc_offset_seconds < 0 ? "-" : "+") +
         RightAligned(minutes / 60, 2, '0') + ":" + RightAligned(minutes % 60, 2, '0');
}

std::string JsonReportText(const JsonReport& report) {
  Json areas = Json::array();
  for (const JsonZoneArea& area : report.zone_areas) {
    Json entries = Json::array();
    for (const JsonEntry& e : area.entries) entries.push_back(EntryJson(e));
    Json a;
    a["path"] = PathText(area.path);
    a["caption"] = Cp437TextToUtf8(TrimBlanks(area.caption));
    a["zone"] = area.zone ? Json(*area.zone) : Json(nullptr);
    a["entries"] = std::move(entries);
    Json others = Json::array();
    for (const JsonEntry& e : area.others) others.push_back(OtherJson(e));
    a["others"] = std::move(others);
    areas.push_back(std::move(a));
  }
  Json j;
  j["program"] = std::string(kJsonProgram);
  j["version"] = std::string(kQuorvelVersion);
  j["started"] = IsoLocalTime(report.started);
  j["zone_areas"] = std::move(areas);
  j["totals"] = {{"bytes", report.totals.bytes},
                 {"files", report.totals.files},
                 {"row_bytes", RowBytes(report)}};
  // Every text above is UTF-8 already; replacing keeps dump from throwing
  // should one ever not be.
  return j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

int WriteJsonReport(ReplacementFile& file, const JsonReport& report) {
  file.Write(JsonReportText(report));
  if (!file.Commit()) return file.error();
  return 0;
}

}  // namespace quorvel
