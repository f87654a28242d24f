// SPDX-License-Identifier: MIT
#include "report/output_set.h"

#include <utility>
#include <vector>

#include "platform/console.h"
#include "platform/timing.h"
#include "platform/warning.h"

namespace quorvel {

OutputName ParseOutputName(std::string_view argument) {
  if (argument == "ohne" || argument == "OHNE" || argument == "Ohne") return {};
  return {false, std::string(argument)};
}

size_t OutputSet::AddExtra(std::string path) {
  extras_.emplace_back();
  extras_.back().path = std::move(path);
  return extras_.size() - 1;
}

ReplacementFile* OutputSet::Extra(size_t number) {
  ExtraFile& extra = extras_.at(number);
  return extra.ready ? &extra.file : nullptr;
}

void OutputSet::DiscardAll() {
  ascii_.Discard();
  ansi_.Discard();
  for (ExtraFile& extra : extras_) {
    extra.file.Discard();
    extra.ready = false;
  }
}

bool OutputSet::Create(Console& screen, Timing& timing) {
  // Each failure's path and reason.
  std::vector<std::pair<std::string, std::string>> failed;
  if (display_files()) {
    if (!ascii_.Create(AsciiName())) failed.emplace_back(AsciiName(), ascii_.reason());
    if (!ansi_.Create(AnsiName())) failed.emplace_back(AnsiName(), ansi_.reason());
  }
  const bool display_failed = !failed.empty();
  for (ExtraFile& extra : extras_) {
    extra.ready = extra.file.Create(extra.path);
    if (!extra.ready) {
      failed.emplace_back(extra.path, extra.file.reason());
      extra_failed_ = true;
    }
  }
  if (!display_failed) {
    for (const auto& [path, reason] : failed) WarnCannot(screen, "create", path, reason);
    return true;
  }
  // No half-made temporary file stays; the previous files are left as
  // they were.
  DiscardAll();
  screen.Write("Cannot open the Files " + AnsiName() + " and " + AsciiName() + " !? ");
  screen.LineEnd();
  screen.LineEnd();
  screen.Write("Program aborded, please check options !!");
  screen.LineEnd();
  screen.LineEnd();
  for (const auto& [path, reason] : failed) WarnCannot(screen, "create", path, reason);
  timing.Tone(2000, 500);
  return false;
}

bool OutputSet::Commit(Console& screen) {
  if (display_files()) {
    // A write that fails in one display file leaves both previous ones.
    const bool ascii_finished = ascii_.Finish();
    const bool ansi_finished = ansi_.Finish();
    if (!ascii_finished || !ansi_finished) {
      if (!ascii_finished) WarnCannot(screen, "write", AsciiName(), ascii_.error());
      if (!ansi_finished) WarnCannot(screen, "write", AnsiName(), ansi_.error());
      DiscardAll();
      return false;
    }
    if (!ascii_.Commit()) {
      WarnCannot(screen, "write", AsciiName(), ascii_.error());
      DiscardAll();
      return false;
    }
    if (!ansi_.Commit()) {
      WarnCannot(screen, "write", AnsiName(), ansi_.error());
      DiscardAll();
      return false;
    }
  }
  // The extras come after the display files, so that they never tell of a
  // run whose table did not come out.
  for (ExtraFile& extra : extras_) {
    if (!extra.ready) continue;
    if (!extra.file.Commit()) {
      WarnCannot(screen, "write", extra.path, extra.file.error());
      extra_failed_ = true;
    }
    extra.ready = false;
  }
  return true;
}

}  // namespace quorvel
