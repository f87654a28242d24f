// SPDX-License-Identifier: MIT
// Every file a run writes for others to read: the two display files and
// the extras (the JSON report, the web page, ...). Each is a replacement
// file: made ready before the header, so that a target that cannot be
// written is known before anything is shown, and put in place only when
// the run's table is complete.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "platform/replacement_file.h"

namespace quorvel {

struct Console;
struct Timing;

/// Argument 1 of a run: "ohne" (also "OHNE" and "Ohne") for the screen
/// only, any other the display files' name without its extension.
struct OutputName {
  bool screen_only = true;
  std::string base;  // empty for the screen only
};
OutputName ParseOutputName(std::string_view argument);

class OutputSet {
 public:
  explicit OutputSet(OutputName name) : name_(std::move(name)) {}
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;

  const OutputName& name() const { return name_; }
  bool display_files() const { return !name_.screen_only; }
  std::string AsciiName() const { return name_.base + ".ASC"; }
  std::string AnsiName() const { return name_.base + ".ANS"; }
  ReplacementFile& ascii() { return ascii_; }
  ReplacementFile& ansi() { return ansi_; }

  /// Names an extra output file; its number for Extra().
  size_t AddExtra(std::string path);
  /// The extra's file, or nullptr when it could not be made ready: the run
  /// goes on without it.
  ReplacementFile* Extra(size_t number);

  /// Makes every file ready. A display file that cannot be made ready ends
  /// the run: the failure message on the screen, a line "quorvel: cannot
  /// create PATH: REASON" for each target that failed, the tone, no
  /// temporary file left, and false. An extra that cannot be made ready
  /// gets its line and is left out; the run goes on.
  bool Create(Console& screen, Timing& timing);

  /// Puts every file in place, the display files first and both of them
  /// completely written before either is renamed. When a display file
  /// cannot be written its line goes to standard error, the previous
  /// display files and extras stay, and the result is false; an extra that
  /// cannot be written gets its line and leaves its previous file.
  bool Commit(Console& screen);

  /// Whether an extra could not be made ready or written.
  bool extra_failed() const { return extra_failed_; }

 private:
  struct ExtraFile {
    std::string path;
    ReplacementFile file;
    bool ready = false;
  };
  void DiscardAll();

  OutputName name_;
  ReplacementFile ascii_;
  ReplacementFile ansi_;
  std::deque<ExtraFile> extras_;
  bool extra_failed_ = false;
};

}  // namespace quorvel
