// SPDX-License-Identifier: MIT
// The Prometheus file (prom_file), run end to end: Prometheus' own checker
// (promtool, Debian package prometheus) finds nothing in the bundled
// example's file, the figures are those of the table, and the file changes
// nothing else of the run. promtool also checks the README's alerting
// rules. Where promtool is missing those checks are skipped, unless
// QUORVEL_PROMTOOL_REQUIRED is set, as CI does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace quorvel::test {
namespace {

namespace fs = std::filesystem;

/// Whether promtool can run; a test without it skips, or fails in CI.
bool Promtool() {
  if (ToolExists("promtool")) return true;
  if (getenv("QUORVEL_PROMTOOL_REQUIRED")) ADD_FAILURE() << "promtool is required but missing";
  return false;
}

constexpr char kNoPromtool[] = "promtool is not installed (Debian package prometheus)";

/// The bundled example in `dir`, dated by its own examples/set-dates.
std::string Example(const TempDir& dir) {
  const std::string root = dir.Path("examples");
  fs::copy(SourcePath("examples"), root, fs::copy_options::recursive);
  for (const char* stale : {"quorvel.log", "stat.ASC", "stat.ANS"}) fs::remove(root + "/" + stale);
  RunOutput dated = RunCommand({"sh", root + "/set-dates"});
  EXPECT_EQ(dated.exit_code, 0) << dated.err;
  return root;
}

/// promtool's findings in the metrics file at `path`: empty when none.
RunOutput CheckMetrics(const std::string& path) {
  return RunCommand({"sh", "-c", "promtool check metrics < \"$0\"", path});
}

bool HasLine(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST(PrometheusFile, ExampleFileIsCleanAndHoldsTheTablesFigures) {
  TempDir dir;
  const std::string root = Example(dir);
  WriteFile(root + "/quorvel.cfg",
            ReadFile(root + "/quorvel.cfg") + "prom_file quorvel.prom\r\nmax_age 90\r\n");
  RunOutput r = RunQuorvel({"ohne"}, root, {"LC_ALL=C"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string prom = ReadFile(root + "/quorvel.prom");
  const std::string bytes = "quorvel_address_waiting_bytes{zone_area=\"outbound\",";
  EXPECT_TRUE(HasLine(prom, bytes + "address=\"2:241/10\"} 21750")) << prom;
  EXPECT_TRUE(HasLine(prom, bytes + "address=\"2:241/10.12\"} 2300")) << prom;
  EXPECT_TRUE(HasLine(prom,
                      "quorvel_address_waiting_files{zone_area=\"outbound.003\","
                      "address=\"3:1/15\"} 1"))
      << prom;
  EXPECT_TRUE(HasLine(prom,
                      "quorvel_address_oldest_timestamp_seconds{zone_area=\"outbound\","
                      "address=\"2:241/10\"} " +
                          std::to_string(LocalTimeOf(1997, 2, 1, 0))))
      << prom;
  EXPECT_TRUE(HasLine(prom, "quorvel_address_busy{zone_area=\"outbound\",address=\"2:241/10\"} 1"));
  EXPECT_TRUE(HasLine(prom, "quorvel_address_busy{zone_area=\"outbound\",address=\"2:241/5\"} 0"));
  EXPECT_TRUE(HasLine(prom, "quorvel_zone_area_waiting_bytes{zone_area=\"outbound.003\"} 1152"));
  EXPECT_TRUE(HasLine(prom, "quorvel_waiting_bytes 35582"));
  EXPECT_TRUE(HasLine(prom, "quorvel_waiting_files 10"));
  EXPECT_TRUE(HasLine(prom, "quorvel_waiting_addresses 7"));
  // The run's one nodelist line pauses a second, and the duration holds it.
  EXPECT_TRUE(std::regex_search(
      prom, std::regex("\nquorvel_run_duration_seconds [1-9][0-9]*\\.[0-9]{6}\n")))
      << prom;
  if (!Promtool()) GTEST_SKIP() << kNoPromtool;
  RunOutput check = CheckMetrics(root + "/quorvel.prom");
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
  EXPECT_EQ(check.out + check.err, "") << "promtool's findings";
}

// Paths with a double quote and a backslash, an address that waits without
// a row: the labels are escaped and the file still checks clean.
TEST(PrometheusFile, LabelsAreEscapedAndAddressesWithoutARowAreThere) {
  TempDir dir;
  const std::string area = "out\"q\\x";
  WriteFile(dir.Path("quorvel.cfg"),
            "mainzone 2\r\nzonepath(" + area + ")name\"Z\"end\r\nprom_file q.prom\r\n");
  WriteFile(dir.Path(area + "/00f1000a.out"), std::string(100, 'p'));
  WriteFile(dir.Path(area + "/00f10014.flo"), "^gone.zip\r\n");
  WriteFile(dir.Path(area + "/00f10014.hld"), "1900000000\n");
  RunOutput r = RunQuorvel({"ohne"}, dir.root, {"LC_ALL=C"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string prom = ReadFile(dir.Path("q.prom"));
  const std::string label = "zone_area=\"out\\\"q\\\\x\"";
  EXPECT_TRUE(
      HasLine(prom, "quorvel_address_waiting_bytes{" + label + ",address=\"2:241/10\"} 100"))
      << prom;
  EXPECT_TRUE(HasLine(prom, "quorvel_address_waiting_bytes{" + label + ",address=\"2:241/20\"} 0"))
      << prom;
  EXPECT_TRUE(HasLine(prom, "quorvel_address_missing_files{" + label + ",address=\"2:241/20\"} 1"))
      << prom;
  EXPECT_TRUE(HasLine(prom, "quorvel_address_hold_until_timestamp_seconds{" + label +
                                ",address=\"2:241/20\"} 1900000000"))
      << prom;
  EXPECT_EQ(
      prom.find("quorvel_address_oldest_timestamp_seconds{" + label + ",address=\"2:241/20\"}"),
      std::string::npos)
      << "no date without a row";
  EXPECT_TRUE(HasLine(prom, "quorvel_zone_area_addresses_without_row{" + label + "} 1")) << prom;
  if (!Promtool()) GTEST_SKIP() << kNoPromtool;
  RunOutput check = CheckMetrics(dir.Path("q.prom"));
  EXPECT_EQ(check.out + check.err, "") << "promtool's findings";
}

// A call file alone locks its address as a busy file does: the gauge is 1
// and the page tells since when the call runs, for an address with a row
// and for one that waits without a row.
TEST(PrometheusFile, ACallFileAloneIsALockInTheGaugeAndOnThePage) {
  TempDir dir;
  WriteFile(dir.Path("quorvel.cfg"),
            "mainzone 2\r\nzonepath(out)name\"Z\"end\r\nprom_file q.prom\r\n"
            "html_file q.html\r\n");
  const long long now = time(nullptr);
  WriteFile(dir.Path("out/00f1000a.out"), std::string(100, 'p'));
  WriteFile(dir.Path("out/00f1000a.csy"), "", now - 600);
  WriteFile(dir.Path("out/00f10014.csy"), "", now - 600);
  WriteFile(dir.Path("out/00f1001e.out"), std::string(50, 'p'));
  RunOutput r = RunQuorvel({"ohne"}, dir.root, {"LC_ALL=C"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string prom = ReadFile(dir.Path("q.prom"));
  const std::string busy = "quorvel_address_busy{zone_area=\"out\",address=";
  EXPECT_TRUE(HasLine(prom, busy + "\"2:241/10\"} 1")) << prom;
  EXPECT_TRUE(HasLine(prom, busy + "\"2:241/20\"} 1")) << prom;
  EXPECT_TRUE(HasLine(prom, busy + "\"2:241/30\"} 0")) << prom;
  const std::string page = ReadFile(dir.Path("q.html"));
  const size_t row = page.find(">2:241/10.0 ");
  const size_t other = page.find(">2:241/20.0 ");
  ASSERT_NE(row, std::string::npos) << page;
  ASSERT_NE(other, std::string::npos) << page;
  EXPECT_NE(page.find("calling since ", row), std::string::npos);
  EXPECT_LT(page.find("calling since ", row), page.find("</tr>", row));
  EXPECT_LT(page.find("calling since ", other), page.find("</tr>", other));
}

// The file is an extra: the screen, the display files and the log are
// exactly those of a run without it, and a file that cannot be created is
// told and left out.
TEST(PrometheusFile, ChangesNothingElseAndFailsAlone) {
  struct Outcome {
    RunOutput run;
    std::string ascii, ansi, log;
  };
  auto run_with = [](const std::string& extra) {
    TempDir dir;
    const std::string root = Example(dir);
    WriteFile(root + "/quorvel.cfg", ReadFile(root + "/quorvel.cfg") + extra);
    Outcome o{RunQuorvel({"stat", "-m"}, root, {"LC_ALL=C"}), "", "", ""};
    o.ascii = ReadFile(root + "/stat.ASC");
    o.ansi = ReadFile(root + "/stat.ANS");
    o.log = MaskLogTimes(ReadFile(root + "/quorvel.log"));
    if (extra == "prom_file q.prom\r\n") {
      EXPECT_TRUE(Exists(root + "/q.prom"));
    }
    return o;
  };
  const Outcome plain = run_with("");
  const Outcome with = run_with("prom_file q.prom\r\n");
  const Outcome failed = run_with("prom_file no-such-dir/q.prom\r\n");
  ASSERT_EQ(plain.run.exit_code, 0) << plain.run.err;
  EXPECT_EQ(with.run.exit_code, 0) << with.run.err;
  EXPECT_EQ(with.run.err, "");
  EXPECT_EQ(failed.run.exit_code, 1);
  EXPECT_EQ(failed.run.err,
            "quorvel: cannot create no-such-dir/q.prom: No such file or directory\n");
  for (const Outcome* o : {&with, &failed}) {
    EXPECT_EQ(o->run.out, plain.run.out);
    EXPECT_EQ(o->ascii, plain.ascii);
    EXPECT_EQ(o->ansi, plain.ansi);
    EXPECT_EQ(o->log, plain.log);
  }
}

// The README's alerting rules, as they stand there: the waiting age, a
// link whose calls fail, a lock left behind, the freshness of the file.
TEST(PrometheusFile, ReadmeAlertingRulesCheckClean) {
  const std::string readme = ReadFile(SourcePath("README.md"));
  const size_t start = readme.find("```yaml\ngroups:\n");
  ASSERT_NE(start, std::string::npos) << "no rules in the README";
  const size_t end = readme.find("```\n", start + 8);
  ASSERT_NE(end, std::string::npos);
  const std::string rules = readme.substr(start + 8, end - start - 8);
  EXPECT_NE(rules.find("time() - quorvel_address_waiting_since_timestamp_seconds > 14 * 86400"),
            std::string::npos);
  EXPECT_NE(rules.find("quorvel_address_busy_since_timestamp_seconds"), std::string::npos);
  EXPECT_NE(rules.find("quorvel_address_last_try_failing == 1"), std::string::npos);
  EXPECT_NE(rules.find("expr: time() - quorvel_run_start_timestamp_seconds > 1800\n"),
            std::string::npos);
  if (!Promtool()) GTEST_SKIP() << kNoPromtool;
  TempDir dir;
  WriteFile(dir.Path("rules.yml"), rules);
  RunOutput check = RunCommand({"promtool", "check", "rules", dir.Path("rules.yml")});
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("SUCCESS: 4 rules found"), std::string::npos) << check.out;
}

}  // namespace
}  // namespace quorvel::test
