// SPDX-License-Identifier: MIT
// The lines a run tells on standard error, kept for the reports that say
// whether the run saw the whole outbound.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace quorvel {

/// A console that passes everything to `screen` and keeps the text of each
/// line meant for standard error, without its "quorvel: " and its line end.
/// A line that tells of input the run could not read ("cannot list DIR",
/// "cannot read PATH") counts as lost input: the picture is incomplete.
struct ToldLines : Console {
  explicit ToldLines(Console& screen) : screen(screen) {}
  void Clear() override { screen.Clear(); }
  void SetColor(int color) override { screen.SetColor(color); }
  void Write(std::string_view text) override { screen.Write(text); }
  void LineEnd() override { screen.LineEnd(); }
  int Column() const override { return screen.Column(); }
  int Row() const override { return screen.Row(); }
  void MoveToColumn(int column) override { screen.MoveToColumn(column); }
  bool LineHasText() const override { return screen.LineHasText(); }
  void Flush() override { screen.Flush(); }
  void WriteOutLines() override { screen.WriteOutLines(); }
  int End() override { return screen.End(); }
  bool IsTerminal() const override { return screen.IsTerminal(); }
  void Bell() override { screen.Bell(); }
  bool ShowsUtf8() const override { return screen.ShowsUtf8(); }
  void WriteErrorLine(std::string_view line) override;

  Console& screen;
  std::vector<std::string> lines;
  size_t lost_input = 0;
};

}  // namespace quorvel
