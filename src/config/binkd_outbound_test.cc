// SPDX-License-Identifier: MIT
#include "config/binkd_outbound.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>

#include "support/fixture.h"

namespace quorvel {
namespace {

using test::MakeDirs;
using test::TempDir;
using test::WriteFile;

std::string Describe(const std::vector<ZoneArea>& areas) {
  std::ostringstream o;
  for (const ZoneArea& a : areas) {
    o << "[" << a.path << "] [" << a.caption << "]";
    if (a.zone) o << " zone " << *a.zone;
    o << "\n";
  }
  return o.str();
}

TEST(BinkdOutbound, EachDomainGivesItsDirectoryThenTheZoneDirectoriesBesideItByZone) {
  TempDir dir;
  const std::string spool = dir.Path("spool");
  for (const char* d : {"outb", "outb.0fa5", "outb.003", "outb.1000", "outb.xyz", "outb.03",
                        "outbx.004", "fsx.015", "other"})
    MakeDirs(spool + "/" + d);
  WriteFile(spool + "/outb.005", "a file named like a zone directory\n");
  WriteFile(dir.Path("binkd.cfg"), "domain fidonet " + spool +
                                       "/outb 2\n"
                                       "domain fsxnet " +
                                       spool + "/fsx 21\n");
  Settings settings;
  settings.zone_areas = {{"/first", "First"}, {"/last", "Last"}};
  settings.binkd_config = BinkdConfigLine{dir.Path("binkd.cfg"), 1};
  const BinkdTaken taken = TakeBinkdConfiguration(&settings);
  EXPECT_EQ(Describe(settings.zone_areas),
            "[/first] [First]\n"
            "[" +
                spool +
                "/outb] [fidonet zone 2] zone 2\n"
                "[" +
                spool +
                "/outb.003] [fidonet zone 3]\n"
                "[" +
                spool +
                "/outb.0fa5] [fidonet zone 4005]\n"
                "[" +
                spool +
                "/outb.1000] [fidonet zone 4096]\n"
                "[" +
                spool +
                "/fsx] [fsxnet zone 21] zone 21\n"
                "[" +
                spool +
                "/fsx.015] [fsxnet zone 21]\n"
                "[/last] [Last]\n");
  EXPECT_TRUE(taken.outbound.failures.empty());
  // fsx itself is not there: no bar, and a finding.
  int findings = 0;
  for (const BinkdNote& n : taken.notes) findings += n.finding;
  EXPECT_EQ(findings, 1);
}

TEST(BinkdOutbound, QuorvelsOwnLineForTheSameDirectoryWins) {
  TempDir dir;
  MakeDirs(dir.Path("spool/outb"));
  MakeDirs(dir.Path("spool/outb.003"));
  WriteFile(dir.Path("binkd.cfg"), "domain fidonet " + dir.Path("spool/outb") + " 2\n");
  Settings settings;
  // Another spelling of the same directory is the same directory.
  settings.zone_areas = {{dir.Path("spool/../spool//outb.003"), "Mine"}};
  settings.binkd_config = BinkdConfigLine{dir.Path("binkd.cfg"), 1};
  TakeBinkdConfiguration(&settings);
  std::string want = "[";
  want.append(dir.Path("spool/../spool//outb.003")).append("] [Mine]\n[");
  want.append(dir.Path("spool/outb")).append("] [fidonet zone 2] zone 2\n");
  EXPECT_EQ(Describe(settings.zone_areas), want);
}

TEST(BinkdOutbound, KillOldBsyGivesWholeHoursUnlessQuorvelSetsThem) {
  TempDir dir;
  WriteFile(dir.Path("binkd.cfg"), "kill-old-bsy 90m\n");
  Settings settings;
  settings.binkd_config = BinkdConfigLine{dir.Path("binkd.cfg"), 0};
  TakeBinkdConfiguration(&settings);
  EXPECT_EQ(settings.busy_stale_hours, 2);

  Settings own;
  own.busy_stale_hours = 9;
  own.busy_stale_hours_set = true;
  own.binkd_config = settings.binkd_config;
  TakeBinkdConfiguration(&own);
  EXPECT_EQ(own.busy_stale_hours, 9);

  Settings none;
  TakeBinkdConfiguration(&none);
  EXPECT_EQ(none.busy_stale_hours, 6);
}

TEST(BinkdOutbound, AParentThatCannotBeListedIsAFailure) {
  if (test::RunningAsRoot()) GTEST_SKIP() << "root lists every directory";
  TempDir dir;
  MakeDirs(dir.Path("locked/outb"));
  WriteFile(dir.Path("binkd.cfg"), "domain fidonet " + dir.Path("locked/outb") + " 2\n");
  ASSERT_EQ(chmod(dir.Path("locked").c_str(), 0300), 0);
  Settings settings;
  settings.binkd_config = BinkdConfigLine{dir.Path("binkd.cfg"), 0};
  const BinkdTaken taken = TakeBinkdConfiguration(&settings);
  ASSERT_EQ(taken.outbound.failures.size(), 1u);
  EXPECT_EQ(taken.outbound.failures[0].dir, dir.Path("locked"));
  chmod(dir.Path("locked").c_str(), 0700);
}

}  // namespace
}  // namespace quorvel
