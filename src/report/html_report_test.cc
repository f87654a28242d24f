// SPDX-License-Identifier: MIT
#include "report/html_report.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/version.h"
#include "report/table_test_support.h"
#include "support/fixture.h"

namespace quorvel {
namespace {

using test::ReadFile;
using test::TempDir;

TEST(HtmlReportTest, ColoursAreThoseOfTheAnsiFile) {
  const struct {
    const char* what;
    const char* codes[4];  // background, frame, highlight, text as the color line gives
    ConsoleColors frame, text, highlight;
  } cases[] = {
      // Bold from the first line turns 30-37 into the bright colours.
      {"the example", {"40", "33;40", "36;40", "37;40"}, {6, 0, true}, {7, 0, true}, {3, 0, true}},
      {"blue background",
       {"44", "31;44", "32;44", "30;44"},
       {4, 1, true},
       {0, 1, true},
       {2, 1, true}},
      {"bright codes and a reset",
       {"40", "93;40", "0;36", "22;35"},
       {14, 0, true},
       {5, 0, false},
       {3, 0, false}},
      // No color line: "ESC[m" and "ESC[0;1;;m" are resets (an empty
      // parameter is 0), so everything is light grey on black.
      {"no color line", {"", ";", ";", ";"}, {7, 0, false}, {7, 0, false}, {7, 0, false}},
      {"unknown codes change nothing",
       {"40", "5;33;x;999", "1234;36", ";7"},
       {6, 0, true},
       {7, 0, false},
       {3, 0, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Settings s;
    s.ansi_background = c.codes[0];
    s.ansi_frame_color = c.codes[1];
    s.ansi_highlight_color = c.codes[2];
    s.ansi_text_color = c.codes[3];
    const PageColors colors = PageColorsOf(s);
    auto same = [](const ConsoleColors& a, const ConsoleColors& b) {
      return a.foreground == b.foreground && a.background == b.background && a.bold == b.bold;
    };
    EXPECT_TRUE(same(colors.frame, c.frame))
        << colors.frame.foreground << " " << colors.frame.background << " " << colors.frame.bold;
    EXPECT_TRUE(same(colors.text, c.text))
        << colors.text.foreground << " " << colors.text.background << " " << colors.text.bold;
    EXPECT_TRUE(same(colors.highlight, c.highlight))
        << colors.highlight.foreground << " " << colors.highlight.background << " "
        << colors.highlight.bold;
  }
  ConsoleColors yellow{6, 0, true};
  EXPECT_EQ(yellow.shown(), 14);
  EXPECT_EQ(ConsoleColorHex(14), "#FFFF55");
  EXPECT_EQ(ConsoleColorHex(4), "#AA0000");
  EXPECT_EQ(ConsoleColorHex(1), "#0000AA");
}

TEST(HtmlReportTest, TextsAreEscapedAndControlBytesShowAsGlyphs) {
  EXPECT_EQ(HtmlText("<script>alert('x')</script> & \"q\""),
            "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;q&quot;");
  EXPECT_EQ(HtmlText(std::string("a\x01\x1b[2J\x7f\0", 8)), "a☺←[2J⌂ ");
  EXPECT_EQ(HtmlText("Müller"), "Müller");
  // Every other printable byte, and every byte of a UTF-8 text from 128 up,
  // stands as it is.
  for (int b = 32; b < 256; ++b) {
    if (b == 127 || std::string_view("&<>\"'").find(static_cast<char>(b)) != std::string_view::npos)
      continue;
    std::string text = "a";
    text += static_cast<char>(b);
    text += 'z';
    EXPECT_EQ(HtmlText(text), text) << b;
  }
}

/// The page the writer makes of what `fill` hands the report between the
/// run's begin and end, written over an old page in a real file: nothing
/// is left beside it.
std::string WrittenPage(const Settings& s, const RunTotals& totals,
                        const std::function<void(QueueReport&)>& fill) {
  TempDir dir;
  const std::string path = dir.Path("queue.html");
  test::WriteFile(path, "old");
  ReplacementFile file;
  EXPECT_TRUE(file.Create(path));
  HtmlReportWriter writer(file, s);
  QueueReport report(LocalTime{2026, 12, 24, 10, 30, 0, 0});
  report.Add(writer);
  report.BeginRun();
  fill(report);
  report.EndRun(totals);
  EXPECT_TRUE(file.Commit());
  EXPECT_EQ(test::DirectoryNames(dir.root), std::vector<std::string>{"queue.html"});
  return ReadFile(path);
}

/// The page of one zone area with a bar and one without, and hostile texts
/// in every place a text from outside reaches the page.
std::string HostilePage(const Settings& s, bool with_other = true) {
  return WrittenPage(s, RunTotals{12345, 4}, [&](QueueReport& report) {
    report.BeginZoneArea({"/srv/out", "Zone <2> & \"Friends\"", 2, true});
    AddressRecord listed;
    listed.address = {2, 241, 10, 0};
    listed.name = "<script>window.pwned=1</script>";
    listed.name_source = NameSource::kNodelist;
    listed.oldest = {5, 3, 1999};
    listed.bytes = 12345;
    listed.files = 3;
    listed.flavours = "cf";
    listed.busy = true;
    listed.busy_since = 1798074000;  // 2026-12-24T01:00:00Z
    listed.busy_stale = true;
    listed.last_try = TryNote{"<img src=x onerror=alert(1)>", 1, 2, 1798106400};
    listed.missing = {"/srv/\"gone\".zip"};
    listed.missing_count = 1;
    report.Row(listed);
    AddressRecord unnamed;
    unnamed.address = {2, 241, 20, 1};
    unnamed.oldest = {24, 12, 2026};
    unnamed.bytes = 7;
    unnamed.files = 1;
    report.Row(unnamed);
    if (with_other) {
      AddressRecord waiting;
      waiting.address = {2, 241, 40, 0};
      waiting.last_try = TryNote{"Timeout!", 0, 2, 0};
      waiting.missing = {"/srv/lost.zip"};
      waiting.missing_count = 1;
      report.Other(waiting);
    }
    report.EndZoneArea();
    report.BeginZoneArea({"/srv/none", "No bar for me", std::nullopt, false});
    report.EndZoneArea();
  });
}

/// The page of one row `r`.
std::string PageOfOneRow(const AddressRecord& r, const Settings& s = Settings()) {
  return WrittenPage(s, RunTotals{0, 1}, [&](QueueReport& report) {
    report.BeginZoneArea({"/srv/out", "Zone 2", 2, true});
    report.Row(r);
    report.EndZoneArea();
  });
}

// A name stands in 31 columns as on the screen, escaped: the plain names
// of most rows and the others alike.
TEST(HtmlReportTest, NameCellHoldsTheNameColumnEscaped) {
  const struct {
    std::string name;
    std::string cell;
  } cases[] = {
      {"Ann & Bob's", "Ann &amp; Bob&#39;s" + std::string(20, ' ')},
      {"Named system 7", "Named system 7" + std::string(17, ' ')},
      {std::string(40, 'y'), std::string(31, 'y')},
      {"", std::string(31, ' ')},
      {std::string(40, 'x') + "<", std::string(31, 'x')},
      {std::string(30, 'x') + "<y", std::string(30, 'x') + "&lt;"},
      {"\"Q\" >", "&quot;Q&quot; &gt;" + std::string(26, ' ')},
      // Not plain: code page 437, cut and filled the same way.
      {"Ann & B\x94rse", "Ann &amp; B\xC3\xB6rse" + std::string(20, ' ')},
      {std::string(30, 'x') + "\x81y", std::string(30, 'x') + "\xC3\xBC"},
      {"Caf\x7f", "Caf\xE2\x8C\x82" + std::string(27, ' ')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AddressRecord r;
    r.address = {2, 241, 10, 0};
    r.name = c.name;
    r.name_source = NameSource::kTable;
    EXPECT_NE(PageOfOneRow(r).find("<td class=\"f name\">" + c.cell + "</td>"), std::string::npos);
  }
}

// Most rows tell of flavours and of being oversize only; the others tell
// more in the same cell.
TEST(HtmlReportTest, NotesCellTellsEachNoteInItsOrder) {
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
    EXPECT_NE(PageOfOneRow(r, s).find("<td class=\"notes t\">" + c.cell + "</td></tr>\n"),
              std::string::npos);
  }
}

// A busy file, a call file or both lock an address, and the cell says
// which, since when (the UTC instant in the tooltip) and whether the lock
// was left behind.
TEST(HtmlReportTest, NotesCellTellsOfALockByItsKind) {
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
    const std::string page = PageOfOneRow(r);
    const size_t at = page.find(c.cell);
    ASSERT_NE(at, std::string::npos) << page.substr(page.find("<td class=\"notes"), 200);
    EXPECT_EQ(page.find("(left behind: older than 6 h)", at) != std::string::npos, c.stale);
  }
  AddressRecord unlocked;
  unlocked.address = {2, 241, 10, 0};
  unlocked.files = 1;
  unlocked.busy_since = 1798074000;
  EXPECT_EQ(PageOfOneRow(unlocked).find("since"), std::string::npos);
}

TEST(HtmlReportTest, EachFlavourIsNamedOnce) {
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
    EXPECT_NE(PageOfOneRow(r).find(std::string("<span class=\"flavours\">") + c.names + "</span>"),
              std::string::npos)
        << c.letters;
  }
}

TEST(HtmlReportTest, PageHoldsTheRowsAsTextAndLoadsNothing) {
  Settings s;
  s.not_found = "-- unlisted --" + std::string(17, ' ');
  s.html_details = true;
  const std::string page = HostilePage(s);
  // Only the page's own script element; the texts from outside are text.
  EXPECT_EQ(page.find("<script>window"), std::string::npos);
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;window.pwned=1&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(page.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
  EXPECT_NE(page.find("Zone &lt;2&gt; &amp; &quot;Friends&quot;"), std::string::npos);
  EXPECT_NE(page.find("/srv/&quot;gone&quot;.zip"), std::string::npos);
  size_t scripts = 0;
  for (size_t at = page.find("<script"); at != std::string::npos; at = page.find("<script", at + 1))
    ++scripts;
  EXPECT_EQ(scripts, 1u);
  // Nothing that could make a request.
  for (const char* fetch : {"http:", "https:", "src=\"", "href=", "url(", "@import", "//"})
    EXPECT_EQ(page.find(fetch), std::string::npos) << fetch;

  // The rows as the display files show them, the list's name highlighted.
  EXPECT_NE(page.find(">2:241/10.0        </td><td class=\"h name\""), std::string::npos);
  EXPECT_NE(page.find(">-- unlisted --                 </td>"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"f name\""), std::string::npos);
  EXPECT_NE(page.find(">   12345</td>"), std::string::npos);
  EXPECT_NE(page.find(">    3</td>"), std::string::npos);
  EXPECT_NE(page.find("> 5. 3.1999</td>"), std::string::npos);
  EXPECT_NE(page.find("last try: "), std::string::npos);
  EXPECT_NE(page.find("1 listed file missing"), std::string::npos);
  EXPECT_NE(page.find("crash, normal"), std::string::npos);
  // Instants in the tooltips in UTC.
  EXPECT_NE(page.find("title=\"2026-12-24T01:00:00Z\""), std::string::npos);
  EXPECT_NE(page.find("(2026-12-24T10:30:00Z)"), std::string::npos);
  // The address without a row, below the table.
  const size_t others = page.find("<table id=\"others\">");
  ASSERT_NE(others, std::string::npos);
  EXPECT_GT(others, page.find("</tfoot>"));
  EXPECT_NE(page.find(">2:241/40.0        </td>", others), std::string::npos);
  EXPECT_NE(page.find("last try: Timeout! (0 good, 2 failed)", others), std::string::npos);
  EXPECT_EQ(HostilePage(s, false).find("<table id=\"others\">"), std::string::npos);
  // One bar: the zone area without one in the table has none here either.
  EXPECT_EQ(page.find("No bar for me"), std::string::npos);
  EXPECT_EQ(page.substr(0, 16), "<!DOCTYPE html>\n");
  EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
}

// The page says the table's words as the display files do: title,
// version, headings, totals and the version under them.
TEST(HtmlReportTest, PageSaysTheTablesWords) {
  const std::string page = HostilePage(Settings{});
  const std::string version(kQuorvelVersion);
  const std::vector<std::string> table_words = {
      "<title>Binkley Style Outbound Viewer: Quorvel</title>",
      "<span class=\"t\">Binkley Style Outbound Viewer: </span><span "
      "class=\"h\">Quorvel</span>",
      "<span class=\"t\">***    Version " + version + "    ***</span>",
      "data-sort=\"address\">Node/Point</th>",
      "data-sort=\"date\">Filedate</th>",
      "data-sort=\"number\">Bytes</th>",
      "data-sort=\"number\">Files</th>",
      "<span class=\"f\">  Whole bytes in outboundpath: </span><span class=\"t "
      "total-bytes\">     12345</span><span class=\"f\"> / Whole files in ... : </span><span "
      "class=\"t total-files\">      4</span>",
      "<td colspan=\"6\" class=\"t\"> Quorvel Version " + version + "</td>",
  };
  for (const std::string& words : table_words)
    EXPECT_NE(page.find(words), std::string::npos) << words;
}

// A page for callers tells what waits, not where it lies on the disk nor
// what the mailer's sessions said.
TEST(HtmlReportTest, LocalPathsAndSessionTextsOnlyWithDetails) {
  Settings s;
  const std::string page = HostilePage(s);
  for (const char* hidden : {"/srv/", "gone", "lost.zip", "onerror", "Timeout!", "last try"})
    EXPECT_EQ(page.find(hidden), std::string::npos) << hidden;
  for (const char* shown :
       {"calls: 1 good, 2 failed", "calls: 0 good, 2 failed", "1 listed file missing",
        "crash, normal", "busy since ", "(left behind: older than 6 h)"})
    EXPECT_NE(page.find(shown), std::string::npos) << shown;
  s.html_details = true;
  const std::string detailed = HostilePage(s);
  for (const char* shown : {"/srv/&quot;gone&quot;.zip", "/srv/lost.zip", "Timeout!"})
    EXPECT_NE(detailed.find(shown), std::string::npos) << shown;
}

// The script runs by the hash of its bytes; the page names no nonce.
TEST(HtmlReportTest, ScriptIsAllowedByItsHash) {
  const std::string page = HostilePage(Settings{});
  const size_t open = page.find("<script>");
  ASSERT_NE(open, std::string::npos);
  const size_t close = page.find("</script>", open);
  EXPECT_EQ(page.substr(open + 8, close - open - 8), PageScript());
  EXPECT_NE(page.find("script-src " + PageScriptSource() + ";"), std::string::npos);
  EXPECT_EQ(page.find("nonce"), std::string::npos);
  EXPECT_EQ(PageScriptSource().substr(0, 8), "'sha256-");
  EXPECT_EQ(PageScriptSource().size(), 8u + 44u + 1u);
}

// The hash in the policy is that of the script's exact bytes, as Python's
// hashlib makes it: a change to the script without its hash fails here.
TEST(HtmlReportTest, ScriptSourceIsTheHashOfTheScript) {
  if (!test::ToolExists("python3")) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  test::WriteFile(dir.Path("script.js"), std::string(PageScript()));
  const test::RunOutput hashed = test::RunCommand(
      {"python3", "-c",
       "import base64, hashlib, sys\n"
       "data = open(sys.argv[1], 'rb').read()\n"
       "print(\"'sha256-\" + base64.b64encode(hashlib.sha256(data).digest()).decode() + \"'\")",
       dir.Path("script.js")});
  ASSERT_EQ(hashed.exit_code, 0) << hashed.err;
  EXPECT_EQ(hashed.out, PageScriptSource() + "\n");
}

}  // namespace
}  // namespace quorvel
