// STUB: to be written.
#include "report/report.h"

namespace quorvel {
ReportOutputs::ReportOutputs(Console& s, const Settings& st, std::string name)
    : screen(s), settings(st), output_name(std::move(name)), files_in_use(output_name != "ohne") {}
bool BeginReport(ReportOutputs&, Timing&) { return true; }
void WriteOutboundBar(ReportOutputs&, std::string_view, size_t) {}
RowResult WriteEntryRow(ReportOutputs&, NameSources&, const LogContext&, OutboundEntry&) { return {}; }
bool EndReport(ReportOutputs&, const RunTotals&) { return true; }
}  // namespace quorvel
