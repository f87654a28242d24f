// SPDX-License-Identifier: MIT
// run_as: started as root, the program takes the configured user's
// identity right after its configuration and does everything else as that
// user; started as anyone else it runs as it was started.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/fixture.h"

namespace quorvel::test {
namespace {

constexpr char kZones[] =
    "mainzone 2\r\n"
    "zonepath(outbound)name\"Zone 2\"end\r\n"
    "zonepath(closed)name\"Root's own\"end\r\n"
    "nodelist nodelist.txt\r\n"
    "not_found \"-- unknown --\"\r\n";

RunOutput RunIn(const std::string& cwd, RunOptions options = {}) {
  options.env.push_back("LC_ALL=C");
  options.timeout_seconds = 30;
  return RunQuorvelWith({"stat"}, cwd, options);
}

/// The outbound belongs to nobody, "closed" and the nodelist to root
/// alone; the display directory is open to all.
void BuildOutbound(const TempDir& dir, const std::string& run_as) {
  WriteFile(dir.Path("quorvel.cfg"), std::string(kZones) + "run_as " + run_as + "\r\n");
  ASSERT_EQ(chmod(dir.Path("quorvel.cfg").c_str(), 0600), 0);
  WriteFile(dir.Path("outbound/00f1000a.out"), std::string(100, 'p'));
  WriteFile(dir.Path("closed/00f10014.out"), std::string(200, 'p'));
  WriteFile(dir.Path("nodelist.txt"),
            "Zone,2,Z,T,O,-Unpublished-,300\r\nHost,241,H,T,O,-U-,300\r\n"
            ",10,Root_Only_Name,T,O,-U-,300\r\n");
  ASSERT_EQ(chmod(dir.Path("nodelist.txt").c_str(), 0600), 0);
  ASSERT_EQ(chmod(dir.Path("closed").c_str(), 0700), 0);
  ASSERT_EQ(chown(dir.Path("outbound").c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(chown(dir.Path("outbound/00f1000a.out").c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(chmod(dir.Path("outbound").c_str(), 0700), 0);
  ASSERT_EQ(chmod(dir.root.c_str(), 0777), 0);
}

TEST(RunAs, RootTakesTheUsersIdentityBeforeItOpensAnything) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root: run_as is ignored by everyone else";
  TempDir dir;
  BuildOutbound(dir, "nobody");
  RunOutput r = RunIn(dir.root);
  // As nobody: root's directory cannot be listed, root's nodelist not
  // opened (each told); nobody's outbound is read and the display files
  // are nobody's.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "quorvel: cannot read nodelist.txt: Permission denied\n"
            "quorvel: cannot list closed: Permission denied\n");
  ASSERT_TRUE(RowOf(r.out, "2:241/10.0")) << r.out;
  EXPECT_EQ(RowOf(r.out, "2:241/10.0")->name, "-- unknown --") << r.out;
  EXPECT_FALSE(RowOf(r.out, "2:241/20.0")) << r.out;
  struct stat st;
  ASSERT_EQ(stat(dir.Path("stat.ASC").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, static_cast<uid_t>(kNobody));
  EXPECT_EQ(st.st_gid, static_cast<gid_t>(kNogroup));
}

TEST(RunAs, AUserThatDoesNotExistEndsTheRunBeforeTheTable) {
  TempDir dir;
  BuildOutbound(dir, "quorvel-no-such-user");
  if (!RunningAsRoot()) {
    // Ignored: the run goes on as its own user.
    RunOutput r = RunIn(dir.root);
    EXPECT_EQ(r.err.find("run as"), std::string::npos) << r.err;
    EXPECT_TRUE(Exists(dir.Path("stat.ASC")));
    return;
  }
  WriteFile(dir.Path("stat.ASC"), "the last run's table\r\n");
  RunOutput r = RunIn(dir.root);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "quorvel: cannot run as quorvel-no-such-user: no such user\n");
  EXPECT_NE(r.out.find("Quorvel - What`s on hold?"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Outboundpfade"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(dir.Path("stat.ASC")), "the last run's table\r\n");
  EXPECT_FALSE(Exists(dir.Path("stat.ANS")));

  // Started as another user than root, run_as is not looked at.
  RunOptions options;
  options.uid = kNobody;
  options.gid = kNogroup;
  options.program = ProgramCopy(dir.root);
  ASSERT_EQ(chmod(dir.Path("quorvel.cfg").c_str(), 0644), 0);
  ASSERT_EQ(chmod(dir.Path("stat.ASC").c_str(), 0666), 0);
  r = RunIn(dir.root, options);
  EXPECT_EQ(r.err,
            "quorvel: cannot read nodelist.txt: Permission denied\n"
            "quorvel: cannot list closed: Permission denied\n");
  EXPECT_TRUE(RowOf(r.out, "2:241/10.0")) << r.out;
  EXPECT_TRUE(Exists(dir.Path("stat.ANS")));
}

}  // namespace
}  // namespace quorvel::test
