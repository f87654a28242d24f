// SPDX-License-Identifier: MIT
// Small edges of a real installation: outbound items named with "*" or
// "?", limits beyond 32 bits, "-h", QUORVEL_CONFIG, and a log shared with
// the mailer on a full disk.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace quorvel::test {
namespace {

/// The byte count in the screen row of `address` ("2:1/0.0"), or -1.
long long BytesOf(const std::string& screen, const std::string& address) {
  std::optional<ScreenRow> row = RowOf(screen, address);
  return row ? row->bytes : -1;
}

// "?" and "*" in a packet's or request's own name are plain characters:
// the item is looked up under its own name, not as a pattern that may
// match a neighbour.
TEST(RealNames, ItemsAreLookedUpByTheirOwnName) {
  TempDir dir;
  WriteFile(dir.Path("quorvel.cfg"), "mainzone 2\r\nzonepath(outbound)name\"Zone 2\"end\r\n");
  for (int node = 1; node <= 9; ++node)
    WriteFile(dir.Path("outbound/0001000" + std::to_string(node) + ".out"),
              std::string(1000 * node, 'p'));
  WriteFile(dir.Path("outbound/0002000?.out"), std::string(77, 'q'));
  WriteFile(dir.Path("outbound/00020001.out"), std::string(5000, 'p'));
  WriteFile(dir.Path("outbound/0003000*.req"), std::string(33, 'r'));
  WriteFile(dir.Path("outbound/00030001.req"), std::string(6000, 'r'));
  WriteFile(dir.Path("outbound/0001000?.out"), std::string(55, 'q'));
  RunOutput r = RunGuarded({"ohne"}, dir.root);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // "?" has no hexadecimal value: these are the nodes 0 of their nets.
  EXPECT_EQ(BytesOf(r.out, "2:1/0.0"), 55) << r.out;
  EXPECT_EQ(BytesOf(r.out, "2:2/0.0"), 77);
  EXPECT_EQ(BytesOf(r.out, "2:3/0.0"), 33);
  EXPECT_EQ(BytesOf(r.out, "2:1/3.0"), 3000);
}

// A limit beyond 32 bits is read whole: with "-m", nothing below it is
// logged as too big.
TEST(Limits, BeyondThirtyTwoBits) {
  struct Case {
    const char* line;
    bool logged;
  };
  const Case cases[] = {
      {"max_size_node 3000000000", false},
      {"max_size_node 99999999999999999999", false},
      {"max_size_node 50", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TempDir dir;
    WriteFile(dir.Path("quorvel.cfg"),
              "mainzone 2\r\nzonepath(outbound)name\"Zone 2\"end\r\n"
              "log_file mailer.log\r\n" +
                  std::string(c.line) + "\r\n");
    WriteFile(dir.Path("outbound/00f1000a.out"), std::string(100, 'p'));
    RunOutput r = RunGuarded({"ohne", "-m"}, dir.root);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(ReadFile(dir.Path("mailer.log")).find("Outbound of 2:241/10.0") != std::string::npos,
              c.logged);
  }
}

TEST(CommandLineEdges, DashHIsAHelpWord) {
  TempDir dir;
  RunOutput r = RunGuarded({"-h"}, dir.root);
  EXPECT_EQ(r.exit_code, 0) << "quorvel.cfg is missing, but the help exits 0";
  EXPECT_NE(r.out.find("Hilfe zu Quorvel :  ****  Quorvel-Help :"), std::string::npos) << r.out;
  EXPECT_FALSE(Exists(dir.Path("-h.ASC")));
  EXPECT_FALSE(Exists(dir.Path("-h.ANS")));
}

TEST(CommandLineEdges, QuorvelConfigNamesTheConfiguration) {
  struct Case {
    const char* what;
    std::vector<std::string> env;
    int exit_code;
    std::string err;
    const char* caption;  // the bar the configuration read gives
  };
  const Case cases[] = {
      {"unset: quorvel.cfg", {}, 0, "", "From quorvel.cfg"},
      {"empty: quorvel.cfg", {"QUORVEL_CONFIG="}, 0, "", "From quorvel.cfg"},
      {"a relative path", {"QUORVEL_CONFIG=etc/other.cfg"}, 0, "", "From other.cfg"},
      {"a missing file, named as given",
       {"QUORVEL_CONFIG=etc/missing.cfg"},
       1,
       "quorvel: cannot open etc/missing.cfg: No such file or directory\n",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // Paths inside stay relative to the current directory, not to etc/.
    WriteFile(dir.Path("quorvel.cfg"), "zonepath(outbound)name\"From quorvel.cfg\"end\r\n");
    WriteFile(dir.Path("etc/other.cfg"), "zonepath(outbound)name\"From other.cfg\"end\r\n");
    WriteFile(dir.Path("outbound/00f1000a.out"), std::string(100, 'p'));
    RunOptions options;
    options.env = c.env;
    RunOutput r = RunGuarded({"ohne"}, dir.root, options);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.err, c.err);
    if (c.caption) {
      EXPECT_NE(r.out.find(c.caption), std::string::npos) << r.out;
    }
  }
}

// The mailer's log on a disk that takes only part of a line: no half line
// stays for the mailer's next one to stick to, and the failure is told.
// A character 26 inside the mailer's last line is its own and stays.
TEST(SharedLog, AFullDiskLeavesNoHalfLine) {
  TempDir dir;
  WriteFile(dir.Path("quorvel.cfg"),
            "mainzone 2\r\nzonepath(outbound)name\"Zone 2\"end\r\nlog_file binkd.log\r\n");
  WriteFile(dir.Path("outbound/00f1000a.out"), std::string(100, 'p'));
  const std::string old_log = "+ 25 Dec 03:32:40 BINK \x1A done\r\n";
  WriteFile(dir.Path("binkd.log"), old_log);
  RunOptions options;
  options.file_size_limit = static_cast<long long>(old_log.size()) + 20;  // part of a line
  RunOutput r = RunGuarded({"ohne"}, dir.root, options);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "quorvel: cannot append to binkd.log: " + std::string(strerror(EFBIG)) + "\n");
  EXPECT_EQ(ReadFile(dir.Path("binkd.log")), old_log);

  RunOutput whole = RunGuarded({"ohne"}, dir.root);
  EXPECT_EQ(whole.exit_code, 0) << whole.err;
  const std::string log = ReadFile(dir.Path("binkd.log"));
  EXPECT_EQ(log.rfind(old_log + "* ", 0), 0u) << log;
  EXPECT_EQ(Lines(log).size(), 3u) << log;
}

}  // namespace
}  // namespace quorvel::test
