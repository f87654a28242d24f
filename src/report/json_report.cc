// SPDX-License-Identifier: MIT
#include "report/json_report.h"

#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "base/fido_address.h"
#include "base/version.h"
#include "config/config_reader.h"
#include "log/log_writer.h"
#include "platform/cp437.h"
#include "platform/text_file.h"

namespace quorvel {
namespace {

using Json = nlohmann::ordered_json;

std::string Digits(int64_t value, int width) {
  char buffer[32];
  snprintf(buffer, sizeof buffer, "%0*lld", width, static_cast<long long>(value));
  return buffer;
}

std::string IsoDate(int year, int month, int day) {
  return Digits(year, 4) + "-" + Digits(month, 2) + "-" + Digits(day, 2);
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

/// A path is given to the file system as its bytes, and Linux paths are
/// mostly UTF-8 already: those stand as they are. Other bytes are read as
/// code page 437, like the rest of the configuration, so the JSON stays
/// valid.
std::string PathText(std::string_view path) {
  return IsUtf8(path) ? std::string(path) : Cp437TextToUtf8(path);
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
  return j;
}

}  // namespace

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
  if (notes) {
    e.flavours = notes->flavours;
    e.busy = notes->busy;
    e.call = notes->call;
    if (notes->hold_until) e.hold_until = ToLocalTime(*notes->hold_until);
  }
  e.oversize = IsOversize(settings, entry);
  e.stale = IsStale(settings, start, entry);
  return e;
}

std::string IsoLocalTime(const LocalTime& t) {
  const long minutes = std::labs(t.utc_offset_seconds) / 60;
  return IsoDate(t.year, t.month, t.day) + "T" + Digits(t.hour, 2) + ":" + Digits(t.minute, 2) +
         ":" + Digits(t.second, 2) + (t.utc_offset_seconds < 0 ? "-" : "+") +
         Digits(minutes / 60, 2) + ":" + Digits(minutes % 60, 2);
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
    areas.push_back(std::move(a));
  }
  Json j;
  j["program"] = std::string(kJsonProgram);
  j["version"] = std::string(kQuorvelVersion);
  j["started"] = IsoLocalTime(report.started);
  j["zone_areas"] = std::move(areas);
  j["totals"] = {{"bytes", report.totals.bytes}, {"files", report.totals.files}};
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
