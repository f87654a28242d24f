// SPDX-License-Identifier: MIT
#include "platform/signals.h"

#include <limits.h>
#include <unistd.h>

#include <cstring>

namespace quorvel {
namespace {

// The display files, the JSON report and a web page: a few at a time.
constexpr int kSlots = 8;

struct Slot {
  volatile sig_atomic_t used;
  char path[PATH_MAX];
};

Slot slots[kSlots];
volatile sig_atomic_t reset_colors = 0;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void EndOnSignal(int signal) {
  for (Slot& slot : slots)
    if (slot.used) unlink(slot.path);
  if (reset_colors) {
    static const char kReset[] = "\x1b[0m";
    ssize_t ignored = write(STDOUT_FILENO, kReset, sizeof kReset - 1);
    (void)ignored;
  }
  _exit(128 + signal);
}

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kEndingSignals) sigaddset(&set, s);
  return set;
}

}  // namespace

void InstallSignalHandlers() {
  struct sigaction end {};
  end.sa_handler = EndOnSignal;
  // While one ending signal is handled, the others wait.
  end.sa_mask = EndingSignals();
  for (int s : kEndingSignals) sigaction(s, &end, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

SignalHold::SignalHold() {
  sigset_t set = EndingSignals();
  sigprocmask(SIG_BLOCK, &set, &previous_);
}

SignalHold::~SignalHold() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

int NoteTemporaryFile(const char* path) {
  size_t length = strlen(path);
  if (length >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (slots[i].used) continue;
    memcpy(slots[i].path, path, length + 1);
    slots[i].used = 1;
    return i;
  }
  return -1;
}

void ForgetTemporaryFile(int slot) {
  if (slot >= 0 && slot < kSlots) slots[slot].used = 0;
}

void ResetColorsOnSignal(bool reset) { reset_colors = reset ? 1 : 0; }

}  // namespace quorvel
