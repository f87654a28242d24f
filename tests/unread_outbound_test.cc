// SPDX-License-Identifier: MIT
// Only "not there" is silent in the outbound: a zone directory behind a
// parent that may not be searched, a directory that lists but cannot be
// searched, an entry whose lookup fails (a failing disk) are each told,
// end the run in exit code 1 and make the check UNKNOWN.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace quorvel::test {
namespace {

TEST(UnreadOutbound, WhatIsThereButCannotBeReadIsTold) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root to run the program as nobody";
  struct Case {
    const char* what;
    std::string zone_path;
    std::function<void(const TempDir&)> make;
    bool as_nobody;
    std::string fault;
    std::string told;  // without "quorvel: "
  };
  const std::string packet(100, 'p');
  const Case cases[] = {
      {"a zone directory behind a parent that may not be searched", "locked/outbound",
       [](const TempDir& d) { ASSERT_EQ(chmod(d.Path("locked").c_str(), 0), 0); }, true, "",
       "cannot list locked/outbound: Permission denied"},
      {"a zone directory that lists but cannot be searched", "outbound",
       [](const TempDir& d) { ASSERT_EQ(chmod(d.Path("outbound").c_str(), 0744), 0); }, true, "",
       "cannot list outbound: Permission denied"},
      {"a point directory that lists but cannot be searched", "outbound",
       [](const TempDir& d) { ASSERT_EQ(chmod(d.Path("outbound/00f1000a.pnt").c_str(), 0744), 0); },
       true, "", "cannot list outbound/00f1000a.pnt: Permission denied"},
      {"an entry whose lookup fails", "outbound", nullptr, false,
       "QUORVEL_FAIL_STAT=00f1000b.out:0", "cannot read outbound/00f1000b.out: Input/output error"},
      {"a flow file behind root's own link that loops", "outbound",
       [](const TempDir& d) {
         ASSERT_EQ(symlink("00f1001e.flo", d.Path("outbound/00f1001e.flo").c_str()), 0);
       },
       false, "", "cannot read outbound/00f1001e.flo: Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string zone = dir.Path(c.zone_path);
    WriteFile(dir.Path("quorvel.cfg"),
              "mainzone 2\r\nzonepath(" + c.zone_path + ")name\"Zone 2\"end\r\n");
    WriteFile(zone + "/00f1000a.out", packet);
    WriteFile(zone + "/00f1000b.out", packet);
    WriteFile(zone + "/00f1000a.pnt/00000001.out", packet);
    ASSERT_EQ(chmod(dir.root.c_str(), 0777), 0);
    RunOptions options;
    if (c.as_nobody) {
      options.uid = kNobody;
      options.gid = kNogroup;
      options.program = ProgramCopy(dir.root);
    }
    if (!c.fault.empty()) {
      options.env = PreloadEnvironment(QUORVEL_READ_FAULTS);
      options.env.push_back(c.fault);
    }
    // What a run sees before the mode bites.
    if (c.as_nobody && RunGuarded({"--version"}, dir.root, options).exit_code != 0)
      GTEST_SKIP() << "nobody cannot run the program from " << dir.root;
    if (c.make) c.make(dir);
    RunOutput r = RunGuarded({"stat"}, dir.root, options);
    RunOutput check = RunGuarded({"--check"}, dir.root, options);
    RunOutput dump = RunGuarded({"--dump-config"}, dir.root, options);
    RunOutput hygiene = RunGuarded({"--hygiene"}, dir.root, options);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_EQ(hygiene.exit_code, 2) << hygiene.out;
    EXPECT_NE(hygiene.err.find("quorvel: " + c.told + "\n"), std::string::npos) << hygiene.err;
    // A zone directory that cannot be searched hides its point directory
    // too: both are told, in the listing's order.
    EXPECT_NE(r.err.find("quorvel: " + c.told + "\n"), std::string::npos) << r.err;
    EXPECT_EQ(check.exit_code, 3) << check.out;
    const std::string verb_and_path = c.told.substr(0, c.told.find(' ', 7) + 1) + c.zone_path;
    EXPECT_EQ(check.out.rfind("QUORVEL UNKNOWN - " + verb_and_path, 0), 0u) << check.out;
    // The dump names the reason of a path it cannot use, never "no such".
    EXPECT_EQ(dump.out.find("no such directory"), std::string::npos) << dump.out;
    if (c.zone_path == "locked/outbound") {
      EXPECT_NE(dump.out.find("cannot read locked/outbound: Permission denied"), std::string::npos)
          << dump.out;
    }
  }
}

// A control file that cannot be looked up or read is no control file that
// is not there: the outputs that read them tell it, and the check cannot
// say OK.
TEST(UnreadOutbound, AControlFileThatCannotBeReadIsTold) {
  const std::pair<std::string, std::string> cases[] = {
      {"00f1000a.bsy", "QUORVEL_FAIL_STAT=00f1000a.bsy:0"},
      {"00f1000a.hld", "QUORVEL_FAIL_OPEN=00f1000a.hld:0"},
      {"00f1000a.try", "QUORVEL_FAIL_READ=00f1000a.try:0"},
  };
  for (const auto& [name, fault] : cases) {
    SCOPED_TRACE(name);
    TempDir dir;
    WriteFile(dir.Path("quorvel.cfg"),
              "mainzone 2\r\nzonepath(outbound)name\"Zone 2\"end\r\njson_file q.json\r\n");
    WriteFile(dir.Path("outbound/00f1000a.out"), std::string(100, 'p'));
    WriteFile(dir.Path("outbound/" + name), "1900000000\n");
    RunOptions options;
    options.env = PreloadEnvironment(QUORVEL_READ_FAULTS);
    options.env.push_back(fault);
    const std::string told = "cannot read outbound/" + name + ": " + std::string(strerror(EIO));
    RunOutput r = RunGuarded({"stat"}, dir.root, options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "quorvel: " + told + "\n");
    RunOutput check = RunGuarded({"--check"}, dir.root, options);
    EXPECT_EQ(check.exit_code, 3);
    EXPECT_EQ(check.out, "QUORVEL UNKNOWN - " + told + "\n");
  }
}

}  // namespace
}  // namespace quorvel::test
