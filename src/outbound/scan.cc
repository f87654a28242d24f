// STUB: to be written.
#include "outbound/scan.h"

namespace quorvel {
ScanResult ScanZoneArea(Scanner&, size_t) { return {}; }
}  // namespace quorvel
