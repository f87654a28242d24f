// SPDX-License-Identifier: MIT
// The monitoring check (--check) and the configuration dump (--dump-config),
// run end to end on small real outbounds: the check's line read as the
// plugin guidelines of Nagios define it, its exit codes, and that it
// writes, waits for and leaves nothing else.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "platform/timing.h"
#include "run/run.h"
#include "support/counting_timing.h"
#include "support/fixture.h"
#include "support/memory_console.h"

namespace quorvel::test {
namespace {

/// One performance figure: 'label'=value[UOM];[warn];[crit];[min];[max].
struct Figure {
  std::string value;  // the number and its unit, as written
  std::string warn, crit, min, max;
  bool operator==(const Figure&) const = default;
};

/// The plugin output of the guidelines: one line, "SERVICE STATE - text",
/// then optionally "|" and the figures separated by blanks.
struct PluginOutput {
  bool well_formed = false;
  std::string why;  // when not
  std::string state;
  std::string text;
  std::map<std::string, Figure> figures;
};

std::string Printable(const Figure& f) {
  return f.value + ";" + f.warn + ";" + f.crit + ";" + f.min + ";" + f.max;
}

PluginOutput ParsePluginOutput(const std::string& out) {
  PluginOutput p;
  if (out.empty() || out.back() != '\n' || out.find('\n') != out.size() - 1) {
    p.why = "not exactly one line";
    return p;
  }
  const std::string line = out.substr(0, out.size() - 1);
  const size_t bar = line.find('|');
  const std::string text = line.substr(0, bar);
  static const std::regex status("QUORVEL (OK|WARNING|CRITICAL|UNKNOWN) - (.*[^ ]) ?");
  std::smatch m;
  if (!std::regex_match(text, m, status)) {
    p.why = "no status text: " + text;
    return p;
  }
  p.state = m[1];
  p.text = m[2];
  if (bar != std::string::npos) {
    // A label in single quotes may hold blanks; a number is a decimal in
    // the C locale; a unit is one of the guidelines' (none, s, ms, us, %, B,
    // KB, MB, TB, c); a threshold a range.
    static const std::regex figure(
        " *'([^'=]+)'=(-?[0-9]+(\\.[0-9]+)?(s|ms|us|%|B|KB|MB|TB|c)?)"
        "(;([@~0-9:.-]*)(;([@~0-9:.-]*)(;(-?[0-9.]*)(;(-?[0-9.]*))?)?)?)?( |$)");
    std::string rest = line.substr(bar + 1);
    while (!rest.empty() && rest.find_first_not_of(' ') != std::string::npos) {
      std::smatch f;
      if (!std::regex_search(rest, f, figure, std::regex_constants::match_continuous)) {
        p.why = "bad performance data: " + rest;
        return p;
      }
      p.figures[f[1]] = Figure{f[2], f[6], f[8], f[10], f[12]};
      rest = f.suffix();
    }
  }
  p.well_formed = true;
  return p;
}

const std::string kBase =
    "mainzone 2\r\nzonepath(out)name\"Zone 2\"end\r\nmax_size_node 1000\r\n"
    "max_size_nonode 500\r\nmax_age 14\r\nlog_file q.log\r\n";

struct CheckCase {
  const char* what;
  std::string config;  // quorvel.cfg; no file when empty
  std::function<void(const TempDir&)> outbound;
  const char* state;
  int exit_code;
  std::vector<std::string> in_text;
  std::map<std::string, std::string> figures;  // label: value;warn;crit;min;max
};

/// The moment the in-process checks run at: the program's clock and the
/// files' dates agree on it, however long the test takes.
const time_t kCheckTime = LocalTimeOf(2026, 12, 22, 9, 30);

/// A file of `size` bytes in the outbound, dated noon `days` days before
/// kCheckTime.
std::function<void(const TempDir&)> Items(std::vector<std::tuple<std::string, size_t, int>> items) {
  return [items](const TempDir& dir) {
    for (const auto& [name, size, days] : items)
      WriteFile(dir.Path(name), std::string(size, 'x'), LocalTimeOf(2026, 12, 22 - days));
  };
}

/// The check run in this process in `dir` (its working directory while it
/// runs), with its clock fixed at kCheckTime: its exit code and what it
/// wrote to standard output and standard error.
RunOutput CheckAtFixedTime(const TempDir& dir) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.root);
  MemoryConsole console;
  CountingTiming timing;
  FixedClock clock{ToLocalTime(kCheckTime)};
  RunEnvironment env{console, timing, clock, "quorvel.cfg", {}, {}};
  RunOutput r;
  r.exit_code = RunProgram({"--check"}, env);
  std::filesystem::current_path(before);
  r.out = console.Text();
  r.err = console.error_lines;
  return r;
}

TEST(Check, StatesFromSmallOutbounds) {
  const time_t now = kCheckTime;
  const std::vector<CheckCase> cases = {
      {"a packet of two days",
       kBase,
       Items({{"out/00f1000a.out", 100, 2}}),
       "OK",
       0,
       {"1 address, 1 file, 100 B waiting, the oldest for 2 days"},
       {{"addresses", "1;;;0;"},
        {"files", "1;;;0;"},
        {"bytes", "100B;;;0;"},
        {"oldest_days", "2;14;28;0;"},
        {"stale", "0;0;;0;"},
        {"oversize", "0;0;;0;"},
        {"missing", "0;0;;0;"},
        {"busy_stale", "0;;0;0;"}}},
      {"nothing waits",
       kBase,
       [](const TempDir& d) { MakeDirs(d.Path("out")); },
       "OK",
       0,
       {"nothing waits"},
       {{"addresses", "0;;;0;"}, {"oldest_days", "0;14;28;0;"}}},
      {"older than max_age",
       kBase,
       Items({{"out/00f1000a.out", 100, 15}}),
       "WARNING",
       1,
       {"1 address waiting longer than 14 days: 2:241/10.0"},
       {{"oldest_days", "15;14;28;0;"}, {"stale", "1;0;;0;"}}},
      {"max_age days old is not yet older",
       kBase,
       Items({{"out/00f1000a.out", 100, 14}}),
       "OK",
       0,
       {},
       {{"stale", "0;0;;0;"}}},
      {"a node above max_size_node",
       kBase,
       Items({{"out/00f1000a.out", 1001, 0}, {"out/00f10014.out", 1000, 0}}),
       "WARNING",
       1,
       {"1 address above the size limit: 2:241/10.0"},
       {{"oversize", "1;0;;0;"}, {"bytes", "2001B;;;0;"}}},
      {"a point above max_size_nonode",
       kBase,
       Items({{"out/00f1000a.pnt/0000000c.out", 501, 0}}),
       "WARNING",
       1,
       {"1 address above the size limit: 2:241/10.12"},
       {{"oversize", "1;0;;0;"}}},
      {"limits of 0 are no limits",
       "zonepath(out)name\"Z\"end\r\nmax_size_node 0\r\nmax_age 0\r\n",
       Items({{"out/00f1000a.out", 5000, 400}}),
       "OK",
       0,
       {},
       {{"oversize", "0;;;0;"}, {"stale", "0;;;0;"}, {"oldest_days", "400;;;0;"}}},
      {"a flow file that lists a file that is gone",
       kBase,
       [](const TempDir& d) {
         WriteFile(d.Path("out/00f1000a.flo"), "^files/gone.zip\r\n", LocalTimeOf(2026, 12, 21));
       },
       "WARNING",
       1,
       {"1 address listing files that are gone: 2:241/10.0"},
       {{"missing", "1;0;;0;"}, {"addresses", "0;;;0;"}}},
      {"longer than twice max_age",
       kBase,
       Items({{"out/00f1000a.out", 100, 29}, {"out/00f10014.out", 100, 20}}),
       "CRITICAL",
       2,
       {"1 address waiting longer than 28 days: 2:241/10.0 / 1 address waiting longer than 14 "
        "days: 2:241/20.0 / 2 addresses, 2 files"},
       {{"oldest_days", "29;14;28;0;"}, {"stale", "2;0;;0;"}}},
      {"check_critical_days",
       kBase + "check_critical_days 20\r\n",
       Items({{"out/00f1000a.out", 100, 21}}),
       "CRITICAL",
       2,
       {"1 address waiting longer than 20 days: 2:241/10.0"},
       {{"oldest_days", "21;14;20;0;"}}},
      {"check_critical_days days old is not yet critical",
       kBase + "check_critical_days 20\r\n",
       Items({{"out/00f1000a.out", 100, 20}}),
       "WARNING",
       1,
       {"1 address waiting longer than 14 days: 2:241/10.0"},
       {{"oldest_days", "20;14;20;0;"}}},
      {"twice max_age days old is not yet critical",
       kBase,
       Items({{"out/00f1000a.out", 100, 28}}),
       "WARNING",
       1,
       {"1 address waiting longer than 14 days: 2:241/10.0"},
       {{"oldest_days", "28;14;28;0;"}}},
      {"check_critical_days without max_age",
       "zonepath(out)name\"Z\"end\r\ncheck_critical_days 3\r\n",
       Items({{"out/00f1000a.out", 100, 4}}),
       "CRITICAL",
       2,
       {},
       {{"oldest_days", "4;;3;0;"}}},
      {"a lock older than busy_stale_hours",
       kBase,
       [&](const TempDir& d) {
         Items({{"out/00f1000a.out", 100, 0}})(d);
         WriteFile(d.Path("out/00f1000a.bsy"), "", now - 7 * 3600);
       },
       "CRITICAL",
       2,
       {"1 address locked longer than 6 hours: 2:241/10.0"},
       {{"busy_stale", "1;;0;0;"}}},
      {"a lock of an address without a row",
       kBase + "busy_stale_hours 2\r\n",
       [&](const TempDir& d) { WriteFile(d.Path("out/00f10014.csy"), "", now - 3 * 3600); },
       "CRITICAL",
       2,
       {"1 address locked longer than 2 hours: 2:241/20.0"},
       {{"busy_stale", "1;;0;0;"}}},
      // binkd put the link on hold after failed calls and zeroed its
      // counters: mail waits for a link that does not answer.
      {"mail on hold for a link whose calls fail",
       kBase,
       [&](const TempDir& d) {
         Items({{"out/00f1000a.out", 100, 0}, {"out/00f10014.out", 100, 0}})(d);
         WriteFile(d.Path("out/00f1000a.hld"), std::to_string(now + 600), now);
         WriteFile(d.Path("out/00f1000a.try"),
                   ReadFile(TestData("binkd/good0-failed0-after-hold.try")), now);
         WriteFile(d.Path("out/00f10014.try"),
                   ReadFile(TestData("binkd/good0-failed2-timeout.try")), now);
       },
       "WARNING",
       1,
       {"2 addresses with mail whose calls fail: 2:241/10.0 (Connection refused), 2:241/20.0 "
        "(Timeout!) / 2 addresses"},
       {{"held", "1;0;;0;"}, {"failing", "2;0;;0;"}}},
      {"mail on hold after a good call",
       kBase,
       [&](const TempDir& d) {
         Items({{"out/00f1000a.out", 100, 0}})(d);
         WriteFile(d.Path("out/00f1000a.hld"), std::to_string(now + 600), now);
         WriteFile(d.Path("out/00f1000a.try"),
                   ReadFile(TestData("binkd/good1-failed0-connect.try")), now);
       },
       "WARNING",
       1,
       {"1 address with mail on hold: 2:241/10.0 (CONNECT/BND) / 1 address"},
       {{"held", "1;0;;0;"}, {"failing", "0;0;;0;"}}},
      {"a hold that ended and a good call",
       kBase,
       [&](const TempDir& d) {
         Items({{"out/00f1000a.out", 100, 0}})(d);
         WriteFile(d.Path("out/00f1000a.hld"), std::to_string(now - 3600), now - 4000);
         WriteFile(d.Path("out/00f1000a.try"),
                   ReadFile(TestData("binkd/good1-failed0-connect.try")), now);
       },
       "OK",
       0,
       {},
       {{"held", "0;0;;0;"}, {"failing", "0;0;;0;"}}},
      {"a fresh lock",
       kBase,
       [&](const TempDir& d) { WriteFile(d.Path("out/00f1000a.bsy"), "", now - 3600); },
       "OK",
       0,
       {},
       {{"busy_stale", "0;;0;0;"}}},
      {"more addresses than are named",
       kBase,
       Items({{"out/00f10001.out", 2000, 0},
              {"out/00f10002.out", 2000, 0},
              {"out/00f10003.out", 2000, 0},
              {"out/00f10004.out", 2000, 0}}),
       "WARNING",
       1,
       {"4 addresses above the size limit: 2:241/1.0, 2:241/2.0, 2:241/3.0 and 1 more"},
       {{"oversize", "4;0;;0;"}}},
      {"one of two zone areas missing",
       kBase + "zonepath(out.003)name\"Zone 3\"end\r\n",
       Items({{"out/00f1000a.out", 100, 0}}),
       "OK",
       0,
       {" / no directory out.003"},
       {}},
      {"no configuration",
       "",
       Items({{"out/00f1000a.out", 100, 0}}),
       "UNKNOWN",
       3,
       {"cannot open quorvel.cfg: No such file or directory"},
       {}},
      {"no zone area configured",
       "max_age 14\r\n",
       {},
       "UNKNOWN",
       3,
       {"no zone area is configured"},
       {}},
      {"no zone area directory exists",
       kBase,
       {},
       "UNKNOWN",
       3,
       {"no zone area directory exists: out"},
       {}},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (!c.config.empty()) WriteFile(dir.Path("quorvel.cfg"), c.config);
    if (c.outbound) c.outbound(dir);
    const std::vector<std::string> before = DirectoryNames(dir.root);
    RunOutput r = CheckAtFixedTime(dir);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
    EXPECT_EQ(r.err, "") << "nothing on standard error";
    EXPECT_EQ(DirectoryNames(dir.root), before) << "no file made, no log written";
    PluginOutput p = ParsePluginOutput(r.out);
    ASSERT_TRUE(p.well_formed) << p.why << "\n" << r.out;
    EXPECT_EQ(p.state, c.state) << r.out;
    for (const std::string& part : c.in_text)
      EXPECT_NE(p.text.find(part), std::string::npos) << r.out;
    if (p.state == "UNKNOWN") {
      EXPECT_TRUE(p.figures.empty()) << "no figures from a picture that is not whole";
      continue;
    }
    EXPECT_EQ(p.figures.size(), 10u) << r.out;
    for (const auto& [label, expected] : c.figures) {
      auto f = p.figures.find(label);
      ASSERT_NE(f, p.figures.end()) << label;
      EXPECT_EQ(Printable(f->second), expected) << label;
    }
  }
}

// The words after --check as the monitoring plugins take theirs: the
// usage and the version with exit 3, -w and -c in place of max_age and
// check_critical_days, any other word UNKNOWN with the usage.
TEST(Check, WordsAfterTheCheck) {
  const std::string usage = "Usage: quorvel --check [-w DAYS] [-c DAYS]";
  struct Case {
    std::vector<std::string> words;
    int exit_code;
    std::string out;  // the whole line, or its start when it ends in "..."
  };
  const std::vector<Case> cases = {
      {{"-h"}, 3, usage},
      {{"--help"}, 3, usage},
      {{"-V"}, 3, "Quorvel Version 4.0 #03"},
      {{"--version"}, 3, "Quorvel Version 4.0 #03"},
      {{"-m"}, 3, "QUORVEL UNKNOWN - unknown argument \"-m\" / " + usage},
      {{"-w"}, 3, "QUORVEL UNKNOWN - -w needs a number of days / " + usage},
      {{"-c", "x"}, 3, "QUORVEL UNKNOWN - -c: \"x\" is no number of days / " + usage},
      // An item of ten days; the configuration's max_age is 14.
      {{}, 0, "QUORVEL OK - 1 address, 1 file..."},
      {{"-w", "9"}, 1, "QUORVEL WARNING - 1 address waiting longer than 9 days: 2:241/10.0 / ..."},
      // -w alone: critical after twice its days.
      {{"-w", "4"}, 2, "QUORVEL CRITICAL - 1 address waiting longer than 8 days: 2:241/10.0 / ..."},
      {{"-w", "5"}, 1, "QUORVEL WARNING - 1 address waiting longer than 5 days: 2:241/10.0 / ..."},
      {{"-w", "5", "-c", "12"}, 1, "QUORVEL WARNING - 1 address waiting longer than 5 days: ..."},
      {{"-c", "9"}, 2, "QUORVEL CRITICAL - 1 address waiting longer than 9 days: 2:241/10.0 / ..."},
  };
  TempDir dir;
  WriteFile(dir.Path("quorvel.cfg"), kBase + "check_critical_days 40\r\n");
  WriteFile(dir.Path("out/00f1000a.out"), std::string(100, 'x'), NoonDaysBefore(10));
  for (const Case& c : cases) {
    std::string words;
    for (const std::string& w : c.words) words += " " + w;
    SCOPED_TRACE("--check" + words);
    std::vector<std::string> args = {"--check"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    RunOutput r = RunQuorvel(args, dir.root, {"LC_ALL=C"});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
    EXPECT_EQ(r.err, "");
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), '\n');
    if (c.out.ends_with("...")) {
      const std::string start = c.out.substr(0, c.out.size() - 3);
      EXPECT_EQ(r.out.substr(0, start.size()), start) << r.out;
    } else {
      EXPECT_EQ(r.out, c.out + "\n");
    }
  }
  EXPECT_EQ(DirectoryNames(dir.root), (std::vector<std::string>{"out", "quorvel.cfg"}));
}

// A flow file that the user may not read: the run waits 40 seconds for
// it; the check must not wait at all, and tells why it knows nothing.
TEST(Check, UnreadableFlowFileIsUnknownAtOnce) {
  TempDir dir;
  WriteFile(dir.Path("quorvel.cfg"), kBase);
  WriteFile(dir.Path("out/00f1000a.out"), "packet", NoonDaysBefore(1));
  WriteFile(dir.Path("out/00f10014.flo"), "", NoonDaysBefore(1));
  ASSERT_EQ(chmod(dir.Path("out/00f10014.flo").c_str(), 0), 0);
  RunOptions options;
  options.env = {"LC_ALL=C"};
  // A hang guard only: waiting would take 40 seconds.
  options.timeout_seconds = 20;
  if (RunningAsRoot()) {
    ASSERT_EQ(chmod(dir.root.c_str(), 0755), 0);
    options.uid = kNobody;
    options.gid = kNogroup;
    options.program = ProgramCopy(dir.root);
    if (RunQuorvelWith({"--version"}, dir.root, options).out != "Quorvel Version 4.0 #03\n")
      GTEST_SKIP() << "nobody cannot run the program from " << dir.root;
  }
  RunOutput r = RunQuorvelWith({"--check"}, dir.root, options);
  ASSERT_FALSE(r.timed_out) << "the check waited";
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.err, "");
  PluginOutput p = ParsePluginOutput(r.out);
  ASSERT_TRUE(p.well_formed) << p.why;
  EXPECT_EQ(p.state, "UNKNOWN");
  EXPECT_EQ(p.text, "cannot read out/00f10014.flo: Permission denied");
  EXPECT_FALSE(Exists(dir.Path("q.log")));
}

// A FIFO named as a flow file is no flow file, also for a user who may not
// read it: neither the check nor the run waits for it or fails on it.
TEST(Check, AnUnreadableFifoNamedAsAFlowFileIsPassedOver) {
  TempDir dir;
  // No log: the run's totals notice goes to the screen.
  WriteFile(dir.Path("quorvel.cfg"), "mainzone 2\r\nzonepath(out)name\"Zone 2\"end\r\n");
  WriteFile(dir.Path("out/00f1000a.out"), "packet", NoonDaysBefore(1));
  ASSERT_EQ(mkfifo(dir.Path("out/00f10014.flo").c_str(), 0), 0);
  RunOptions options;
  options.env = {"LC_ALL=C"};
  // A hang guard only: waiting would take 40 seconds.
  options.timeout_seconds = 20;
  if (RunningAsRoot()) {
    ASSERT_EQ(chmod(dir.root.c_str(), 0755), 0);
    options.uid = kNobody;
    options.gid = kNogroup;
    options.program = ProgramCopy(dir.root);
    if (RunQuorvelWith({"--version"}, dir.root, options).out != "Quorvel Version 4.0 #03\n")
      GTEST_SKIP() << "nobody cannot run the program from " << dir.root;
  }
  RunOutput check = RunQuorvelWith({"--check"}, dir.root, options);
  ASSERT_FALSE(check.timed_out) << "the check waited";
  EXPECT_EQ(check.exit_code, 0) << check.out;
  EXPECT_EQ(ParsePluginOutput(check.out).state, "OK") << check.out;
  RunOutput run = RunQuorvelWith({"ohne"}, dir.root, options);
  ASSERT_FALSE(run.timed_out) << "the run waited";
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("2:241/10.0"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("2:241/20.0"), std::string::npos) << run.out;
}

// A nodelist line costs the run a second; the check and the dump wait for
// none of them.
TEST(Check, NoPauseForNodelistLines) {
  TempDir dir;
  std::string config = kBase;
  // Zones' own lists, each with its pause: a replaced plain line would be
  // a finding of the dump.
  for (int i = 0; i < 30; ++i) config += "nodelist " + std::to_string(i + 1) + ",nodelist.txt\r\n";
  WriteFile(dir.Path("quorvel.cfg"), config);
  WriteFile(dir.Path("nodelist.txt"), "");
  WriteFile(dir.Path("out/00f1000a.out"), "packet", NoonDaysBefore(1));
  RunOptions options;
  options.timeout_seconds = 20;  // a hang guard: the pauses take 30 seconds
  RunOutput check = RunQuorvelWith({"--check"}, dir.root, options);
  ASSERT_FALSE(check.timed_out);
  EXPECT_EQ(check.exit_code, 0) << check.out;
  RunOutput dump = RunQuorvelWith({"--dump-config"}, dir.root, options);
  ASSERT_FALSE(dump.timed_out);
  EXPECT_EQ(dump.exit_code, 0) << dump.out;
}

// Started as root, both take the identity that run_as names before they
// look at anything else, as the run does.
TEST(Check, CheckAndDumpTakeTheRunAsIdentity) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root: run_as is ignored by everyone else";
  TempDir dir;
  WriteFile(dir.Path("closed/00f1000a.out"), "packet", NoonDaysBefore(1));
  WriteFile(dir.Path("closed/points.lst"), "");
  ASSERT_EQ(chmod(dir.Path("closed").c_str(), 0700), 0);
  ASSERT_EQ(chmod(dir.root.c_str(), 0755), 0);
  const std::string config = "zonepath(closed)name\"Z\"end\npointlist 2,closed/points.lst\nrun_as ";
  WriteFile(dir.Path("quorvel.cfg"), config + "nobody\n");
  RunOptions options;
  options.env = {"LC_ALL=C"};
  options.program = ProgramCopy(dir.root);
  RunOutput r = RunQuorvelWith({"--check"}, dir.root, options);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.out, "QUORVEL UNKNOWN - cannot list closed: Permission denied\n");
  EXPECT_EQ(r.err, "");
  r = RunQuorvelWith({"--dump-config"}, dir.root, options);
  EXPECT_EQ(r.exit_code, 1);
  // As nobody the list is there but cannot be looked up: its reason, not
  // "no such file".
  EXPECT_NE(r.out.find("      ! cannot read closed/points.lst: Permission denied\n"),
            std::string::npos)
      << r.out;

  WriteFile(dir.Path("quorvel.cfg"), config + "quorvel-no-such-user\n");
  r = RunQuorvelWith({"--check"}, dir.root, options);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.out, "QUORVEL UNKNOWN - cannot run as quorvel-no-such-user: no such user\n");
  EXPECT_EQ(r.err, "");
  r = RunQuorvelWith({"--dump-config"}, dir.root, options);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "quorvel: cannot run as quorvel-no-such-user: no such user\n");
}

TEST(DumpConfig, PlausibleConfigurationNamesEveryLineNotReadAsMeant) {
  TempDir dir;
  MakeDirs(dir.Path("outb"));
  WriteFile(dir.Path("nodelist.txt"), "");
  WriteFile(dir.Path("quorvel.cfg"),
            "zonepath( outb ) name \"Zone 2\" end\n"
            "Nodelist nodelist.txt\n"
            "max_size_node 500 kB\n"
            "LOG_FILE quorvel.log\n");
  RunOutput r = RunQuorvel({"--dump-config"}, dir.root, {"LC_ALL=C"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(
      Lines(r.out),
      (std::vector<std::string>{
          "quorvel.cfg, as the run reads it:",
          "   1  zonepath( outb ) name \"Zone 2\" end",
          "        zonepath(: path \" outb ) name \"Zone 2\" end\", caption \"ath( outb ) name "
          "\"Zone 2\" end\"",
          "      ! zonepath(: the mark )name\" is missing: the path runs to the end of the "
          "line, and the caption starts at the line's sixth character",
          "      ! zonepath(: the mark \"end is missing after the caption: it runs to the end "
          "of the line",
          "      ! no such directory:  outb ) name \"Zone 2\" end",
          "   2  Nodelist nodelist.txt",
          "      ! no keyword took this line (\"Nodelist\": keywords are lower case, "
          "\"nodelist\")",
          "   3  max_size_node 500 kB",
          "        max_size_node: value 0",
          "      ! max_size_node: \"500 kB\" is no number; taken as 0",
          "   4  LOG_FILE quorvel.log",
          "      ! no keyword took this line (\"LOG_FILE\": keywords are lower case, "
          "\"log_file\")",
          "4 lines, 6 findings",
      }));
  // The same lines written as meant.
  WriteFile(dir.Path("quorvel.cfg"),
            "zonepath(outb)name\"Zone 2\"end\n"
            "nodelist nodelist.txt\n"
            "max_size_node 500000\n"
            "log_file quorvel.log\n");
  r = RunQuorvel({"--dump-config"}, dir.root, {"LC_ALL=C"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Lines(r.out).back(), "4 lines, nothing to note");
  EXPECT_FALSE(Exists(dir.Path("quorvel.log")));
}

TEST(DumpConfig, PathsThatAreNotThere) {
  TempDir dir;
  MakeDirs(dir.Path("out"));
  MakeDirs(dir.Path("www"));
  WriteFile(dir.Path("not-a-dir"), "");
  WriteFile(dir.Path("quorvel.cfg"),
            "zonepath(out)name\"Z\"end\n"
            "zonepath(out.003)name\"Z3\"end\n"
            "zonepath(not-a-dir)name\"Z4\"end\n"
            "pointlist 2,points.lst\n"
            "nodelist out\n"
            "log_file logs/quorvel.log\n"
            "json_file www/q.json\n"
            "html_file www\n"
            "json_file /nonexistent-quorvel-dir/q.json\n"
            "log_file www/quorvel.log\n");
  RunOutput r = RunQuorvel({"--dump-config"}, dir.root, {"LC_ALL=C"});
  EXPECT_EQ(r.exit_code, 1);
  std::vector<std::string> findings;
  for (const std::string& line : Lines(r.out))
    if (line.rfind("      ! ", 0) == 0) findings.push_back(line.substr(8));
  EXPECT_EQ(findings, (std::vector<std::string>{
                          "no such directory: out.003",
                          "not a directory: not-a-dir",
                          "no such file: points.lst",
                          "not a regular file: out",
                          "a directory, not a file: www",
                          "no such directory: /nonexistent-quorvel-dir (for "
                          "/nonexistent-quorvel-dir/q.json)",
                      }))
      << r.out;
  // The first log_file is replaced by the last: only that one counts.
  EXPECT_NE(r.out.find("log_file: path \"logs/quorvel.log\" (line 10 replaces it)"),
            std::string::npos)
      << r.out;
}

// A second plain nodelist line replaces the first, which then names
// nothing: a finding, while a zone's own list adds to them.
TEST(DumpConfig, AReplacedNodelistIsAFinding) {
  TempDir dir;
  MakeDirs(dir.Path("out"));
  for (const char* list : {"fidonet.txt", "fsxnet.txt"}) WriteFile(dir.Path(list), "");
  WriteFile(dir.Path("quorvel.cfg"),
            "zonepath(out)name\"Z\"end\n"
            "nodelist fidonet.txt\n"
            "nodelist fsxnet.txt\n"
            "nodelist 21,fsxnet.txt\n");
  RunOutput r = RunQuorvel({"--dump-config"}, dir.root, {"LC_ALL=C"});
  EXPECT_EQ(r.exit_code, 1);
  const std::vector<std::string> lines = Lines(r.out);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()),
            (std::vector<std::string>{
                "   2  nodelist fidonet.txt",
                "        nodelist: path \"fidonet.txt\" (line 3 replaces it)",
                "      ! nodelist: line 3 replaces it: only the last plain nodelist line counts, "
                "this list names nothing (a second network's list is written nodelist "
                "ZONE,PATH)",
                "   3  nodelist fsxnet.txt",
                "        nodelist: path \"fsxnet.txt\"",
                "   4  nodelist 21,fsxnet.txt",
                "        nodelist: zone 21, path \"fsxnet.txt\"",
                "4 lines, 1 finding",
            }))
      << r.out;
}

// Each output is tried as the run's user would write it (started as root,
// as the run_as user): a directory where it can be made or replaced, or a
// file that can be rewritten in place; the log appended to or made.
TEST(DumpConfig, OutputsTheRunsUserCannotWrite) {
  TempDir dir;
  MakeDirs(dir.Path("out"));
  MakeDirs(dir.Path("open"));
  MakeDirs(dir.Path("www"));
  WriteFile(dir.Path("www/page.html"), "old");
  WriteFile(dir.Path("www/q.log"), "old");
  WriteFile(dir.Path("www/old.prom"), "old");
  ASSERT_EQ(chmod(dir.Path("open").c_str(), 0777), 0);
  ASSERT_EQ(chmod(dir.Path("www/page.html").c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir.Path("www/q.log").c_str(), 0444), 0);
  ASSERT_EQ(chmod(dir.Path("www/old.prom").c_str(), 0444), 0);
  ASSERT_EQ(chmod(dir.Path("www").c_str(), 0555), 0);
  ASSERT_EQ(chmod(dir.root.c_str(), 0755), 0);
  RunOptions options;
  options.env = {"LC_ALL=C"};
  std::string config =
      "zonepath(out)name\"Z\"end\n"
      "json_file open/q.json\n"
      "html_file www/page.html\n"
      "prom_file www/q.prom\n"
      "log_file www/q.log\n";
  if (RunningAsRoot()) {
    config += "run_as nobody\n";
    options.program = ProgramCopy(dir.root);
  }
  auto findings = [&](const std::string& text) {
    WriteFile(dir.Path("quorvel.cfg"), text);
    RunOutput r = RunQuorvelWith({"--dump-config"}, dir.root, options);
    EXPECT_EQ(r.err, "");
    std::vector<std::string> found;
    for (const std::string& line : Lines(r.out))
      if (line.rfind("      ! ", 0) == 0 || (line.size() > 3 && isdigit(line[3])))
        found.push_back(line);
    return std::make_pair(r.exit_code, found);
  };
  auto [code, lines] = findings(config);
  EXPECT_EQ(code, 1);
  const std::vector<std::string> expected_start = {
      "   1  zonepath(out)name\"Z\"end",
      "   2  json_file open/q.json",
      "   3  html_file www/page.html",
      "   4  prom_file www/q.prom",
      "      ! cannot create www/q.prom: Permission denied (the directory www may not be "
      "written)",
      "   5  log_file www/q.log",
      "      ! cannot append to www/q.log: Permission denied",
  };
  ASSERT_GE(lines.size(), expected_start.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected_start.size()),
            expected_start);
  EXPECT_EQ(lines.size(), expected_start.size() + (RunningAsRoot() ? 1 : 0));

  std::tie(code, lines) = findings("prom_file www/old.prom\nlog_file open/new.log\n" +
                                   std::string(RunningAsRoot() ? "run_as nobody\n" : ""));
  EXPECT_EQ(code, 1);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
            (std::vector<std::string>{
                "   1  prom_file www/old.prom",
                "      ! cannot write www/old.prom: Permission denied (neither the directory "
                "www nor the file may be written)",
                "   2  log_file open/new.log",
                RunningAsRoot() ? "   3  run_as nobody" : "2 lines, 1 finding",
            }));
  EXPECT_FALSE(Exists(dir.Path("open/q.json")));
  EXPECT_FALSE(Exists(dir.Path("open/new.log")));
  ASSERT_EQ(chmod(dir.Path("www").c_str(), 0755), 0);
}

TEST(DumpConfig, MissingConfiguration) {
  TempDir dir;
  RunOutput r = RunQuorvel({"--dump-config"}, dir.root);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "quorvel: cannot open quorvel.cfg: No such file or directory\n");
}

}  // namespace
}  // namespace quorvel::test
