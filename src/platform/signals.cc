// SPDX-License-Identifier: MIT
#include "platform/signals.h"

#include <limits.h>
#include <unistd.h>

#include <cstring>

#include "platform/terminal.h"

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
termios terminal_mode;
volatile sig_atomic_t restore_terminal = 0;

/// The signals whose default action ends the process and that come from
/// outside (a user, the kernel's limits, a timer): the run ends at once.
/// The real-time signals are added where they are used, since their
/// numbers are known only at run time. SIGPIPE and SIGXFSZ are ignored.
constexpr int kEndingSignals[] = {
    SIGINT,    SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2,
    SIGALRM,   SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

/// The signals of a fault in the program itself: the temporary files go,
/// then the signal is raised again with its default action (a core dump
/// where the system makes one).
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

void RemoveNotedFiles() {
  for (Slot& slot : slots)
    if (slot.used) unlink(slot.path);
  if (reset_colors) {
    static const char kReset[] = "\x1b[0m";
    ssize_t ignored = write(STDOUT_FILENO, kReset, sizeof kReset - 1);
    (void)ignored;
  }
  if (restore_terminal) {
    ssize_t ignored = write(STDOUT_FILENO, kLeaveFullScreen, sizeof kLeaveFullScreen - 1);
    (void)ignored;
    tcsetattr(STDIN_FILENO, TCSANOW, &terminal_mode);
  }
}

extern "C" void EndOnSignal(int signal) {
  RemoveNotedFiles();
  _exit(128 + signal);
}

extern "C" void EndOnFault(int signal) {
  RemoveNotedFiles();
  // The default action came back as the handler was entered.
  raise(signal);
}

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kEndingSignals) sigaddset(&set, s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&set, s);
  return set;
}

}  // namespace

void InstallSignalHandlers() {
  struct sigaction end {};
  end.sa_handler = EndOnSignal;
  // While one ending signal is handled, the others wait.
  end.sa_mask = EndingSignals();
  for (int s : kEndingSignals) sigaction(s, &end, nullptr);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaction(s, &end, nullptr);
  struct sigaction fault {};
  fault.sa_handler = EndOnFault;
  fault.sa_mask = EndingSignals();
  fault.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int s : kFaultSignals) sigaction(s, &fault, nullptr);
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

void RestoreTerminalOnSignal(const termios* mode) {
  // The mode is in place before the handler may look at it.
  SignalHold hold;
  if (mode) terminal_mode = *mode;
  restore_terminal = mode ? 1 : 0;
}

}  // namespace quorvel
