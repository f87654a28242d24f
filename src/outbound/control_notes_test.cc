// SPDX-License-Identifier: MIT
#include "outbound/control_notes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "outbound/scan.h"
#include "outbound/walk_test_support.h"
#include "platform/timing.h"
#include "support/fixture.h"
#include "support/memory_console.h"

namespace quorvel {
namespace {

using test::FlavoursOf;
using test::KindsOf;
using test::LocalTimeOf;
using test::MakeDirs;
using test::ReadFile;
using test::TempDir;
using test::TestData;
using test::WriteFile;

/// A walk over zone areas below one temporary directory, main zone 2;
/// `keep_notes` as a run with a JSON report or a web page has it.
struct NotesWalk : test::Walk {
  explicit NotesWalk(bool keep_notes = true) : test::Walk(keep_notes) { settings.mainzone = 2; }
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
  WriteFile(w.dir.Path("outbound/00f1000a.bsy"), ReadFile(TestData("binkd/session.bsy")), day);
  WriteFile(w.dir.Path("outbound/00F10014.CSY"), ReadFile(TestData("binkd/calling.csy")), day);
  WriteFile(w.dir.Path("outbound/00f10014.hld"), "1800000000\n", day);
  WriteFile(w.dir.Path("outbound/00f10014.try"),
            ReadFile(TestData("binkd/good1-failed2-refused.try")), day + 60);
  WriteFile(w.dir.Path("outbound/00f1000a.pnt/0000000c.bsy"), "", day);
  WriteFile(w.dir.Path("outbound/00f1001e.hld"), "soon\n", day);  // no time
  WriteFile(w.dir.Path("outbound/readme.bsy"), "", day);          // of no address
}

TEST(ControlNotesTest, WalkNotesFlavoursAndControlFilesPerAddress) {
  NotesWalk w;
  BuildOutbound(w, true);
  // A flavour that is no letter: kept with the notes, not beside the entry.
  WriteFile(w.dir.Path("outbound/00f1000a.1ut"), std::string(5, 'p'), LocalTimeOf(2024, 3, 9));
  w.AddArea("outbound");
  ASSERT_TRUE(w.Scan(0).ok);
  const AreaNotes& notes = w.scanner.notes;
  ASSERT_EQ(notes.zone, std::optional<uint16_t>(2));

  const time_t day = LocalTimeOf(2024, 3, 9);
  const ControlNotes* node = notes.Find({2, 241, 10, 0});
  ASSERT_NE(node, nullptr);
  // The empty .FLO lists nothing: no "f".
  EXPECT_EQ(FlavoursOf(w, {2, 241, 10, 0}), "1ch");
  EXPECT_EQ(node->rare().flavours, "1");
  EXPECT_TRUE(node->busy);
  EXPECT_FALSE(node->call);
  EXPECT_EQ(node->rare().hold_until, std::nullopt);
  EXPECT_EQ(node->rare().busy_since, std::optional<long long>(day));
  EXPECT_EQ(node->rare().last_try, std::nullopt);

  const ControlNotes* called = notes.Find({2, 241, 20, 0});
  ASSERT_NE(called, nullptr);
  EXPECT_EQ(FlavoursOf(w, {2, 241, 20, 0}), "");  // a request carries no flavour
  EXPECT_FALSE(called->busy);
  EXPECT_TRUE(called->call);
  EXPECT_EQ(called->rare().busy_since, std::optional<long long>(day));
  EXPECT_EQ(called->rare().hold_until, std::optional<int64_t>(1800000000));
  ASSERT_TRUE(called->rare().last_try.has_value());
  EXPECT_EQ(called->rare().last_try->good, 1);
  EXPECT_EQ(called->rare().last_try->failed, 2);
  EXPECT_EQ(called->rare().last_try->text, "Connection refused");
  EXPECT_EQ(called->rare().last_try->at, day + 60);

  const ControlNotes* point = notes.Find({2, 241, 10, 12});
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(FlavoursOf(w, {2, 241, 10, 12}), "d");
  EXPECT_TRUE(point->busy);

  const ControlNotes* unreadable = notes.Find({2, 241, 30, 0});
  ASSERT_NE(unreadable, nullptr);
  EXPECT_EQ(unreadable->rare().hold_until, std::nullopt);
  EXPECT_EQ(notes.size(), 4u);
}

// binkd asks for a call with an empty flow file of its poll flavour
// ("binkd -P" writes a .dlo): a pending poll; an empty hold flow file asks
// for none, and a flow file that lists something is no poll.
TEST(ControlNotesTest, AnEmptyFlowFileIsAPendingPoll) {
  NotesWalk w;
  WriteFile(w.dir.Path("outbound/00f1001e.dlo"), ReadFile(TestData("binkd/poll.dlo")));
  WriteFile(w.dir.Path("outbound/00f10028.hlo"), "");
  WriteFile(w.dir.Path("files/a.zip"), "a");
  WriteFile(w.dir.Path("outbound/00f10032.clo"), w.dir.Path("files/a.zip") + "\r\n");
  w.AddArea("outbound");
  ASSERT_TRUE(w.Scan(0).ok);
  const AreaNotes& notes = w.scanner.notes;
  ASSERT_NE(notes.Find({2, 241, 30, 0}), nullptr);
  EXPECT_TRUE(notes.Find({2, 241, 30, 0})->rare().poll);
  const ControlNotes* held = notes.Find({2, 241, 40, 0});
  EXPECT_FALSE(held && held->rare().poll);
  const ControlNotes* sending = notes.Find({2, 241, 50, 0});
  EXPECT_FALSE(sending && sending->rare().poll);

  // Without notes (no report) nothing is noted.
  NotesWalk plain(false);
  WriteFile(plain.dir.Path("outbound/00f1001e.dlo"), "");
  plain.AddArea("outbound");
  ASSERT_TRUE(plain.Scan(0).ok);
  EXPECT_EQ(plain.scanner.notes.size(), 0u);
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
  EXPECT_EQ(FlavoursOf(w, {3, 1, 2, 0}), "o");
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
  // By its path and, as the walk reads it, by its name in its directory.
  const int dir_fd = open(dir.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir_fd, 0);
  for (const Case& c : cases) {
    const std::string path = dir.Path("00f1000a.hld");
    WriteFile(path, c.content);
    EXPECT_EQ(ReadHoldTime(path), c.time) << "[" << c.content << "]";
    EXPECT_EQ(ReadHoldTime("00f1000a.hld", dir_fd), c.time) << "[" << c.content << "]";
  }
  close(dir_fd);
  EXPECT_EQ(ReadHoldTime(dir.Path("missing.hld")), std::nullopt);
  MakeDirs(dir.Path("00f10014.hld"));
  EXPECT_EQ(ReadHoldTime(dir.Path("00f10014.hld")), std::nullopt);
}

// Without a report that shows them, the walk opens nothing but flow files
// (a control file that were opened would show here) and keeps no notes;
// its entries, totals and screen are those of the walk with notes.
TEST(ControlNotesTest, WithoutNotesOnlyFlowFilesAreOpened) {
  struct Opened {
    std::set<std::string> names;
    bool gathered = false;
  };
  auto walk = [](bool keep_notes, Opened* opened, std::vector<std::string>* rows,
                 std::string* screen) {
    NotesWalk w(keep_notes);
    BuildOutbound(w, true);
    w.AddArea("outbound");
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_GE(inotify_add_watch(fd, w.dir.Path("outbound").c_str(), IN_OPEN), 0);
    ASSERT_GE(inotify_add_watch(fd, w.dir.Path("outbound/00f1000a.pnt").c_str(), IN_OPEN), 0);
    ASSERT_TRUE(w.Scan(0).ok);
    alignas(inotify_event) char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
      for (char* p = buffer; p < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        if (event->len > 0 && !(event->mask & IN_ISDIR)) opened->names.insert(event->name);
        p += sizeof(inotify_event) + event->len;
      }
    close(fd);
    opened->gathered = w.scanner.notes.size() != 0;
    for (const OutboundEntry& e : w.table.entries)
      rows->push_back(std::to_string(e.address.node) + "." + std::to_string(e.address.point) + " " +
                      std::to_string(e.files) + " " + std::to_string(e.bytes));
    std::sort(rows->begin(), rows->end());
    *screen = w.console.Text();
  };
  Opened plain, noted;
  std::vector<std::string> plain_rows, noted_rows;
  std::string plain_screen, noted_screen;
  walk(false, &plain, &plain_rows, &plain_screen);
  walk(true, &noted, &noted_rows, &noted_screen);

  EXPECT_EQ(plain.names, (std::set<std::string>{"00f1000a.hlo", "00F1000A.FLO"}));
  EXPECT_FALSE(plain.gathered);
  EXPECT_EQ(noted.names, (std::set<std::string>{"00f1000a.hlo", "00F1000A.FLO", "00f10014.hld",
                                                "00f1001e.hld", "00f10014.try"}));
  EXPECT_TRUE(noted.gathered);
  EXPECT_EQ(plain_rows, noted_rows);
  EXPECT_EQ(plain_screen, noted_screen);
}

TEST(ControlNotesTest, TryFilesAsBinkdWritesThem) {
  const struct {
    const char* file;
    int good;
    int failed;
    const char* text;
    bool failing;  // the last call failed
  } cases[] = {
      {"good1-failed0-connect.try", 1, 0, "CONNECT/BND", false},
      {"good0-failed1-bad-password.try", 0, 1, "Bad password", true},
      {"good0-failed1-refused.try", 0, 1, "Connection refused", true},
      {"good1-failed2-refused.try", 1, 2, "Connection refused", true},
      // binkd put the address on hold and zeroed both counters: only the
      // text tells of the failures.
      {"good0-failed0-after-hold.try", 0, 0, "Connection refused", true},
      {"good0-failed2-timeout.try", 0, 2, "Timeout!", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = TestData(std::string("binkd/") + c.file);
    std::optional<TryNote> note = ReadTryNote(path);
    ASSERT_TRUE(note.has_value());
    EXPECT_EQ(note->good, c.good);
    EXPECT_EQ(note->failed, c.failed);
    EXPECT_EQ(note->text, c.text);
    EXPECT_EQ(LastCallFailed(*note), c.failing);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(note->at, st.st_mtime);
  }
  // binkd's hold file is its time without a line end.
  EXPECT_EQ(ReadHoldTime(TestData("binkd/after-three-failures.hld")),
            std::optional<int64_t>(1798108904));
}

TEST(ControlNotesTest, OnlyAnUpperCaseConnectIsAGoodSession) {
  const struct {
    const char* text;
    int failed;
    bool failing;
  } cases[] =
      {
          {"CONNECT/BND", 0, false}, {"CONNECT", 0, false},
          {"CONNECT/BND", 1, true},  // failed calls since the good one
          {"connect/bnd", 0, true},  {" CONNECT/BND", 0, true},
          {"CONNEC", 0, true},       {"", 0, true},
      };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LastCallFailed(TryNote{c.text, 1, c.failed, 0}), c.failing);
  }
}

// A hold holds while its time lies ahead; from that second on it has
// ended, and never reads as current.
TEST(ControlNotesTest, AHoldEndsAtItsTime) {
  const std::optional<int64_t> hold = ReadHoldTime(TestData("binkd/after-three-failures.hld"));
  ASSERT_EQ(hold, std::optional<int64_t>(1798108904));
  EXPECT_EQ(HoldStateAt(hold, *hold - 600), HoldState::kHeld);
  EXPECT_EQ(HoldStateAt(hold, *hold - 1), HoldState::kHeld);
  EXPECT_EQ(HoldStateAt(hold, *hold), HoldState::kEnded);
  EXPECT_EQ(HoldStateAt(hold, *hold + 3600), HoldState::kEnded);
  EXPECT_EQ(HoldStateAt(std::nullopt, *hold), HoldState::kNone);
}

TEST(ControlNotesTest, AnEmptyFlowFileButAHoldOneIsAPoll) {
  for (char flavour : {'c', 'd', 'f', 'i', 'o'}) {
    SCOPED_TRACE(flavour);
    EXPECT_TRUE(IsPendingPoll(flavour, 0));
    EXPECT_FALSE(IsPendingPoll(flavour, 1));
  }
  EXPECT_FALSE(IsPendingPoll('h', 0));
}

TEST(ControlNotesTest, GarbledTryFilesGiveNothing) {
  const std::string text = "Connection refused";
  const std::string good = std::string("\x01\x00\x02\x00\x12", 5) + text;
  const struct {
    const char* what;
    std::string bytes;
    bool read;
  } cases[] = {
      {"as binkd writes it", good, true},
      {"no text", std::string("\x05\x01\x00\x80\x00", 5), true},
      {"empty", "", false},
      {"counters only", std::string("\x01\x00\x02\x00", 4), false},
      {"text cut short", good.substr(0, good.size() - 1), false},
      {"a byte after the text", good + "\n", false},
      {"a text file", "Connection refused\n", false},
      {"length 255, nothing after it", std::string("\x00\x00\x00\x00\xFF", 5), false},
      {"large", std::string(100000, '\xFF'), false},
  };
  TempDir dir;
  const int dir_fd = open(dir.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir_fd, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.Path("00f10014.try");
    WriteFile(path, c.bytes);
    std::optional<TryNote> note = ReadTryNote(path);
    EXPECT_EQ(note.has_value(), c.read);
    std::optional<TryNote> in_dir = ReadTryNote("00f10014.try", dir_fd);
    EXPECT_EQ(in_dir.has_value(), c.read);
    if (note && in_dir) {
      EXPECT_EQ(in_dir->text, note->text);
    }
  }
  close(dir_fd);
  WriteFile(dir.Path("00f10015.try"), std::string("\x05\x01\x00\x80\x00", 5));
  std::optional<TryNote> full = ReadTryNote(dir.Path("00f10015.try"));
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->good, 261);
  EXPECT_EQ(full->failed, 32768);
  EXPECT_EQ(full->text, "");

  // Neither a directory nor a FIFO without a writer: nothing, at once.
  EXPECT_EQ(ReadTryNote(dir.Path("missing.try")), std::nullopt);
  MakeDirs(dir.Path("00f10016.try"));
  EXPECT_EQ(ReadTryNote(dir.Path("00f10016.try")), std::nullopt);
  ASSERT_EQ(mkfifo(dir.Path("00f10017.try").c_str(), 0600), 0);
  EXPECT_EQ(ReadTryNote(dir.Path("00f10017.try")), std::nullopt);
}

TEST(ControlNotesTest, KindsAndMissingFilesPerAddress) {
  NotesWalk w;
  const std::string files = w.dir.Path("files/");
  WriteFile(files + "0000fff0.mo1", std::string(100, 'e'));
  WriteFile(files + "0000FFF0.SAZ", std::string(200, 'e'));
  WriteFile(files + "0a1b2c3d.pkt", std::string(30, 'e'));
  WriteFile(files + "news.zip", std::string(400, 'f'));
  WriteFile(files + "0000fff0.mo", std::string(5, 'f'));   // no last character
  WriteFile(files + "0000fffg.mo1", std::string(6, 'f'));  // not hexadecimal
  WriteFile(files + "0000fff0.xx1", std::string(7, 'f'));  // no day
  WriteFile(files + "empty.txt", "");
  std::string flow =
      "^" + files + "0000fff0.mo1\r\n" + "#" + files + "0000FFF0.SAZ\r\n" + files +
      "0a1b2c3d.pkt\r\n" + "@" + files + "news.zip\r\n" + files + "0000fff0.mo\r\n" + files +
      "0000fffg.mo1\r\n" + files + "0000fff0.xx1\r\n" + files + "empty.txt\r\n" +
      // Sent already, or to be passed over: not missing.
      "~" + files + "gone.zip\r\n" + "!" + files + "skip.zip\r\n" + "^" + files + "lost.zip\r\n";
  WriteFile(w.dir.Path("outbound/00f1000a.flo"), flow);
  // 105 missing files of another node, and one that is there.
  std::string many = files + "news.zip\r\n";
  for (int i = 0; i < 105; ++i) many += "^" + files + "m" + std::to_string(i) + ".zip\r\n";
  WriteFile(w.dir.Path("outbound/00f10014.hlo"), many);
  WriteFile(w.dir.Path("outbound/00f1000a.out"), std::string(60, 'n'));
  WriteFile(w.dir.Path("outbound/00f1000a.cut"), "");
  WriteFile(w.dir.Path("outbound/00f1000a.req"), "files\r\n");
  w.AddArea("outbound");
  ASSERT_TRUE(w.Scan(0).ok);

  const ItemKinds kinds = KindsOf(w.table, {2, 241, 10, 0}).kinds;
  EXPECT_EQ(kinds.netmail.files, 2);
  EXPECT_EQ(kinds.netmail.bytes, 60);
  EXPECT_EQ(kinds.echomail.files, 3);
  EXPECT_EQ(kinds.echomail.bytes, 330);
  EXPECT_EQ(kinds.files.files, 4);
  EXPECT_EQ(kinds.files.bytes, 418);
  EXPECT_EQ(kinds.requests, 1);
  const ControlNotes* n = w.scanner.notes.Find({2, 241, 10, 0});
  ASSERT_NE(n, nullptr);
  // The kinds add up to the address's files and bytes (a request's own).
  int64_t files_in_rows = 0, bytes_in_rows = 0;
  for (const OutboundEntry& e : w.table.entries) {
    files_in_rows += e.files;
    bytes_in_rows += e.bytes;
  }
  EXPECT_EQ(files_in_rows, 2 + 3 + 4 + 1 + 1);
  EXPECT_EQ(bytes_in_rows, 60 + 330 + 418 + 7 + 400);

  EXPECT_EQ(n->rare().missing, std::vector<std::string>{files + "lost.zip"});
  EXPECT_EQ(n->rare().missing_count, 1);

  // At most the first 100 in listing order, all counted.
  const ControlNotes* many_missing = w.scanner.notes.Find({2, 241, 20, 0});
  ASSERT_NE(many_missing, nullptr);
  EXPECT_EQ(many_missing->rare().missing_count, 105);
  ASSERT_EQ(many_missing->rare().missing.size(), kMissingKept);
  EXPECT_EQ(many_missing->rare().missing.front(), files + "m0.zip");
  EXPECT_EQ(many_missing->rare().missing.back(), files + "m99.zip");
  EXPECT_EQ(KindsOf(w.table, {2, 241, 20, 0}).kinds.files.files, 1);
}

TEST(ControlNotesTest, OfTwoHoldFilesTheLaterTimeHolds) {
  // Names that differ in case only are two files; whichever the listing
  // gives first, the later time is the one that holds.
  const struct {
    const char* lower;
    const char* upper;
  } cases[] = {{"1800000000\n", "1900000000\n"}, {"1900000000\n", "1800000000\n"}};
  for (const auto& c : cases) {
    NotesWalk w;
    WriteFile(w.dir.Path("outbound/00f10014.hld"), c.lower);
    WriteFile(w.dir.Path("outbound/00F10014.HLD"), c.upper);
    w.AddArea("outbound");
    ASSERT_TRUE(w.Scan(0).ok);
    const ControlNotes* notes = w.scanner.notes.Find({2, 241, 20, 0});
    ASSERT_NE(notes, nullptr) << c.lower;
    EXPECT_EQ(notes->rare().hold_until, std::optional<int64_t>(1900000000)) << c.lower;
  }
}

TEST(ControlNotesTest, TheLockStandsSinceTheEarlierOfItsBusyAndCallFiles) {
  // A mailer that calls out leaves its .CSY, the session then a .BSY (or
  // the other way round for an incoming call): the lock stands since the
  // first of them, whichever the listing gives first.
  const time_t day = LocalTimeOf(2024, 3, 9);
  const struct {
    time_t busy;
    time_t call;
  } cases[] = {{day, day + 3600}, {day + 3600, day}};
  for (const auto& c : cases) {
    NotesWalk w;
    WriteFile(w.dir.Path("outbound/00f10014.bsy"), "", c.busy);
    WriteFile(w.dir.Path("outbound/00f10014.csy"), "", c.call);
    w.AddArea("outbound");
    ASSERT_TRUE(w.Scan(0).ok);
    const ControlNotes* notes = w.scanner.notes.Find({2, 241, 20, 0});
    ASSERT_NE(notes, nullptr);
    EXPECT_TRUE(notes->busy && notes->call);
    EXPECT_EQ(notes->rare().busy_since, std::optional<long long>(day)) << "busy at " << c.busy;
  }
}

// A hub's outbound: the items of one address lie far apart in the listing,
// more items than the walk notes at once stand between them, and each
// address's notes still add up as if every item had noted them in place.
TEST(ControlNotesTest, NotesOfItemsFarApartAddUp) {
  NotesWalk w;
  const time_t day = LocalTimeOf(2024, 3, 9);
  const std::string files = w.dir.Path("files/");
  WriteFile(files + "x.zip", std::string(10, 'x'));
  constexpr int kNodes = 400;
  auto base = [&](int k) {
    char name[16];
    snprintf(name, sizeof name, "0100%04x", k);
    return w.dir.Path("outbound/") + name;
  };
  auto missing = [&](int k, const char* which, int count) {
    std::string flow;
    for (int j = 0; j < count; ++j)
      flow += files + "m" + std::to_string(k) + which + std::to_string(j) + ".zip\r\n";
    return flow;
  };
  for (int k = 1; k <= kNodes; ++k) {
    const char* flow = k % 3 == 0 ? ".flo" : k % 3 == 1 ? ".hlo" : ".clo";
    WriteFile(base(k) + flow, files + "x.zip\r\n" + missing(k, "a", k % 50 == 0 ? 70 : k % 4));
    if (k % 50 == 0) WriteFile(base(k) + ".dlo", missing(k, "b", 70));
    if (k % 2 == 0) WriteFile(base(k) + ".out", std::string(k, 'n'));
    if (k % 7 == 0) WriteFile(base(k) + ".hld", std::to_string(1800000000 + k) + "\n");
    if (k % 14 == 0) WriteFile(base(k) + ".HLD", std::to_string(1800000000 + 2 * k) + "\n");
    if (k % 11 == 0) {
      WriteFile(base(k) + ".bsy", "", day + k);
      WriteFile(base(k) + ".csy", "", day + k - 5);
    }
  }
  w.AddArea("outbound");
  ASSERT_TRUE(w.Scan(0).ok);
  size_t noted = 0;
  for (int k = 1; k <= kNodes; ++k) {
    const FidoAddress address{2, 0x100, static_cast<uint16_t>(k), 0};
    // The .dlo lists nothing that is there: no flavour of its own.
    std::string flavours = k % 3 == 0 ? "f" : k % 3 == 1 ? "h" : "c";
    if (k % 2 == 0) flavours += 'o';
    EXPECT_EQ(FlavoursOf(w, address), flavours) << k;
    const ItemKinds kinds = KindsOf(w.table, address).kinds;
    EXPECT_EQ(kinds.files.files, 1) << k;
    EXPECT_EQ(kinds.files.bytes, 10) << k;
    EXPECT_EQ(kinds.netmail.files, k % 2 == 0 ? 1 : 0) << k;
    EXPECT_EQ(kinds.netmail.bytes, k % 2 == 0 ? k : 0) << k;
    // Only a lock, a hold or a missing file makes notes.
    const ControlNotes* n = w.scanner.notes.Find(address);
    const bool notes_wanted = k % 4 != 0 || k % 50 == 0 || k % 7 == 0 || k % 11 == 0;
    ASSERT_EQ(n != nullptr, notes_wanted) << k;
    if (!n) continue;
    ++noted;
    EXPECT_EQ(n->busy, k % 11 == 0) << k;
    EXPECT_EQ(n->call, k % 11 == 0) << k;
    const RareNotes& rare = n->rare();
    EXPECT_EQ(rare.busy_since, k % 11 == 0 ? std::optional<long long>(day + k - 5) : std::nullopt)
        << k;
    const std::optional<int64_t> hold = k % 14 == 0  ? std::optional<int64_t>(1800000000 + 2 * k)
                                        : k % 7 == 0 ? std::optional<int64_t>(1800000000 + k)
                                                     : std::nullopt;
    EXPECT_EQ(rare.hold_until, hold) << k;
    if (k % 50 != 0) {
      EXPECT_EQ(rare.missing_count, k % 4) << k;
      ASSERT_EQ(rare.missing.size(), static_cast<size_t>(k % 4)) << k;
      for (int j = 0; j < k % 4; ++j)
        EXPECT_EQ(rare.missing[j],
                  files + "m" + std::to_string(k) + "a" + std::to_string(j) + ".zip");
      continue;
    }
    // Two flow files of 70 missing each: the first 100 in listing order,
    // all of the first file's, then the start of the other's.
    EXPECT_EQ(rare.missing_count, 140) << k;
    ASSERT_EQ(rare.missing.size(), kMissingKept) << k;
    const bool a_first = rare.missing[0] == files + "m" + std::to_string(k) + "a0.zip";
    const std::string first = a_first ? "a" : "b", second = a_first ? "b" : "a";
    for (int j = 0; j < 100; ++j)
      EXPECT_EQ(rare.missing[j],
                files + "m" + std::to_string(k) +
                    (j < 70 ? first + std::to_string(j) : second + std::to_string(j - 70)) + ".zip")
          << k << " " << j;
  }
  EXPECT_EQ(w.scanner.notes.size(), noted);
}

// Addresses as an outbound holds them: one net's nodes and points, which
// differ in their low bits only, beside other zones and nets, more than
// one block of notes and several growths of the table.
TEST(AreaNotesTest, EveryAddressKeepsItsOwnNotesAcrossGrowth) {
  std::vector<FidoAddress> addresses;
  for (uint16_t node = 0; node < 1500; ++node) addresses.push_back({2, 5020, node, 0});
  for (uint16_t point = 1; point < 700; ++point) addresses.push_back({2, 5020, 42, point});
  for (uint16_t net = 0; net < 600; ++net) addresses.push_back({1, net, 1, 0});
  for (uint16_t zone = 0; zone < 300; ++zone) addresses.push_back({zone, 65535, 65535, 65535});

  AreaNotes notes;
  EXPECT_EQ(notes.Find({2, 5020, 1, 0}), nullptr);
  // The first few in the table before the rest make it grow.
  constexpr size_t kEarly = 50;
  std::vector<const ControlNotes*> early;
  for (size_t i = 0; i < addresses.size(); ++i) {
    notes.Note(addresses[i]).rare().missing_count = static_cast<int64_t>(i);
    if (i + 1 == kEarly) {
      notes.Finish();
      for (size_t k = 0; k < kEarly; ++k) early.push_back(notes.Find(addresses[k]));
    }
  }
  notes.Finish();
  ASSERT_EQ(notes.size(), addresses.size());
  std::vector<const ControlNotes*> made;
  for (size_t i = 0; i < addresses.size(); ++i) {
    made.push_back(notes.Find(addresses[i]));
    ASSERT_NE(made[i], nullptr) << i;
    EXPECT_EQ(made[i]->rare().missing_count, static_cast<int64_t>(i));
    if (i < kEarly) {
      EXPECT_EQ(made[i], early[i]) << i;
    }
  }
  // Notes of the same addresses again, in batches, add to the notes where
  // the first ones put them.
  for (size_t i = 0; i < addresses.size(); ++i) notes.Note(addresses[i]).rare().missing_count = 1;
  notes.Finish();
  for (size_t i = 0; i < addresses.size(); ++i) {
    ASSERT_EQ(notes.Find(addresses[i]), made[i]) << i;
    EXPECT_EQ(made[i]->rare().missing_count, static_cast<int64_t>(i) + 1);
  }
  EXPECT_EQ(notes.size(), addresses.size());
  EXPECT_EQ(notes.Find({2, 5020, 1500, 0}), nullptr);
  EXPECT_EQ(notes.Find({2, 5020, 42, 700}), nullptr);
  EXPECT_EQ(notes.Find({3, 0, 1, 0}), nullptr);

  // Entries asked for by position, in order and out of it, across batches.
  std::vector<OutboundEntry> entries(200);
  for (size_t i = 0; i < entries.size(); ++i)
    entries[i].address = i % 3 == 1 ? FidoAddress{2, 5020, 1500, 0} : addresses[i * 7];
  EntryNotes entry_notes(notes, entries);
  for (size_t i : {size_t{0}, size_t{1}, size_t{2}, size_t{63}, size_t{64}, size_t{199}, size_t{5},
                   size_t{130}, size_t{129}}) {
    EXPECT_EQ(entry_notes[i], i % 3 == 1 ? nullptr : made[i * 7]) << i;
  }

  size_t visited = 0;
  notes.ForEach([&](const FidoAddress& address, const ControlNotes& n) {
    EXPECT_EQ(address, addresses[visited]);
    EXPECT_EQ(&n, made[visited]);
    ++visited;
  });
  EXPECT_EQ(visited, addresses.size());

  notes.zone = 2;
  notes.Clear();
  EXPECT_EQ(notes.size(), 0u);
  EXPECT_EQ(notes.zone, std::nullopt);
  EXPECT_EQ(notes.Find(addresses[0]), nullptr);
  EXPECT_FALSE(notes.Note(addresses[7]).has_rare());
  notes.Finish();
  EXPECT_EQ(notes.size(), 1u);
}

// Notes are looked up once the walk has finished them: a lookup before
// would miss the batch, and the assert stops it (in a build with asserts).
TEST(AreaNotesTest, NotesAreLookedUpOnlyWhenFinished) {
#ifdef NDEBUG
  GTEST_SKIP() << "asserts are off in this build";
#else
  EXPECT_DEATH(
      {
        AreaNotes notes;
        notes.Note({2, 241, 10, 0}).busy = true;
        notes.Find({2, 241, 10, 0});
      },
      "finishes its notes");
#endif
}

}  // namespace
}  // namespace quorvel
