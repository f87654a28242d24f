// SPDX-License-Identifier: MIT
// The log lines as the README and the manual page show them, beside binkd's
// own lines in one log, and the rotation of a log of Quorvel's own with the
// example logrotate stanza.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "log/log_writer.h"
#include "platform/timing.h"
#include "support/fixture.h"

namespace quorvel::test {
namespace {

const char kShownTime[] = "*  4 Jan  6:27: 3";

std::string RightTrimmed(std::string s) {
  s.erase(s.find_last_not_of(" \r") + 1);
  return s;
}

/// The lines of `text` that begin, after `indent`, with the shown time.
std::vector<std::string> ShownLogLines(const std::string& text, const std::string& indent) {
  std::vector<std::string> shown;
  for (const auto& line : Lines(text))
    if (line.rfind(indent + kShownTime, 0) == 0) shown.push_back(line.substr(indent.size()));
  return shown;
}

/// A directory with an outbound in which 2:5020/200 has three listed files
/// of 200000 bytes, and a configuration whose node limit it exceeds; its
/// log is `log`.
void MakeOversizeOutbound(const TempDir& dir, const std::string& log) {
  WriteFile(dir.Path("quorvel.cfg"),
            "mainzone 2\r\nzonepath(out)name\"Zone 2\"end\r\nmax_size_node 500000\r\nlog_file " +
                log + "\r\n");
  std::string flow;
  for (const char* name : {"a.zip", "b.zip", "c.zip"}) {
    MakeSparseFile(dir.Path(std::string("files/") + name), 200000);
    flow += dir.Path(std::string("files/") + name) + "\r\n";
  }
  WriteFile(dir.Path("out/139c00c8.flo"), flow);
}

// The README's and the manual page's example lines are those the program
// writes for that outbound, with the day and the time padded with blanks as
// the log writer pads them.
TEST(MixedLog, TheDocumentsShowTheLinesAsTheProgramWritesThem) {
  TempDir dir;
  MakeOversizeOutbound(dir, "quorvel.log");
  RunOutput r = RunGuarded({"ohne", "-m"}, dir.root);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> written;
  for (const auto& line : Lines(ReadFile(dir.Path("quorvel.log"))))
    written.push_back(std::string(kShownTime) + RightTrimmed(line.substr(17)));
  ASSERT_EQ(written.size(), 3u);

  LocalTime shown_time;
  shown_time.year = 2027;
  shown_time.month = 1;
  shown_time.day = 4;
  shown_time.hour = 6;
  shown_time.minute = 27;
  shown_time.second = 3;
  EXPECT_EQ(LogLine(shown_time, "x").substr(0, 17), kShownTime);

  EXPECT_EQ(ShownLogLines(ReadFile(SourcePath("README.md")), "    "), written);
  EXPECT_EQ(ShownLogLines(ReadFile(SourcePath("docs/quorvel.1")), ""), written);
  EXPECT_EQ(ShownLogLines(ReadFile(SourcePath("README.md")), "    ")[0],
            std::string(kShownTime) + " QUORVEL Outbound of 2:5020/200.0 to big: 600000");
}

const char kBinkdLog[] =
    "+ 04 Jan 06:26:10 [28920] call to 2:5020/200@fidonet\n"
    "  04 Jan 06:26:10 [28920] trying 192.0.2.5 [192.0.2.5]...\n"
    "+ 04 Jan 06:26:11 [28920] sent: /var/spool/ftn/outb/0000fe00.pkt (600000, 300000.00 CPS, "
    "2:5020/200@fidonet)\n"
    "+ 04 Jan 06:26:12 [28920] done (to 2:5020/200@fidonet, OK, S/R: 1/0 (600000/0 bytes))\n";

std::string BinkdLogStat() {
  if (ToolExists("binkdlogstat")) return "binkdlogstat";
  if (access("/usr/sbin/binkdlogstat", X_OK) == 0) return "/usr/sbin/binkdlogstat";
  return "";
}

// A run appends its lines to binkd's own log without touching binkd's
// lines, and binkd's log statistics read the mixed log as binkd's alone.
TEST(MixedLog, BinkdsLogToolsReadTheMixedLog) {
  TempDir dir;
  WriteFile(dir.Path("binkd.log"), kBinkdLog);
  MakeOversizeOutbound(dir, dir.Path("binkd.log"));
  RunOutput r = RunGuarded({"ohne", "-m"}, dir.root);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string mixed = ReadFile(dir.Path("binkd.log"));
  ASSERT_EQ(mixed.rfind(kBinkdLog, 0), 0u) << mixed;
  EXPECT_EQ(Lines(mixed).size(), Lines(kBinkdLog).size() + 3);

  const std::string logstat = BinkdLogStat();
  if (logstat.empty()) GTEST_SKIP() << "binkdlogstat (package binkd) is not installed";
  WriteFile(dir.Path("alone.log"), kBinkdLog);
  RunOutput alone = RunCommand({"sh", "-c", logstat + " < alone.log"}, dir.root);
  RunOutput both = RunCommand({"sh", "-c", logstat + " < binkd.log"}, dir.root);
  ASSERT_EQ(alone.exit_code, 0) << alone.err;
  EXPECT_NE(alone.out.find("2:5020/200"), std::string::npos) << alone.out;
  EXPECT_EQ(both.exit_code, 0) << both.err;
  EXPECT_EQ(both.out, alone.out);
  EXPECT_EQ(both.err, "");
}

// The example stanza, for the log the README gives Quorvel of its own,
// rotates that log away, and the next run starts a new one.
TEST(MixedLog, TheExampleStanzaRotatesALogOfItsOwn) {
  const std::string own = "/var/log/ftn/quorvel.log";
  const std::string stanza = ReadFile(SourcePath("examples/quorvel.logrotate"));
  ASSERT_NE(stanza.find("\n" + own + " {\n"), std::string::npos) << stanza;
  EXPECT_NE(ReadFile(SourcePath("README.md")).find("\n    log_file " + own + "\n"),
            std::string::npos);
  EXPECT_NE(
      ReadFile(SourcePath("examples/quorvel.service")).find("\n#ReadWritePaths=/var/log/ftn\n"),
      std::string::npos);
  if (!ToolExists("logrotate")) GTEST_SKIP() << "logrotate is not installed";

  TempDir dir;
  MakeOversizeOutbound(dir, dir.Path("log/quorvel.log"));
  MakeDirs(dir.Path("log"));
  std::string config = stanza;
  config.replace(config.find("\n" + own + " {") + 1, own.size(), dir.Path("log/quorvel.log"));
  // The stanza rotates as ftn; here, as whoever runs the test.
  const size_t su = config.find("su ftn ftn");
  ASSERT_NE(su, std::string::npos);
  const passwd* user = getpwuid(geteuid());
  const group* grp = getgrgid(getegid());
  ASSERT_TRUE(user && grp);
  config.replace(su, 10, std::string("su ") + user->pw_name + " " + grp->gr_name);
  WriteFile(dir.Path("logrotate.conf"), config);

  ASSERT_EQ(RunGuarded({"ohne"}, dir.root).exit_code, 0);
  const std::string first = ReadFile(dir.Path("log/quorvel.log"));
  EXPECT_EQ(Lines(first).size(), 2u) << first;
  RunOutput rotated = RunCommand(
      {"logrotate", "--force", "--state", dir.Path("state"), dir.Path("logrotate.conf")}, dir.root);
  ASSERT_EQ(rotated.exit_code, 0) << rotated.out << rotated.err;
  EXPECT_EQ(rotated.out + rotated.err, "");
  EXPECT_EQ(ReadFile(dir.Path("log/quorvel.log.1")), first);
  EXPECT_FALSE(Exists(dir.Path("log/quorvel.log")));

  ASSERT_EQ(RunGuarded({"ohne"}, dir.root).exit_code, 0);
  EXPECT_EQ(Lines(ReadFile(dir.Path("log/quorvel.log"))).size(), 2u);
}

}  // namespace
}  // namespace quorvel::test
