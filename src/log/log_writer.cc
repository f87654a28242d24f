// STUB: to be written.
#include "log/log_writer.h"

namespace quorvel {
void TotalsNotice(const LogContext&, const RunTotals&) {}
}  // namespace quorvel
