// SPDX-License-Identifier: MIT
// Failures that do not end the run are told: one line on standard error
// for each file, once a run, exit code 1, and the run goes on as usual.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace quorvel::test {
namespace {

constexpr char kZone[] = "mainzone 2\r\nzonepath(outbound)name\"Zone 2\"end\r\n";
constexpr char kTotals[] = "Whole files in ... :       2";

/// Two nodes above max_size_node in outbound/, so that "-m" logs several
/// lines.
void BuildOutbound(const TempDir& dir, const std::string& config) {
  WriteFile(dir.Path("quorvel.cfg"), config);
  WriteFile(dir.Path("outbound/00f1000a.out"), std::string(100, 'p'));
  WriteFile(dir.Path("outbound/00f10014.out"), std::string(200, 'p'));
}

TEST(NoSilentFailure, EachIsToldOnceAndTheRunGoesOn) {
  struct Case {
    const char* what;
    std::string config;  // empty: no quorvel.cfg
    std::vector<std::string> args;
    int exit_code;
    std::string err;
    bool table;                        // the run went on to its totals
    const char* plain_file = nullptr;  // made beside the outbound's packets
  };
  const std::string log_lines = std::string(kZone) + "max_size_node 10\r\n";
  const Case cases[] = {
      {"a log that cannot be opened",
       log_lines + "log_file nowhere/mailer.log\r\n",
       {"stat", "-m"},
       1,
       "quorvel: cannot append to nowhere/mailer.log: No such file or directory\n",
       true},
      {"a log that is a directory",
       log_lines + "log_file outbound\r\n",
       {"stat", "-m"},
       1,
       "quorvel: cannot append to outbound: Is a directory\n",
       true},
      {"a missing configuration",
       "",
       {"stat"},
       1,
       "quorvel: cannot open quorvel.cfg: No such file or directory\n",
       true},
      {"a missing configuration, help wanted",
       "",
       {"-?"},
       0,
       "quorvel: cannot open quorvel.cfg: No such file or directory\n",
       false},
      {"a zone area that does not exist is no failure",
       std::string(kZone) + "zonepath(missing)name\"Gone\"end\r\n",
       {"stat"},
       0,
       "",
       true},
      {"a zone area path that names a plain file is no failure",
       std::string(kZone) + "zonepath(outbound/00f1000a.out)name\"File\"end\r\n",
       {"stat"},
       0,
       "",
       true},
      {"a plain file named like a point directory is no failure",
       kZone,
       {"stat"},
       0,
       "",
       true,
       "outbound/00f1000d.pnt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    BuildOutbound(dir, c.config);
    if (c.config.empty()) unlink(dir.Path("quorvel.cfg").c_str());
    if (c.plain_file) WriteFile(dir.Path(c.plain_file), "not a directory");
    RunOutput r = RunGuarded(c.args, dir.root);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.err, c.err);
    if (c.table) {
      EXPECT_NE(r.out.find(c.config.empty() ? "Whole files in ... :       0" : kTotals),
                std::string::npos)
          << r.out;
      // A run without its configuration makes no display file.
      EXPECT_EQ(Exists(dir.Path("stat.ASC")), !c.config.empty());
    }
  }
}

// The screen shows the run with the initial settings, but the display
// files of the last good run stay as they are: an empty table would tell
// callers that nothing waits, when nothing was looked at.
TEST(NoSilentFailure, ARunWithoutItsConfigurationPublishesNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> env;
    std::string err;
  };
  const Case cases[] = {
      {"no quorvel.cfg in the directory",
       {},
       "quorvel: cannot open quorvel.cfg: No such file or directory\n"},
      {"a mistyped QUORVEL_CONFIG",
       {"QUORVEL_CONFIG=quorvel.cgf"},
       "quorvel: cannot open quorvel.cgf: No such file or directory\n"},
      {"QUORVEL_CONFIG names a directory",
       {"QUORVEL_CONFIG=bbs"},
       "quorvel: cannot open bbs: Is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    BuildOutbound(dir, "");
    unlink(dir.Path("quorvel.cfg").c_str());
    WriteFile(dir.Path("bbs/stat.ASC"), "last good table\r\n");
    WriteFile(dir.Path("bbs/stat.ANS"), "last good colours\r\n");
    RunOptions options;
    options.env = c.env;
    RunOutput r = RunGuarded({"bbs/stat", "-m"}, dir.root, options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_NE(r.out.find("Ausgabedatei : bbs/stat.ASC & bbs/stat.ANS"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Whole files in ... :       0"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Cannot open the Files"), std::string::npos) << r.out;
    EXPECT_EQ(ReadFile(dir.Path("bbs/stat.ASC")), "last good table\r\n");
    EXPECT_EQ(ReadFile(dir.Path("bbs/stat.ANS")), "last good colours\r\n");
    EXPECT_EQ(DirectoryNames(dir.Path("bbs")), (std::vector<std::string>{"stat.ANS", "stat.ASC"}));
    EXPECT_EQ(DirectoryNames(dir.root), (std::vector<std::string>{"bbs", "outbound"}));
  }
}

// A log that cannot be appended to during a row: standard output is byte
// for byte that of a run whose log takes the lines. In one pipe with the
// screen the message stands after the row's line; apart it is all that
// standard error gets.
TEST(NoSilentFailure, AStderrLineLeavesTheScreenAsItIs) {
  const std::string config = std::string(kZone) + "max_size_node 10\r\n";
  TempDir good;
  BuildOutbound(good, config + "log_file mailer.log\r\n");
  const RunOutput expected = RunGuarded({"ohne", "-m"}, good.root);
  ASSERT_EQ(expected.exit_code, 0) << expected.err;

  TempDir bad;
  BuildOutbound(bad, config + "log_file nowhere/mailer.log\r\n");
  const std::string line =
      "quorvel: cannot append to nowhere/mailer.log: No such file or directory\n";
  const RunOutput apart = RunGuarded({"ohne", "-m"}, bad.root);
  EXPECT_EQ(apart.exit_code, 1);
  EXPECT_EQ(apart.out, expected.out);
  EXPECT_EQ(apart.err, line);

  RunOptions options;
  options.env = {"LC_ALL=C"};
  options.timeout_seconds = 30;
  const RunOutput together =
      RunCommand({"sh", "-c", std::string(QUORVEL_BINARY) + " ohne -m 2>&1"}, bad.root, options);
  EXPECT_EQ(together.exit_code, 1);
  // The first oversize row is the one whose log line failed.
  const size_t row = expected.out.find("\xB3 2:241/10.0");
  ASSERT_NE(row, std::string::npos) << expected.out;
  std::string with_line = expected.out;
  with_line.insert(expected.out.find('\n', row) + 1, line);
  EXPECT_EQ(together.out, with_line);
}

// Directories the mailer's user keeps to itself (mode 700): the table
// would say nothing waits. Made real by running as nobody.
TEST(NoSilentFailure, DirectoriesThatCannotBeListed) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root to run the program as nobody";
  TempDir dir;
  WriteFile(dir.Path("quorvel.cfg"),
            "mainzone 2\r\nzonepath(closed)name\"Zone 2\"end\r\n"
            "zonepath(open.003)name\"Zone 3\"end\r\n");
  WriteFile(dir.Path("closed/00f1000a.out"), std::string(100, 'p'));
  WriteFile(dir.Path("open.003/00f10014.out"), std::string(200, 'p'));
  WriteFile(dir.Path("open.003/00f10014.pnt/00000001.out"), std::string(50, 'p'));
  for (const char* closed : {"closed", "open.003/00f10014.pnt"})
    ASSERT_EQ(chmod(dir.Path(closed).c_str(), 0700), 0);
  ASSERT_EQ(chmod(dir.root.c_str(), 0777), 0);
  RunOptions options;
  options.uid = kNobody;
  options.gid = kNogroup;
  options.program = ProgramCopy(dir.root);
  if (RunGuarded({"--version"}, dir.root, options).out != "Quorvel Version 4.0 #03\n")
    GTEST_SKIP() << "nobody cannot run the program from " << dir.root;

  // Standard error into the same pipe: each line stands on its own.
  const std::string command = options.program + " stat 2>&1";
  options.env.push_back("LC_ALL=C");
  options.timeout_seconds = 30;
  RunOutput r = RunCommand({"sh", "-c", command}, dir.root, options);
  EXPECT_EQ(r.exit_code, 1);
  const std::vector<std::string> lines = Lines(r.out);
  const std::string zone = "quorvel: cannot list closed: Permission denied";
  const std::string point = "quorvel: cannot list open.003/00f10014.pnt: Permission denied";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), zone), 1) << r.out;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), point), 1) << r.out;
  EXPECT_NE(r.out.find("Whole files in ... :       1"), std::string::npos) << r.out;
  EXPECT_TRUE(Exists(dir.Path("stat.ASC")));
}

}  // namespace
}  // namespace quorvel::test
