// SPDX-License-Identifier: MIT
#include "outbound/hygiene.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "outbound/walk_test_support.h"
#include "support/fixture.h"

namespace quorvel {
namespace {

using test::MakeDirs;
using test::TempDir;
using test::WriteFile;

/// What --hygiene finds at `now` in the zone areas at `paths`, walked one
/// after the other as a run walks them, all of them read.
HygieneReport Find(const std::vector<std::string>& paths, long long now, int64_t stale_hours) {
  HygieneNotes notes(now, stale_hours);
  test::Walk w(WalkOptions{false, LockedFlowFile::kTell, &notes});
  for (const std::string& path : paths) w.settings.zone_areas.push_back({path, "Area"});
  NoteHygieneCandidates(notes, w.settings, ListZoneAreas(w.settings), w.warnings);
  for (size_t i = 0; i < paths.size(); ++i) EXPECT_TRUE(w.Scan(i).ok) << paths[i];
  EXPECT_EQ(w.warnings.kept, std::vector<std::string>{});
  return FinishHygiene(std::move(notes), {});
}

std::string Describe(const HygieneReport& r, const std::string& root) {
  std::ostringstream o;
  for (const HygieneFinding& f : r.findings)
    o << HygieneKindWord(f.kind) << " " << f.path.substr(root.size() + 1) << " " << f.size << "\n";
  return o.str();
}

TEST(Hygiene, FindsOneOfEachKindInTheKindsOrderThenOldestFirst) {
  TempDir dir;
  const std::string out = dir.Path("outb");
  const std::string point = out + "/00f1000a.pnt";
  const time_t now = time(nullptr);
  const time_t old = now - 40 * 86400;
  const time_t older = now - 50 * 86400;
  // Waiting mail as it should be: a flow file and the bundle it lists, a
  // packet, a poll, the mailer's files.
  WriteFile(out + "/00f10014.flo", "^" + out + "/6b3b5a48.mo0\n", old);
  WriteFile(out + "/6b3b5a48.mo0", "bundle", old);
  WriteFile(out + "/00f10014.out", "packet", old);
  WriteFile(out + "/00f10032.dlo", "", old);
  WriteFile(out + "/00f10014.try", "try", old);
  WriteFile(out + "/00f10014.hld", "1799052183", old);
  WriteFile(out + "/cmindex", "2:241/20 6b3b5a48.mo0\n", old);
  WriteFile(out + "/00f10014.bsy", "123\n", now - 60);
  // One of each kind, and a second, older, of the first.
  WriteFile(out + "/6b3b5a49.tu1", "a bundle that no flow file lists", old);
  WriteFile(point + "/left-behind.pkt", "x", older);
  WriteFile(out + "/43792ae5cut", "a flow file's name without its dot", old);
  WriteFile(out + "/00f1001e.out", "", old);
  WriteFile(out + "/00f1001e.flo", "^" + out + "/6b3b5a50.we0\n", old);
  WriteFile(out + "/6b3b5a50.we0", "", old);
  WriteFile(out + "/00f10028.csy", "99\n", now - 7 * 3600);
  WriteFile(point + "/00000001.hlo", "#" + out + "/gone.pkt\n" + out + "/gone.tic\n", old);
  WriteFile(out + "/00f10001.flo", "\n", old);  // lists nothing: no poll either way
  WriteFile(dir.Path("elsewhere.pkt"), "listed from outside the outbound", old);
  WriteFile(out + "/00f10001.ilo", dir.Path("elsewhere.pkt") + "\n", old);
  // An empty packet of today is still being written.
  WriteFile(out + "/00f1003c.out", "", now - 60);

  const HygieneReport r = Find({out}, now, 6);
  EXPECT_EQ(Describe(r, dir.root),
            "not-listed outb/00f1000a.pnt/left-behind.pkt 1\n"
            "not-listed outb/6b3b5a49.tu1 32\n"
            "bad-name outb/43792ae5cut 34\n"
            "empty outb/00f1001e.out 0\n"
            "empty outb/6b3b5a50.we0 0\n"
            "stale-lock outb/00f10028.csy 3\n"
            "all-gone outb/00f1000a.pnt/00000001.hlo " +
                std::to_string(out.size() * 2 + 21) + "\n");
  EXPECT_EQ(r.counts[0], 2);
  EXPECT_EQ(r.counts[5], 0);
}

// A file counts as listed by any spelling of its path, from a flow file of
// any zone area walked before or after it, and wherever a wildcard line
// names its directory.
TEST(Hygiene, AFileIsListedByAnySpellingFromAnyZoneArea) {
  TempDir dir;
  const std::string out = dir.Path("outb");
  const std::string out3 = dir.Path("outb.003");
  const time_t old = time(nullptr) - 40 * 86400;
  WriteFile(out + "/6b3b5a48.mo0", "listed from the next zone area", old);
  WriteFile(out3 + "/00010002.flo", out + "/../outb//6b3b5a48.mo0\n", old);
  WriteFile(out + "/6b3b5a49.tu0", "listed through a link", old);
  std::filesystem::create_symlink(out + "/6b3b5a49.tu0", dir.Path("link.tu0"));
  std::string through_link = "^";
  through_link.append(dir.Path("link.tu0")).append("\n");
  WriteFile(out + "/00010003.flo", through_link, old);
  WriteFile(out3 + "/readme.txt", "in a directory that a wildcard names", old);
  WriteFile(out + "/00010004.flo", out3 + "/*.zip\n", old);
  WriteFile(out + "/6b3b5a4a.we0", "listed by none", old);
  WriteFile(out + "/left.txt", "no name of the outbound", old - 60);
  EXPECT_EQ(Describe(Find({out, out3}, time(nullptr), 0), dir.root),
            "not-listed outb/left.txt 23\n"
            "not-listed outb/6b3b5a4a.we0 14\n"
            "all-gone outb/00010004.flo " +
                std::to_string(out3.size() + 7) + "\n");
}

// What Debian's crashmail and binkd wrote is no finding.
TEST(Hygiene, AnOutboundWrittenByDebiansBinkdAndCrashmailHasNoFinding) {
  TempDir dir;
  namespace fs = std::filesystem;
  const std::string data = test::TestData("outbound-debian");
  const time_t now = time(nullptr);
  for (const auto& e : fs::recursive_directory_iterator(data)) {
    if (!e.is_regular_file() || e.path().filename() == "README.md") continue;
    std::string content = test::ReadFile(e.path().string());
    const std::string from = "/var/tmp/qcap";
    for (size_t at = content.find(from); at != std::string::npos; at = content.find(from))
      content.replace(at, from.size(), dir.root);
    WriteFile(dir.root + "/" + fs::relative(e.path(), data).string(), content, now - 3 * 86400);
  }
  const HygieneReport r = Find({dir.Path("outb"), dir.Path("outb.003")}, now, 12);
  EXPECT_EQ(Describe(r, dir.root), "");
}

TEST(Hygiene, AgesAreWholeDays) {
  EXPECT_EQ(AgeInDays(1000, 1000 + 86399), 0);
  EXPECT_EQ(AgeInDays(1000, 1000 + 86400), 1);
  EXPECT_EQ(AgeInDays(5000, 1000), 0);
}

}  // namespace
}  // namespace quorvel
