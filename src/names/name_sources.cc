// SPDX-License-Identifier: MIT
#include "names/name_sources.h"

#include "names/name_index.h"

namespace quorvel {

NameSources::NameSources(const Settings& s, Console& c, LineReaderOpener open)
    : settings(s), console(c), open_list(std::move(open)) {}

NameSources::~NameSources() = default;

}  // namespace quorvel
