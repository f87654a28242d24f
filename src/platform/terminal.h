// SPDX-License-Identifier: MIT
// The terminal taken whole for a view that stays on it: keys read as they
// are typed, the screen drawn at set places, the terminal's size and its
// resizing, and the terminal given back as it was on every way out.
#pragma once

#include <termios.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

/// Whether standard input and standard output are both a terminal and
/// TERM is not "dumb": what a view that reads keys and draws needs.
bool StandardStreamsAreTerminal();

/// Whether colours may be drawn (NO_COLOR unset or empty).
bool ColorsWanted();

/// What a full-screen view writes as it gives the terminal back: its own
/// colours, the cursor, the screen that was there before.
inline constexpr char kLeaveFullScreen[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

struct TerminalSize {
  int rows = 24;
  int columns = 80;
};

/// The size of the terminal on standard output; 24 by 80 when it does not
/// tell.
TerminalSize QueryTerminalSize();

/// The terminal on standard input and output, taken for a full-screen
/// view: no echo, no line editing, no signals from keys (Ctrl-C arrives as
/// a key), the alternate screen, no cursor; SIGWINCH is read as an event.
/// The destructor gives the terminal its mode, screen, cursor and colours
/// back; a signal that ends the process does the same (signals.h).
class FullScreenTerminal {
 public:
  /// Takes the terminal; nullptr when its mode cannot be read or set.
  static std::unique_ptr<FullScreenTerminal> Take();
  ~FullScreenTerminal();
  FullScreenTerminal(const FullScreenTerminal&) = delete;
  FullScreenTerminal& operator=(const FullScreenTerminal&) = delete;

  /// Writes `bytes` to standard output whole (a write that fails loses the
  /// rest of this drawing only).
  void Show(std::string_view bytes);
  /// The bytes that wait on standard input, asked when WaitReadable found
  /// it readable; `closed` becomes true when there were none: the terminal
  /// has hung up.
  std::string ReadInput(bool* closed);
  /// Whether the terminal was resized since the last call.
  bool TakeResize();

  /// What to wait on: standard input and the resize events.
  int input_fd() const { return 0; }
  int resize_fd() const { return resize_fd_; }

 private:
  FullScreenTerminal(const termios& saved, int resize_fd);
  termios saved_;
  int resize_fd_;
};

/// Waits until one of `fds` can be read or `timeout_ms` have passed
/// (below 0: no limit); gives for each whether it can be read. A signal
/// that interrupts the wait gives all false.
std::vector<bool> WaitReadable(const std::vector<int>& fds, int timeout_ms);

}  // namespace quorvel
