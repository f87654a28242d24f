// SPDX-License-Identifier: MIT
#include "platform/dir_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/line_reader.h"
#include "platform/timing.h"
#include "support/fixture.h"

namespace quorvel {
namespace {

using test::LocalTimeOf;
using test::MakeDirs;
using test::MakeSparseFile;
using test::ScopedTimeZone;
using test::TempDir;
using test::WriteFile;

std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  EXPECT_TRUE(ListDirectory(dir, [&](std::string_view n) { names.emplace_back(n); }));
  return names;
}

TEST(FindFirst, PlainPath) {
  TempDir dir;
  WriteFile(dir.Path("00f1000a.flo"), "12345", LocalTimeOf(1998, 1, 31));
  MakeDirs(dir.Path("outbound.002"));

  std::optional<FoundFile> f =
      FindFirst(dir.Path("00f1000a.flo"), SearchMask::kFilesAndDirectories);
  ASSERT_TRUE(f);
  EXPECT_EQ("00f1000a.flo", f->name);
  EXPECT_EQ(5, f->size);
  EXPECT_TRUE(f->is_regular);
  EXPECT_FALSE(f->is_directory);
  EXPECT_EQ(LocalTimeOf(1998, 1, 31), f->mtime);

  // A directory, also written with a trailing "/": its size is 0.
  for (const char* path : {"outbound.002", "outbound.002/", "outbound.002//"}) {
    SCOPED_TRACE(path);
    f = FindFirst(dir.Path(path), SearchMask::kFilesAndDirectories);
    ASSERT_TRUE(f);
    EXPECT_EQ("outbound.002", f->name);
    EXPECT_TRUE(f->is_directory);
    EXPECT_EQ(0, f->size);
  }

  EXPECT_FALSE(FindFirst(dir.Path("missing"), SearchMask::kEverything));
  EXPECT_FALSE(FindFirst(dir.Path("00f1000a.flo/"), SearchMask::kEverything));
  EXPECT_FALSE(FindFirst("", SearchMask::kEverything));
  EXPECT_FALSE(FindFirst(dir.Path(std::string(5000, 'n')), SearchMask::kEverything));
}

TEST(FindFirst, SparseFileBeyond32Bits) {
  TempDir dir;
  MakeSparseFile(dir.Path("big.zip"), 3221225472LL);
  std::optional<FoundFile> f = FindFirst(dir.Path("big.zip"), SearchMask::kEverything);
  ASSERT_TRUE(f);
  EXPECT_EQ(3221225472LL, f->size);
}

TEST(FindFirst, WildcardGivesFirstMatchInDirectoryOrder) {
  TempDir dir;
  for (const char* name : {"c.out", "a.out", "readme", "b.out", "d.flo", ".hidden.out"})
    WriteFile(dir.Path(name), name);
  const std::vector<std::string> order = Listing(dir.root);

  struct Case {
    const char* pattern;
    std::vector<std::string> candidates;  // the names the pattern matches
  };
  const Case cases[] = {
      {"*.out", {"c.out", "a.out", "b.out", ".hidden.out"}},
      {"?.out", {"c.out", "a.out", "b.out"}},
      {"*.flo", {"d.flo"}},
      {"read*", {"readme"}},
      // "*.*" is every name, dot or not, "." and ".." too.
      {"*.*", order},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    std::string expected;
    for (const std::string& name : order)
      if (std::find(c.candidates.begin(), c.candidates.end(), name) != c.candidates.end()) {
        expected = name;
        break;
      }
    std::optional<FoundFile> f = FindFirst(dir.Path(c.pattern), SearchMask::kEverything);
    ASSERT_TRUE(f);
    EXPECT_EQ(expected, f->name);
  }
  EXPECT_FALSE(FindFirst(dir.Path("*.req"), SearchMask::kEverything));
  EXPECT_FALSE(FindFirst(dir.Path("missing/*.*"), SearchMask::kEverything));
  // Wildcards stand only in the last component.
  EXPECT_FALSE(FindFirst(dir.Path("*/x"), SearchMask::kEverything));
}

TEST(FindFirst, WildcardMatchSizeIsItsOwn) {
  TempDir dir;
  WriteFile(dir.Path("only.pkt"), "123");
  std::optional<FoundFile> f = FindFirst(dir.Path("*.pkt"), SearchMask::kEverything);
  ASSERT_TRUE(f);
  EXPECT_EQ("only.pkt", f->name);
  EXPECT_EQ(3, f->size);
}

TEST(FindFirst, SpecialFilesAndLinks) {
  TempDir dir;
  ASSERT_EQ(0, mkfifo(dir.Path("pipe.flo").c_str(), 0644));
  WriteFile(dir.Path("real.out"), "xy");
  ASSERT_EQ(0, symlink("real.out", dir.Path("link.out").c_str()));
  ASSERT_EQ(0, symlink("gone.out", dir.Path("dangling.out").c_str()));
  ASSERT_EQ(0, symlink("loop.out", dir.Path("loop.out").c_str()));

  // A FIFO is matched only when every entry is asked for.
  EXPECT_FALSE(FindFirst(dir.Path("pipe.flo"), SearchMask::kFilesAndDirectories));
  std::optional<FoundFile> f = FindFirst(dir.Path("pipe.flo"), SearchMask::kEverything);
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->is_regular);
  EXPECT_FALSE(f->is_directory);
  EXPECT_EQ(0, f->size);
  EXPECT_FALSE(FindFirst(dir.Path("*.flo"), SearchMask::kFilesAndDirectories));
  EXPECT_TRUE(FindFirst(dir.Path("*.flo"), SearchMask::kEverything));

  // A link is followed; a dangling link or a loop is not found.
  f = FindFirst(dir.Path("link.out"), SearchMask::kFilesAndDirectories);
  ASSERT_TRUE(f);
  EXPECT_EQ("link.out", f->name);
  EXPECT_EQ(2, f->size);
  EXPECT_FALSE(FindFirst(dir.Path("dangling.out"), SearchMask::kEverything));
  EXPECT_FALSE(FindFirst(dir.Path("loop.out"), SearchMask::kEverything));
  // A wildcard passes over them to a name that can be looked up.
  EXPECT_FALSE(FindFirst(dir.Path("d*.out"), SearchMask::kEverything));
  f = FindFirst(dir.Path("l*.out"), SearchMask::kEverything);
  ASSERT_TRUE(f);
  EXPECT_EQ("link.out", f->name);
}

TEST(FindFirst, DateIsTheLocalDateOfTheModificationTime) {
  // 1998-01-30 23:30:00 UTC, which is already the 31st two hours east.
  const time_t mtime = 886203000;
  TempDir dir;
  WriteFile(dir.Path("f"), "", mtime);
  struct Case {
    const char* tz;
    int day;
  };
  for (const Case& c : {Case{"UTC0", 30}, Case{"EET-2", 31}, Case{"EST5", 30}}) {
    SCOPED_TRACE(c.tz);
    ScopedTimeZone zone(c.tz);
    std::optional<FoundFile> f = FindFirst(dir.Path("f"), SearchMask::kEverything);
    ASSERT_TRUE(f);
    EXPECT_EQ(mtime, f->mtime);
    const LocalTime date = ToLocalTime(f->mtime);
    EXPECT_EQ(1998, date.year);
    EXPECT_EQ(1, date.month);
    EXPECT_EQ(c.day, date.day);
  }
}

// The finder of a walk gives FindFirst's answers for any sequence of
// paths: runs in one directory, changes between directories, names alone,
// directories, links, FIFOs, missing files, wildcards, a directory that
// is gone by the time its second path comes, and a file made after its
// first lookup.
TEST(ListedFileFinder, GivesFindFirstsAnswers) {
  TempDir dir;
  MakeDirs(dir.Path("a"));
  MakeDirs(dir.Path("b/c"));
  MakeDirs(dir.Path("gone"));
  WriteFile(dir.Path("gone/x.zip"), "x");
  const std::vector<std::string> names = {"one.zip", "two.pkt", "three.tic", "0000000a.su0"};
  for (size_t k = 0; k < names.size(); ++k) {
    WriteFile(dir.Path("a/" + names[k]), std::string(k + 1, 'a'), LocalTimeOf(2026, 3, 1 + k));
    WriteFile(dir.Path("b/c/" + names[k]), std::string(10 + k, 'b'));
  }
  ASSERT_EQ(0, symlink("one.zip", dir.Path("a/link.zip").c_str()));
  ASSERT_EQ(0, symlink("nowhere", dir.Path("a/dangling.zip").c_str()));
  ASSERT_EQ(0, mkfifo(dir.Path("b/c/pipe").c_str(), 0644));

  std::vector<std::string> paths;
  for (const char* d : {"a/", "b/c/", "b//c/", "a/../b/c/", "missing/"})
    for (const char* n : {"one.zip", "two.pkt", "three.tic", "0000000a.su0", "nope", "link.zip",
                          "dangling.zip", "pipe", "*.zip", "t*", "*.*", "?"})
      paths.push_back(dir.Path(d) + n);
  paths.push_back(dir.Path("a"));
  paths.push_back(dir.Path("b/c/"));
  paths.push_back(dir.Path("a/") + std::string(300, 'n'));
  paths.push_back(dir.Path("*/one.zip"));
  paths.push_back("one.zip");
  paths.push_back("");

  // Every path after every other, in a random order that still keeps runs
  // in one directory.
  std::mt19937 rng(7);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    ListedFileFinder finder;
    std::vector<std::string> order = paths;
    std::shuffle(order.begin(), order.end(), rng);
    if (round % 2) std::sort(order.begin(), order.end());
    for (const std::string& path : order) {
      for (SearchMask mask : {SearchMask::kEverything, SearchMask::kFilesAndDirectories}) {
        std::optional<FoundFile> want = FindFirst(path, mask);
        std::optional<FoundFile> got = finder.Find(path, mask);
        ASSERT_EQ(want.has_value(), got.has_value()) << path;
        if (!want) continue;
        EXPECT_EQ(want->name, got->name) << path;
        EXPECT_EQ(want->size, got->size) << path;
        EXPECT_EQ(want->mtime, got->mtime) << path;
        EXPECT_EQ(want->is_directory, got->is_directory) << path;
        EXPECT_EQ(want->is_regular, got->is_regular) << path;
      }
    }
  }

  // A directory kept open that is then removed finds nothing more in it,
  // as its path would not.
  ListedFileFinder finder;
  EXPECT_TRUE(finder.Find(dir.Path("gone/x.zip"), SearchMask::kEverything));
  EXPECT_TRUE(finder.Find(dir.Path("gone/x.zip"), SearchMask::kEverything));
  ASSERT_EQ(0, unlink(dir.Path("gone/x.zip").c_str()));
  ASSERT_EQ(0, rmdir(dir.Path("gone").c_str()));
  EXPECT_FALSE(finder.Find(dir.Path("gone/x.zip"), SearchMask::kEverything));
}

TEST(ListDirectory, ListsEveryEntry) {
  TempDir dir;
  WriteFile(dir.Path("a.flo"), "");
  WriteFile(dir.Path(".hidden"), "");
  MakeDirs(dir.Path("00f1000a.pnt"));
  std::vector<std::string> names = Listing(dir.root);
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{".", "..", ".hidden", "00f1000a.pnt", "a.flo"}), names);

  bool visited = false;
  EXPECT_FALSE(ListDirectory(dir.Path("missing"), [&](std::string_view) { visited = true; }));
  EXPECT_FALSE(ListDirectory(dir.Path("a.flo"), [&](std::string_view) { visited = true; }));
  EXPECT_FALSE(visited);
}

TEST(LookupDirectory, ListsAndFindsFromTheDirectory) {
  TempDir dir;
  MakeDirs(dir.Path("00f1000a.pnt"));
  WriteFile(dir.Path("00f1000a.pnt/0000000c.out"), "abc");
  WriteFile(dir.Path("00f1000a.pnt/00000001.out"), "1");
  WriteFile(dir.Path("00f1000a.pnt/0000000*.out"), "star");
  ASSERT_EQ(0, symlink("0000000c.out", dir.Path("00f1000a.pnt/link.out").c_str()));
  ASSERT_EQ(0, mkfifo(dir.Path("00f1000a.pnt/pipe.out").c_str(), 0644));

  LookupDirectory zone;
  ASSERT_TRUE(zone.Open(dir.root));
  LookupDirectory points;
  ASSERT_TRUE(points.OpenIn(zone, "00f1000a.pnt"));
  DirectoryNames listed;
  EXPECT_EQ(points.ListNames(&listed), 0);
  std::vector<std::string> names;
  for (size_t i = 0; i < listed.size(); ++i) names.emplace_back(listed[i]);
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{".", "..", "0000000*.out", "00000001.out", "0000000c.out",
                                      "link.out", "pipe.out"}),
            names);

  struct Case {
    const char* name;
    SearchMask mask;
    bool found;
    int64_t size;
  };
  const Case cases[] = {
      {"0000000c.out", SearchMask::kEverything, true, 3},
      {"0000000*.out", SearchMask::kEverything, true, 4},  // "*" is a plain character
      {"link.out", SearchMask::kFilesAndDirectories, true, 3},
      {"pipe.out", SearchMask::kFilesAndDirectories, false, 0},
      {"pipe.out", SearchMask::kEverything, true, 0},
      {"missing.out", SearchMask::kEverything, false, 0},
      {"", SearchMask::kEverything, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<FoundFile> f = FindIn(points, c.name, c.mask);
    ASSERT_EQ(c.found, f.has_value());
    if (f) {
      EXPECT_EQ(c.size, f->size);
      EXPECT_EQ(c.name, f->name);
    }
  }

  LineReader reader;
  ASSERT_TRUE(reader.OpenIn(points.fd(), "0000000c.out").ok());
  std::string line;
  ASSERT_TRUE(reader.ReadLine(&line));
  EXPECT_EQ("abc", line);
  EXPECT_EQ(ENODEV, reader.OpenIn(points.fd(), "pipe.out").error);

  // Opened again, the directory lists the same names and finds its items.
  LookupDirectory again;
  ASSERT_TRUE(again.OpenIn(zone, "00f1000a.pnt"));
  EXPECT_TRUE(FindIn(again, "0000000c.out", SearchMask::kEverything).has_value());
  DirectoryNames listed_again;
  EXPECT_EQ(again.ListNames(&listed_again), 0);
  EXPECT_EQ(listed_again.size(), listed.size());

  LookupDirectory missing;
  EXPECT_FALSE(missing.OpenIn(zone, "00f1000b.pnt"));
  EXPECT_EQ(ENOENT, errno);
  EXPECT_EQ(missing.fd(), -1);
  EXPECT_FALSE(missing.Open(dir.Path("00f1000a.pnt/00000001.out")));
  EXPECT_EQ(ENOTDIR, errno);
}

TEST(DirectoryNames, KeepsEachNameWholeInItsOrder) {
  DirectoryNames names;
  EXPECT_TRUE(names.empty());
  const std::string long_name(255, 'n');
  for (std::string_view name : {".", "..", "00F1000A.FLO", "", "x", long_name.c_str()})
    names.Add(name);
  ASSERT_EQ(names.size(), 6u);
  EXPECT_EQ(names[0], ".");
  EXPECT_EQ(names[1], "..");
  EXPECT_EQ(names[2], "00F1000A.FLO");
  EXPECT_EQ(names[3], "");
  EXPECT_EQ(names[4], "x");
  EXPECT_EQ(names[5], long_name);
  names.Clear();
  EXPECT_TRUE(names.empty());
}

TEST(JoinPath, Cases) {
  struct Case {
    const char* dir;
    const char* name;
    const char* joined;
  };
  const Case cases[] = {
      {"/var/out", "a.flo", "/var/out/a.flo"},
      {"/var/out/", "a.flo", "/var/out/a.flo"},
      {"", "a.flo", "a.flo"},
      {"/", "a.flo", "/a.flo"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.joined, JoinPath(c.dir, c.name)) << c.dir;
}

TEST(LastComponent, Cases) {
  struct Case {
    const char* path;
    const char* last;
  };
  const Case cases[] = {
      {"/var/spool/outbound", "outbound"},
      {"/var/spool/outbound/", "outbound"},
      {"outbound//", "outbound"},
      {"outbound", "outbound"},
      {"/", "/"},
      {"", ""},
      {"/outbound.002", "outbound.002"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.last, LastComponent(c.path)) << c.path;
}

}  // namespace
}  // namespace quorvel
