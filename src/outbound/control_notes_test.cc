// SPDX-License-Identifier: MIT
#include "outbound/control_notes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "outbound/scan.h"
#include "platform/memory_console.h"
#include "platform/timing.h"
#include "outbound/walk_test_support.h"
#include "support/fixture.h"

namespace quorvel {
namespace {

using test::LocalTimeOf;
using test::MakeDirs;
using test::TempDir;
using test::WriteFile;

/// A walk over zone areas below one temporary directory, main zone 2.
struct NotesWalk : test::Walk {
  NotesWalk() { settings.mainzone = 2; }
};

/// An outbound with a crash packet, a hold flow file, an empty normal flow
/// file, a request and a point's direct packet; `with_control_files` adds
/// the mailer's busy, call and hold files beside them.
void BuildOutbound(NotesWalk& w, bool with_control_files) {
  const time_t day = LocalTimeOf(2024, 3, 9);
  WriteFile(w.dir.Path("files/a.zip"), std::string(300, 'a'), day);
  WriteFile(w.dir.Path("outbound/00F1000A.CUT"), std::string(40, 'p'), day);
  WriteFile(w.dir.Path("outbound/00f1000a.hlo"), w.dir.Path("files/a.zip") + "\r\n", day);
  WriteFile(w.dir.Path("outbound/00F1000A.FLO"), "", day);  // nothing to send
  WriteFile(w.dir.Path("outbound/00f10014.req"), "files\r\n", day);
  WriteFile(w.dir.Path("outbound/00f1000a.pnt/0000000c.dut"), std::string(7, 'p'), day);
  if (!with_control_files) return;
  WriteFile(w.dir.Path("outbound/00f1000a.bsy"), "", day);
  WriteFile(w.dir.Path("outbound/00F10014.CSY"), "", day);
  WriteFile(w.dir.Path("outbound/00f10014.hld"), "1800000000\n", day);
  WriteFile(w.dir.Path("outbound/00f1000a.pnt/0000000c.bsy"), "", day);
  WriteFile(w.dir.Path("outbound/00f1001e.hld"), "soon\n", day);  // no time
  WriteFile(w.dir.Path("outbound/readme.bsy"), "", day);         // of no address
}

TEST(ControlNotesTest, WalkNotesFlavoursAndControlFilesPerAddress) {
  NotesWalk w;
  BuildOutbound(w, true);
  w.AddArea("outbound");
  ASSERT_TRUE(w.Scan(0).ok);
  const AreaNotes& notes = w.scanner.notes;
  ASSERT_EQ(notes.zone, std::optional<uint16_t>(2));

  const ControlNotes* node = notes.Find({2, 241, 10, 0});
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->flavours, "ch");  // the empty .FLO lists nothing: no "f"
  EXPECT_TRUE(node->busy);
  EXPECT_FALSE(node->call);
  EXPECT_EQ(node->hold_until, std::nullopt);

  const ControlNotes* called = notes.Find({2, 241, 20, 0});
  ASSERT_NE(called, nullptr);
  EXPECT_EQ(called->flavours, "");  // a request carries no flavour
  EXPECT_FALSE(called->busy);
  EXPECT_TRUE(called->call);
  EXPECT_EQ(called->hold_until, std::optional<int64_t>(1800000000));

  const ControlNotes* point = notes.Find({2, 241, 10, 12});
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->flavours, "d");
  EXPECT_TRUE(point->busy);

  const ControlNotes* unreadable = notes.Find({2, 241, 30, 0});
  ASSERT_NE(unreadable, nullptr);
  EXPECT_EQ(unreadable->hold_until, std::nullopt);
  EXPECT_EQ(notes.size(), 4u);
}

TEST(ControlNotesTest, ControlFilesChangeNothingElseOfTheWalk) {
  NotesWalk plain;
  BuildOutbound(plain, false);
  plain.AddArea("outbound");
  ASSERT_TRUE(plain.Scan(0).ok);

  NotesWalk noted;
  BuildOutbound(noted, true);
  noted.AddArea("outbound");
  ASSERT_TRUE(noted.Scan(0).ok);

  // The listing order differs between the two trees, so compare as sets.
  auto show = [](const EntryTable& t) {
    std::vector<std::string> rows;
    for (const OutboundEntry& e : t.entries)
      rows.push_back(std::to_string(e.address.net) + "/" + std::to_string(e.address.node) + "." +
                     std::to_string(e.address.point) + " " + std::to_string(e.files) + " " +
                     std::to_string(e.bytes) + " " + std::to_string(e.date.day));
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  EXPECT_EQ(show(noted.table), show(plain.table));
  EXPECT_EQ(noted.totals.files, plain.totals.files);
  EXPECT_EQ(noted.totals.bytes, plain.totals.bytes);
  EXPECT_EQ(noted.console.Text(), plain.console.Text());
  EXPECT_EQ(noted.console.color(), plain.console.color());
}

TEST(ControlNotesTest, NotesBelongToTheirZoneAreaOnly) {
  NotesWalk w;
  WriteFile(w.dir.Path("outbound.003/00010002.bsy"), "");
  WriteFile(w.dir.Path("outbound.003/00010002.out"), "pkt");
  w.AddArea("outbound.003");
  w.AddArea("missing");
  w.AddArea("outbound.003");

  ASSERT_TRUE(w.Scan(0).ok);
  EXPECT_EQ(w.scanner.notes.zone, std::optional<uint16_t>(3));
  ASSERT_NE(w.scanner.notes.Find({3, 1, 2, 0}), nullptr);
  EXPECT_EQ(w.scanner.notes.Find({2, 1, 2, 0}), nullptr);

  ASSERT_TRUE(w.Scan(1).ok);
  EXPECT_EQ(w.scanner.notes.zone, std::nullopt);
  EXPECT_EQ(w.scanner.notes.size(), 0u);

  ASSERT_TRUE(w.Scan(2).ok);
  const ControlNotes* again = w.scanner.notes.Find({3, 1, 2, 0});
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->flavours, "o");
  EXPECT_TRUE(again->busy);
}

TEST(ControlNotesTest, HoldTimeFromTheFirstLine) {
  struct Case {
    const char* content;
    std::optional<int64_t> time;
  };
  const Case cases[] = {
      {"1800000000\n", 1800000000},
      {"  1800000000 \t\r\n", 1800000000},
      {"1700000000\r\n1800000000\r\n", 1700000000},
      {"0", 0},
      {"", std::nullopt},
      {"\r\n1800000000\r\n", std::nullopt},
      {"soon", std::nullopt},
      {"-5", std::nullopt},
      {"18000 00000", std::nullopt},
      {"1800000000x", std::nullopt},
      {"253402300799", 253402300799},  // the last second of 9999
      {"253402300800", std::nullopt},
      {"99999999999999999999999", std::nullopt},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir.Path("00f1000a.hld");
    WriteFile(path, c.content);
    EXPECT_EQ(ReadHoldTime(path), c.time) << "[" << c.content << "]";
  }
  EXPECT_EQ(ReadHoldTime(dir.Path("missing.hld")), std::nullopt);
  MakeDirs(dir.Path("00f10014.hld"));
  EXPECT_EQ(ReadHoldTime(dir.Path("00f10014.hld")), std::nullopt);
}

TEST(ControlNotesTest, FlavoursStaySortedAndSingle) {
  ControlNotes notes;
  for (char c : std::string("ohcdohfic")) AddFlavour(notes, c);
  EXPECT_EQ(notes.flavours, "cdfhio");
}

}  // namespace
}  // namespace quorvel
