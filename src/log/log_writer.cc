#include "log/log_writer.h"

#include <string>

#include "platform/console.h"
#include "platform/text_file.h"

namespace quorvel {
namespace {

// The mailer's log fills its date and time with blanks, not zeros.
std::string TwoColumns(int value) {
  std::string digits = std::to_string(value);
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), ' ');
  return digits;
}

}  // namespace

const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "Mai", "Jun",
                                     "Jul", "Aug", "Sep", "Okt", "Nov", "Dec"};

std::string LogLine(const LocalTime& time, std::string_view text) {
  const char* month = time.month >= 1 && time.month <= 12 ? kMonthNames[time.month - 1] : "???";
  std::string line = "* " + TwoColumns(time.day) + " " + month + " " + TwoColumns(time.hour) +
                     ":" + TwoColumns(time.minute) + ":" + TwoColumns(time.second) +
                     " QUORVEL ";
  line += text;
  line += "\r\n";
  return line;
}

void LogWriter(const LogContext& log, std::string_view text) {
  const std::string line = LogLine(log.start_time, text);
  if (log.settings.log_file.empty()) {
    // No log file: the line goes to the screen where the cursor stands.
    log.console.Write(std::string_view(line).substr(0, line.size() - 2));
    log.console.LineEnd();
    return;
  }
  // A log that cannot be opened loses this line only; the next one tries again.
  AppendLine(log.settings.log_file, line);
}

void OversizeNotice(const LogContext& log, const OutboundEntry& entry) {
  if (!log.log_oversize) return;
  const FidoAddress& a = entry.address;
  const int64_t limit = a.point == 0 ? log.settings.max_size_node : log.settings.max_size_nonode;
  if (entry.bytes <= limit) return;
  LogWriter(log, "Outbound of " + std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" +
                     std::to_string(a.node) + "." + std::to_string(a.point) +
                     " to big: " + std::to_string(entry.bytes));
}

void TotalsNotice(const LogContext& log, const RunTotals& totals) {
  LogWriter(log, "Outboundpath contains " + std::to_string(totals.bytes) + " Bytes ");
  LogWriter(log, "Outboundpath contains " + std::to_string(totals.files) + " Files ");
}

}  // namespace quorvel
