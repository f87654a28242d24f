// SPDX-License-Identifier: MIT
#include "config/binkd_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace quorvel {
namespace {

using test::TempDir;
using test::TestData;
using test::WriteFile;

/// The domains, the lock age, the notes and the failures, one a line.
std::string Describe(const BinkdConfiguration& c) {
  std::ostringstream o;
  for (const BinkdDomain& d : c.domains)
    o << "domain " << d.name << " [" << d.parent << "] [" << d.base << "] " << d.zone << " at "
      << d.place.line << "\n";
  if (c.kill_old_bsy_seconds)
    o << "kill-old-bsy " << *c.kill_old_bsy_seconds << " at " << c.kill_old_bsy_place.line << "\n";
  for (const BinkdNote& n : c.notes)
    o << (n.finding ? "! " : "  ") << n.place.line << ": " << n.text << "\n";
  for (const BinkdFailure& f : c.failures)
    o << "failure " << f.path << " " << f.error << " [" << f.refused << "]\n";
  return o.str();
}

/// The directory a test reads its relative includes from, as binkd reads
/// them from its own.
struct ScopedDirectory {
  explicit ScopedDirectory(const std::string& dir) {
    char* here = getcwd(nullptr, 0);
    old = here;
    free(here);
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  ~ScopedDirectory() { EXPECT_EQ(chdir(old.c_str()), 0); }
  std::string old;
};

TEST(BinkdConfig, DebiansShippedFileGivesItsDomainsAndLockAge) {
  ScopedDirectory in(TestData("binkd-debian"));
  const BinkdConfiguration c = ReadBinkdConfiguration("binkd.cfg");
  EXPECT_EQ(Describe(c),
            "domain fidonet [/var/spool/ftn] [outb] 2 at 19\n"
            "domain pascalnet [d:\\fido\\outbound] [pascalne] 115 at 35\n"
            "kill-old-bsy 43200 at 263\n"
            "  22: domain fido: another name of fidonet, no zone area of its own\n"
            "  23: domain fidorus: another name of fidonet, no zone area of its own\n"
            "  24: domain fido7: another name of fidonet, no zone area of its own\n"
            "  28: domain fidonet.org: another name of fidonet, no zone area of its own\n"
            "  29: domain fidonet.net: another name of fidonet, no zone area of its own\n"
            "  296: include: reads binkd.inc\n");
}

TEST(BinkdConfig, LinesAsBinkdSplitsThem) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
    bool problem = false;
  };
  const Case cases[] = {
      {"domain fidonet /var/spool/ftn/outb 2", {"domain", "fidonet", "/var/spool/ftn/outb", "2"}},
      {"  domain\ta\t/o  2  ", {"domain", "a", "/o", "2"}},
      {"domain a /o 2 # a comment", {"domain", "a", "/o", "2"}},
      {"domain a /o 2#c", {"domain", "a", "/o", "2#c"}},
      {"domain a /x#y 2", {"domain", "a", "/x#y", "2"}},
      {"# domain a /o 2", {}},
      {"domain \"sp ace\" \"/o u t\" 3", {"domain", "sp ace", "/o u t", "3"}},
      {"domain a /tmp/\"x y\" 2", {"domain", "a", "/tmp/x y", "2"}},
      {"domain a \"/x\\\"y\" 2", {"domain", "a", "/x\"y", "2"}},
      {"domain pascalnet d:\\\\fido\\\\outbound\\\\pascalne 115",
       {"domain", "pascalnet", "d:\\fido\\outbound\\pascalne", "115"}},
      {"domain a d:\\fido 2", {"domain", "a"}, true},
      {"domain a /%HOME%/o 2", {"domain", "a"}, true},
      {"domain a \"/o 2", {"domain", "a"}, true},
  };
  for (const Case& c : cases) {
    const BinkdWords split = SplitBinkdLine(c.line);
    EXPECT_EQ(split.words, c.words) << c.line;
    EXPECT_EQ(!split.problem.empty(), c.problem) << c.line << ": " << split.problem;
  }
}

TEST(BinkdConfig, TimeIntervalsAsBinkdReadsThem) {
  struct Case {
    const char* text;
    std::optional<int64_t> seconds;
  };
  const Case cases[] = {
      {"12h", 43200},
      {"12H", 43200},
      {"90m", 5400},
      {"1d", 86400},
      {"1w", 604800},
      {"3600", 3600},
      {"2h30m", 9000},
      {"10s5", 15},
      {"1h1h", 7200},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"0", std::nullopt},
      {"-5", std::nullopt},
      {"+5", std::nullopt},
      {"1.5h", std::nullopt},
      {"12hours", std::nullopt},
      {"h5", std::nullopt},
      {"1y", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(BinkdInterval(c.text), c.seconds) << c.text;
}

TEST(BinkdConfig, DomainLinesItCannotReadAreFindingsThatGiveNothing) {
  TempDir dir;
  const std::string cfg = dir.Path("binkd.cfg");
  WriteFile(cfg,
            "DOMAIN fidonet /o/outb/ 2 binkp.net\n"
            "node 2:5020/1 host secret-password\n"
            "domain short /o\n"
            "domain z /o/z 0\n"
            "domain hex /o/h 0x10\n"
            "domain fidonet /o/again 3\n"
            "domain al alias-for nothere\n"
            "domain al2 alias-for fidonet\n"
            "domain al3 Alias-For al2\n"
            "domain root / 4\n"
            "domain rel outb 5\n"
            "kill-old-bsy 12h 3\n"
            "kill-old-bsy 1.5h\n"
            "Kill-Old-Bsy 90m\n");
  const BinkdConfiguration c = ReadBinkdConfiguration(cfg);
  const std::string d = Describe(c);
  EXPECT_EQ(d.substr(0, d.find("! ")),
            "domain fidonet [/o] [outb] 2 at 1\n"
            "domain rel [] [outb] 5 at 11\n"
            "kill-old-bsy 5400 at 14\n");
  for (int line : {3, 4, 5, 6, 7, 10, 12, 13})
    EXPECT_NE(d.find("! " + std::to_string(line) + ": "), std::string::npos) << line << "\n" << d;
  for (int line : {8, 9})
    EXPECT_NE(d.find("  " + std::to_string(line) + ": domain al"), std::string::npos) << d;
  // A node line is never read, let alone shown.
  EXPECT_EQ(d.find("secret"), std::string::npos);
  EXPECT_EQ(d.find(" 2: "), std::string::npos);
  EXPECT_EQ(c.domains[1].Directory(), "outb");
  EXPECT_EQ(c.domains[0].Directory(), "/o/outb");
}

TEST(BinkdConfig, IncludesAreReadInPlaceAndOneThatIsNotThereIsPassedOver) {
  TempDir dir;
  WriteFile(dir.Path("binkd.cfg"),
            "domain a /o/a 2\n"
            "include sub/one.inc\n"
            "include gone.inc\n"
            "domain c /o/c 4\n"
            "include loop.inc\n");
  // A relative name is taken from the current directory, as binkd takes
  // it from its own, not from the including file's.
  WriteFile(dir.Path("sub/one.inc"), "domain b /o/b 3\ninclude two.inc\n");
  WriteFile(dir.Path("two.inc"), "kill-old-bsy 2h\n");
  WriteFile(dir.Path("loop.inc"), "include loop.inc\n");
  ScopedDirectory in(dir.root);
  const BinkdConfiguration c = ReadBinkdConfiguration("binkd.cfg");
  const std::string d = Describe(c);
  EXPECT_NE(d.find("domain a [/o] [a] 2 at 1\n"
                   "domain b [/o] [b] 3 at 1\n"
                   "domain c [/o] [c] 4 at 4\n"
                   "kill-old-bsy 7200 at 1\n"),
            std::string::npos)
      << d;
  EXPECT_NE(d.find("! 3: include: no such file: gone.inc; passed over"), std::string::npos) << d;
  EXPECT_NE(d.find("deep (does a file include itself?)"), std::string::npos) << d;
  EXPECT_TRUE(c.failures.empty()) << d;
}

TEST(BinkdConfig, ItsOwnFileMissingOrUnreadableIsAFailure) {
  TempDir dir;
  const BinkdConfiguration missing = ReadBinkdConfiguration(dir.Path("binkd.cfg"));
  ASSERT_EQ(missing.failures.size(), 1u);
  EXPECT_EQ(missing.failures[0].error, ENOENT);
  const BinkdConfiguration directory = ReadBinkdConfiguration(dir.root);
  ASSERT_EQ(directory.failures.size(), 1u);
  EXPECT_NE(directory.failures[0].error, 0);
  EXPECT_FALSE(missing.refused());
}

TEST(BinkdConfig, RootTakesOnlyFilesThatRootAloneMayWrite) {
  if (!test::RunningAsRoot()) GTEST_SKIP() << "the rule binds a run as root";
  TempDir dir;
  const std::string cfg = dir.Path("binkd.cfg");
  const std::string inc = dir.Path("binkd.inc");
  WriteFile(cfg, "domain a /o/a 2\ninclude " + inc + "\n");
  WriteFile(inc, "domain b /o/b 3\n");
  ASSERT_EQ(chmod(cfg.c_str(), 0644), 0);
  ASSERT_EQ(chmod(inc.c_str(), 0600), 0);
  EXPECT_FALSE(ReadBinkdConfiguration(cfg).refused());

  ASSERT_EQ(chmod(inc.c_str(), 0620), 0);
  BinkdConfiguration c = ReadBinkdConfiguration(cfg);
  ASSERT_TRUE(c.refused());
  EXPECT_EQ(c.failures.back().path, inc);
  EXPECT_EQ(c.failures.back().refused, "group or others may write it");

  ASSERT_EQ(chmod(inc.c_str(), 0600), 0);
  ASSERT_EQ(chown(inc.c_str(), test::kNobody, static_cast<gid_t>(-1)), 0);
  c = ReadBinkdConfiguration(cfg);
  ASSERT_TRUE(c.refused());
  EXPECT_EQ(c.failures.back().refused.rfind("owned by ", 0), 0u) << c.failures.back().refused;
  EXPECT_NE(c.failures.back().refused.find(", not root"), std::string::npos);
}

}  // namespace
}  // namespace quorvel
