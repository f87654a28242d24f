// STUB: to be written.
#include "config/config_reader.h"

namespace quorvel {
std::string TrimBlanks(std::string_view text) { return std::string(text); }
int32_t TextToNumber(std::string_view) { return 0; }
OpenResult ReadConfiguration(const std::string& path, Console&, Timing&, Settings*) {
  LineReader r;
  return r.Open(path);
}
void ApplyConfigurationLine(std::string_view, Console&, Timing&, Settings*) {}
}  // namespace quorvel
