// SPDX-License-Identifier: MIT
// A run tells whether it saw the whole outbound: the JSON report, the
// Prometheus file and the web page mark a run, and a zone area, whose input
// could not all be read, so that a monitor never takes "nothing could be
// read" for "nothing waits". An output that fails leaves the run complete.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/fixture.h"

namespace quorvel::test {
namespace {

using nlohmann::json;

RunOutput RunWithFault(const std::string& cwd, const std::string& fault) {
  RunOptions options;
  options.env = PreloadEnvironment(QUORVEL_READ_FAULTS);
  options.env.push_back(fault);
  options.timeout_seconds = 60;
  return RunGuarded({"stat"}, cwd, options);
}

/// Two zone areas, 5 addresses in outbound and 2 in outbound.003, a
/// nodelist; the JSON report, the page and the Prometheus file (and
/// `extra` lines).
void BuildRun(const TempDir& dir, const std::string& extra = "") {
  WriteFile(dir.Path("quorvel.cfg"),
            "mainzone 2\r\nzonepath(outbound)name\"Zone 2\"end\r\n"
            "zonepath(outbound.003)name\"Zone 3\"end\r\nnodelist nodelist.txt\r\n"
            "json_file q.json\r\nhtml_file q.html\r\nprom_file q.prom\r\n" +
                extra);
  WriteFile(dir.Path("nodelist.txt"), "Zone,2,Z\r\nHost,241,H\r\n,10,Ten\r\n");
  for (const char* name :
       {"00f1000a.out", "00f1000b.out", "00f1000c.out", "00f1000d.out", "00f1000e.out"})
    WriteFile(dir.Path("outbound/") + name, std::string(100, 'p'));
  for (const char* name : {"00f10001.out", "00f10002.out"})
    WriteFile(dir.Path("outbound.003/") + name, std::string(100, 'p'));
}

TEST(Completeness, EveryOutputTellsWhatTheRunCouldNotRead) {
  struct Case {
    const char* what;
    std::string fault;
    std::string extra;
    std::vector<std::string> failures;
    bool run_complete;
    bool areas_complete[2];
  };
  const Case cases[] = {
      {"all read", "QUORVEL_FAIL_READ=none:0", "", {}, true, {true, true}},
      {"a zone area that cannot be listed",
       "QUORVEL_FAIL_READDIR=outbound.003:0",
       "",
       {"cannot list outbound.003: Input/output error"},
       false,
       {true, false}},
      {"a list that cannot be read marks the run only",
       "QUORVEL_FAIL_READ=nodelist.txt:0",
       "",
       {"cannot read nodelist.txt: Input/output error"},
       false,
       {true, true}},
      {"a log that cannot be written is no lost input",
       "QUORVEL_FAIL_READ=none:0",
       "log_file missing/mailer.log\r\n",
       {"cannot append to missing/mailer.log: No such file or directory"},
       true,
       {true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    BuildRun(dir, c.extra);
    RunOutput r = RunWithFault(dir.root, c.fault);
    EXPECT_EQ(r.exit_code, c.failures.empty() ? 0 : 1) << r.err;

    const json report = json::parse(ReadFile(dir.Path("q.json")));
    EXPECT_EQ(report["schema_version"], 1);
    EXPECT_EQ(report["complete"], c.run_complete);
    EXPECT_EQ(report["failures"], json(c.failures));
    ASSERT_EQ(report["zone_areas"].size(), 2u);
    for (size_t i = 0; i < 2; ++i)
      EXPECT_EQ(report["zone_areas"][i]["complete"], c.areas_complete[i]) << i;

    const std::string prom = ReadFile(dir.Path("q.prom"));
    EXPECT_NE(prom.find("quorvel_run_complete " + std::string(c.run_complete ? "1" : "0") + "\n"),
              std::string::npos)
        << prom;
    EXPECT_NE(prom.find("quorvel_zone_area_complete{zone_area=\"outbound\"} " +
                        std::string(c.areas_complete[0] ? "1" : "0") + "\n"),
              std::string::npos)
        << prom;
    EXPECT_NE(prom.find("quorvel_zone_area_complete{zone_area=\"outbound.003\"} " +
                        std::string(c.areas_complete[1] ? "1" : "0") + "\n"),
              std::string::npos)
        << prom;
    if (ToolExists("promtool")) {
      RunOutput check =
          RunCommand({"sh", "-c", "promtool check metrics < \"$0\"", dir.Path("q.prom")});
      EXPECT_EQ(check.out + check.err, "") << "promtool's findings";
    }

    const std::string page = ReadFile(dir.Path("q.html"));
    EXPECT_EQ(page.find("id=\"incomplete\"") != std::string::npos, !c.run_complete);
  }
}

}  // namespace
}  // namespace quorvel::test
