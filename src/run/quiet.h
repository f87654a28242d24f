// SPDX-License-Identifier: MIT
// A screen that shows nothing and a timing that never waits: for the
// monitoring check and the configuration dump, which write one answer and
// must not pause (no nodelist second, no tone, no waiting frames).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/timing.h"

namespace quorvel {

/// Takes everything and shows nothing; its cursor stays in column 1. A
/// line meant for standard error is kept, for the caller to tell.
struct QuietConsole : Console {
  void Clear() override {}
  void SetColor(int) override {}
  void Write(std::string_view) override {}
  void LineEnd() override {}
  int Column() const override { return 1; }
  int Row() const override { return 1; }
  void MoveToColumn(int) override {}
  bool LineHasText() const override { return false; }
  void Flush() override {}
  bool IsTerminal() const override { return false; }
  void Bell() override {}
  void WriteErrorLine(std::string_view line) override { error_lines.emplace_back(line); }

  std::vector<std::string> error_lines;  // each with its "\n"
};

struct NoWaiting : Timing {
  void Tone(int, int) override {}
  void Wait(int) override {}
};

}  // namespace quorvel
