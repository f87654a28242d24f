// SPDX-License-Identifier: MIT
#include "feeds/html_report.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/version.h"
#include "feeds/page_assets.h"
#include "report/table_test_support.h"
#include "support/fixture.h"

namespace quorvel {
namespace {

using test::ReadFile;
using test::TempDir;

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

}  // namespace
}  // namespace quorvel
