// SPDX-License-Identifier: MIT
// --hygiene run end to end: one finding of each kind in a fixture that holds
// one of each, none in an outbound that only Debian's binkd and crashmail
// wrote, and nothing in the outbound changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "support/fixture.h"

namespace quorvel::test {
namespace {

/// Every path below `root` with its size and modification time.
std::map<std::string, std::pair<long long, long long>> Snapshot(const std::string& root) {
  std::map<std::string, std::pair<long long, long long>> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    struct stat st {};
    stat(e.path().c_str(), &st);
    files[e.path().string()] = {static_cast<long long>(st.st_size),
                                static_cast<long long>(st.st_mtime)};
  }
  return files;
}

TEST(Hygiene, ListsOneOfEachKindInOrderWithItsCountsAndChangesNothing) {
  TempDir dir;
  const std::string out = dir.Path("outb");
  const time_t now = time(nullptr);
  const time_t old = now - 40 * 86400 - 60;
  WriteFile(out + "/00f10014.flo", "^" + out + "/6b3b5a48.mo0\n", old);
  WriteFile(out + "/6b3b5a48.mo0", "bundle", old);
  WriteFile(out + "/cmindex", "2:241/20 6b3b5a48.mo0\n", old);
  WriteFile(out + "/6b3b5a49.tu1", "left behind", old);
  WriteFile(out + "/43792ae5cut", "no dot", old);
  WriteFile(out + "/00f1001e.out", "", old);
  WriteFile(out + "/00f10028.bsy", "1\n", now - 2 * 86400 - 60);
  WriteFile(out + "/00f10032.hlo", out + "/gone.pkt\n", old);
  WriteFile(dir.Path("outb.005/00010002.cut"), "forty days old", old);
  WriteFile(dir.Path("quorvel.cfg"), "mainzone 2\nzonepath(outb)name\"Zone 2\"end\n");
  const auto before = Snapshot(dir.root);
  const RunOutput r = RunGuarded({"--hygiene"}, dir.root);
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "not-listed  outb/6b3b5a49.tu1  40 days  11 bytes  no flow file lists it: list it in "
            "one, or remove it\n"
            "bad-name  outb/43792ae5cut  40 days  6 bytes  the mailer never sends it: rename or "
            "remove it\n"
            "empty  outb/00f1001e.out  40 days  0 bytes  it holds nothing: remove it\n"
            "stale-lock  outb/00f10028.bsy  2 days  2 bytes  no session holds it: remove it if no "
            "mailer runs\n"
            "all-gone  outb/00f10032.hlo  40 days  " +
                std::to_string(out.size() + 10) +
                " bytes  nothing it lists is there: remove it\n"
                "unconfigured  outb.005  40 days  14 bytes  add a zone area line for it\n"
                "hygiene: 1 not-listed, 1 bad-name, 1 empty, 1 stale-lock, 1 all-gone, 1 "
                "unconfigured\n");
  EXPECT_EQ(Snapshot(dir.root), before);
}

TEST(Hygiene, FindsNothingInAnOutboundThatDebiansBinkdAndCrashmailWrote) {
  TempDir dir;
  namespace fs = std::filesystem;
  const std::string data = TestData("outbound-debian");
  for (const auto& e : fs::recursive_directory_iterator(data)) {
    if (!e.is_regular_file() || e.path().filename() == "README.md") continue;
    std::string content = ReadFile(e.path().string());
    for (size_t at = content.find("/var/tmp/qcap"); at != std::string::npos;
         at = content.find("/var/tmp/qcap"))
      content.replace(at, 13, dir.root);
    WriteFile(dir.root + "/" + fs::relative(e.path(), data).string(), content, NoonDaysBefore(3));
  }
  WriteFile(dir.Path("binkd.cfg"), "domain fidonet " + dir.Path("outb") + " 2\nkill-old-bsy 12h\n");
  WriteFile(dir.Path("quorvel.cfg"), "binkd_config binkd.cfg\n");
  const RunOutput r = RunGuarded({"--hygiene"}, dir.root);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out,
            "hygiene: 0 not-listed, 0 bad-name, 0 empty, 0 stale-lock, 0 all-gone, 0 "
            "unconfigured\n");
}

// A bundle that is there but cannot be looked up is told, not passed over
// as a file that is not there.
TEST(Hygiene, AFileThatCannotBeLookedUpIsTold) {
  TempDir dir;
  const std::string out = dir.Path("outb");
  WriteFile(out + "/6b3b5a49.tu1", "left behind", NoonDaysBefore(40));
  WriteFile(out + "/00f10014.out", "packet", NoonDaysBefore(1));
  WriteFile(dir.Path("quorvel.cfg"), "mainzone 2\nzonepath(outb)name\"Zone 2\"end\n");
  RunOptions options;
  options.env = PreloadEnvironment(QUORVEL_READ_FAULTS);
  options.env.push_back("QUORVEL_FAIL_STAT=6b3b5a49.tu1:0");
  const RunOutput r = RunGuarded({"--hygiene"}, dir.root, options);
  EXPECT_EQ(r.exit_code, 2) << r.out;
  EXPECT_EQ(r.err, "quorvel: cannot read outb/6b3b5a49.tu1: Input/output error\n");
  EXPECT_EQ(r.out,
            "hygiene: 0 not-listed, 0 bad-name, 0 empty, 0 stale-lock, 0 all-gone, 0 "
            "unconfigured\n");
}

TEST(Hygiene, AFailureEndsWithExitCodeTwo) {
  TempDir dir;
  const RunOutput missing = RunGuarded({"--hygiene"}, dir.root);
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err.rfind("quorvel: cannot open quorvel.cfg: ", 0), 0u) << missing.err;

  WriteFile(dir.Path("quorvel.cfg"), "binkd_config nowhere.cfg\n");
  const RunOutput binkd = RunGuarded({"--hygiene"}, dir.root);
  EXPECT_EQ(binkd.exit_code, 2);
  EXPECT_EQ(binkd.err, "quorvel: cannot read nowhere.cfg: No such file or directory\n");
}

}  // namespace
}  // namespace quorvel::test

namespace quorvel::test {
namespace {

// Mail in a zone directory beside the configured one that no line covers
// is told by the dump (it gave "nothing to note" before).
TEST(Unconfigured, TheDumpNamesAZoneDirectoryThatNoLineCovers) {
  TempDir dir;
  WriteFile(dir.Path("outbound/00f1000a.out"), "configured", NoonDaysBefore(1));
  WriteFile(dir.Path("outbound.005/00010002.cut"), "forty days old", NoonDaysBefore(40));
  WriteFile(dir.Path("quorvel.cfg"), "mainzone 2\nzonepath(outbound)name\"Zone 2\"end\n");
  const RunOutput r = RunGuarded({"--dump-config"}, dir.root);
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_NE(r.out.find("      ! mail waits in outbound.005, which no zone area covers (zone 5, 1 "
                       "item, 14 bytes): add a zone area line for it\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("2 lines, 1 finding\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace quorvel::test

namespace quorvel::test {
namespace {

// The JSON report, the Prometheus file, the web page and the check tell of
// a zone directory that no line covers; the table does not show it.
TEST(Unconfigured, TheReportsAndTheCheckTellOfIt) {
  TempDir dir;
  WriteFile(dir.Path("outbound/00f1000a.out"), "configured", NoonDaysBefore(1));
  WriteFile(dir.Path("outbound.005/00010002.cut"), "forty days old", NoonDaysBefore(40));
  WriteFile(dir.Path("quorvel.cfg"),
            "mainzone 2\nzonepath(outbound)name\"Zone 2\"end\njson_file q.json\n"
            "prom_file q.prom\nhtml_file q.html\n");
  const RunOutput r = RunGuarded({"out"}, dir.root);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(RowOf(r.out, "5:1/2.0"), std::nullopt);
  const nlohmann::json json = nlohmann::json::parse(ReadFile(dir.Path("q.json")));
  EXPECT_EQ(
      json["unconfigured"],
      nlohmann::json::parse(R"([{"path": "outbound.005", "zone": 5, "items": 1, "bytes": 14}])"));
  EXPECT_EQ(json["hygiene"]["findings"][0]["kind"], "unconfigured");
  EXPECT_EQ(json["hygiene"]["counts"]["unconfigured"], 1);
  const std::string prom = ReadFile(dir.Path("q.prom"));
  EXPECT_NE(prom.find("\nquorvel_unconfigured_zone_area_items{path=\"outbound.005\"} 1\n"),
            std::string::npos)
      << prom;
  EXPECT_NE(prom.find("\nquorvel_hygiene_findings{kind=\"unconfigured\"} 1\n"), std::string::npos);
  EXPECT_NE(prom.find("\nquorvel_hygiene_findings{kind=\"not-listed\"} 0\n"), std::string::npos);
  const std::string page = ReadFile(dir.Path("q.html"));
  EXPECT_NE(page.find("1 zone directory that no zone area covers: 1 item never shown above"),
            std::string::npos);
  EXPECT_EQ(page.find("outbound.005"), std::string::npos) << "a local path without html_details";

  WriteFile(dir.Path("quorvel.cfg"), "mainzone 2\nzonepath(outbound)name\"Zone 2\"end\n");
  const RunOutput check = RunGuarded({"--check"}, dir.root);
  EXPECT_EQ(check.exit_code, 1) << check.out;
  EXPECT_EQ(check.out.rfind("QUORVEL WARNING - mail waits in outbound.005, which no zone area "
                            "covers / 1 address, ",
                            0),
            0u)
      << check.out;
}

}  // namespace
}  // namespace quorvel::test
