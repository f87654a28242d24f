// SPDX-License-Identifier: MIT
#include "feeds/page_assets.h"

namespace quorvel {
namespace {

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

std::string_view PageStyle() { return kStyle; }

std::string_view PageScript() { return kScript; }

std::string PageScriptSource() { return std::string(kScriptSource); }

}  // namespace quorvel
