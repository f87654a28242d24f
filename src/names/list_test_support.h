// SPDX-License-Identifier: MIT
// Helpers for the name-lookup tests: list files opened through a counter.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "names/name_sources.h"
#include "platform/line_reader.h"

namespace quorvel::test {

/// Opens list files for real and counts how often each path was opened.
struct OpenCounter {
  std::map<std::string, int> opens;

  int total() const {
    int n = 0;
    for (const auto& [path, count] : opens) n += count;
    return n;
  }

  LineReaderOpener opener() {
    return [this](const std::string& path, LineReader* reader) {
      ++opens[path];
      return reader->Open(path);
    };
  }
};

/// `field` (at most 31 characters) filled with blanks to the 31 columns of
/// a name.
inline std::string Column(const std::string& field) {
  EXPECT_LE(field.size(), 31u) << field;
  std::string text = field;
  text.resize(31, ' ');
  return text;
}

}  // namespace quorvel::test
