// SPDX-License-Identifier: MIT
// The one line the program adds on standard error when a file operation
// fails: "quorvel: cannot VERB PATH: REASON".
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

struct Console;

/// Writes "quorvel: cannot `verb` `path`: strerror(`error`)" and a line end
/// to standard error through the screen, which places it so that it never
/// splits or adds a line of the screen (Console::WriteErrorLine).
void WarnCannot(Console& screen, std::string_view verb, std::string_view path, int error);

/// The same line with a reason of its own where no errno tells it ("no
/// such user").
void WarnCannot(Console& screen, std::string_view verb, std::string_view path,
                std::string_view reason);

/// Writes "quorvel: not using `path`: `reason`" and a line end: a file of
/// the configuration that the program will not take ("owned by ftn, not
/// root").
void WarnNotUsing(Console& screen, std::string_view path, std::string_view reason);

/// The run's failures that do not end it (a log that cannot be appended
/// to, a directory that cannot be listed, a missing configuration): each
/// names its file once a run, and any of them makes the exit code 1.
struct Warnings {
  explicit Warnings(Console& screen) : Warnings(screen, false) {}
  /// Warnings that keep their lines instead of writing them: the monitoring
  /// check, which tells them in a line of its own, and tests that look at
  /// what was told.
  static Warnings Kept(Console& screen) { return Warnings(screen, true); }
  /// WarnCannot, unless `path` was named with `verb` before in this run.
  void Cannot(std::string_view verb, const std::string& path, int error);
  /// The same with a reason of its own ("a link that ftn owns").
  void Cannot(std::string_view verb, const std::string& path, const std::string& reason);
  /// WarnNotUsing, once for `path` in this run.
  void NotUsing(const std::string& path, std::string_view reason);
  bool any() const { return !named.empty(); }

  Console& screen;
  std::set<std::string> named;  // verb and path
  /// Kept instead of written: "cannot VERB PATH: REASON", in the order
  /// they happened.
  const bool keep_only;
  std::vector<std::string> kept;

 private:
  Warnings(Console& screen, bool keep) : screen(screen), keep_only(keep) {}
};

/// "cannot `verb` `path`: strerror(`error`)".
std::string CannotText(std::string_view verb, std::string_view path, int error);

}  // namespace quorvel
