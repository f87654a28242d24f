// SPDX-License-Identifier: MIT
#include "platform/warning.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/memory_console.h"

namespace quorvel {
namespace {

/// Notes at each flush whether the error stream already held anything.
struct OrderConsole : MemoryConsole {
  explicit OrderConsole(FILE* e) : err(e) {}
  void Flush() override {
    MemoryConsole::Flush();
    if (ftell(err) > 0) flushed_after_message = true;
  }
  FILE* err;
  bool flushed_after_message = false;
};

struct ErrStream {
  ErrStream() : file(open_memstream(&data, &size)) {}
  ~ErrStream() {
    fclose(file);
    free(data);
  }
  std::string Text() {
    fflush(file);
    return std::string(data, size);
  }
  char* data = nullptr;
  size_t size = 0;
  FILE* file;
};

TEST(WarnCannot, EndsTheScreensLineAndFlushesItBeforeTheMessage) {
  struct Case {
    const char* what;
    bool write_first;
    bool back_to_column_1;  // the waiting frames leave the cursor there
    int rows_after;
  };
  const Case cases[] = {
      {"at the start of a line", false, false, 1},
      {"after text", true, false, 2},
      {"after a frame, cursor moved back", true, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ErrStream err;
    OrderConsole screen(err.file);
    if (c.write_first) screen.Write("| Fileaccess denied");
    if (c.back_to_column_1) screen.MoveToColumn(1);
    WarnCannot(screen, "read", "out/00f1000a.flo", EACCES, err.file);
    EXPECT_EQ(err.Text(), "quorvel: cannot read out/00f1000a.flo: Permission denied\n");
    EXPECT_EQ(screen.Row(), c.rows_after);
    EXPECT_EQ(screen.Column(), 1);
    EXPECT_GE(screen.flushes, 1);
    EXPECT_FALSE(screen.flushed_after_message);
  }
}

}  // namespace
}  // namespace quorvel
