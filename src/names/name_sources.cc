// STUB: to be written.
#include "names/name_sources.h"

namespace quorvel {
struct NodelistIndex {};
struct PointlistIndex {};
NameSources::NameSources(const Settings& s, Console& c, ListOpener open)
    : settings(s), console(c), open_list(std::move(open)) {}
NameSources::~NameSources() = default;
}  // namespace quorvel
