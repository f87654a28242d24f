// SPDX-License-Identifier: MIT
#include "report/html_report.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

#include "base/version.h"
#include "report/columns.h"
#include "report/report_text.h"
#include "report/table_words.h"
#include "report/text_piece.h"
#include "text/cp437.h"
#include "text/screen_text.h"

namespace quorvel {
namespace {

using namespace std::string_view_literals;

// The VGA text palette, in console order (0 black, 1 blue, ... 15 white).
constexpr std::string_view kPalette[16] = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white)
// to console order.
constexpr int kAnsiToConsole[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Code page 437's glyphs of the control bytes 0 to 31; 127 is "⌂".
constexpr std::string_view kControlGlyphs[32] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
};

/// Whether a byte stands on the page as it is: 0 no, 1 yes, 2 only when
/// the text is UTF-8 already.
constexpr std::array<uint8_t, 256> kStandsAsItIs = [] {
  std::array<uint8_t, 256> stands{};
  for (int b = 32; b < 127; ++b) stands[b] = 1;
  for (char c : std::string_view("&<>\"'")) stands[static_cast<unsigned char>(c)] = 0;
  for (int b = 128; b < 256; ++b) stands[b] = 2;
  return stands;
}();

/// Appends `text` with "&", "<", ">", '"' and "'" escaped and the control
/// bytes 0 to 31 and 127 shown as their code-page-437 glyphs; with `cp437`
/// the bytes from 128 up are code page 437, else they are UTF-8 already.
void AppendEscaped(std::string& out, std::string_view text, bool cp437) {
  const uint8_t stands = cp437 ? 1 : 3;  // the kStandsAsItIs values that stand
  size_t plain = 0;                      // start of the run of bytes that stand as they are
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (kStandsAsItIs[static_cast<unsigned char>(ch)] & stands) continue;
    const unsigned char b = static_cast<unsigned char>(ch);
    std::string_view shown;
    switch (ch) {
      case '&': shown = "&amp;"sv; break;
      case '<': shown = "&lt;"sv; break;
      case '>': shown = "&gt;"sv; break;
      case '"': shown = "&quot;"sv; break;
      case '\'': shown = "&#39;"sv; break;
      default:
        if (b < 32)
          shown = kControlGlyphs[b];
        else if (b == 127)
          shown = "⌂"sv;
        else if (b >= 128 && cp437)
          shown = Cp437ToUtf8(b);
        else
          continue;
    }
    out.append(text, plain, i - plain);
    out += shown;
    plain = i + 1;
  }
  out.append(text, plain, text.size() - plain);
}

/// The name column as the screen shows it: 31 columns, a half character
/// left by the cut dropped.
void AppendNameCell(std::string& out, const std::string& name) {
  AppendEscaped(out, FitToScreenColumns(TextAsUtf8(name, kNameWidth), kNameWidth, /*utf8=*/true),
                false);
}

/// A code-page-437 text of the table (a name, a caption) for the page.
void AppendPageText(std::string& out, std::string_view cp437) { AppendEscaped(out, cp437, true); }

std::string PageText(std::string_view cp437) {
  std::string text;
  AppendPageText(text, cp437);
  return text;
}

std::string ColorRule(std::string_view selector, const ConsoleColors& c) {
  return std::string(selector) + " { color: " + std::string(ConsoleColorHex(c.shown())) +
         "; background: " + std::string(ConsoleColorHex(c.background)) + "; }\n";
}

/// "2026-12-24 10:32" of an instant in local time, for reading; the UTC
/// form goes into the tooltip.
std::string ShortTime(long long unix_seconds) {
  const LocalTime t = ToLocalTime(unix_seconds);
  std::string text;
  AppendRightAligned(text, t.year, 4, '0');
  text += '-';
  AppendRightAligned(text, t.month, 2, '0');
  text += '-';
  AppendRightAligned(text, t.day, 2, '0');
  text += ' ';
  AppendRightAligned(text, t.hour, 2, '0');
  text += ':';
  AppendRightAligned(text, t.minute, 2, '0');
  return text;
}

/// The word for a flavour letter the mailers share; any other stands as
/// it is.
std::string FlavourName(char f) {
  switch (f) {
    case 'c': return "crash";
    case 'd': return "direct";
    case 'f':
    case 'o': return "normal";
    case 'h': return "hold";
    case 'i': return "immediate";
  }
  return PageText(std::string_view(&f, 1));
}

void AddPlural(TextPiece& p, int64_t n, std::string_view one, std::string_view many) {
  p.Number(n);
  p << ' ' << (n == 1 ? one : many);
}

std::string Plural(int64_t n, std::string_view one, std::string_view many) {
  TextPiece p;
  AddPlural(p, n, one, many);
  std::string text;
  p.AppendTo(text);
  return text;
}

/// What the record's address waits for and what will not go, in words,
/// with the details in the tooltip; empty spans are left out. Local paths
/// and the mailer's session texts only with html_details.
void AppendNotesCell(std::string& out, const AddressRecord& r, const Settings& settings) {
  out += "<td class=\"notes t\">"sv;
  bool first = true;
  auto add = [&](std::string_view css_class, std::string_view text, std::string_view title) {
    if (!first) out += " · "sv;
    first = false;
    out += "<span class=\""sv;
    out += css_class;
    out += '"';
    if (!title.empty()) {
      out += " title=\""sv;
      out += title;
      out += '"';
    }
    out += '>';
    out += text;
    out += "</span>"sv;
  };
  if (!r.flavours.empty()) {
    // Each flavour named once: "f" and "o" are both normal, and the sorted
    // letters put others between them ("fho"); every other letter has a
    // name of its own.
    const bool normal = r.flavours.find('f') != std::string::npos;
    std::string names;
    for (char f : r.flavours) {
      if (f == 'o' && normal) continue;
      if (!names.empty()) names += ", ";
      names += FlavourName(f);
    }
    add("flavours", names, "");
  }
  if (r.busy || r.call) {
    std::string text = r.busy ? "busy" : "calling";
    std::string title;
    if (r.busy_since) {
      text += " since " + ShortTime(*r.busy_since);
      title = UtcInstant(*r.busy_since);
    }
    if (r.busy_stale)
      text += " (left behind: older than " + std::to_string(settings.busy_stale_hours) + " h)";
    add(r.busy_stale ? "busy stale" : "busy", text, title);
  }
  if (r.poll) add("poll", "poll pending", "");
  // A hold whose time has passed no longer holds: the mailer calls again.
  if (r.hold_until)
    add(r.held ? "hold" : "hold ended",
        (r.held ? "on hold until " : "hold ended ") + ShortTime(*r.hold_until),
        UtcInstant(*r.hold_until));
  if (r.last_try) {
    const TryNote& t = *r.last_try;
    const std::string counts =
        std::to_string(t.good) + " good, " + std::to_string(t.failed) + " failed";
    std::string text;
    if (settings.html_details)
      text = (r.failing ? "last call failed: " : "last try: ") + HtmlText(PathText(t.text)) + " (" +
             counts + ")";
    else
      text = r.failing ? "calls failing (" + counts + ")" : "calls: " + counts;
    add(r.failing ? "try failing" : "try", text, UtcInstant(t.at));
  }
  if (r.missing_count > 0) {
    std::string title;
    if (settings.html_details) {
      for (const std::string& path : r.missing) title += HtmlText(PathText(path)) + "&#10;";
      if (r.missing_count > static_cast<int64_t>(r.missing.size())) title += "…";
    }
    add("missing", Plural(r.missing_count, "listed file missing", "listed files missing"), title);
  }
  if (r.stale)
    add("stale", "waiting more than " + std::to_string(settings.max_age) + " days",
        r.waiting_since ? "waiting since " + UtcInstant(*r.waiting_since) : "");
  if (r.oversize) add("oversize", "oversize", "");
  out += "</td>"sv;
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

constexpr std::string_view kStyle = R"(html, body { margin: 0; padding: 0; }
body { padding: 1em; font-family: "DejaVu Sans Mono", "Liberation Mono", Consolas, monospace; }
table { border-collapse: collapse; border: 3px double; }
th, td { border: 1px solid; padding: 0 .4em; white-space: pre; text-align: left; font-weight: normal; }
td.bytes, td.files { text-align: right; }
td.notes { white-space: normal; font-size: .85em; max-width: 40em; }
table#others { margin-top: 1em; }
tr.title th { text-align: center; }
html.js thead th[data-sort] { cursor: pointer; text-decoration: underline dotted; }
th[aria-sort="ascending"]::after { content: " \25B2"; }
th[aria-sort="descending"]::after { content: " \25BC"; }
@media (max-width: 46em) {
  body { padding: .25em; }
  #queue, #queue > thead, #queue > tbody, #queue > tfoot { display: block; }
  #queue tr { display: grid; grid-template-columns: minmax(13ch, max-content) 1fr 7ch; }
  th, td { white-space: normal; overflow-wrap: anywhere; }
  td.address { white-space: nowrap; overflow-wrap: normal; }
  #queue td.name, #queue tr.heading > :nth-child(2) { grid-column: 2 / 4; }
  #queue td.notes, #queue tr.heading > :nth-child(6), #queue tr > [colspan] { grid-column: 1 / 4; }
  #queue td.notes { max-width: none; }
}
)";

// Sorts the rows of every zone area by the clicked column, again reversed;
// the zone areas keep their order and their bars. A cell's sort key comes
// from its text: addresses by their four numbers, dates as year, month,
// day, counts as numbers, names as they read.
constexpr std::string_view kScript = R"(
document.documentElement.classList.add("js");
function key(cell, sort) {
  var t = cell.textContent.trim();
  if (sort === "number") return Number(t);
  var parts = t.split(sort === "address" ? /[:\/.]/ : ".");
  if (sort === "date") parts.reverse();
  if (sort === "address" || sort === "date")
    return parts.map(function (n) { return ("00000" + n.trim()).slice(-5); }).join(".");
  return t;
}
var heads = document.querySelectorAll("thead th[data-sort]");
heads.forEach(function (th, col) {
  th.addEventListener("click", function () {
    var down = th.getAttribute("aria-sort") === "ascending";
    heads.forEach(function (h) { h.removeAttribute("aria-sort"); });
    th.setAttribute("aria-sort", down ? "descending" : "ascending");
    var sort = th.dataset.sort;
    document.querySelectorAll("tbody.rows").forEach(function (body) {
      var rows = Array.prototype.slice.call(body.rows).map(function (r) {
        return {row: r, key: key(r.cells[col], sort)};
      });
      rows.sort(function (a, b) {
        var x = a.key, y = b.key;
        var r = sort === "number" ? x - y : x < y ? -1 : x > y ? 1 : 0;
        return down ? -r : r;
      });
      rows.forEach(function (r) { body.appendChild(r.row); });
    });
  });
});
)";

// What the page's policy allows the script by: 'sha256-' and the Base64 of
// the SHA-256 of kScript's bytes. A test recomputes it from the script, so
// a change to the one without the other fails.
constexpr std::string_view kScriptSource = "'sha256-DQnPPetHXw9BHfb9krm86W0RlRQ9c9UgeiMpyWQH8xs='";

}  // namespace

void ApplySgr(std::string_view parameters, ConsoleColors* c) {
  size_t at = 0;
  for (;;) {
    const size_t end = std::min(parameters.find(';', at), parameters.size());
    const std::string_view p = parameters.substr(at, end - at);
    int n = 0;
    bool number = p.size() <= 3;
    for (char ch : p) {
      if (ch < '0' || ch > '9') number = false;
      n = n * 10 + (ch - '0');
    }
    if (number) {
      if (n == 0) {
        *c = ConsoleColors{};
      } else if (n == 1) {
        c->bold = true;
      } else if (n == 22) {
        c->bold = false;
      } else if (n >= 30 && n <= 37) {
        c->foreground = kAnsiToConsole[n - 30];
      } else if (n == 39) {
        c->foreground = 7;
      } else if (n >= 40 && n <= 47) {
        c->background = kAnsiToConsole[n - 40];
      } else if (n == 49) {
        c->background = 0;
      } else if (n >= 90 && n <= 97) {
        c->foreground = kAnsiToConsole[n - 90] + 8;
      } else if (n >= 100 && n <= 107) {
        c->background = kAnsiToConsole[n - 100] + 8;
      }
    }
    if (end >= parameters.size()) break;
    at = end + 1;
  }
}

PageColors PageColorsOf(const Settings& s) {
  ConsoleColors base;
  ApplySgr(s.ansi_background, &base);
  ApplySgr("0;1;" + s.ansi_frame_color, &base);
  PageColors colors{base, base, base};
  ApplySgr(s.ansi_text_color, &colors.text);
  ApplySgr(s.ansi_highlight_color, &colors.highlight);
  return colors;
}

std::string_view ConsoleColorHex(int color) { return kPalette[color & 15]; }

std::string HtmlText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  AppendEscaped(out, utf8, false);
  return out;
}

std::string_view PageScript() { return kScript; }

std::string PageScriptSource() { return std::string(kScriptSource); }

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
  page += kStyle;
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
  AppendNameCell(row, r.name_source != NameSource::kNone ? r.name : NotFoundColumn(settings_));
  p << "</td><td class=\"t date\">"sv << TableDate(r.oldest) << "</td><td class=\"t bytes\">"sv;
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
  page += "<script>" + std::string(kScript) + "</script>\n</body>\n</html>\n";
  file_.Write(page);
  page.clear();
  others_.clear();
}

}  // namespace quorvel
