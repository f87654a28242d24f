// SPDX-License-Identifier: MIT
// The folders' include rules, checked on every build's test run: each
// file of a folder below src/ includes only the folders its row allows,
// so that, say, a names file that includes the report fails here instead of
// compiling quietly.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace quorvel::test {
namespace {

namespace fs = std::filesystem;

struct Room {
  /// The folders whose headers its files may include (its own always).
  std::set<std::string> uses;
  /// Headers of those folders it may include, when only some are allowed
  /// (tally, names and log take outbound's types only).
  std::set<std::string> only;
  /// Whether its files may do I/O (system headers for files and streams).
  bool io = true;
};

/// The table of the house's rooms.
const std::map<std::string, Room>& Rooms() {
  static const std::map<std::string, Room> rooms = {
      {"base", {{}, {}, true}},
      {"text", {{}, {}, false}},
      {"platform", {{"text"}, {}, true}},
      {"config", {{"base", "platform"}, {}, true}},
      {"outbound", {{"base", "config", "platform"}, {}, true}},
      {"tally", {{"base", "outbound"}, {"outbound/entry.h"}, false}},
      {"names", {{"base", "config", "outbound", "platform", "text"}, {"outbound/entry.h"}, true}},
      {"log", {{"base", "config", "outbound", "platform"}, {"outbound/entry.h"}, true}},
      {"report", {{"base", "config", "outbound", "names", "log", "platform", "text"}, {}, true}},
      {"feeds",
       {{"base", "config", "outbound", "names", "log", "report", "platform", "text"}, {}, true}},
      {"view", {{"platform", "text"}, {"platform/console.h"}, false}},
      {"run",
       {{"base", "config", "outbound", "tally", "names", "log", "report", "feeds", "view",
         "platform", "text"},
        {},
        true}},
  };
  return rooms;
}

/// System headers through which a file reads or writes.
bool IsIoHeader(const std::string& header) {
  static const std::set<std::string> io = {
      "cstdio", "stdio.h", "fstream", "iostream", "filesystem", "unistd.h", "fcntl.h", "dirent.h",
  };
  return io.count(header) > 0 || header.rfind("sys/", 0) == 0;
}

bool IsTestFile(const std::string& name) {
  return name.find("_test.cc") != std::string::npos || name.find("test_") != std::string::npos;
}

/// What breaks the rules in the file `name` of folder `room`, one line each;
/// `text` is the file's content.
std::vector<std::string> Violations(const std::string& room, const std::string& name,
                                    const std::string& text) {
  std::vector<std::string> found;
  auto rule = Rooms().find(room);
  if (rule == Rooms().end()) return {room + "/" + name + ": a folder the rules do not know"};
  const bool test = IsTestFile(name);
  size_t at = 0;
  while ((at = text.find("#include ", at)) != std::string::npos) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    at = end;
    const char open = line.size() > 9 ? line[9] : ' ';
    const std::string header = line.substr(10, line.find_first_of("\">", 10) - 10);
    const std::string where = room + "/" + name + ": " + line;
    if (open == '<') {
      if (!rule->second.io && !test && IsIoHeader(header)) found.push_back(where + " (no I/O)");
      continue;
    }
    const std::string folder = header.substr(0, header.find('/'));
    if (folder == room) continue;
    if (test && folder == "support") continue;
    if (!rule->second.uses.count(folder)) {
      found.push_back(where);
    } else if (!rule->second.only.empty() && !rule->second.only.count(header) &&
               std::any_of(rule->second.only.begin(), rule->second.only.end(),
                           [&](const std::string& h) { return h.rfind(folder + "/", 0) == 0; })) {
      found.push_back(where + " (types only)");
    }
  }
  return found;
}

TEST(IncludeRules, EveryFolderIncludesOnlyWhatItMayUse) {
  std::vector<std::string> found;
  int files = 0;
  for (const fs::directory_entry& folder : fs::directory_iterator(SourcePath("src"))) {
    if (!folder.is_directory()) continue;
    const std::string room = folder.path().filename().string();
    for (const fs::directory_entry& file : fs::directory_iterator(folder.path())) {
      const std::string name = file.path().filename().string();
      if (!file.is_regular_file()) continue;
      ++files;
      for (std::string& v : Violations(room, name, ReadFile(file.path().string())))
        found.push_back(std::move(v));
    }
  }
  EXPECT_GT(files, 50);
  EXPECT_EQ(found, std::vector<std::string>{});
}

TEST(IncludeRules, TheCheckCatchesEachKindOfBreach) {
  const struct {
    const char* room;
    const char* name;
    const char* text;
    size_t breaches;
  } cases[] = {
      {"names", "nodelist.cc", "#include \"report/rows.h\"\n", 1},
      {"log", "log_writer.cc", "#include \"report/columns.h\"\n", 1},
      {"platform", "console.h", "#include \"config/settings.h\"\n", 1},
      {"config", "settings.h", "#include \"outbound/entry.h\"\n", 1},
      {"tally", "tally.cc", "#include <cstdio>\n#include \"platform/line_reader.h\"\n", 2},
      {"text", "cp437.cc", "#include <unistd.h>\n#include \"platform/console.h\"\n", 2},
      {"platform", "standard_console.cc", "#include \"text/screen_text.h\"\n", 0},
      {"tally", "tally.cc", "#include \"outbound/scan.h\"\n", 1},
      {"names", "nodelist.cc", "#include \"outbound/scan.h\"\n", 1},
      {"outbound", "scan.cc", "#include \"tally/tally.h\"\n", 1},
      {"nowhere", "a.cc", "", 1},
      {"names", "nodelist.cc", "#include \"outbound/entry.h\"\n#include <cstdio>\n", 0},
      {"tally", "tally_test.cc", "#include <ostream>\n#include \"support/fixture.h\"\n", 0},
      {"report", "rows.cc", "#include \"names/name_sources.h\"\n#include \"log/log_writer.h\"\n",
       0},
      {"report", "rows.cc", "#include \"feeds/queue_report.h\"\n", 1},
      {"feeds", "json_report.cc", "#include \"report/columns.h\"\n", 0},
      {"log", "log_writer.cc", "#include \"feeds/report_text.h\"\n", 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Violations(c.room, c.name, c.text).size(), c.breaches) << c.room << " " << c.text;
}

}  // namespace
}  // namespace quorvel::test
