// SPDX-License-Identifier: MIT
// Why mail does not go: a link whose calls fail, a hold that lasts or has
// ended, a poll that waits, read from the files binkd keeps beside the flow
// files (tests/data/binkd), and told alike by the JSON report, the page,
// the Prometheus file and the check.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include <nlohmann/json.hpp>

#include "support/fixture.h"

namespace quorvel::test {
namespace {

using nlohmann::json;

bool HasLine(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

/// The record of `address` among a zone area's entries or others.
json Record(const json& area, const char* list, const std::string& address) {
  for (const json& r : area[list])
    if (r["address"] == address) return r;
  return nullptr;
}

TEST(LinkHealth, DeadLinksHoldsAndPollsAreTold) {
  TempDir dir;
  const time_t now = time(nullptr);
  WriteFile(dir.Path("quorvel.cfg"),
            "mainzone 2\r\nzonepath(out)name\"Zone 2\"end\r\njson_file q.json\r\n"
            "prom_file q.prom\r\nhtml_file q.html\r\n");
  // 2:241/30 refused every call: binkd put it on hold and zeroed the
  // counters of its try file.
  WriteFile(dir.Path("out/00f1001e.out"), std::string(100, 'p'));
  WriteFile(dir.Path("out/00f1001e.try"), ReadFile(TestData("binkd/good0-failed0-after-hold.try")));
  WriteFile(dir.Path("out/00f1001e.hld"), std::to_string(now + 600));
  // 2:241/40: a hold that ended an hour ago, after a good call.
  WriteFile(dir.Path("out/00f10028.out"), std::string(100, 'p'));
  WriteFile(dir.Path("out/00f10028.hld"), std::to_string(now - 3600), now - 4200);
  WriteFile(dir.Path("out/00f10028.try"), ReadFile(TestData("binkd/good1-failed0-connect.try")));
  // 2:241/50: an empty crash flow file asks for a call; 2:241/60's empty
  // hold flow file asks for none.
  WriteFile(dir.Path("out/00f10032.clo"), "");
  WriteFile(dir.Path("out/00f1003c.hlo"), "");
  // 2:241/70: a hold that ended, alone: nothing waits.
  WriteFile(dir.Path("out/00f10046.hld"), std::to_string(now - 60));

  RunOutput r = RunQuorvel({"ohne"}, dir.root, {"LC_ALL=C"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const json area = json::parse(ReadFile(dir.Path("q.json")))["zone_areas"][0];
  const json dead = Record(area, "entries", "2:241/30.0");
  ASSERT_TRUE(dead.is_object()) << area.dump(1);
  EXPECT_EQ(dead["held"], true);
  EXPECT_EQ(dead["last_try"]["failing"], true);
  EXPECT_EQ(dead["last_try"]["failed"], 0);
  const json ended = Record(area, "entries", "2:241/40.0");
  ASSERT_TRUE(ended.is_object());
  EXPECT_EQ(ended["held"], false);
  EXPECT_FALSE(ended["hold_until"].is_null());
  EXPECT_EQ(ended["last_try"]["failing"], false);
  EXPECT_EQ(ended["poll"], false);
  const json poll = Record(area, "others", "2:241/50.0");
  ASSERT_TRUE(poll.is_object()) << area.dump(1);
  EXPECT_EQ(poll["poll"], true);
  EXPECT_TRUE(Record(area, "others", "2:241/60.0").is_null()) << "a hold flow file is no poll";
  EXPECT_TRUE(Record(area, "others", "2:241/70.0").is_null()) << "a hold that ended holds nothing";

  const std::string page = ReadFile(dir.Path("q.html"));
  EXPECT_NE(page.find("calls failing (0 good, 0 failed)"), std::string::npos);
  EXPECT_NE(page.find(">on hold until "), std::string::npos);
  EXPECT_NE(page.find(">hold ended "), std::string::npos);
  EXPECT_NE(page.find(">poll pending<"), std::string::npos);

  const std::string prom = ReadFile(dir.Path("q.prom"));
  const std::string at = "{zone_area=\"out\",address=\"2:241/";
  EXPECT_TRUE(HasLine(prom, "quorvel_address_held" + at + "30\"} 1")) << prom;
  EXPECT_TRUE(HasLine(prom, "quorvel_address_held" + at + "40\"} 0")) << prom;
  EXPECT_TRUE(HasLine(prom, "quorvel_address_last_try_failing" + at + "30\"} 1")) << prom;
  EXPECT_TRUE(HasLine(prom, "quorvel_address_last_try_failing" + at + "40\"} 0")) << prom;
  EXPECT_NE(prom.find("quorvel_address_last_try_timestamp_seconds" + at + "30\"} "),
            std::string::npos);
  EXPECT_TRUE(HasLine(prom, "quorvel_address_poll" + at + "50\"} 1")) << prom;
  EXPECT_TRUE(HasLine(prom, "quorvel_address_poll" + at + "30\"} 0")) << prom;
  if (ToolExists("promtool")) {
    RunOutput check =
        RunCommand({"sh", "-c", "promtool check metrics < \"$0\"", dir.Path("q.prom")});
    EXPECT_EQ(check.out + check.err, "") << "promtool's findings";
  }

  RunOutput check = RunQuorvel({"--check"}, dir.root, {"LC_ALL=C"});
  EXPECT_EQ(check.exit_code, 1) << check.out;
  EXPECT_EQ(check.out.substr(0, 90),
            "QUORVEL WARNING - 1 address with mail whose calls fail: 2:241/30.0 (Connection "
            "refused) / ")
      << check.out;
  EXPECT_NE(check.out.find(" 'held'=1;0;;0 'failing'=1;0;;0\n"), std::string::npos) << check.out;
}

}  // namespace
}  // namespace quorvel::test
