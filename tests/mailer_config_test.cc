// SPDX-License-Identifier: MIT
// The outbound taken from binkd's own configuration (binkd_config), run end
// to end on Debian's shipped binkd.cfg and on an outbound that Debian's
// binkd and crashmail wrote (tests/data/binkd-debian, outbound-debian).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/fixture.h"

namespace quorvel::test {
namespace {

/// Replaces every `from` in `text` with `to`.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

/// The captured outbound in `dir`/spool, its flow files listing their
/// files there, every file 3 days old; and Debian's binkd.cfg beside it
/// with the outbound in its place and binkd.inc as Debian ships it (the
/// mailer's, mode 600; here nobody stands for ftn).
void MakeDebianInstallation(const TempDir& dir) {
  const std::string spool = dir.Path("spool");
  const time_t when = NoonDaysBefore(3);
  for (const char* name :
       {"outb/00f1001e.flo", "outb/00f1001e.out", "outb/00f1001e.try", "outb/00f10028.flo",
        "outb/00f10028.hld", "outb/00f10028.try", "outb/00f10032.dlo", "outb/00f10032.hld",
        "outb/00f10032.try", "outb/00f1003c.pnt/00000005.dlo", "outb/00f1003c.pnt/00000005.hld",
        "outb/00f1003c.pnt/00000005.try", "outb/3b5a5101.pkt", "outb/6b3b5a48.mo0", "outb/cmindex",
        "outb.003/00640001.dlo", "outb.003/00640001.hld", "outb.003/00640001.try"}) {
    const std::string content = ReadFile(TestData(std::string("outbound-debian/") + name));
    WriteFile(spool + "/" + name, ReplaceAll(content, "/var/tmp/qcap/outb", spool + "/outb"), when);
  }
  WriteFile(dir.Path("binkd.cfg"), ReplaceAll(ReadFile(TestData("binkd-debian/binkd.cfg")),
                                              "/var/spool/ftn/outb", spool + "/outb"));
  WriteFile(dir.Path("binkd.inc"), ReadFile(TestData("binkd-debian/binkd.inc")));
  ASSERT_EQ(chown(dir.Path("binkd.inc").c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(chmod(dir.Path("binkd.inc").c_str(), 0600), 0);
  WriteFile(dir.Path("nodelist.txt"),
            "Zone,2,Europe,Somewhere,Coordinator,-Unpublished-,300,XA\n"
            "Host,241,Net_241,Somewhere,Host,-Unpublished-,300,XA\n"
            ",30,Thirty_Board,Somewhere,Sysop,-Unpublished-,300,XA\n"
            ",40,Forty_Board,Somewhere,Sysop,-Unpublished-,300,XA\n");
}

/// The screen without the lines that hold one of `captions`.
std::string WithoutLines(const std::string& screen, const std::vector<std::string>& captions) {
  std::string kept;
  for (const std::string& line : Lines(screen)) {
    bool caption = false;
    for (const std::string& c : captions) caption = caption || line.find(c) != std::string::npos;
    if (!caption) kept += line + "\n";
  }
  return kept;
}

// The done-when of binkd_config: binkd_config, run_as and a nodelist give
// over a real outbound the rows that hand-written zone area lines give.
TEST(BinkdConfig, GivesTheRowsOfHandWrittenZoneAreaLines) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root: run_as takes the mailer's identity";
  TempDir dir;
  MakeDebianInstallation(dir);
  ASSERT_EQ(chmod(dir.root.c_str(), 0755), 0);
  RunOptions options;
  options.program = ProgramCopy(dir.root);

  WriteFile(dir.Path("quorvel.cfg"),
            "binkd_config binkd.cfg\nrun_as nobody\nnodelist nodelist.txt\n");
  const RunOutput binkd = RunGuarded({"ohne"}, dir.root, options);
  EXPECT_EQ(binkd.exit_code, 0) << binkd.err;
  EXPECT_EQ(binkd.err, "");

  const std::string spool = dir.Path("spool");
  WriteFile(dir.Path("quorvel.cfg"),
            "mainzone 2\n"
            "zonepath(" +
                spool +
                "/outb)name\"Zone-2\"end\n"
                "zonepath(" +
                spool +
                "/outb.003)name\"Zone-3\"end\n"
                "zonepath(d:\\fido\\outbound/pascalne)name\"Pascal\"end zone 115\n"
                "busy_stale_hours 12\n"
                "run_as nobody\nnodelist nodelist.txt\n");
  const RunOutput hand = RunGuarded({"ohne"}, dir.root, options);
  EXPECT_EQ(hand.exit_code, 0) << hand.err;
  EXPECT_NE(RowOf(hand.out, "2:241/40.0"), std::nullopt) << hand.out;
  EXPECT_NE(binkd.out.find("fidonet zone 2"), std::string::npos) << binkd.out;
  EXPECT_NE(binkd.out.find("fidonet zone 3"), std::string::npos) << binkd.out;
  // The totals' log lines on the screen carry the time of the run.
  EXPECT_EQ(WithoutLines(binkd.out, {"fidonet zone", " QUORVEL "}),
            WithoutLines(hand.out, {"Zone-2", "Zone-3", " QUORVEL "}));
}

// Without run_as a run by root reads binkd's files only when they are
// root's alone, as it reads its own configuration: Debian's binkd.inc is
// the mailer's.
TEST(BinkdConfig, RootWithoutRunAsRefusesTheMailersFileAndPublishesNothing) {
  if (!RunningAsRoot()) GTEST_SKIP() << "the rule binds a run as root";
  TempDir dir;
  MakeDebianInstallation(dir);
  WriteFile(dir.Path("quorvel.cfg"), "binkd_config binkd.cfg\nnodelist nodelist.txt\n");
  const RunOutput r = RunGuarded({"out"}, dir.root);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "quorvel: not using binkd.inc: owned by nobody, not root\n");
  EXPECT_FALSE(Exists(dir.Path("out.ASC")));
  const RunOutput check = RunGuarded({"--check"}, dir.root);
  EXPECT_EQ(check.exit_code, 3);
  EXPECT_EQ(check.out, "QUORVEL UNKNOWN - not using binkd.inc: owned by nobody, not root\n");
  const RunOutput dump = RunGuarded({"--dump-config"}, dir.root);
  EXPECT_EQ(dump.exit_code, 2) << dump.out;
}

// --dump-config tells each zone area and value taken with binkd's file and
// line, and the lines it cannot use, but shows no line of binkd's own.
TEST(BinkdConfig, TheDumpTellsWhatItTookAndEchoesNoLineOfBinkds) {
  TempDir dir;
  MakeDebianInstallation(dir);
  ASSERT_EQ(chown(dir.Path("binkd.inc").c_str(), 0, 0), 0);
  WriteFile(dir.Path("binkd.inc"), "node 2:241/30 127.0.0.1 s3cret-password\n");
  WriteFile(dir.Path("quorvel.cfg"), "binkd_config binkd.cfg\nbusy_stale_hours 3\n");
  const RunOutput r = RunGuarded({"--dump-config"}, dir.root);
  EXPECT_EQ(r.exit_code, 1) << r.out;  // Debian's pascalnet directory is not there
  const std::string spool = dir.Path("spool");
  for (const std::string& told :
       {"        binkd.cfg line 19: zone area \"" + spool +
            "/outb\", caption \"fidonet zone 2\", zone 2\n",
        "        binkd.cfg line 19: zone area \"" + spool +
            "/outb.003\", caption \"fidonet zone 3\"\n",
        std::string("        binkd.cfg line 22: domain fido: another name of fidonet, no zone "
                    "area of its own\n"),
        std::string("      ! binkd.cfg line 35: domain pascalnet: no such directory: "
                    "d:\\fido\\outbound/pascalne (no bar)\n"),
        std::string("        binkd.cfg line 263: kill-old-bsy: 43200 seconds; quorvel.cfg's "
                    "busy_stale_hours wins\n"),
        std::string("        binkd.cfg line 296: include: reads binkd.inc\n")})
    EXPECT_NE(r.out.find(told), std::string::npos) << told << r.out;
  for (const char* secret : {"s3cret", "Ivan", "allfix", "Magadan", "2:5047/999"})
    EXPECT_EQ(r.out.find(secret), std::string::npos) << secret;
}

}  // namespace
}  // namespace quorvel::test
