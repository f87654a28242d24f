// SPDX-License-Identifier: MIT
#include "feeds/json_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "feeds/report_text.h"
#include "report/table_test_support.h"
#include "support/fixture.h"

namespace quorvel {
namespace {

using nlohmann::json;
using test::ReadFile;
using test::TempDir;

using test::Rep;

AddressRecord Named(FidoAddress address, std::string name, NameSource source) {
  AddressRecord e;
  e.address = address;
  e.name = std::move(name);
  e.name_source = source;
  e.oldest = {5, 3, 1999};
  e.bytes = 12345;
  e.files = 3;
  return e;
}

/// A zone area as the run hands it to the writers.
struct Area {
  ZoneAreaRecord record;
  std::vector<AddressRecord> rows;
  std::vector<AddressRecord> others;
};

/// The report that the writer makes of `areas`, through a real file.
std::string WrittenReport(const std::vector<Area>& areas, const RunTotals& totals,
                          const LocalTime& started = {2026, 12, 6, 14, 3, 9, 3600}) {
  TempDir dir;
  const std::string path = dir.Path("queue.json");
  test::WriteFile(path, "old");
  ReplacementFile file;
  EXPECT_TRUE(file.Create(path));
  JsonReportWriter writer(file);
  QueueReport report(started);
  report.Add(writer);
  report.BeginRun();
  for (const Area& area : areas) {
    report.BeginZoneArea(area.record);
    for (const AddressRecord& row : area.rows) report.Row(row);
    for (const AddressRecord& other : area.others) report.Other(other);
    report.EndZoneArea();
  }
  report.EndRun(totals);
  EXPECT_TRUE(file.Commit());
  // Replaced whole, nothing left beside it.
  EXPECT_EQ(test::DirectoryNames(dir.root), std::vector<std::string>{"queue.json"});
  return ReadFile(path);
}

/// Two zone areas, one not found, with every kind of value.
std::vector<Area> SampleAreas() {
  Area found;
  // As the walk leaves it: padded to 82 characters.
  found.record = {"/var/spool/ftn/outbound", "Zone 2 - M\x81nchen" + Rep(' ', 66), 2, true};
  AddressRecord node =
      Named({2, 241, 10, 0}, "B\x84ren B\x94rse" + Rep(' ', 20), NameSource::kTable);
  node.oldest_days = 10138;
  node.waiting_since = 920548800;  // 1999-03-04T12:00:00Z, a day before the row's date
  node.waiting_days = 10139;
  node.flavours = "ch";
  node.busy = true;
  node.hold_until = 1800000000;  // 2027-01-15T08:00:00Z
  node.held = true;
  node.oversize = true;
  node.busy_since = 1796518800;  // 2026-12-06T01:00:00Z
  node.busy_stale = true;
  node.last_try = TryNote{"Connection refused", 1, 2, 1796558405};
  node.failing = true;
  node.kinds.netmail = {1, 45};
  node.kinds.echomail = {1, 12000};
  node.kinds.files = {0, 0};
  node.kinds.requests = 1;
  // Listed paths are bytes: UTF-8 stays, others are code page 437.
  node.missing = {"/srv/files/gone.zip", "/srv/M\x81ll.zip"};
  node.missing_count = 230;
  AddressRecord point = Named({2, 241, 10, 12}, "", NameSource::kNone);
  point.oldest = {24, 12, 2025};
  point.oldest_days = 347;
  point.waiting_since = 1766577600;  // 2025-12-24T12:00:00Z
  point.waiting_days = 347;
  point.bytes = 0;
  point.files = 1;
  point.flavours = "o";
  point.call = true;
  point.poll = true;
  point.stale = true;
  // Numbers above 32767 are unsigned, counts beyond 32 bits whole.
  AddressRecord big =
      Named({65535, 40000, 32768, 0}, "* Big" + Rep(' ', 26), NameSource::kNodelist);
  big.oldest_days = 10138;
  big.waiting_since = 920635200;
  big.waiting_days = 10138;
  big.bytes = 5000000000;
  big.files = 70000;
  found.rows = {node, point, big};
  AddressRecord other;
  other.address = {2, 241, 40, 0};
  other.call = true;
  other.busy_since = 1796562000;  // 2026-12-06T13:00:00Z
  other.missing = {"/srv/lost.zip"};
  other.missing_count = 1;
  found.others = {other};
  Area missing;
  missing.record = {"/var/spool/ftn/outbound.003", Rep(' ', 82), std::nullopt, false};
  return {found, missing};
}

// Who waits without a row: a lock, a hold or a missing listed file; a try
// file stays after every call, good or bad, and alone says nothing waits.
TEST(JsonReportTest, TellsOfWaiting) {
  const TryNote refused{"Connection refused", 1, 2, 0};
  const struct {
    const char* what;
    std::function<void(ControlNotes&)> set;
    bool waits;
  } cases[] = {
      {"nothing", [](ControlNotes&) {}, false},
      {"a flavour that is no letter alone", [](ControlNotes& n) { n.rare().flavours = "1"; },
       false},
      {"a try file alone", [&](ControlNotes& n) { n.rare().last_try = refused; }, false},
      {"a good try file alone",
       [](ControlNotes& n) {
         n.rare().last_try = TryNote{"", 5, 0, 0};
       },
       false},
      {"busy", [](ControlNotes& n) { n.busy = true; }, true},
      {"calling", [](ControlNotes& n) { n.call = true; }, true},
      {"on hold", [](ControlNotes& n) { n.rare().hold_until = 1800000000; }, true},
      {"a hold that ended", [](ControlNotes& n) { n.rare().hold_until = 1700000000; }, false},
      {"a hold that ends at the start", [](ControlNotes& n) { n.rare().hold_until = 1750000000; },
       false},
      {"a pending poll", [](ControlNotes& n) { n.rare().poll = true; }, true},
      {"a missing listed file", [](ControlNotes& n) { n.rare().missing_count = 1; }, true},
      {"a try file beside a hold",
       [&](ControlNotes& n) {
         n.rare().hold_until = 1800000000;
         n.rare().last_try = refused;
       },
       true},
  };
  for (const auto& c : cases) {
    ControlNotes notes;
    c.set(notes);
    // 1750000000: 2025-06-15T15:06:40Z.
    EXPECT_EQ(TellsOfWaiting(notes, {2025, 6, 15, 15, 6, 40, 0}), c.waits) << c.what;
  }
}

TEST(JsonReportTest, ReportHoldsEveryRowAndArea) {
  const json expected = json::parse(R"({
    "schema_version": 1,
    "program": "Quorvel",
    "version": "4.0 #03",
    "started": "2026-12-06T13:03:09Z",
    "zone_areas": [
      {"path": "/var/spool/ftn/outbound", "caption": "Zone 2 - München", "zone": 2,
       "complete": true, "entries": [
         {"address": "2:241/10.0", "zone": 2, "net": 241, "node": 10, "point": 0,
          "name": "Bären Börse", "name_source": "table", "oldest": "1999-03-05", "oldest_days": 10138,
          "waiting_since": "1999-03-04T12:00:00Z", "waiting_days": 10139,
          "bytes": 12345, "files": 3, "flavours": ["c", "h"], "busy": true, "call": false,
          "poll": false, "hold_until": "2027-01-15T08:00:00Z", "held": true, "oversize": true,
          "stale": false,
          "busy_since": "2026-12-06T01:00:00Z", "busy_stale": true,
          "last_try": {"text": "Connection refused", "good": 1, "failed": 2, "failing": true,
                       "at": "2026-12-06T12:00:05Z"},
          "kinds": {"netmail": {"files": 1, "bytes": 45}, "echomail": {"files": 1, "bytes": 12000},
                    "files": {"files": 0, "bytes": 0}, "requests": 1},
          "missing": ["/srv/files/gone.zip", "/srv/Müll.zip"], "missing_count": 230},
         {"address": "2:241/10.12", "zone": 2, "net": 241, "node": 10, "point": 12,
          "name": null, "name_source": null, "oldest": "2025-12-24", "oldest_days": 347,
          "waiting_since": "2025-12-24T12:00:00Z", "waiting_days": 347,
          "bytes": 0, "files": 1, "flavours": ["o"], "busy": false, "call": true,
          "poll": true, "hold_until": null, "held": false, "oversize": false, "stale": true,
          "busy_since": null, "busy_stale": false, "last_try": null, "kinds": {
            "netmail": {"files": 0, "bytes": 0}, "echomail": {"files": 0, "bytes": 0},
            "files": {"files": 0, "bytes": 0}, "requests": 0},
          "missing": [], "missing_count": 0},
         {"address": "65535:40000/32768.0", "zone": 65535, "net": 40000, "node": 32768,
          "point": 0, "name": "* Big", "name_source": "nodelist", "oldest": "1999-03-05",
          "oldest_days": 10138, "waiting_since": "1999-03-05T12:00:00Z", "waiting_days": 10138,
          "bytes": 5000000000, "files": 70000, "flavours": [], "busy": false, "call": false,
          "poll": false, "hold_until": null, "held": false, "oversize": false, "stale": false,
          "busy_since": null, "busy_stale": false, "last_try": null, "kinds": {
            "netmail": {"files": 0, "bytes": 0}, "echomail": {"files": 0, "bytes": 0},
            "files": {"files": 0, "bytes": 0}, "requests": 0},
          "missing": [], "missing_count": 0}
       ],
       "others": [
         {"address": "2:241/40.0", "zone": 2, "net": 241, "node": 40, "point": 0,
          "busy": false, "call": true, "poll": false, "hold_until": null, "held": false,
          "busy_since": "2026-12-06T13:00:00Z", "busy_stale": false, "last_try": null,
          "missing": ["/srv/lost.zip"], "missing_count": 1}
       ]},
      {"path": "/var/spool/ftn/outbound.003", "caption": "", "zone": null, "complete": true,
       "entries": [], "others": []}
    ],
    "unconfigured": [],
    "totals": {"bytes": 5000012345, "files": 70004, "row_bytes": 5000012345},
    "complete": true,
    "failures": []
  })");
  const std::string text = WrittenReport(SampleAreas(), {5000012345, 70004});
  EXPECT_EQ(json::parse(text), expected);
  // The keys in the documented order, each record on a line of its own,
  // one line end at the end.
  EXPECT_EQ(text.substr(0, 49), "{\n  \"schema_version\": 1,\n  \"program\": \"Quorvel\",\n");
  EXPECT_NE(text.find("\n      \"others\": [\n        {\"address\":\"2:241/40.0\",\"zone\":2,"
                      "\"net\":241,\"node\":40,\"point\":0,\"busy\":false,\"call\":true,"
                      "\"poll\":false,\"hold_until\":null,\"held\":false,"
                      "\"busy_since\":\"2026-12-06T13:00:00Z\","
                      "\"busy_stale\":false,\"last_try\":null,\"missing\":[\"/srv/lost.zip\"],"
                      "\"missing_count\":1}\n      ]\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"entries\": [],\n      \"others\": []\n"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 2), "}\n");
}

TEST(JsonReportTest, TextsBecomeUtf8) {
  Area area;
  // A path of UTF-8 stays as it is; other bytes are code page 437.
  area.record = {
      "/srv/au\xC3\x9F"
      "en",
      "\x81\x84\x94\xE1", 1, true};
  area.rows = {Named({1, 2, 3, 0}, " \x8E\x99\x9A ", NameSource::kPointlist)};
  area.rows[0].flavours = std::string("\x87", 1);
  Area latin;
  latin.record.path = "/srv/\x94";
  const json j = json::parse(WrittenReport({area, latin}, {}));
  EXPECT_EQ(j["zone_areas"][0]["path"],
            "/srv/au\xC3\x9F"
            "en");
  EXPECT_EQ(j["zone_areas"][0]["caption"], "üäöß");
  EXPECT_EQ(j["zone_areas"][0]["entries"][0]["name"], "ÄÖÜ");
  EXPECT_EQ(j["zone_areas"][0]["entries"][0]["flavours"][0], "ç");
  EXPECT_EQ(j["zone_areas"][1]["path"], "/srv/ö");

  // An address with every byte as a flavour letter: each its own string.
  Area many;
  many.rows = {Named({1, 2, 4, 0}, "Many", NameSource::kTable)};
  for (int b = 1; b < 256; ++b) many.rows[0].flavours += static_cast<char>(b);
  const json letters =
      json::parse(WrittenReport({many}, {}))["zone_areas"][0]["entries"][0]["flavours"];
  ASSERT_EQ(letters.size(), 255u);
  EXPECT_EQ(letters[33], "\"");
  EXPECT_EQ(letters[91], "\\");
  EXPECT_EQ(letters[96], "a");
  EXPECT_EQ(letters[128], "ü");
}

TEST(JsonReportTest, NamesAreTrimmedEscapedAndUtf8) {
  const struct {
    std::string name;
    NameSource source;
    std::string json;  // the name's members as the record holds them
  } cases[] = {
      {"Plain Name" + Rep(' ', 21), NameSource::kTable,
       R"("name":"Plain Name","name_source":"table")"},
      {"  Lead and trail  ", NameSource::kNodelist,
       R"("name":"Lead and trail","name_source":"nodelist")"},
      {Rep(' ', 31), NameSource::kTable, R"("name":"","name_source":"table")"},
      {"", NameSource::kPointlist, R"("name":"","name_source":"pointlist")"},
      {"Say \"hi\" C:\\fido ", NameSource::kTable,
       R"("name":"Say \"hi\" C:\\fido","name_source":"table")"},
      {Rep('x', 64), NameSource::kTable,
       "\"name\":\"" + Rep('x', 64) + "\",\"name_source\":\"table\""},
      // Longer than a name column holds: still whole.
      {Rep('y', 40) + "\"" + Rep('y', 40), NameSource::kTable,
       "\"name\":\"" + Rep('y', 40) + "\\\"" + Rep('y', 40) + "\",\"name_source\":\"table\""},
      {"B\x84r\x7f", NameSource::kTable, "\"name\":\"B\xC3\xA4r\x7f\",\"name_source\":\"table\""},
      {"a\"b\\", NameSource::kPointlist, R"("name":"a\"b\\","name_source":"pointlist")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Area area;
    area.rows = {Named({1, 2, 3, 0}, c.name, c.source)};
    const std::string text = WrittenReport({area}, {});
    EXPECT_NE(text.find(",\"point\":0," + c.json + ",\"oldest\":\"1999-03-05\","),
              std::string::npos)
        << text;
    EXPECT_TRUE(json::accept(text));
  }
}

TEST(JsonReportTest, PathsThatAreNotUtf8AreCodePage437) {
  // What is not well-formed UTF-8 is read as code page 437, never passed
  // on as it is: overlong forms, surrogates (U+D800..U+DFFF written as
  // UTF-8), code points above U+10FFFF and cut sequences.
  const struct {
    const char* path;
    const char* text;
  } cases[] = {
      {"/srv/\xED\x9F\xBF", "/srv/\xED\x9F\xBF"},              // U+D7FF, just below the surrogates
      {"/srv/\xED\xA0\x80", "/srv/\xCF\x86\xC3\xA1\xC3\x87"},  // U+D800: "φáÇ"
      {"/srv/\xED\xBF\xBF", "/srv/\xCF\x86\xE2\x94\x90\xE2\x94\x90"},  // U+DFFF: "φ┐┐"
      {"/srv/\xC0\xAF", "/srv/\xE2\x94\x94\xC2\xBB"},                  // an overlong "/": "└»"
      {"/srv/\xF4\x90\x80\x80",
       "/srv/\xE2\x8C\xA0\xC3\x89\xC3\x87\xC3\x87"},  // above U+10FFFF: "⌠ÉÇÇ"
      {"/srv/\xC3", "/srv/\xE2\x94\x9C"},             // cut after its first byte: "├"
  };
  for (const auto& c : cases) {
    Area area;
    area.record.path = c.path;
    EXPECT_EQ(json::parse(WrittenReport({area}, {}))["zone_areas"][0]["path"], c.text) << c.path;
  }
}

// Every instant in UTC with "Z", as jq's fromdateiso8601 reads it; the
// run's start is turned from its local time and offset.
TEST(JsonReportTest, InstantsAreUtc) {
  const struct {
    long long unix_seconds;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00Z"},          {-1, "1969-12-31T23:59:59Z"},
      {951825600, "2000-02-29T12:00:00Z"},  {-2203891200, "1900-03-01T00:00:00Z"},
      {1800000000, "2027-01-15T08:00:00Z"}, {1796562189, "2026-12-06T13:03:09Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(UtcInstant(c.unix_seconds), c.text);
  const struct {
    LocalTime time;
    long long unix_seconds;
  } local[] = {
      {{2026, 12, 6, 14, 3, 9, 3600}, 1796562189},
      {{1999, 7, 31, 23, 59, 59, -12600}, 933478199},
      {{2027, 1, 15, 13, 45, 0, 20700}, 1800000000},
  };
  for (const auto& c : local) EXPECT_EQ(UnixTimeOf(c.time), c.unix_seconds);
  const std::string text = WrittenReport({}, {}, {2027, 1, 15, 13, 45, 0, 20700});
  EXPECT_EQ(json::parse(text)["started"], "2027-01-15T08:00:00Z");
}

TEST(JsonReportTest, StringsAreEscapedAndAlwaysUtf8) {
  const struct {
    std::string text;
    const char* json;
  } cases[] = {
      {"plain", "\"plain\""},
      {"\"q\" \\ /", "\"\\\"q\\\" \\\\ /\""},
      {std::string("\b\f\n\r\t\x01\x1f\x7f", 8), "\"\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\""},
      {std::string("a\0b", 3), "\"a\\u0000b\""},
      {"M\xC3\xBCller", "\"M\xC3\xBCller\""},
      // Not UTF-8: read as code page 437.
      {"M\x81ller \x22", "\"M\xC3\xBCller \\\"\""},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendJsonString(out, c.text);
    EXPECT_EQ(out, c.json);
    EXPECT_EQ(json::parse(out).get<std::string>(),
              c.text.find('\x81') == std::string::npos ? c.text : "M\xC3\xBCller \"");
  }
}

TEST(JsonReportTest, StreamIndentsNestedValuesAndKeepsAWholeValueOnOneLine) {
  std::string out;
  JsonStream j(out);
  j.BeginObject();
  j.Key("a");
  j.BeginArray();
  j.Number(-1);
  j.Value() += "{\"b\":[true,null],\"c\":{}}";
  j.String("x");
  j.BeginObject();
  j.Key("e");
  j.Bool(false);
  j.EndObject();
  j.EndArray();
  j.Key("d");
  j.BeginArray();
  j.EndArray();
  j.Key("n");
  j.Null();
  j.EndObject();
  EXPECT_EQ(out,
            "{\n  \"a\": [\n    -1,\n    {\"b\":[true,null],\"c\":{}},\n    \"x\",\n    {\n"
            "      \"e\": false\n    }\n  ],\n  \"d\": [],\n  \"n\": null\n}\n");
}

TEST(JsonReportTest, StreamIndentsEveryLevelOfADeepNesting) {
  std::string out;
  JsonStream j(out);
  constexpr int kLevels = 40;
  std::string expected;
  for (int level = 0; level < kLevels; ++level) {
    j.BeginArray();
    j.Number(level);
    j.Number(level);
    expected += "[\n" + std::string(2 * (level + 1), ' ') + std::to_string(level) + ",\n" +
                std::string(2 * (level + 1), ' ') + std::to_string(level) + ",\n" +
                std::string(2 * (level + 1), ' ');
  }
  j.Null();
  expected += "null";
  for (int level = kLevels - 1; level >= 0; --level) {
    j.EndArray();
    expected.append("\n").append(2 * level, ' ').append("]");
  }
  expected += "\n";
  EXPECT_EQ(out, expected);
  EXPECT_TRUE(json::accept(out));
}

TEST(JsonReportTest, EntryOfARowTakesTheRowsNameAndTheWalksNotes) {
  Settings settings;
  settings.max_size_node = 100;
  settings.max_age = 10;
  const LocalTime start{1999, 3, 20, 9, 0, 0, 0};
  LocalDates dates;
  OutboundEntry entry;
  entry.address = {2, 241, 10, 0};
  entry.date = {5, 3, 1999};
  entry.waiting_since = LocalMidnight(1999, 3, 5) + 12 * 3600;
  entry.bytes = 101;
  entry.files = 2;

  RowResult missing;
  missing.written = true;
  AddressRecord bare = RowRecord(entry, missing, nullptr, nullptr, settings, start, dates);
  EXPECT_EQ(bare.name_source, NameSource::kNone);
  EXPECT_EQ(bare.flavours, "");
  EXPECT_FALSE(bare.busy || bare.call || bare.hold_until);
  EXPECT_TRUE(bare.oversize);
  EXPECT_TRUE(bare.stale);  // 15 days
  EXPECT_EQ(bare.oldest_days, 15);
  EXPECT_EQ(bare.waiting_since, entry.waiting_since);
  EXPECT_EQ(bare.waiting_days, 15);
  EXPECT_EQ(bare.bytes, 101);
  EXPECT_EQ(bare.files, 2);

  RowResult named = missing;
  named.name = "Hub" + Rep(' ', 28);
  named.source = NameSource::kNodelist;
  EntryKinds kinds;
  kinds.kinds.netmail = {1, 60};
  kinds.kinds.echomail = {1, 40};
  kinds.flavour_letters = FlavourLetterBit('h') | FlavourLetterBit('d');
  ControlNotes notes;
  notes.call = true;
  notes.rare().hold_until = 1800000000;
  entry.bytes = 100;
  entry.date = {10, 3, 1999};
  entry.waiting_since = LocalMidnight(1999, 3, 10) + 12 * 3600;
  AddressRecord full = RowRecord(entry, named, &kinds, &notes, settings, start, dates);
  EXPECT_EQ(full.name, "Hub" + Rep(' ', 28));
  EXPECT_EQ(full.name_source, NameSource::kNodelist);
  EXPECT_EQ(full.flavours, "dh");
  EXPECT_EQ(full.kinds.netmail.bytes, 60);
  EXPECT_EQ(full.kinds.echomail.files, 1);
  // A flavour that is no letter, kept with the notes, takes its place
  // among the letters.
  notes.rare().flavours = std::string("0\x87", 2);
  EXPECT_EQ(RowRecord(entry, named, &kinds, &notes, settings, start, dates).flavours,
            std::string("0dh\x87", 4));
  EXPECT_EQ(RowRecord(entry, named, &kinds, nullptr, settings, start, dates).flavours, "dh");
  EXPECT_TRUE(full.call);
  EXPECT_FALSE(full.busy);
  ASSERT_TRUE(full.hold_until.has_value());
  EXPECT_EQ(*full.hold_until, 1800000000);
  EXPECT_FALSE(full.oversize);
  EXPECT_FALSE(full.stale);  // 10 days exactly
  EXPECT_EQ(full.oldest_days, 10);

  // A flow file renewed on the day of the run, listing a bundle of 40
  // days: the date is the flow file's, the age and staleness the bundle's.
  entry.date = {20, 3, 1999};
  entry.waiting_since = LocalMidnight(1999, 2, 8) + 12 * 3600;
  AddressRecord renewed = RowRecord(entry, named, &kinds, &notes, settings, start, dates);
  EXPECT_EQ(renewed.oldest_days, 0);
  EXPECT_EQ(renewed.waiting_days, 40);
  EXPECT_TRUE(renewed.stale);
}

// A limit of 0 or less is none for the records, which would otherwise make
// every row oversize; the -m log keeps the table's rule (log_writer_test).
TEST(JsonReportTest, NoRowIsOversizeWithoutALimit) {
  const LocalTime start{1999, 3, 20, 9, 0, 0, 0};
  LocalDates dates;
  OutboundEntry entry;
  entry.address = {2, 241, 10, 0};
  entry.date = {5, 3, 1999};
  entry.waiting_since = LocalMidnight(1999, 3, 5) + 12 * 3600;
  entry.bytes = 101;
  entry.files = 1;
  RowResult row;
  row.written = true;
  const struct {
    int64_t node_limit, point_limit;
    FidoAddress address;
    bool oversize;
  } cases[] = {
      {0, 0, {2, 241, 10, 0}, false},   {-5, 0, {2, 241, 10, 0}, false},
      {100, 0, {2, 241, 10, 0}, true},  {101, 0, {2, 241, 10, 0}, false},
      {100, 0, {2, 241, 10, 1}, false},  // a point: max_size_nonode, 0
      {0, 100, {2, 241, 10, 1}, true},
  };
  for (const auto& c : cases) {
    Settings settings;
    settings.max_size_node = c.node_limit;
    settings.max_size_nonode = c.point_limit;
    entry.address = c.address;
    EXPECT_EQ(RowRecord(entry, row, nullptr, nullptr, settings, start, dates).oversize, c.oversize)
        << c.node_limit << " " << c.point_limit << " " << AddressString(c.address);
  }
}

TEST(JsonReportTest, BusyIsStaleAfterBusyStaleHours) {
  const LocalTime start{1999, 3, 20, 9, 0, 0, 3600};
  LocalDates dates;
  const long long now = UnixTimeOf(start);
  EXPECT_EQ(now, 921916800);  // 1999-03-20 08:00:00 UTC
  const struct {
    int64_t hours;       // busy_stale_hours
    long long busy_for;  // seconds before the start
    bool stale;
  } cases[] = {
      {6, 6 * 3600, false},
      {6, 6 * 3600 + 1, true},
      {1, 3601, true},
      {0, 99 * 3600, false},
      {-2, 99 * 3600, false},
      {2147483647, 30LL * 365 * 86400, false},
      {INT64_MAX, 30LL * 365 * 86400, false},
      {INT64_MAX / 3600 - 1, 30LL * 365 * 86400, false},
  };
  for (const auto& c : cases) {
    Settings settings;
    settings.busy_stale_hours = c.hours;
    OutboundEntry entry;
    entry.files = 1;
    ControlNotes notes;
    notes.busy = true;
    notes.rare().busy_since = now - c.busy_for;
    RowResult row;
    row.written = true;
    const AddressRecord e = RowRecord(entry, row, nullptr, &notes, settings, start, dates);
    EXPECT_EQ(e.busy_stale, c.stale) << c.hours << " " << c.busy_for;
    ASSERT_TRUE(e.busy_since.has_value());
  }
}

// A close without its open and a key without a value are faults of the
// writer, which the asserts stop (in a build with asserts).
TEST(JsonReportTest, StreamStopsAtAnUnbalancedClose) {
#ifdef NDEBUG
  GTEST_SKIP() << "asserts are off in this build";
#else
  EXPECT_DEATH(
      {
        std::string text;
        JsonStream json(text);
        json.EndObject();
      },
      "a close ends");
  EXPECT_DEATH(
      {
        std::string text;
        JsonStream json(text);
        json.BeginObject();
        json.Key("x");
        json.Key("y");
      },
      "a key stands");
#endif
}

}  // namespace
}  // namespace quorvel
