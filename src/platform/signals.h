// SPDX-License-Identifier: MIT
// Ending the run on a signal (SIGINT, SIGTERM, SIGHUP and every other one
// whose default action ends the process) without leaving temporary files
// behind or the terminal in the table's colour.
//
// This is the program's one process-wide state: a signal handler cannot be
// handed the run's context, so the few temporary paths it must remove and
// whether the terminal needs its colours back live here, in fixed storage
// that the handler reads with async-signal-safe calls only.
#pragma once

#include <signal.h>
#include <termios.h>

namespace quorvel {

/// SIGINT, SIGTERM, SIGHUP and every other signal whose default action
/// ends the process (SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
/// SIGVTALRM, SIGPROF, SIGIO, the real-time signals) remove every noted
/// temporary file, give a coloured terminal SGR 0 and end the process with
/// 128 plus the signal's number. The fault signals (SIGSEGV, SIGBUS,
/// SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP) do the same, then are raised
/// again with their default action. SIGPIPE and SIGXFSZ are ignored: a
/// closed pipe or a full file size gives a failed write, not a dead
/// process.
void InstallSignalHandlers();

/// While it lives, the ending signals (not the faults) wait, so that a
/// temporary file and its note (or a rename and the note's removal) happen
/// as one.
struct SignalHold {
  SignalHold();
  ~SignalHold();
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  sigset_t previous_;
};

/// Notes a temporary file for the handler to remove; gives its slot, or -1
/// when the path is too long or every slot is taken (the file is then not
/// removed on a signal). Call it under a SignalHold.
int NoteTemporaryFile(const char* path);

/// Forgets the note in `slot` (nothing for -1).
void ForgetTemporaryFile(int slot);

/// Whether the handler writes SGR 0 to standard output: set when the
/// console draws in colours on a terminal.
void ResetColorsOnSignal(bool reset);

/// While a full-screen view holds the terminal: the mode the handler gives
/// standard input back, after kLeaveFullScreen (terminal.h) on standard
/// output; nullptr when the view has given it back itself.
void RestoreTerminalOnSignal(const termios* mode);

}  // namespace quorvel
