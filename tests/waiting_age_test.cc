// SPDX-License-Identifier: MIT
// How long mail has waited, from what waits rather than from when a flow
// file was last written: a tosser that appends a new bundle to a flow file
// renews the flow file's date, while the bundle listed before it grows
// old. The table keeps the flow file's date; the check, the JSON report,
// the Prometheus file, the page and the -m notice tell the waiting age.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/fixture.h"

namespace quorvel::test {
namespace {

using nlohmann::json;

bool HasLine(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

std::string LocalDay(time_t when, const char* format) {
  tm t{};
  localtime_r(&when, &t);
  char buffer[32];
  strftime(buffer, sizeof buffer, format, &t);
  return buffer;
}

TEST(WaitingAge, ABundleBehindARenewedFlowFileKeepsItsAge) {
  TempDir dir;
  const time_t bundle_time = NoonDaysBefore(40);
  const time_t today = NoonDaysBefore(0);
  WriteFile(dir.Path("quorvel.cfg"),
            "mainzone 2\r\nzonepath(out)name\"Zone 2\"end\r\nmax_age 14\r\nlog_file q.log\r\n"
            "json_file q.json\r\nprom_file q.prom\r\nhtml_file q.html\r\n");
  // The flow file and its packet were written 40 days ago; the tosser then
  // packed one new bundle today and appended its line to the flow file.
  WriteFile(dir.Path("out/00f1000a.flo"), "^out/0000fff0.mo0\r\n^out/0000fff0.tu1\r\n", today);
  WriteFile(dir.Path("out/0000fff0.mo0"), std::string(3000, 'e'), bundle_time);
  WriteFile(dir.Path("out/0000fff0.tu1"), std::string(200, 'e'), today);
  // A node whose mail is all of today.
  WriteFile(dir.Path("out/00f10014.out"), std::string(100, 'p'), today);

  RunOutput r = RunQuorvel({"out/stat", "-m"}, dir.root, {"LC_ALL=C"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The table shows the flow file's own date.
  std::optional<ScreenRow> row = RowOf(r.out, "2:241/10.0");
  ASSERT_TRUE(row) << r.out;
  tm day{};
  localtime_r(&today, &day);
  char shown[48];
  snprintf(shown, sizeof shown, "%2d.%2d.%4d", day.tm_mday, day.tm_mon + 1, day.tm_year + 1900);
  EXPECT_NE(ReadFile(dir.Path("out/stat.ASC")).find(std::string(shown) + "\xB3    3200 "),
            std::string::npos)
      << shown;

  const json report = json::parse(ReadFile(dir.Path("q.json")));
  const json& entry = report["zone_areas"][0]["entries"][0];
  EXPECT_EQ(entry["oldest_days"], 0);
  EXPECT_EQ(entry["waiting_days"], 40);
  char instant[32];
  tm utc{};
  gmtime_r(&bundle_time, &utc);
  strftime(instant, sizeof instant, "%Y-%m-%dT%H:%M:%SZ", &utc);
  EXPECT_EQ(entry["waiting_since"], instant);
  EXPECT_EQ(entry["stale"], true);
  EXPECT_EQ(report["zone_areas"][0]["entries"][1]["waiting_days"], 0);
  EXPECT_EQ(report["zone_areas"][0]["entries"][1]["stale"], false);

  const std::string prom = ReadFile(dir.Path("q.prom"));
  EXPECT_TRUE(HasLine(prom,
                      "quorvel_address_waiting_since_timestamp_seconds{zone_area=\"out\","
                      "address=\"2:241/10\"} " +
                          std::to_string(bundle_time)))
      << prom;
  EXPECT_NE(ReadFile(dir.Path("q.html")).find("waiting more than 14 days"), std::string::npos);

  // The notice names the day the bundle has waited since.
  const std::string log = ReadFile(dir.Path("q.log"));
  EXPECT_NE(log.find("QUORVEL Outbound of 2:241/10.0 waiting since " +
                     LocalDay(bundle_time, "%d.%m.%Y") + "\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("2:241/20.0 waiting"), std::string::npos) << log;

  RunOutput check = RunQuorvel({"--check"}, dir.root, {"LC_ALL=C"});
  EXPECT_EQ(check.exit_code, 2) << check.out;
  EXPECT_EQ(check.out.substr(0, 75),
            "QUORVEL CRITICAL - 1 address waiting longer than 28 days: 2:241/10.0 / 2 ad")
      << check.out;
  EXPECT_NE(check.out.find("the oldest for 40 days | "), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("'oldest_days'=40;14;28;0"), std::string::npos) << check.out;
}

// Only what the row counts counts: a listed file that is empty or gone
// gives no age, and neither does a flow file that lists nothing that
// exists; a packet or request counts with its own time.
TEST(WaitingAge, OnlyWhatTheRowCountsGivesTheAge) {
  TempDir dir;
  WriteFile(dir.Path("quorvel.cfg"),
            "mainzone 2\r\nzonepath(out)name\"Zone 2\"end\r\njson_file q.json\r\n");
  const time_t old_time = NoonDaysBefore(50);
  WriteFile(dir.Path("out/00f1000a.flo"), "^out/empty.zip\r\n^out/gone.zip\r\n^out/a.zip\r\n",
            NoonDaysBefore(3));
  WriteFile(dir.Path("out/empty.zip"), "", old_time);
  WriteFile(dir.Path("out/a.zip"), std::string(10, 'a'), NoonDaysBefore(1));
  // A flow file of 20 days that lists only what is gone, beside a request
  // of 7 days.
  WriteFile(dir.Path("out/00f10014.flo"), "^out/gone.zip\r\n", NoonDaysBefore(20));
  WriteFile(dir.Path("out/00f10014.req"), "FILES\r\n", NoonDaysBefore(7));
  RunOutput r = RunQuorvel({"ohne"}, dir.root, {"LC_ALL=C"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const json entries = json::parse(ReadFile(dir.Path("q.json")))["zone_areas"][0]["entries"];
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]["waiting_days"], 3);  // the flow file's own age
  EXPECT_EQ(entries[1]["waiting_days"], 7);
}

}  // namespace
}  // namespace quorvel::test
