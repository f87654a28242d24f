// SPDX-License-Identifier: MIT
#include "feeds/notes_cell.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

/// The notes cell of the record `r`.
std::string NotesCell(const AddressRecord& r, const Settings& s = Settings()) {
  std::string cell;
  AppendNotesCell(cell, r, s);
  return cell;
}

// The cell tells the flavours, then a long wait, then being oversize,
// each apart from the next by " · ".
TEST(NotesCellTest, TellsEachNoteInItsOrder) {
  const std::string oversize = "<span class=\"oversize\">oversize</span>";
  const struct {
    const char* letters;
    bool oversize;
    bool stale;
    std::string cell;
  } cases[] = {
      {"", false, false, ""},
      {"f", false, false, "<span class=\"flavours\">normal</span>"},
      {"cfo", true, false, "<span class=\"flavours\">crash, normal</span> · " + oversize},
      {"", true, false, oversize},
      {"x", true, false, "<span class=\"flavours\">x</span> · " + oversize},
      {"h", true, true,
       "<span class=\"flavours\">hold</span> · <span class=\"stale\">waiting more than 7 "
       "days</span> · " +
           oversize},
      {"", false, true, "<span class=\"stale\">waiting more than 7 days</span>"},
      {"ff", false, false, "<span class=\"flavours\">normal, normal</span>"},
  };
  Settings s;
  s.max_age = 7;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letters);
    AddressRecord r;
    r.address = {2, 241, 10, 0};
    r.files = 1;
    r.flavours = c.letters;
    r.oversize = c.oversize;
    r.stale = c.stale;
    EXPECT_EQ(NotesCell(r, s), "<td class=\"notes t\">" + c.cell + "</td>");
  }
}

// A busy file, a call file or both lock an address, and the cell says
// which, since when (the UTC instant in the tooltip) and whether the lock
// was left behind.
TEST(NotesCellTest, TellsOfALockByItsKind) {
  const struct {
    bool busy, call, stale;
    std::string cell;
  } cases[] = {
      {true, false, false, "<span class=\"busy\" title=\"2026-12-24T01:00:00Z\">busy since "},
      {false, true, false, "<span class=\"busy\" title=\"2026-12-24T01:00:00Z\">calling since "},
      {true, true, false, "<span class=\"busy\" title=\"2026-12-24T01:00:00Z\">busy since "},
      {false, true, true,
       "<span class=\"busy stale\" title=\"2026-12-24T01:00:00Z\">calling since "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    AddressRecord r;
    r.address = {2, 241, 10, 0};
    r.files = 1;
    r.busy = c.busy;
    r.call = c.call;
    r.busy_since = 1798074000;  // 2026-12-24T01:00:00Z
    r.busy_stale = c.stale;
    const std::string cell = NotesCell(r);
    const size_t at = cell.find(c.cell);
    ASSERT_NE(at, std::string::npos) << cell;
    EXPECT_EQ(cell.find("(left behind: older than 6 h)", at) != std::string::npos, c.stale);
  }
  AddressRecord unlocked;
  unlocked.address = {2, 241, 10, 0};
  unlocked.files = 1;
  unlocked.busy_since = 1798074000;
  EXPECT_EQ(NotesCell(unlocked).find("since"), std::string::npos);
}

TEST(NotesCellTest, EachFlavourIsNamedOnce) {
  const struct {
    const char* letters;  // sorted, as the walk notes them
    const char* names;
  } cases[] = {
      {"fho", "normal, hold"},
      {"cfo", "crash, normal"},
      {"dfhio", "direct, normal, hold, immediate"},
      {"o", "normal"},
      {"ox", "normal, x"},  // a letter without a name of its own stands as it is
      {"x", "x"},
      {"<", "&lt;"},
      {"i", "immediate"},
  };
  for (const auto& c : cases) {
    AddressRecord r;
    r.address = {2, 241, 10, 0};
    r.files = 1;
    r.flavours = c.letters;
    EXPECT_NE(NotesCell(r).find(std::string("<span class=\"flavours\">") + c.names + "</span>"),
              std::string::npos)
        << c.letters;
  }
}

}  // namespace
}  // namespace quorvel
