// SPDX-License-Identifier: MIT
#include "report/html_report.h"

#include <cstdio>
#include <random>

#include "base/version.h"
#include "platform/cp437.h"
#include "report/columns.h"

namespace quorvel {
namespace {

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

/// A code-page-437 text of the table (a name, a caption) for the page.
std::string PageText(std::string_view cp437) { return HtmlText(Cp437TextToUtf8(cp437)); }

std::string TrimmedBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::string ColorRule(std::string_view selector, const ConsoleColors& c) {
  return std::string(selector) + " { color: " + std::string(ConsoleColorHex(c.shown())) +
         "; background: " + std::string(ConsoleColorHex(c.background)) + "; }\n";
}

/// "2026-12-24 10:32" of a local time, for reading; the ISO form goes into
/// the tooltip.
std::string ShortTime(const LocalTime& t) {
  const std::string iso = IsoLocalTime(t);
  return iso.substr(0, 10) + " " + iso.substr(11, 5);
}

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

std::string Plural(int64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

/// A sortable cell: its text as the display files show it, its sort key.
std::string Cell(std::string_view css_class, std::string_view key, std::string_view text) {
  return "<td class=\"" + std::string(css_class) + "\" data-key=\"" + std::string(key) + "\">" +
         std::string(text) + "</td>";
}

/// What the row's address waits for and what will not go, in words, with
/// the details in the tooltip; empty spans are left out.
std::string NotesCell(const JsonEntry& e, const Settings& settings) {
  std::vector<std::string> parts;
  auto add = [&](std::string_view css_class, const std::string& text, const std::string& title) {
    std::string span = "<span class=\"" + std::string(css_class) + "\"";
    if (!title.empty()) span += " title=\"" + title + "\"";
    parts.push_back(span + ">" + text + "</span>");
  };
  if (!e.flavours.empty()) {
    std::string names;
    std::string previous;
    for (char f : e.flavours) {
      const std::string name = FlavourName(f);
      if (name == previous) continue;  // "f" and "o" are both normal
      if (!names.empty()) names += ", ";
      names += name;
      previous = name;
    }
    add("flavours", names, "");
  }
  if (e.busy || e.call) {
    std::string text = e.busy ? "busy" : "calling";
    std::string title;
    if (e.busy_since) {
      text += " since " + ShortTime(*e.busy_since);
      title = IsoLocalTime(*e.busy_since);
    }
    if (e.busy_stale)
      text += " (left behind: older than " + std::to_string(settings.busy_stale_hours) + " h)";
    add(e.busy_stale ? "busy stale" : "busy", text, title);
  }
  if (e.hold_until)
    add("hold", "on hold until " + ShortTime(*e.hold_until), IsoLocalTime(*e.hold_until));
  if (e.last_try) {
    const TryNote& t = *e.last_try;
    add("try",
        "last try: " + HtmlText(PathText(t.text)) + " (" + std::to_string(t.good) + " good, " +
            std::to_string(t.failed) + " failed)",
        e.last_try_at ? IsoLocalTime(*e.last_try_at) : "");
  }
  if (e.missing_count > 0) {
    std::string title;
    for (const std::string& path : e.missing) title += HtmlText(PathText(path)) + "&#10;";
    if (e.missing_count > static_cast<int64_t>(e.missing.size())) title += "…";
    add("missing", Plural(e.missing_count, "listed file missing", "listed files missing"), title);
  }
  if (e.stale) add("stale", "waiting more than " + std::to_string(settings.max_age) + " days", "");
  if (e.oversize) add("oversize", "oversize", "");
  std::string cell = "<td class=\"notes t\">";
  for (size_t i = 0; i < parts.size(); ++i) cell += (i ? " · " : "") + parts[i];
  return cell + "</td>";
}

/// The kinds of the row's files, for the row's tooltip.
std::string KindsTitle(const ItemKinds& k) {
  auto kind = [](std::string_view label, const KindCount& c) {
    return std::string(label) + ": " + Plural(c.files, "file", "files") + ", " +
           Plural(c.bytes, "byte", "bytes");
  };
  return kind("netmail", k.netmail) + "; " + kind("echomail", k.echomail) + "; " +
         kind("files", k.files) + "; requests: " + std::to_string(k.requests);
}

std::string Row(const JsonEntry& e, const Settings& settings) {
  const FidoAddress& a = e.address;
  char key[32];
  std::snprintf(key, sizeof key, "%05u.%05u.%05u.%05u", a.zone, a.net, a.node, a.point);
  const std::string name = e.name_found ? e.name : NotFoundColumn(settings);
  // A name from the nodelist or a pointlist stands out, as on the screen.
  const bool listed = e.name_found && e.name_source != "table";
  const std::string date = RightAligned(e.oldest.day, 2) + "." + RightAligned(e.oldest.month, 2) +
                           "." + RightAligned(e.oldest.year, 4);
  char date_key[16];
  std::snprintf(date_key, sizeof date_key, "%04u%02u%02u", e.oldest.year, e.oldest.month,
                e.oldest.day);
  std::string row = "<tr title=\"" + KindsTitle(e.kinds) + "\">";
  row += Cell("t address", key, PageText(AddressText(a)));
  row += Cell(listed ? "h name" : "f name", HtmlText(Cp437TextToUtf8(TrimmedBlanks(name))),
              PageText(name));
  row += Cell("t date", date_key, date);
  row += Cell("t bytes", std::to_string(e.bytes), RightAligned(e.bytes, 8));
  row += Cell("t files", std::to_string(e.files), RightAligned(e.files, 5));
  row += NotesCell(e, settings);
  return row + "</tr>\n";
}

/// The addresses that wait without a row (all they list is gone, or only a
/// lock or a try file stands there), below the table; nothing when none.
std::string OthersTable(const JsonReport& report, const Settings& settings) {
  std::string rows;
  for (const JsonZoneArea& area : report.zone_areas)
    for (const JsonEntry& e : area.others)
      rows += "<tr><td class=\"t address\">" + PageText(AddressText(e.address)) + "</td>" +
              NotesCell(e, settings) + "</tr>\n";
  if (rows.empty()) return "";
  return "<table id=\"others\">\n<thead><tr><th colspan=\"2\" class=\"h\">Waiting without a "
         "row: nothing they list is there</th></tr></thead>\n<tbody>\n" +
         rows + "</tbody>\n</table>\n";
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
)";

// Sorts the rows of every zone area by the clicked column, again reversed;
// the zone areas keep their order and their bars.
constexpr std::string_view kScript = R"(document.documentElement.classList.add("js");
var heads = document.querySelectorAll("thead th[data-sort]");
heads.forEach(function (th, col) {
  th.addEventListener("click", function () {
    var down = th.getAttribute("aria-sort") === "ascending";
    heads.forEach(function (h) { h.removeAttribute("aria-sort"); });
    th.setAttribute("aria-sort", down ? "descending" : "ascending");
    document.querySelectorAll("tbody.rows").forEach(function (body) {
      var rows = Array.prototype.slice.call(body.rows);
      rows.sort(function (a, b) {
        var x = a.cells[col].dataset.key, y = b.cells[col].dataset.key;
        var r = th.dataset.sort === "number" ? x - y : x < y ? -1 : x > y ? 1 : 0;
        return down ? -r : r;
      });
      rows.forEach(function (r) { body.appendChild(r); });
    });
  });
});
)";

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
  for (char ch : utf8) {
    const unsigned char b = static_cast<unsigned char>(ch);
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        if (b < 32)
          out += kControlGlyphs[b];
        else if (b == 127)
          out += "⌂";
        else
          out += ch;
    }
  }
  return out;
}

std::string HtmlReportText(const JsonReport& report, const Settings& settings) {
  const PageColors colors = PageColorsOf(settings);
  const std::string version(kQuorvelVersion);
  // The one script of the page runs by this nonce; none that a text could
  // bring in would, and nothing may be loaded from anywhere.
  std::random_device random;
  char nonce[40];
  std::snprintf(nonce, sizeof nonce, "%08x%08x%08x%08x", random(), random(), random(), random());

  std::string page;
  page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  page += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
          "style-src 'unsafe-inline'; script-src 'nonce-" + std::string(nonce) +
          "'; base-uri 'none'; form-action 'none'\">\n";
  page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  page += "<meta name=\"generator\" content=\"Quorvel " + HtmlText(version) + "\">\n";
  page += "<title>Binkley Style Outbound Viewer: Quorvel</title>\n<style>\n";
  page += "html, body { background: " + std::string(ConsoleColorHex(colors.frame.background)) +
          "; }\n";
  page += "table, th, td { border-color: " + std::string(ConsoleColorHex(colors.frame.shown())) +
          "; }\n";
  page += ColorRule(".f", colors.frame) + ColorRule(".t", colors.text) +
          ColorRule(".h", colors.highlight);
  page += kStyle;
  page += "</style>\n</head>\n<body class=\"f\">\n<table id=\"queue\">\n<thead>\n";
  page += "<tr class=\"title\"><th colspan=\"6\"><span class=\"t\">Binkley Style Outbound "
          "Viewer: </span><span class=\"h\">Quorvel</span>\n<span class=\"t\">***    Version " +
          HtmlText(version) + "    ***</span></th></tr>\n";
  page += "<tr class=\"heading\"><th class=\"t\" data-sort=\"text\">Node/Point</th>"
          "<th class=\"t\" data-sort=\"text\">Name</th>"
          "<th class=\"t\" data-sort=\"text\">Filedate</th>"
          "<th class=\"t\" data-sort=\"number\">Bytes</th>"
          "<th class=\"t\" data-sort=\"number\">Files</th>"
          "<th class=\"t\">Notes</th></tr>\n</thead>\n";
  for (const JsonZoneArea& area : report.zone_areas) {
    if (!area.bar) continue;
    page += "<tbody class=\"bar\"><tr><th colspan=\"6\" class=\"h\">" +
            PageText(FitToWidth(area.caption, 76)) + "</th></tr></tbody>\n";
    page += "<tbody class=\"rows\">\n";
    for (const JsonEntry& e : area.entries) page += Row(e, settings);
    page += "</tbody>\n";
  }
  page += "<tfoot>\n<tr class=\"totals\"><td colspan=\"6\"><span class=\"f\">  Whole bytes in "
          "outboundpath: </span><span class=\"t total-bytes\">" +
          RightAligned(report.totals.bytes, 10) +
          "</span><span class=\"f\"> / Whole files in ... : </span><span class=\"t "
          "total-files\">" +
          RightAligned(report.totals.files, 7) + "</span></td></tr>\n";
  page += "<tr class=\"version\"><td colspan=\"6\" class=\"t\"> Quorvel Version " +
          HtmlText(version) + "</td></tr>\n</tfoot>\n</table>\n";
  page += OthersTable(report, settings);
  page += "<p class=\"t started\">As of " + ShortTime(report.started) + " (" +
          IsoLocalTime(report.started) + "); " + Plural(RowBytes(report), "byte", "bytes") +
          " in all rows.</p>\n";
  page += "<script nonce=\"" + std::string(nonce) + "\">\n" + std::string(kScript) +
          "</script>\n</body>\n</html>\n";
  return page;
}

int WriteHtmlReport(ReplacementFile& file, const JsonReport& report, const Settings& settings) {
  file.Write(HtmlReportText(report, settings));
  if (!file.Commit()) return file.error();
  return 0;
}

}  // namespace quorvel
