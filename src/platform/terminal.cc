// SPDX-License-Identifier: MIT
#include "platform/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/regular_file.h"
#include "platform/signals.h"

namespace quorvel {
namespace {

/// Enters the alternate screen, hides the cursor and clears.
constexpr char kEnterFullScreen[] = "\x1b[?1049h\x1b[?25l\x1b[H\x1b[2J";

/// The terminal's bytes, written whole; a failed write is passed over, as
/// the terminal has no other place to tell it.
void Write(std::string_view bytes) { WriteAll(STDOUT_FILENO, bytes.data(), bytes.size()); }

}  // namespace

bool StandardStreamsAreTerminal() {
  const char* term = getenv("TERM");
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && !(term && strcmp(term, "dumb") == 0);
}

bool ColorsWanted() {
  const char* no_color = getenv("NO_COLOR");
  return !(no_color && *no_color);
}

TerminalSize QueryTerminalSize() {
  winsize size{};
  TerminalSize shown;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    shown.rows = size.ws_row;
    shown.columns = size.ws_col;
  }
  return shown;
}

std::unique_ptr<FullScreenTerminal> FullScreenTerminal::Take() {
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return nullptr;
  // The resize signal is read from a descriptor, never handled.
  sigset_t resize;
  sigemptyset(&resize);
  sigaddset(&resize, SIGWINCH);
  if (sigprocmask(SIG_BLOCK, &resize, nullptr) != 0) return nullptr;
  const int resize_fd = signalfd(-1, &resize, SFD_NONBLOCK | SFD_CLOEXEC);
  if (resize_fd < 0) return nullptr;
  termios keys = saved;
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  keys.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
  keys.c_cc[VMIN] = 0;
  keys.c_cc[VTIME] = 0;
  // From here on a signal that ends the process gives the terminal back.
  RestoreTerminalOnSignal(&saved);
  if (tcsetattr(STDIN_FILENO, TCSANOW, &keys) != 0) {
    RestoreTerminalOnSignal(nullptr);
    close(resize_fd);
    return nullptr;
  }
  Write(kEnterFullScreen);
  return std::unique_ptr<FullScreenTerminal>(new FullScreenTerminal(saved, resize_fd));
}

FullScreenTerminal::FullScreenTerminal(const termios& saved, int resize_fd)
    : saved_(saved), resize_fd_(resize_fd) {}

FullScreenTerminal::~FullScreenTerminal() {
  Write(kLeaveFullScreen);
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  RestoreTerminalOnSignal(nullptr);
  close(resize_fd_);
}

void FullScreenTerminal::Show(std::string_view bytes) { Write(bytes); }

std::string FullScreenTerminal::ReadInput(bool* closed) {
  std::string input;
  char buffer[256];
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) {
      input.append(buffer, static_cast<size_t>(n));
      if (static_cast<size_t>(n) == sizeof buffer) continue;
      break;
    }
    // Asked when the terminal could be read: nothing at all to read (or
    // EIO) means it has hung up.
    if (input.empty() && (n == 0 || errno != EAGAIN)) *closed = true;
    break;
  }
  return input;
}

bool FullScreenTerminal::TakeResize() {
  bool resized = false;
  signalfd_siginfo info;
  while (read(resize_fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) resized = true;
  return resized;
}

std::vector<bool> WaitReadable(const std::vector<int>& fds, int timeout_ms) {
  std::vector<pollfd> polled;
  for (int fd : fds) polled.push_back({fd, POLLIN, 0});
  std::vector<bool> readable(fds.size(), false);
  if (poll(polled.data(), polled.size(), timeout_ms) <= 0) return readable;
  for (size_t i = 0; i < fds.size(); ++i)
    readable[i] = fds[i] >= 0 && (polled[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  return readable;
}

}  // namespace quorvel
