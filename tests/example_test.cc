// SPDX-License-Identifier: MIT
// The bundled example, run end to end: its screen, display files and log
// lines are compared byte for byte with the expected files in
// tests/expected. example.screen is example.ASC's table up to its
// "Press Enter" lines in UTF-8 with LF line ends (converted outside the
// program), after the title and information lines of the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace quorvel::test {
namespace {

namespace fs = std::filesystem;

struct Dated {
  const char* path;
  int year, month, day;
};

// Dates of the example's outbound items: the node 2:241/10 has a flow file
// of 31.01.1998 and a packet of 01.02.1997, which merge to 01.02.1997.
const Dated kDates[] = {
    {"outbound/00f1000a.flo", 1998, 1, 31},
    {"outbound/00f1000a.out", 1997, 2, 1},
    {"outbound/00f10005.out", 2026, 12, 5},
    {"outbound/00f10014.clo", 2026, 3, 9},
    {"outbound/00f10014.req", 2026, 11, 20},
    {"outbound/00f1000a.pnt/00000003.out", 2026, 12, 1},
    {"outbound/00f1000a.pnt/0000000c.hlo", 2026, 10, 15},
    {"outbound/00f1000a.pnt/00000001.flo", 2026, 10, 16},
    {"outbound.003/0001000f.flo", 2026, 7, 4},
    {"outbound.003/00010002.out", 2025, 12, 24},
};

std::string CopyOfExample(const TempDir& dir) {
  std::string root = dir.Path("example");
  fs::copy(SourcePath("examples"), root, fs::copy_options::recursive);
  for (const char* stale : {"quorvel.log", "stat.ASC", "stat.ANS"}) fs::remove(root + "/" + stale);
  for (const Dated& d : kDates) SetMtime(root + "/" + d.path, LocalTimeOf(d.year, d.month, d.day));
  return root;
}

TEST(Example, DisplayFilesAndLogAreExactlyAsExpected) {
  TempDir dir;
  std::string root = CopyOfExample(dir);
  fs::create_directory(root + "/out");
  RunOutput r = RunQuorvel({"out/stat", "-m"}, root, {"LC_ALL=C.UTF-8"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(root + "/out/stat.ASC"), ReadFile(SourcePath("tests/expected/example.ASC")));
  EXPECT_EQ(ReadFile(root + "/out/stat.ANS"), ReadFile(SourcePath("tests/expected/example.ANS")));
  EXPECT_EQ(MaskLogTimes(ReadFile(root + "/quorvel.log")),
            ReadFile(SourcePath("tests/expected/example.log")));
  // The screen shows the same table as the plain file, without "Press Enter",
  // its box characters in UTF-8 (C.UTF-8).
  EXPECT_EQ(r.out, ReadFile(SourcePath("tests/expected/example.screen")));
}

// The example's documented figures: no max_age (so no stale or critical
// age), two addresses above their limits (2:241/10.0 with 21750 bytes over
// max_size_node 20000, the point 2:241/10.12 with 2300 over
// max_size_nonode 2000), a fresh lock: a warning.
TEST(Example, CheckWarnsOfTheTwoOversizeAddresses) {
  TempDir dir;
  std::string root = CopyOfExample(dir);
  SetMtime(root + "/outbound/00f1000a.bsy", time(nullptr));
  RunOutput r = RunQuorvel({"--check"}, root, {"LC_ALL=C"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "");
  const std::string line = r.out.substr(0, r.out.find(" | "));
  EXPECT_EQ(line.substr(0, line.find("the oldest for ")),
            "QUORVEL WARNING - 2 addresses above the size limit: 2:241/10.0, 2:241/10.12 / "
            "7 addresses, 10 files, 35582 B waiting, ");
  EXPECT_NE(r.out.find(" | 'addresses'=7;;;0 'files'=10;;;0 'bytes'=35582B;;;0 'oldest_days'="),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(";;;0 'stale'=0;;;0 'oversize'=2;0;;0 'missing'=0;0;;0 "
                       "'busy_stale'=0;;0;0 'held'=0;0;;0 'failing'=0;0;;0\n"),
            std::string::npos)
      << r.out;
}

TEST(Example, ConfigurationDumpFindsNothingToNote) {
  TempDir dir;
  std::string root = CopyOfExample(dir);
  RunOutput r = RunQuorvel({"--dump-config"}, root, {"LC_ALL=C"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_GE(lines.size(), 11u);
  EXPECT_EQ(lines[3], "   3  mainzone 2");
  EXPECT_EQ(lines[4], "        mainzone: zone 2");
  EXPECT_EQ(lines[9], "   6  zonepath(outbound)name\"Zone 2 - FidoNet Europe\"end");
  EXPECT_EQ(lines[10], "        zonepath(: path \"outbound\", caption \"Zone 2 - FidoNet Europe\"");
  EXPECT_EQ(lines.back(), "15 lines, nothing to note");
}

TEST(Example, ReferenceProgramGivesTheSameBytes) {
  // The benchmark's reference program (pairwise tally, a read of the lists
  // for every row) must produce what the program does, or its timings
  // compare nothing.
  TempDir fast_dir, reference_dir;
  const std::string fast_root = CopyOfExample(fast_dir);
  const std::string reference_root = CopyOfExample(reference_dir);
  RunOptions options;
  options.env = {"LC_ALL=C.UTF-8"};
  RunOutput fast = RunQuorvelWith({"stat", "-m"}, fast_root, options);
  RunOutput reference =
      RunCommand({QUORVEL_REFERENCE_BINARY, "stat", "-m"}, reference_root, options);
  ASSERT_EQ(fast.exit_code, 0) << fast.err;
  ASSERT_EQ(reference.exit_code, 0) << reference.err;
  EXPECT_EQ(reference.out, fast.out);
  for (const char* file : {"/stat.ASC", "/stat.ANS"})
    EXPECT_EQ(ReadFile(reference_root + file), ReadFile(fast_root + file)) << file;
  EXPECT_EQ(MaskLogTimes(ReadFile(reference_root + "/quorvel.log")),
            MaskLogTimes(ReadFile(fast_root + "/quorvel.log")));
}

TEST(Example, ScreenInThePlainLocaleShowsTheFileTable) {
  TempDir dir;
  std::string root = CopyOfExample(dir);
  RunOutput r = RunQuorvel({"stat"}, root, {"LC_ALL=C", "LANG=C"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // In the C locale the screen carries the raw code-page-437 bytes; the table
  // on it is the .ASC file's without its "Press Enter" lines, LF for CR LF.
  std::string asc = ReadFile(root + "/stat.ASC");
  std::string table;
  for (size_t at = 0; at < asc.size();) {
    size_t end = asc.find("\r\n", at);
    std::string line = asc.substr(at, end - at);
    at = end + 2;
    if (line.find("Press Enter") != std::string::npos) break;
    table += line + "\n";
  }
  size_t start = r.out.find("\xD5\xCD");
  ASSERT_NE(start, std::string::npos);
  EXPECT_EQ(r.out.substr(start, table.size()), table);
}

// The documented command that dates a fresh checkout's example outbound
// (examples/set-dates) gives exactly the tested dates and so the expected
// display files.
TEST(Example, SetDatesScriptGivesTheExpectedTable) {
  TempDir dir;
  const std::string root = dir.Path("example");
  fs::copy(SourcePath("examples"), root, fs::copy_options::recursive);
  for (const char* stale : {"quorvel.log", "stat.ASC", "stat.ANS"}) fs::remove(root + "/" + stale);
  for (const Dated& d : kDates) SetMtime(root + "/" + d.path, LocalTimeOf(2020, 6, 15));
  RunOutput dated = RunCommand({"sh", root + "/set-dates"}, dir.root);
  ASSERT_EQ(dated.exit_code, 0) << dated.err;
  RunOutput r = RunQuorvel({"stat"}, root, {"LC_ALL=C"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFile(root + "/stat.ASC"), ReadFile(SourcePath("tests/expected/example.ASC")));
}

}  // namespace
}  // namespace quorvel::test
