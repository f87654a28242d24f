// SPDX-License-Identifier: MIT
#include "report/json_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "report/table_test_support.h"
#include "support/fixture.h"

namespace quorvel {
namespace {

using nlohmann::json;
using test::ReadFile;
using test::TempDir;

using test::Rep;

JsonEntry Named(FidoAddress address, std::string name, const char* source) {
  JsonEntry e;
  e.address = address;
  e.name_found = true;
  e.name = std::move(name);
  e.name_source = source;
  e.oldest = {5, 3, 1999};
  e.bytes = 12345;
  e.files = 3;
  return e;
}

/// A report of two zone areas, one not found, with every kind of value.
JsonReport SampleReport() {
  JsonReport r;
  r.started = {2026, 12, 6, 14, 3, 9, 3600};
  JsonZoneArea found;
  found.path = "/var/spool/ftn/outbound";
  // As the walk leaves it: padded to 82 characters.
  found.caption = "Zone 2 - M\x81nchen" + Rep(' ', 66);
  found.zone = 2;
  JsonEntry node = Named({2, 241, 10, 0}, "B\x84ren B\x94rse" + Rep(' ', 20), "table");
  node.flavours = "ch";
  node.busy = true;
  node.hold_until = LocalTime{2027, 1, 15, 13, 45, 0, 20700};
  node.oversize = true;
  node.busy_since = LocalTime{2026, 12, 6, 2, 0, 0, 3600};
  node.busy_stale = true;
  node.last_try = TryNote{"Connection refused", 1, 2, 0};
  node.last_try_at = LocalTime{2026, 12, 6, 13, 0, 5, 3600};
  node.kinds.netmail = {1, 45};
  node.kinds.echomail = {1, 12000};
  node.kinds.files = {0, 0};
  node.kinds.requests = 1;
  // Listed paths are bytes: UTF-8 stays, others are code page 437.
  node.missing = {"/srv/files/gone.zip", "/srv/M\x81ll.zip"};
  node.missing_count = 230;
  JsonEntry point = Named({2, 241, 10, 12}, "", "");
  point.name_found = false;
  point.oldest = {24, 12, 2025};
  point.bytes = 0;
  point.files = 1;
  point.flavours = "o";
  point.call = true;
  point.stale = true;
  // Numbers above 32767 are unsigned, counts beyond 32 bits whole.
  JsonEntry big = Named({65535, 40000, 32768, 0}, "* Big" + Rep(' ', 26), "nodelist");
  big.bytes = 5000000000;
  big.files = 70000;
  found.entries = {node, point, big};
  JsonEntry other;
  other.address = {2, 241, 40, 0};
  other.call = true;
  other.busy_since = LocalTime{2026, 12, 6, 14, 0, 0, 3600};
  other.missing = {"/srv/lost.zip"};
  other.missing_count = 1;
  found.others = {other};
  JsonZoneArea missing;
  missing.path = "/var/spool/ftn/outbound.003";
  missing.caption = Rep(' ', 82);
  r.zone_areas = {found, missing};
  r.totals = {5000012345, 70004};
  return r;
}

TEST(JsonReportTest, ReportHoldsEveryRowAndArea) {
  const json expected = json::parse(R"({
    "program": "Quorvel",
    "version": "4.0 #03",
    "started": "2026-12-06T14:03:09+01:00",
    "zone_areas": [
      {"path": "/var/spool/ftn/outbound", "caption": "Zone 2 - München", "zone": 2,
       "entries": [
         {"address": "2:241/10.0", "zone": 2, "net": 241, "node": 10, "point": 0,
          "name": "Bären Börse", "name_source": "table", "oldest": "1999-03-05",
          "bytes": 12345, "files": 3, "flavours": ["c", "h"], "busy": true, "call": false,
          "hold_until": "2027-01-15T13:45:00+05:45", "oversize": true, "stale": false,
          "busy_since": "2026-12-06T02:00:00+01:00", "busy_stale": true,
          "last_try": {"text": "Connection refused", "good": 1, "failed": 2,
                       "at": "2026-12-06T13:00:05+01:00"},
          "kinds": {"netmail": {"files": 1, "bytes": 45}, "echomail": {"files": 1, "bytes": 12000},
                    "files": {"files": 0, "bytes": 0}, "requests": 1},
          "missing": ["/srv/files/gone.zip", "/srv/Müll.zip"], "missing_count": 230},
         {"address": "2:241/10.12", "zone": 2, "net": 241, "node": 10, "point": 12,
          "name": null, "name_source": null, "oldest": "2025-12-24",
          "bytes": 0, "files": 1, "flavours": ["o"], "busy": false, "call": true,
          "hold_until": null, "oversize": false, "stale": true,
          "busy_since": null, "busy_stale": false, "last_try": null, "kinds": {
            "netmail": {"files": 0, "bytes": 0}, "echomail": {"files": 0, "bytes": 0},
            "files": {"files": 0, "bytes": 0}, "requests": 0},
          "missing": [], "missing_count": 0},
         {"address": "65535:40000/32768.0", "zone": 65535, "net": 40000, "node": 32768,
          "point": 0, "name": "* Big", "name_source": "nodelist", "oldest": "1999-03-05",
          "bytes": 5000000000, "files": 70000, "flavours": [], "busy": false, "call": false,
          "hold_until": null, "oversize": false, "stale": false,
          "busy_since": null, "busy_stale": false, "last_try": null, "kinds": {
            "netmail": {"files": 0, "bytes": 0}, "echomail": {"files": 0, "bytes": 0},
            "files": {"files": 0, "bytes": 0}, "requests": 0},
          "missing": [], "missing_count": 0}
       ],
       "others": [
         {"address": "2:241/40.0", "zone": 2, "net": 241, "node": 40, "point": 0,
          "busy": false, "call": true, "hold_until": null,
          "busy_since": "2026-12-06T14:00:00+01:00", "busy_stale": false, "last_try": null,
          "missing": ["/srv/lost.zip"], "missing_count": 1}
       ]},
      {"path": "/var/spool/ftn/outbound.003", "caption": "", "zone": null, "entries": [],
       "others": []}
    ],
    "totals": {"bytes": 5000012345, "files": 70004, "row_bytes": 5000012345}
  })");
  const std::string text = JsonReportText(SampleReport());
  EXPECT_EQ(json::parse(text), expected);
  // The keys in the documented order, one line end at the end.
  EXPECT_EQ(text.substr(0, 28), "{\n  \"program\": \"Quorvel\",\n  ");
  EXPECT_EQ(text.substr(text.size() - 2), "}\n");
}

TEST(JsonReportTest, TextsBecomeUtf8) {
  JsonReport r;
  JsonZoneArea area;
  // A path of UTF-8 stays as it is; other bytes are code page 437.
  area.path = "/srv/au\xC3\x9F" "en";
  area.caption = "\x81\x84\x94\xE1";
  area.entries = {Named({1, 2, 3, 0}, " \x8E\x99\x9A ", "pointlist")};
  area.entries[0].flavours = std::string("\x87", 1);
  JsonZoneArea latin;
  latin.path = "/srv/\x94";
  r.zone_areas = {area, latin};
  const json j = json::parse(JsonReportText(r));
  EXPECT_EQ(j["zone_areas"][0]["path"], "/srv/au\xC3\x9F" "en");
  EXPECT_EQ(j["zone_areas"][0]["caption"], "üäöß");
  EXPECT_EQ(j["zone_areas"][0]["entries"][0]["name"], "ÄÖÜ");
  EXPECT_EQ(j["zone_areas"][0]["entries"][0]["flavours"][0], "ç");
  EXPECT_EQ(j["zone_areas"][1]["path"], "/srv/ö");
}

TEST(JsonReportTest, PathsThatAreNotUtf8AreCodePage437) {
  // What is not well-formed UTF-8 is read as code page 437, never passed
  // on as it is: overlong forms, surrogates (U+D800..U+DFFF written as
  // UTF-8), code points above U+10FFFF and cut sequences.
  const struct {
    const char* path;
    const char* text;
  } cases[] = {
      {"/srv/\xED\x9F\xBF", "/srv/\xED\x9F\xBF"},  // U+D7FF, just below the surrogates
      {"/srv/\xED\xA0\x80", "/srv/\xCF\x86\xC3\xA1\xC3\x87"},  // U+D800: "φáÇ"
      {"/srv/\xED\xBF\xBF", "/srv/\xCF\x86\xE2\x94\x90\xE2\x94\x90"},  // U+DFFF: "φ┐┐"
      {"/srv/\xC0\xAF", "/srv/\xE2\x94\x94\xC2\xBB"},  // an overlong "/": "└»"
      {"/srv/\xF4\x90\x80\x80",
       "/srv/\xE2\x8C\xA0\xC3\x89\xC3\x87\xC3\x87"},  // above U+10FFFF: "⌠ÉÇÇ"
      {"/srv/\xC3", "/srv/\xE2\x94\x9C"},  // cut after its first byte: "├"
  };
  for (const auto& c : cases) {
    JsonReport r;
    JsonZoneArea area;
    area.path = c.path;
    r.zone_areas = {area};
    EXPECT_EQ(json::parse(JsonReportText(r))["zone_areas"][0]["path"], c.text) << c.path;
  }
}

TEST(JsonReportTest, LocalTimeWithItsOffset) {
  const struct {
    LocalTime time;
    const char* text;
  } cases[] = {
      {{2026, 12, 6, 14, 3, 9, 3600}, "2026-12-06T14:03:09+01:00"},
      {{2026, 1, 2, 0, 0, 0, 0}, "2026-01-02T00:00:00+00:00"},
      {{1999, 7, 31, 23, 59, 59, -12600}, "1999-07-31T23:59:59-03:30"},
      {{2027, 1, 15, 13, 45, 0, 20700}, "2027-01-15T13:45:00+05:45"},
      {{2027, 1, 15, 13, 45, 0, -36000}, "2027-01-15T13:45:00-10:00"},
      {{2027, 1, 15, 13, 45, 0, 50400}, "2027-01-15T13:45:00+14:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(IsoLocalTime(c.time), c.text);
}

TEST(JsonReportTest, EntryOfARowTakesTheRowsNameAndTheWalksNotes) {
  Settings settings;
  settings.max_size_node = 100;
  settings.max_age = 10;
  const LocalTime start{1999, 3, 20, 9, 0, 0, 0};
  OutboundEntry entry;
  entry.address = {2, 241, 10, 0};
  entry.date = {5, 3, 1999};
  entry.bytes = 101;
  entry.files = 2;

  RowResult missing;
  missing.written = true;
  JsonEntry bare = JsonEntryOf(entry, missing, nullptr, settings, start);
  EXPECT_FALSE(bare.name_found);
  EXPECT_EQ(bare.name_source, "");
  EXPECT_EQ(bare.flavours, "");
  EXPECT_FALSE(bare.busy || bare.call || bare.hold_until);
  EXPECT_TRUE(bare.oversize);
  EXPECT_TRUE(bare.stale);  // 15 days
  EXPECT_EQ(bare.bytes, 101);
  EXPECT_EQ(bare.files, 2);

  RowResult named = missing;
  named.found = true;
  named.name = "Hub" + Rep(' ', 28);
  named.source = "nodelist";
  ControlNotes notes;
  notes.flavours = "dh";
  notes.call = true;
  notes.hold_until = 1800000000;
  entry.bytes = 100;
  entry.date = {10, 3, 1999};
  JsonEntry full = JsonEntryOf(entry, named, &notes, settings, start);
  EXPECT_TRUE(full.name_found);
  EXPECT_EQ(full.name, "Hub" + Rep(' ', 28));
  EXPECT_EQ(full.name_source, "nodelist");
  EXPECT_EQ(full.flavours, "dh");
  EXPECT_TRUE(full.call);
  EXPECT_FALSE(full.busy);
  ASSERT_TRUE(full.hold_until.has_value());
  EXPECT_EQ(full.hold_until->year, 2027);
  EXPECT_FALSE(full.oversize);
  EXPECT_FALSE(full.stale);  // 10 days exactly
}

TEST(JsonReportTest, BusyIsStaleAfterBusyStaleHours) {
  const LocalTime start{1999, 3, 20, 9, 0, 0, 3600};
  const long long now = UnixTimeOf(start);
  EXPECT_EQ(now, 921916800);  // 1999-03-20 08:00:00 UTC
  const struct {
    int64_t hours;           // busy_stale_hours
    long long busy_for;      // seconds before the start
    bool stale;
  } cases[] = {
      {6, 6 * 3600, false},  {6, 6 * 3600 + 1, true}, {1, 3601, true},
      {0, 99 * 3600, false}, {-2, 99 * 3600, false}, {2147483647, 30LL * 365 * 86400, false},
      {INT64_MAX, 30LL * 365 * 86400, false}, {INT64_MAX / 3600 - 1, 30LL * 365 * 86400, false},
  };
  for (const auto& c : cases) {
    Settings settings;
    settings.busy_stale_hours = c.hours;
    OutboundEntry entry;
    entry.files = 1;
    ControlNotes notes;
    notes.busy = true;
    notes.busy_since = now - c.busy_for;
    RowResult row;
    row.written = true;
    const JsonEntry e = JsonEntryOf(entry, row, &notes, settings, start);
    EXPECT_EQ(e.busy_stale, c.stale) << c.hours << " " << c.busy_for;
    ASSERT_TRUE(e.busy_since.has_value());
  }
}

TEST(JsonReportTest, FileIsReplacedWholeAndLeavesNothingBeside) {
  TempDir dir;
  const std::string path = dir.Path("queue.json");
  test::WriteFile(path, "old");
  ReplacementFile file;
  ASSERT_TRUE(file.Create(path));
  ASSERT_EQ(WriteJsonReport(file, SampleReport()), 0);
  EXPECT_EQ(json::parse(ReadFile(path))["totals"]["files"], 70004);
  EXPECT_EQ(test::DirectoryNames(dir.root), std::vector<std::string>{"queue.json"});
}

}  // namespace
}  // namespace quorvel
