// SPDX-License-Identifier: MIT
// The JSON report (json_file) and the waiting notice (max_age), run end to
// end: the report's values, what it leaves unchanged, and its failures.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/fixture.h"
#include "text/cp437.h"

namespace quorvel::test {
namespace {

using nlohmann::json;

// UTC+05:45, written POSIX-style so that no time zone database is needed.
const char kZone[] = "QRV-05:45";

/// Noon of the local day `days` before today.
time_t DaysAgo(int days) {
  time_t now = time(nullptr);
  tm t{};
  localtime_r(&now, &t);
  t.tm_mday -= days;
  t.tm_hour = 12;
  t.tm_min = t.tm_sec = 0;
  t.tm_isdst = -1;
  return mktime(&t);
}

std::string Format(time_t when, const char* format) {
  tm t{};
  localtime_r(&when, &t);
  char buffer[32];
  strftime(buffer, sizeof buffer, format, &t);
  return buffer;
}

std::string IsoDay(int days_ago) { return Format(DaysAgo(days_ago), "%Y-%m-%d"); }

/// The time `hours` hours before the test started (whole seconds), and its
/// RFC 3339 form in UTC.
time_t HoursAgo(int hours) {
  static const time_t start = time(nullptr);
  return start - hours * 3600;
}
/// `when` in RFC 3339 in UTC.
std::string IsoInstant(time_t when) {
  tm t{};
  gmtime_r(&when, &t);
  char buffer[32];
  strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &t);
  return buffer;
}
std::string IsoHoursAgo(int hours) {
  const time_t when = HoursAgo(hours);
  tm t{};
  gmtime_r(&when, &t);
  char buffer[32];
  strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &t);
  return buffer;
}

const char kConfig[] =
    "mainzone 2\r\n"
    "name 2:241/10.0 = M\x81ller B\x84"
    "ck K\x94ln\r\n"
    "zonepath(outbound)name\"Zone 2 - N\x84he\"end\r\n"
    "zonepath(nowhere)name\"Nowhere\"end\r\n"
    "not_found \"-- unlisted --\"\r\n"
    "max_size_node 1000\r\n"
    "max_size_nonode 100\r\n"
    "log_file mailer.log\r\n";

/// An outbound with crash, hold and normal flow files and packets, a mail
/// bundle, a busy file, a call file left behind, a hold file, a try file as
/// binkd writes it and a listed file that is missing, and `extra` lines in
/// quorvel.cfg.
std::string BuildQueue(const TempDir& dir, const std::string& name, const std::string& extra) {
  const std::string root = dir.Path(name);
  WriteFile(root + "/quorvel.cfg", kConfig + extra);
  WriteFile(root + "/files/a.zip", std::string(500, 'a'));
  WriteFile(root + "/files/b.zip", std::string(300, 'b'));
  WriteFile(root + "/files/0000fff0.mo1", std::string(100, 'e'));
  const std::string out = root + "/outbound/";
  WriteFile(out + "00F1000A.CUT", std::string(2000, 'p'), DaysAgo(40));
  WriteFile(out + "00f1000a.hlo", "^files/a.zip\r\n#files/0000fff0.mo1\r\n", DaysAgo(10));
  WriteFile(out + "00f1000a.bsy", ReadFile(TestData("binkd/session.bsy")), HoursAgo(1));
  WriteFile(out + "00f10014.flo", "files/b.zip\r\n^files/gone.zip\r\n~files/sent.zip\r\n",
            DaysAgo(5));
  WriteFile(out + "00f10014.out", std::string(50, 'p'), DaysAgo(3));
  WriteFile(out + "00f10014.csy", ReadFile(TestData("binkd/calling.csy")), HoursAgo(7));
  WriteFile(out + "00f10014.try", ReadFile(TestData("binkd/good1-failed2-refused.try")),
            HoursAgo(2));
  WriteFile(out + "00f1001e.out", std::string(70, 'p'), DaysAgo(0));
  WriteFile(out + "00f1001e.hld", std::to_string(HoursAgo(-24)) + "\n", DaysAgo(0));
  WriteFile(out + "00f1000a.pnt/0000000c.hut", std::string(150, 'p'), DaysAgo(31));
  // A node whose one listed file is gone: no row, but a mailer that calls
  // it for ever.
  WriteFile(out + "00f10028.flo", "^files/lost.zip\r\n", DaysAgo(2));
  WriteFile(out + "00f10028.try", ReadFile(TestData("binkd/good0-failed2-timeout.try")),
            HoursAgo(3));
  MakeDirs(root + "/out");
  return root;
}

json Kind(int files, int bytes) { return json{{"files", files}, {"bytes", bytes}}; }

json Entry(const std::string& address, int zone, int net, int node, int point) {
  return json{
      {"address", address},
      {"zone", zone},
      {"net", net},
      {"node", node},
      {"point", point},
      {"name", nullptr},
      {"name_source", nullptr},
      {"flavours", json::array()},
      {"busy", false},
      {"call", false},
      {"poll", false},
      {"hold_until", nullptr},
      {"held", false},
      {"oversize", false},
      {"stale", false},
      {"busy_since", nullptr},
      {"busy_stale", false},
      {"last_try", nullptr},
      {"kinds",
       {{"netmail", Kind(0, 0)}, {"echomail", Kind(0, 0)}, {"files", Kind(0, 0)}, {"requests", 0}}},
      {"missing", json::array()},
      {"missing_count", 0}};
}

/// The report of BuildQueue's outbound with max_age 30, written by hand.
json ExpectedQueue() {
  json node10 = Entry("2:241/10.0", 2, 241, 10, 0);
  node10["name"] = "Müller Bäck Köln";
  node10["name_source"] = "table";
  node10["oldest"] = IsoDay(40);
  node10["oldest_days"] = 40;
  node10["waiting_since"] = IsoInstant(DaysAgo(40));
  node10["waiting_days"] = 40;
  node10["bytes"] = 2600;
  node10["files"] = 3;
  node10["flavours"] = {"c", "h"};
  node10["busy"] = true;
  node10["busy_since"] = IsoHoursAgo(1);
  node10["kinds"]["netmail"] = Kind(1, 2000);
  node10["kinds"]["echomail"] = Kind(1, 100);
  node10["kinds"]["files"] = Kind(1, 500);
  node10["oversize"] = true;
  node10["stale"] = true;
  json point12 = Entry("2:241/10.12", 2, 241, 10, 12);
  point12["oldest"] = IsoDay(31);
  point12["oldest_days"] = 31;
  point12["waiting_since"] = IsoInstant(DaysAgo(31));
  point12["waiting_days"] = 31;
  point12["bytes"] = 150;
  point12["files"] = 1;
  point12["flavours"] = {"h"};
  point12["kinds"]["netmail"] = Kind(1, 150);
  point12["oversize"] = true;
  point12["stale"] = true;
  json node20 = Entry("2:241/20.0", 2, 241, 20, 0);
  node20["oldest"] = IsoDay(5);
  node20["oldest_days"] = 5;
  node20["waiting_since"] = IsoInstant(DaysAgo(5));
  node20["waiting_days"] = 5;
  node20["bytes"] = 350;
  node20["files"] = 2;
  node20["flavours"] = {"f", "o"};
  node20["call"] = true;
  // Older than the 6 hours that busy_stale_hours is without its line.
  node20["busy_since"] = IsoHoursAgo(7);
  node20["busy_stale"] = true;
  node20["last_try"] = {{"text", "Connection refused"},
                        {"good", 1},
                        {"failed", 2},
                        {"failing", true},
                        {"at", IsoHoursAgo(2)}};
  node20["kinds"]["netmail"] = Kind(1, 50);
  node20["kinds"]["files"] = Kind(1, 300);
  node20["missing"] = {"files/gone.zip"};
  node20["missing_count"] = 1;
  json node30 = Entry("2:241/30.0", 2, 241, 30, 0);
  node30["oldest"] = IsoDay(0);
  node30["oldest_days"] = 0;
  node30["waiting_since"] = IsoInstant(DaysAgo(0));
  node30["waiting_days"] = 0;
  node30["bytes"] = 70;
  node30["files"] = 1;
  node30["flavours"] = {"o"};
  node30["kinds"]["netmail"] = Kind(1, 70);
  // A day after the run: held.
  node30["hold_until"] = IsoHoursAgo(-24);
  node30["held"] = true;
  const json node40 = {{"address", "2:241/40.0"},
                       {"zone", 2},
                       {"net", 241},
                       {"node", 40},
                       {"point", 0},
                       {"busy", false},
                       {"call", false},
                       {"poll", false},
                       {"hold_until", nullptr},
                       {"held", false},
                       {"busy_since", nullptr},
                       {"busy_stale", false},
                       {"last_try",
                        {{"text", "Timeout!"},
                         {"good", 0},
                         {"failed", 2},
                         {"failing", true},
                         {"at", IsoHoursAgo(3)}}},
                       {"missing", {"files/lost.zip"}},
                       {"missing_count", 1}};
  return json{
      {"schema_version", 1},
      {"program", "Quorvel"},
      {"version", "4.0 #03"},
      {"zone_areas",
       {{{"path", "outbound"},
         {"caption", "Zone 2 - Nähe"},
         {"zone", 2},
         {"complete", true},
         {"entries", {node10, point12, node20, node30}},
         {"others", {node40}}},
        {{"path", "nowhere"},
         {"caption", "Nowhere"},
         {"zone", nullptr},
         {"complete", true},
         {"entries", json::array()},
         {"others", json::array()}}}},
      {"unconfigured", json::array()},
      // What --hygiene finds: the call file of 2:241/20 left for 7 hours,
      // and 2:241/40's flow file, whose every file is gone.
      {"hygiene",
       {{"findings",
         {{{"kind", "stale-lock"},
           {"path", "outbound/00f10014.csy"},
           {"age_days", 0},
           {"bytes", 6}},
          {{"kind", "all-gone"},
           {"path", "outbound/00f10028.flo"},
           {"age_days", 2},
           {"bytes", 17}}}},
        {"counts",
         {{"not-listed", 0},
          {"bad-name", 0},
          {"empty", 0},
          {"stale-lock", 1},
          {"all-gone", 1},
          {"unconfigured", 0}}}}},
      {"totals", {{"bytes", 900}, {"files", 7}, {"row_bytes", 2600 + 150 + 350 + 70}}},
      {"complete", true},
      {"failures", json::array()},
  };
}

std::string Trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

TEST(JsonReport, RunGivesTheExpectedReportAndChangesNothingElse) {
  ScopedTimeZone zone(kZone);
  const struct {
    const char* label;
    std::vector<std::string> args;
    std::string extra;  // besides json_file
  } cases[] = {
      // Without "-m" the waiting still shows in the report, not in the log.
      {"max_age without -m", {"out/stat"}, "max_age 30\r\n"},
      {"-m, without max_age", {"out/stat", "-m"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const std::string with = BuildQueue(
        dir, "with", "json_file out/queue.json\r\nhtml_file out/queue.html\r\n" + c.extra);
    const std::string plain = BuildQueue(dir, "plain", "");
    RunOutput r = RunQuorvel(c.args, with);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    RunOutput p = RunQuorvel(c.args, plain);
    ASSERT_EQ(p.exit_code, 0) << p.err;

    json report = json::parse(ReadFile(with + "/out/queue.json"));
    // The run's start in UTC, within the seconds the run took.
    const std::string started = report["started"];
    ASSERT_EQ(started.size(), 20u) << started;
    EXPECT_EQ(started.back(), 'Z');
    tm t{};
    ASSERT_NE(strptime(started.c_str(), "%Y-%m-%dT%H:%M:%SZ", &t), nullptr) << started;
    EXPECT_LE(std::llabs(static_cast<long long>(timegm(&t) - time(nullptr))), 60) << started;
    report.erase("started");
    json expected = ExpectedQueue();
    if (c.extra.empty())  // no max_age: nothing is stale
      for (json& e : expected["zone_areas"][0]["entries"]) e["stale"] = false;
    EXPECT_EQ(report, expected) << report.dump(2);

    // The display files, the log and the screen are those of a run without
    // either report.
    EXPECT_EQ(ReadFile(with + "/out/stat.ASC"), ReadFile(plain + "/out/stat.ASC"));
    EXPECT_EQ(ReadFile(with + "/out/stat.ANS"), ReadFile(plain + "/out/stat.ANS"));
    EXPECT_EQ(MaskLogTimes(ReadFile(with + "/mailer.log")),
              MaskLogTimes(ReadFile(plain + "/mailer.log")));
    EXPECT_EQ(r.out, p.out);
    EXPECT_EQ(DirectoryNames(with + "/out"),
              (std::vector<std::string>{"queue.html", "queue.json", "stat.ANS", "stat.ASC"}));
    EXPECT_NE(ReadFile(with + "/out/queue.html").find("2:241/10.12"), std::string::npos);
  }
}

/// The names of the files (not directories) opened in `dir` while `run`
/// runs.
std::set<std::string> FilesOpenedIn(const std::string& dir, const std::function<void()>& run) {
  std::set<std::string> names;
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(fd, 0);
  EXPECT_GE(inotify_add_watch(fd, dir.c_str(), IN_OPEN), 0);
  run();
  alignas(inotify_event) char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0)
    for (char* p = buffer; p < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(p);
      if (event->len > 0 && !(event->mask & IN_ISDIR)) names.insert(event->name);
      p += sizeof(inotify_event) + event->len;
    }
  close(fd);
  return names;
}

// The mailer's control files are opened only for a report that shows what
// they hold; a plain run opens the flow files of the outbound and nothing
// else there.
TEST(JsonReport, ControlFilesAreOpenedOnlyForAReport) {
  const std::set<std::string> flow_files = {"00f1000a.hlo", "00f10014.flo", "00f10028.flo"};
  std::set<std::string> with_control_files = flow_files;
  with_control_files.insert({"00f10014.try", "00f10028.try", "00f1001e.hld"});
  const struct {
    const char* extra;
    std::set<std::string> opened;
  } cases[] = {
      {"", flow_files},
      {"json_file queue.json\r\n", with_control_files},
      {"html_file queue.html\r\n", with_control_files},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra);
    TempDir dir;
    const std::string root = BuildQueue(dir, "q", c.extra);
    RunOutput r;
    EXPECT_EQ(FilesOpenedIn(root + "/outbound", [&] { r = RunQuorvel({"out/stat"}, root); }),
              c.opened);
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }
}

TEST(JsonReport, WaitingNoticeAfterMoreThanMaxAgeDaysWithTheOptionOnly) {
  const struct {
    bool option;
    std::vector<std::string> log;
  } cases[] = {
      {true,
       {"Outbound of 2:241/3.0 to big: 5000",
        "Outbound of 2:241/3.0 waiting since " + Format(DaysAgo(11), "%d.%m.%Y"),
        "Outboundpath contains 0 Bytes ", "Outboundpath contains 3 Files "}},
      {false, {"Outboundpath contains 0 Bytes ", "Outboundpath contains 3 Files "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option ? "-m" : "without -m");
    TempDir dir;
    WriteFile(dir.Path("quorvel.cfg"),
              "mainzone 2\r\nzonepath(outbound)name\"Z2\"end\r\nmax_size_node 1000\r\n"
              "max_age 10\r\nlog_file q.log\r\njson_file q.json\r\n");
    // One day less than max_age, equal, one day more (and oversize too).
    WriteFile(dir.Path("outbound/00f10001.out"), std::string(10, 'p'), DaysAgo(9));
    WriteFile(dir.Path("outbound/00f10002.out"), std::string(10, 'p'), DaysAgo(10));
    WriteFile(dir.Path("outbound/00f10003.out"), std::string(5000, 'p'), DaysAgo(11));
    std::vector<std::string> args = {"ohne"};
    if (c.option) args.push_back("-m");
    RunOutput r = RunQuorvel(args, dir.root);
    ASSERT_EQ(r.exit_code, 0) << r.err;

    std::vector<std::string> logged;
    const std::string log = ReadFile(dir.Path("q.log"));
    for (size_t at = 0; at < log.size();) {
      size_t end = log.find("\r\n", at);
      ASSERT_NE(end, std::string::npos);
      logged.push_back(log.substr(at + 26, end - at - 26));
      at = end + 2;
    }
    EXPECT_EQ(logged, c.log);

    const json report = json::parse(ReadFile(dir.Path("q.json")));
    const json& entries = report["zone_areas"][0]["entries"];
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]["stale"], false);
    EXPECT_EQ(entries[1]["stale"], false);
    EXPECT_EQ(entries[2]["stale"], true);
    EXPECT_EQ(entries[2]["oversize"], true);
  }
}

// Without a size limit no row is oversize in the report or on the page,
// while -m still logs every row above the limit of 0, as the table's log
// always did.
TEST(JsonReport, NoSizeLimitMakesNoRowOversize) {
  TempDir dir;
  WriteFile(dir.Path("quorvel.cfg"),
            "mainzone 2\r\nzonepath(outbound)name\"Z2\"end\r\nlog_file q.log\r\n"
            "json_file q.json\r\nhtml_file q.html\r\nmax_size_nonode -1\r\n");
  WriteFile(dir.Path("outbound/00f10001.out"), std::string(10, 'p'));
  WriteFile(dir.Path("outbound/00f10001.pnt/00000002.out"), std::string(20, 'p'));
  RunOutput r = RunQuorvel({"ohne", "-m"}, dir.root);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const json entries = json::parse(ReadFile(dir.Path("q.json")))["zone_areas"][0]["entries"];
  ASSERT_EQ(entries.size(), 2u);
  for (const json& e : entries) EXPECT_EQ(e["oversize"], false) << e["address"];
  EXPECT_EQ(ReadFile(dir.Path("q.html")).find("oversize"), std::string::npos);
  const std::string log = ReadFile(dir.Path("q.log"));
  EXPECT_NE(log.find("Outbound of 2:241/1.0 to big: 10\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Outbound of 2:241/1.2 to big: 20\r\n"), std::string::npos) << log;
}

TEST(JsonReport, CodePage437NamesBecomeUtf8) {
  TempDir dir;
  const std::string root = BuildQueue(dir, "q", "json_file queue.json\r\n");
  RunOutput r = RunQuorvel({"out/stat"}, root);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string text = ReadFile(root + "/queue.json");
  EXPECT_NE(text.find("\"M\xC3\xBCller B\xC3\xA4"
                      "ck K\xC3\xB6ln\""),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"Zone 2 - N\xC3\xA4he\""), std::string::npos);
  // The display file keeps code page 437.
  EXPECT_NE(ReadFile(root + "/out/stat.ASC")
                .find("M\x81ller B\x84"
                      "ck K\x94ln"),
            std::string::npos);
}

// The report is an extra: a target that cannot be created is told before
// the header, and the table, the display files and the log come all the same.
TEST(JsonReport, MissingDirectoryIsToldAndTheDisplayFilesAreWritten) {
  TempDir dir;
  const std::string root = BuildQueue(dir, "q", "json_file nowhere/queue.json\r\n");
  WriteFile(root + "/out/stat.ASC", "old table\r\n");
  RunOutput r = RunQuorvel({"out/stat"}, root);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "quorvel: cannot create nowhere/queue.json: No such file or directory\n");
  EXPECT_EQ(r.out.find("Program aborded, please check options !!"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Node/Point"), std::string::npos) << r.out;
  EXPECT_NE(ReadFile(root + "/out/stat.ASC").find("Whole files in ... :       7"),
            std::string::npos);
  EXPECT_TRUE(Exists(root + "/out/stat.ANS"));
  EXPECT_TRUE(Exists(root + "/mailer.log"));
  EXPECT_EQ(DirectoryNames(root + "/out"), (std::vector<std::string>{"stat.ANS", "stat.ASC"}));
}

TEST(JsonReport, WrittenForTheScreenOnlyButNotWhenTheRunFails) {
  TempDir dir;
  const std::string root = BuildQueue(dir, "q", "json_file queue.json\r\n");
  RunOutput ohne = RunQuorvel({"ohne"}, root);
  ASSERT_EQ(ohne.exit_code, 0) << ohne.err;
  EXPECT_EQ(json::parse(ReadFile(root + "/queue.json"))["totals"]["files"], 7);
  EXPECT_FALSE(Exists(root + "/ohne.ASC"));

  // Display files that cannot be created end the run before any report.
  const std::string failing = BuildQueue(dir, "f", "json_file queue.json\r\n");
  RunOutput r = RunQuorvel({"missing/stat"}, failing);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_FALSE(Exists(failing + "/queue.json"));
}

/// The minute `hours` before the test started, in UTC, as the README's
/// queries print it.
std::string UtcMinute(int hours) {
  const time_t when = HoursAgo(hours);
  tm t{};
  gmtime_r(&when, &t);
  char buffer[32];
  strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &t);
  return buffer;
}

// The jq queries of the README, each as it stands there, against a real
// report, with the jq that Debian ships (1.6, whose fromdateiso8601 reads
// only UTC with "Z").
TEST(JsonReport, ReadmeQueriesGiveWhatTheReadmeSays) {
  RunOutput version = RunCommand({"jq", "--version"});
  if (version.exit_code != 0) {
    if (std::getenv("QUORVEL_JQ_REQUIRED"))
      FAIL() << "no jq on PATH, and QUORVEL_JQ_REQUIRED is set";
    GTEST_SKIP() << "no jq on PATH (Debian: apt-get install jq)";
  }
  ScopedTimeZone zone(kZone);
  TempDir dir;
  const std::string root = BuildQueue(dir, "q", "json_file queue.json\r\nmax_age 30\r\n");
  RunOutput r = RunQuorvel({"out/stat"}, root);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string readme = ReadFile(SourcePath("README.md"));
  const struct {
    const char* what;
    std::string query;
    std::string output;
  } cases[] = {
      {"longest waiting first",
       R"q([.zone_areas[].entries[]] | sort_by(.waiting_since) | .[] | "\(.waiting_since[:10])  \(.waiting_days) days  \(.address)  \(.name // "(unlisted)")")q",
       IsoDay(40) + "  40 days  2:241/10.0  Müller Bäck Köln\n" + IsoDay(31) +
           "  31 days  2:241/10.12  (unlisted)\n" + IsoDay(5) +
           "  5 days  2:241/20.0  (unlisted)\n" + IsoDay(0) + "  0 days  2:241/30.0  (unlisted)\n"},
      {"failing links",
       R"q(.zone_areas[] | .entries[], .others[] | select(.last_try.failing) | "\(.address)\t\(if .held then "on hold, " else "" end)last call \(.last_try.at | fromdateiso8601 | strftime("%Y-%m-%d %H:%M")) UTC: \(.last_try.text)")q",
       "2:241/20.0\tlast call " + UtcMinute(2) +
           " UTC: Connection refused\n"
           "2:241/40.0\tlast call " +
           UtcMinute(3) + " UTC: Timeout!\n"},
      {"missing files",
       R"q(.zone_areas[] | .entries[], .others[] | .address as $a | .missing[] | "\($a)\t\(.)")q",
       "2:241/20.0\tfiles/gone.zip\n2:241/40.0\tfiles/lost.zip\n"},
      {"a TSV for a spreadsheet",
       R"q(["address", "name", "oldest", "waiting_days", "bytes", "files", "stale"], (.zone_areas[].entries[] | [.address, .name, .oldest, .waiting_days, .bytes, .files, .stale]) | @tsv)q",
       "address\tname\toldest\twaiting_days\tbytes\tfiles\tstale\n"
       "2:241/10.0\tMüller Bäck Köln\t" +
           IsoDay(40) +
           "\t40\t2600\t3\ttrue\n"
           "2:241/10.12\t\t" +
           IsoDay(31) +
           "\t31\t150\t1\ttrue\n"
           "2:241/20.0\t\t" +
           IsoDay(5) +
           "\t5\t350\t2\tfalse\n"
           "2:241/30.0\t\t" +
           IsoDay(0) + "\t0\t70\t1\tfalse\n"},
      {"the report's age in minutes", R"q((now - (.started | fromdateiso8601)) / 60 | floor)q",
       "0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(readme.find("jq -r '" + c.query + "' queue.json"), std::string::npos)
        << "the README holds: jq -r '" << c.query << "' queue.json";
    RunOutput q = RunCommand({"jq", "-r", c.query, "queue.json"}, root);
    EXPECT_EQ(q.exit_code, 0) << q.err;
    EXPECT_EQ(q.out, c.output);
  }
}

/// A python3 with the jsonschema module, or empty.
std::string SchemaValidator() {
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    const std::string probe = std::string(python) + " -c 'import jsonschema' >/dev/null 2>&1";
    int status = std::system(probe.c_str());
    if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) return python;
  }
  return "";
}

/// Exit code of validating `document` against the schema (0: valid).
int Validate(const std::string& python, const TempDir& dir, const std::string& document) {
  const std::string script = dir.Path("validate.py");
  WriteFile(
      script,
      "import json, sys, jsonschema\n"
      "schema = json.load(open(sys.argv[1]))\n"
      "cls = jsonschema.validators.validator_for(schema)\n"
      "cls.check_schema(schema)\n"
      "cls(schema, format_checker=cls.FORMAT_CHECKER).validate(json.load(open(sys.argv[2])))\n");
  const std::string command = python + " " + script + " " +
                              SourcePath("docs/quorvel-report.schema.json") + " " + document +
                              " >" + dir.Path("validate.out") + " 2>&1";
  int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(JsonReport, SchemaValidatesARealRunWhoseValuesAreThoseOfItsTable) {
  const std::string python = SchemaValidator();
  if (python.empty()) GTEST_SKIP() << "no python3 with the jsonschema module";
  ScopedTimeZone zone(kZone);
  TempDir dir;
  const std::string root = BuildQueue(dir, "q", "json_file queue.json\r\nmax_age 30\r\n");
  RunOutput r = RunQuorvel({"out/stat", "-m"}, root);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Validate(python, dir, root + "/queue.json"), 0) << ReadFile(dir.Path("validate.out"));

  // The schema is no blank cheque: a byte count as text is refused.
  json report = json::parse(ReadFile(root + "/queue.json"));
  json broken = report;
  broken["zone_areas"][0]["entries"][0]["bytes"] = "2500";
  WriteFile(dir.Path("broken.json"), broken.dump());
  EXPECT_NE(Validate(python, dir, dir.Path("broken.json")), 0);
  broken = report;
  broken["started"] = "2026-12-24T10:00:00+01:00";  // an instant not in UTC
  WriteFile(dir.Path("broken.json"), broken.dump());
  EXPECT_NE(Validate(python, dir, dir.Path("broken.json")), 0);
  broken = report;
  broken["complete"] = "yes";  // the run's mark is a boolean
  WriteFile(dir.Path("broken.json"), broken.dump());
  EXPECT_NE(Validate(python, dir, dir.Path("broken.json")), 0);
  broken = report;
  broken["zone_areas"][0]["complete"] = 1;
  WriteFile(dir.Path("broken.json"), broken.dump());
  EXPECT_NE(Validate(python, dir, dir.Path("broken.json")), 0);
  broken = report;
  broken["schema_version"] = 2;
  WriteFile(dir.Path("broken.json"), broken.dump());
  EXPECT_NE(Validate(python, dir, dir.Path("broken.json")), 0);

  // A report of a later version that adds fields everywhere still
  // validates: a reader meets fields it does not know.
  json later = report;
  later["generated_by"] = "a later Quorvel";
  later["totals"]["rows"] = 4;
  later["zone_areas"][0]["rows"] = 4;
  later["zone_areas"][0]["entries"][0]["domain"] = "fidonet";
  later["zone_areas"][0]["entries"][0]["kinds"]["tics"] = 0;
  later["zone_areas"][0]["entries"][0]["kinds"]["netmail"]["packets"] = 1;
  later["zone_areas"][0]["entries"][2]["last_try"]["session"] = 7;
  later["zone_areas"][0]["others"][0]["domain"] = "fidonet";
  WriteFile(dir.Path("later.json"), later.dump());
  EXPECT_EQ(Validate(python, dir, dir.Path("later.json")), 0) << ReadFile(dir.Path("validate.out"));

  // Every row of the table, in its order, against the report's entries.
  std::vector<json> entries;
  for (const json& area : report["zone_areas"])
    for (const json& e : area["entries"]) entries.push_back(e);
  const std::string asc = ReadFile(root + "/out/stat.ASC");
  size_t row = 0;
  long long row_bytes = 0;
  bool totals_seen = false;
  for (size_t at = 0; at < asc.size();) {
    const size_t end = asc.find("\r\n", at);
    const std::string line = asc.substr(at, end - at);
    at = end + 2;
    if (line.find("Whole bytes in outboundpath:") != std::string::npos) {
      const size_t bytes_at = line.find("outboundpath:") + 13;
      const size_t files_at = line.find("... :") + 5;
      ASSERT_NE(line.find("... :"), std::string::npos) << line;
      EXPECT_EQ(std::stoll(line.substr(bytes_at)), report["totals"]["bytes"].get<long long>());
      EXPECT_EQ(std::stoll(line.substr(files_at)), report["totals"]["files"].get<long long>());
      EXPECT_EQ(report["totals"]["bytes"], 900);
      EXPECT_EQ(report["totals"]["files"], 7);
      totals_seen = true;
    }
    // A row: the address in column 3, a bar in columns 52, 63, 73 and 79.
    if (line.size() != 79 || line.substr(0, 2) != "\xB3 " || line[2] < '0' || line[2] > '9')
      continue;
    ASSERT_LT(row, entries.size()) << line;
    const json& e = entries[row++];
    EXPECT_EQ(Trimmed(line.substr(2, 18)), e["address"]);
    const std::string name = Trimmed(Cp437TextToUtf8(line.substr(20, 31)));
    EXPECT_EQ(name, e["name"].is_null() ? "-- unlisted --" : e["name"].get<std::string>());
    const std::string date = line.substr(52, 10);  // "dd.mm.yyyy", blanks for zeros
    const std::string oldest = e["oldest"];
    EXPECT_EQ(std::stoi(date.substr(0, 2)), std::stoi(oldest.substr(8, 2)));
    EXPECT_EQ(std::stoi(date.substr(3, 2)), std::stoi(oldest.substr(5, 2)));
    EXPECT_EQ(date.substr(6, 4), oldest.substr(0, 4));
    EXPECT_EQ(std::stoll(line.substr(63, 8)), e["bytes"].get<long long>());
    row_bytes += std::stoll(line.substr(63, 8));
    EXPECT_EQ(std::stoll(line.substr(73, 5)), e["files"].get<long long>());
  }
  EXPECT_EQ(row, entries.size());
  EXPECT_TRUE(totals_seen);
  EXPECT_EQ(report["totals"]["row_bytes"], row_bytes);
}

}  // namespace
}  // namespace quorvel::test
