// SPDX-License-Identifier: MIT
#include "feeds/notes_cell.h"

#include "feeds/html_text.h"
#include "feeds/report_text.h"

namespace quorvel {
namespace {

using namespace std::string_view_literals;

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

}  // namespace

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

}  // namespace quorvel
