// SPDX-License-Identifier: MIT
#include "names/name_sources.h"

#include "names/name_index.h"

namespace quorvel {

NameSources::NameSources(const Settings& s, AddressSet h, Console& c, Warnings& w,
                         LineReaderOpener open, NameSearches search)
    : settings(s),
      held(std::move(h)),
      console(c),
      warnings(w),
      open_list(std::move(open)),
      searches(search) {}

NameSources::~NameSources() = default;

std::string_view NameSourceText(NameSource source) {
  switch (source) {
    case NameSource::kNone: return "";
    case NameSource::kTable: return "table";
    case NameSource::kNodelist: return "nodelist";
    case NameSource::kPointlist: return "pointlist";
  }
  return "";
}

}  // namespace quorvel
