// SPDX-License-Identifier: MIT
#include "feeds/monitoring_check.h"

#include <algorithm>
#include <limits>
#include <set>
#include <string_view>

#include "base/fido_address.h"

namespace quorvel {
namespace {

/// At most this many addresses are named per reason; the rest are counted.
constexpr size_t kNamed = 3;

const char* StateWord(CheckState state) {
  switch (state) {
    case CheckState::kOk: return "OK";
    case CheckState::kWarning: return "WARNING";
    case CheckState::kCritical: return "CRITICAL";
    case CheckState::kUnknown: break;
  }
  return "UNKNOWN";
}

/// "1 address" or "N addresses" (the same for files).
std::string Count(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

/// The separator of the summary's parts.
constexpr std::string_view kApart = " / ";

/// One reason of the state: how many addresses, what they do, and the
/// worst few of them. An address named under a worse reason (`named`) is
/// left out, and a reason left with none is not told.
void AddReason(std::string& summary, std::vector<CheckAddress> addresses, const std::string& what,
               std::set<std::string>& named) {
  std::erase_if(addresses, [&](const CheckAddress& a) { return named.count(a.address) != 0; });
  if (addresses.empty()) return;
  std::stable_sort(addresses.begin(), addresses.end(),
                   [](const CheckAddress& a, const CheckAddress& b) {
                     if (a.days != b.days) return a.days > b.days;
                     return a.bytes > b.bytes;
                   });
  if (!summary.empty()) summary += kApart;
  summary +=
      Count(static_cast<int64_t>(addresses.size()), "address", "addresses") + " " + what + ": ";
  for (size_t i = 0; i < addresses.size() && i < kNamed; ++i) {
    summary += (i ? ", " : "") + addresses[i].address;
    if (!addresses[i].note.empty()) summary += " (" + addresses[i].note + ")";
  }
  if (addresses.size() > kNamed)
    summary += " and " + std::to_string(addresses.size() - kNamed) + " more";
  for (const CheckAddress& a : addresses) named.insert(a.address);
}

/// One figure: 'label'=value[UOM];[warn];[crit];[min];[max]. A threshold
/// of 0 means any value above 0 is outside it.
std::string Figure(const char* label, int64_t value, const char* unit, const std::string& warn,
                   const std::string& crit) {
  return std::string("'") + label + "'=" + std::to_string(value) + unit + ";" + warn + ";" + crit +
         ";0";
}

std::string Threshold(bool on, int64_t value) { return on ? std::to_string(value) : ""; }

/// A mailer's session text as the summary names it: printable ASCII, the
/// rest "?" (a remote's error text reaches the try file).
std::string SessionText(std::string_view text) {
  std::string shown(text);
  for (char& c : shown)
    if (c < 0x20 || c > 0x7e) c = '?';
  return shown;
}

/// The summary may hold paths: it stays one line and holds no "|", which
/// would begin the figures.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '|' || c == '\n' || c == '\r') c = '?';
  return text;
}

}  // namespace

int64_t CriticalDays(const Settings& s) {
  if (s.check_critical_days > 0) return s.check_critical_days;
  if (s.max_age <= 0) return 0;
  return s.max_age > std::numeric_limits<int64_t>::max() / 2 ? std::numeric_limits<int64_t>::max()
                                                             : 2 * s.max_age;
}

void CheckWriter::BeginZoneArea(const ZoneAreaRecord& area) {
  ++figures_.zone_areas;
  if (!area.zone) figures_.absent.push_back(area.path);
}

void CheckWriter::Row(const AddressRecord& row) {
  CheckFigures& f = figures_;
  // Ages are waiting ages: a flow file that a tosser renews keeps its
  // bundles' age.
  const CheckAddress address{AddressString(row.address), row.waiting_days, row.bytes, {}};
  ++f.addresses;
  f.files += row.files;
  f.bytes += row.bytes;
  f.oldest_days = std::max(f.oldest_days, row.waiting_days);
  const int64_t critical = CriticalDays(settings_);
  if (critical > 0 && row.waiting_days > critical) f.critical.push_back(address);
  if (row.stale) f.stale.push_back(address);
  if (row.oversize) f.oversize.push_back(address);
  // Mail waits for a link that cannot be reached.
  CheckAddress link = address;
  if (row.last_try) link.note = SessionText(row.last_try->text);
  if (row.failing) f.failing.push_back(link);
  if (row.held) f.held.push_back(link);
  Other(row);
}

void CheckWriter::Other(const AddressRecord& other) {
  const CheckAddress address{AddressString(other.address), other.waiting_days, other.bytes, {}};
  if (other.busy_stale) figures_.busy_stale.push_back(address);
  if (other.missing_count > 0) figures_.missing.push_back(address);
}

void CheckWriter::EndRun(const RunSummary& run) {
  for (const UnconfiguredZoneArea& a : run.unconfigured) figures_.unconfigured.push_back(a.path);
}

CheckState StateOf(const CheckFigures& f) {
  if (f.absent.size() == static_cast<size_t>(f.zone_areas)) return CheckState::kUnknown;
  if (!f.critical.empty() || !f.busy_stale.empty()) return CheckState::kCritical;
  if (!f.stale.empty() || !f.oversize.empty() || !f.missing.empty() || !f.failing.empty() ||
      !f.held.empty() || !f.unconfigured.empty())
    return CheckState::kWarning;
  return CheckState::kOk;
}

std::string CheckLine(const CheckFigures& f, const Settings& s) {
  if (f.zone_areas == 0) return UnknownCheckLine({"no zone area is configured (zonepath)"});
  if (StateOf(f) == CheckState::kUnknown)
    return UnknownCheckLine({"no zone area directory exists: " + f.absent.front()});
  const int64_t critical = CriticalDays(s);
  // The reasons worst first, each address under the first that names it.
  std::string reasons;
  std::set<std::string> named;
  AddReason(reasons, f.critical, "waiting longer than " + Count(critical, "day", "days"), named);
  AddReason(reasons, f.busy_stale,
            "locked longer than " + Count(s.busy_stale_hours, "hour", "hours"), named);
  AddReason(reasons, f.stale, "waiting longer than " + Count(s.max_age, "day", "days"), named);
  AddReason(reasons, f.failing, "with mail whose calls fail", named);
  AddReason(reasons, f.held, "with mail on hold", named);
  AddReason(reasons, f.oversize, "above the size limit", named);
  AddReason(reasons, f.missing, "listing files that are gone", named);
  for (const std::string& dir : f.unconfigured)
    reasons += (reasons.empty() ? "" : std::string(kApart)) + "mail waits in " + dir +
               ", which no zone area covers";
  std::string summary;
  if (f.addresses == 0) {
    summary = "nothing waits";
  } else {
    summary = Count(f.addresses, "address", "addresses") + ", " + Count(f.files, "file", "files") +
              ", " + std::to_string(f.bytes) + " B waiting, the oldest for " +
              Count(f.oldest_days, "day", "days");
  }
  if (!reasons.empty()) summary = reasons + std::string(kApart) + summary;
  for (const std::string& path : f.absent) summary += std::string(kApart) + "no directory " + path;

  const bool sizes = s.max_size_node > 0 || s.max_size_nonode > 0;
  const bool locks = s.busy_stale_hours > 0;
  const std::string perfdata =
      Figure("addresses", f.addresses, "", "", "") + " " + Figure("files", f.files, "", "", "") +
      " " + Figure("bytes", f.bytes, "B", "", "") + " " +
      Figure("oldest_days", f.oldest_days, "", Threshold(s.max_age > 0, s.max_age),
             Threshold(critical > 0, critical)) +
      " " +
      Figure("stale", static_cast<int64_t>(f.stale.size()), "", Threshold(s.max_age > 0, 0), "") +
      " " +
      Figure("oversize", static_cast<int64_t>(f.oversize.size()), "", Threshold(sizes, 0), "") +
      " " + Figure("missing", static_cast<int64_t>(f.missing.size()), "", "0", "") + " " +
      Figure("busy_stale", static_cast<int64_t>(f.busy_stale.size()), "", "", Threshold(locks, 0)) +
      " " + Figure("held", static_cast<int64_t>(f.held.size()), "", "0", "") + " " +
      Figure("failing", static_cast<int64_t>(f.failing.size()), "", "0", "");
  return std::string("QUORVEL ") + StateWord(StateOf(f)) + " - " + OneLine(summary) + " | " +
         perfdata;
}

std::string UnknownCheckLine(const std::vector<std::string>& reasons) {
  std::string summary = reasons.empty() ? "the outbound could not be read" : reasons.front();
  if (reasons.size() > 1)
    summary += " (and " +
               Count(static_cast<int64_t>(reasons.size() - 1), "more failure", "more failures") +
               ")";
  return std::string("QUORVEL ") + StateWord(CheckState::kUnknown) + " - " + OneLine(summary);
}

}  // namespace quorvel
