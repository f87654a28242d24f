// SPDX-License-Identifier: MIT
#include "feeds/html_report.h"

#include <cstdint>

#include "base/version.h"
#include "feeds/console_colors.h"
#include "feeds/html_text.h"
#include "feeds/notes_cell.h"
#include "feeds/page_assets.h"
#include "feeds/report_text.h"
#include "feeds/text_piece.h"
#include "report/columns.h"
#include "report/table_words.h"
#include "text/screen_text.h"

namespace quorvel {
namespace {

using namespace std::string_view_literals;

/// The name column as the screen shows it: 31 columns, a half character
/// left by the cut dropped; made in `utf8` and `fitted`, rooms kept from
/// row to row.
void AppendNameCell(std::string& out, std::string_view name, std::string& utf8,
                    std::string& fitted) {
  utf8.clear();
  AppendTextAsUtf8(utf8, name, kNameWidth);
  fitted.clear();
  AppendFittedToScreenColumns(fitted, utf8, kNameWidth, /*utf8=*/true);
  AppendHtmlText(out, fitted, false);
}

std::string ColorRule(std::string_view selector, const ConsoleColors& c) {
  return std::string(selector) + " { color: " + std::string(ConsoleColorHex(c.shown())) +
         "; background: " + std::string(ConsoleColorHex(c.background)) + "; }\n";
}

/// One kind of the row's files in its tooltip, when it has any; `first`
/// says whether none came before it.
void AddKind(TextPiece& p, bool& first, std::string_view label, const KindCount& c) {
  if (c.files == 0 && c.bytes == 0) return;
  p << (first ? " title=\""sv : "; "sv);
  first = false;
  p << label << ": "sv;
  AddPlural(p, c.files, "file", "files");
  p << ", "sv;
  AddPlural(p, c.bytes, "byte", "bytes");
}

/// The kinds of the row's files as the row's tooltip (a title attribute,
/// its blank in front): only the kinds it holds.
void AddKindsTitle(TextPiece& p, const ItemKinds& k) {
  bool first = true;
  AddKind(p, first, "netmail", k.netmail);
  AddKind(p, first, "echomail", k.echomail);
  AddKind(p, first, "files", k.files);
  if (k.requests > 0) {
    p << (first ? " title=\""sv : "; "sv);
    first = false;
    AddPlural(p, k.requests, "request", "requests");
  }
  if (!first) p << '"';
}

}  // namespace

void HtmlReportWriter::Flush() {
  if (text_.size() < (1 << 16)) return;
  file_.Write(text_);
  text_.clear();
}

void HtmlReportWriter::BeginRun(long long started) {
  started_ = started;
  const PageColors colors = PageColorsOf(settings_);
  const std::string version(kQuorvelVersion);
  std::string& page = text_;
  page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"sv;
  // The page's one script runs by its hash; none that a text could bring in
  // would, and nothing may be loaded from anywhere.
  page +=
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'; script-src " +
      PageScriptSource() + "; base-uri 'none'; form-action 'none'\">\n";
  page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"sv;
  page += "<meta name=\"generator\" content=\"Quorvel " + HtmlText(version) + "\">\n";
  page += "<title>" + HtmlText(kTitleWords) + HtmlText(kTitleName) + "</title>\n<style>\n";
  page +=
      "html, body { background: " + std::string(ConsoleColorHex(colors.frame.background)) + "; }\n";
  page += "table, th, td { border-color: " + std::string(ConsoleColorHex(colors.frame.shown())) +
          "; }\n";
  page += ColorRule(".f", colors.frame) + ColorRule(".t", colors.text) +
          ColorRule(".h", colors.highlight);
  page += PageStyle();
  page += "</style>\n</head>\n<body class=\"f\">\n<table id=\"queue\">\n<thead>\n"sv;
  page += "<tr class=\"title\"><th colspan=\"6\"><span class=\"t\">" + HtmlText(kTitleWords) +
          "</span><span class=\"h\">" + HtmlText(kTitleName) + "</span>\n<span class=\"t\">" +
          HtmlText(TitleVersionText()) + "    " + HtmlText(kVersionEnd) + "</span></th></tr>\n";
  page += "<tr class=\"heading\"><th class=\"t\" data-sort=\"address\">" +
          HtmlText(kAddressHeading) +
          "</th><th class=\"t\" data-sort=\"text\">Name</th>"
          "<th class=\"t\" data-sort=\"date\">" +
          HtmlText(kDateHeading) + "</th><th class=\"t\" data-sort=\"number\">" +
          HtmlText(kBytesHeading) + "</th><th class=\"t\" data-sort=\"number\">" +
          HtmlText(kFilesHeading) + "</th><th class=\"t\">Notes</th></tr>\n</thead>\n";
}

void HtmlReportWriter::BeginZoneArea(const ZoneAreaRecord& area) {
  // A zone area without a bar in the table has no rows either.
  if (!area.bar) return;
  text_ += "<tbody class=\"bar\"><tr><th colspan=\"6\" class=\"h\">"sv;
  text_ += HtmlText(TextAsUtf8(FitToWidth(area.caption, kBarCaptionWidth), kBarCaptionWidth));
  text_ += "</th></tr></tbody>\n<tbody class=\"rows\">\n"sv;
}

void HtmlReportWriter::Row(const AddressRecord& r) {
  std::string& row = text_;
  TextPiece p;
  p << "<tr"sv;
  AddKindsTitle(p, r.kinds);
  p << "><td class=\"t address\">"sv;
  // Digits and blanks: nothing to escape.
  const size_t address_at = p.size();
  p.Address(r.address);
  p.Fit(address_at, kAddressWidth);
  // A name from the nodelist or a pointlist stands out, as on the screen.
  const bool listed =
      r.name_source == NameSource::kNodelist || r.name_source == NameSource::kPointlist;
  p << (listed ? "</td><td class=\"h name\">"sv : "</td><td class=\"f name\">"sv);
  p.AppendTo(row);
  const std::string not_found =
      r.name_source != NameSource::kNone ? std::string() : NotFoundColumn(settings_);
  AppendNameCell(row, r.name_source != NameSource::kNone ? std::string_view(r.name) : not_found,
                 name_, fitted_);
  p << "</td><td class=\"t date\">"sv;
  p.AppendTo(row);
  AppendTableDate(row, r.oldest);
  p << "</td><td class=\"t bytes\">"sv;
  p.RightAligned(r.bytes, kBytesWidth);
  p << "</td><td class=\"t files\">"sv;
  p.RightAligned(r.files, kFilesWidth);
  p << "</td>"sv;
  p.AppendTo(row);
  AppendNotesCell(row, r, settings_);
  row += "</tr>\n"sv;
  Flush();
}

void HtmlReportWriter::Other(const AddressRecord& r) {
  others_ += "<tr><td class=\"t address\">" + PageText(AddressText(r.address)) + "</td>";
  AppendNotesCell(others_, r, settings_);
  others_ += "</tr>\n"sv;
}

void HtmlReportWriter::EndZoneArea(const ZoneAreaRecord& area, const ZoneAreaSummary&) {
  if (area.bar) text_ += "</tbody>\n"sv;
}

void HtmlReportWriter::EndRun(const RunSummary& run) {
  std::string& page = text_;
  page += "<tfoot>\n<tr class=\"totals\"><td colspan=\"6\"><span class=\"f\">  " +
          HtmlText(kTotalBytesLabel) + "</span><span class=\"t total-bytes\">" +
          RightAligned(run.totals.bytes, kTotalBytesWidth) + "</span><span class=\"f\">" +
          HtmlText(kTotalFilesLabel) + "</span><span class=\"t total-files\">" +
          RightAligned(run.totals.files, kTotalFilesWidth) + "</span></td></tr>\n";
  page += "<tr class=\"version\"><td colspan=\"6\" class=\"t\"> " + HtmlText(FooterVersionText()) +
          "</td></tr>\n</tfoot>\n</table>\n";
  // The addresses that wait without a row (all they list is gone, or only
  // a lock or a try file stands there), below the table.
  if (!others_.empty())
    page +=
        "<table id=\"others\">\n<thead><tr><th colspan=\"2\" class=\"h\">Waiting without a "
        "row: nothing they list is there</th></tr></thead>\n<tbody>\n" +
        others_ + "</tbody>\n</table>\n";
  // Zone directories that no line covers, and what --hygiene finds: counts
  // for callers, paths only with html_details.
  if (!run.unconfigured.empty()) {
    int64_t items = 0;
    for (const UnconfiguredZoneArea& a : run.unconfigured) items += a.items;
    page += "<p class=\"t unconfigured\">" +
            Plural(static_cast<int64_t>(run.unconfigured.size()), "zone directory",
                   "zone directories") +
            " that no zone area covers: " + Plural(items, "item", "items") + " never shown above";
    if (settings_.html_details)
      for (const UnconfiguredZoneArea& a : run.unconfigured)
        page += "<br>" + HtmlText(PathText(a.path));
    page += "</p>\n";
  }
  if (run.hygiene && !run.hygiene->findings.empty()) {
    page += "<p class=\"t hygiene\">Will never go:";
    for (int k = 0; k < kHygieneKinds; ++k)
      page += (k == 0 ? " " : ", ") + std::to_string(run.hygiene->counts[static_cast<size_t>(k)]) +
              " " + HtmlText(HygieneKindWord(static_cast<HygieneKind>(k)));
    if (settings_.html_details)
      for (const HygieneFinding& f : run.hygiene->findings)
        page += "<br>" + HtmlText(HygieneKindWord(f.kind)) + " " + HtmlText(PathText(f.path));
    page += "</p>\n";
  }
  page += "<p class=\"t started\">As of " + ShortTime(started_) + " (" + UtcInstant(started_) +
          "); " + Plural(run.row_bytes, "byte", "bytes") + " in all rows.</p>\n";
  // Known only now, as the page is streamed: its own style puts it at the
  // top, over the table's title, where a caller looks first.
  if (!run.complete)
    page +=
        "<p id=\"incomplete\" class=\"h\" style=\"position: absolute; top: 0; left: 0; "
        "right: 0; margin: 0; padding: 0.5em; font-weight: bold; background: inherit; "
        "border-bottom: 2px solid\">This run could not read all of the outbound: more may wait "
        "than the table shows.</p>\n";
  page += "<script>" + std::string(PageScript()) + "</script>\n</body>\n</html>\n";
  file_.Write(page);
  page.clear();
  others_.clear();
}

}  // namespace quorvel
