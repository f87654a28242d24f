// SPDX-License-Identifier: MIT
#include "platform/standard_console.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quorvel {
namespace {

using Ops = std::function<void(Console&)>;

// Written after a console's output, so that a reader knows it has it all.
constexpr std::string_view kSentinel = "\x02-end-\x03";

/// Reads `fd` until the sentinel arrives (or the writer goes away) and
/// gives what came before it. The poll limit only keeps a broken console
/// from hanging the test.
std::string ReadUntilSentinel(int fd) {
  std::string got;
  for (;;) {
    size_t at = got.find(kSentinel);
    if (at != std::string::npos) return got.substr(0, at);
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20000) <= 0) break;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  ADD_FAILURE() << "no end mark after: " << got;
  return got;
}

/// A pseudo-terminal in raw mode, so that its master gives the bytes as
/// written (no LF to CR LF translation).
struct Pty {
  Pty() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
      ADD_FAILURE() << "openpty failed";
      return;
    }
    termios t;
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
  }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  int master = -1;
  int slave = -1;
};

/// What a TerminalConsole on a pseudo-terminal sends for `ops`.
std::string TerminalBytes(const Ops& ops, bool utf8, bool color) {
  Pty pty;
  FILE* out = fdopen(dup(pty.slave), "w");
  {
    TerminalConsole console(out, utf8, color);
    ops(console);
  }
  fclose(out);
  EXPECT_EQ(static_cast<ssize_t>(kSentinel.size()),
            write(pty.slave, kSentinel.data(), kSentinel.size()));
  return ReadUntilSentinel(pty.master);
}

/// What a PlainConsole writes into a file for `ops`, destroyed at the end.
std::string PlainBytes(const Ops& ops, bool utf8) {
  FILE* f = tmpfile();
  {
    PlainConsole console(f, utf8);
    ops(console);
  }
  std::string got;
  rewind(f);
  for (int c; (c = fgetc(f)) != EOF;) got += static_cast<char>(c);
  fclose(f);
  return got;
}

struct ConsoleCase {
  const char* what;
  Ops ops;
  std::string expected;
  bool utf8 = false;
  bool color = true;
};

TEST(TerminalConsole, Bytes) {
  const ConsoleCase cases[] = {
      {"clear", [](Console& c) { c.Clear(); }, "\x1b[H\x1b[2J"},
      {"the sixteen colours, 7 as the terminal's default",
       [](Console& c) {
         for (int i = 0; i < 16; ++i) c.SetColor(i);
       },
       "\x1b[30m\x1b[34m\x1b[32m\x1b[36m\x1b[31m\x1b[35m\x1b[33m\x1b[0m"
       "\x1b[90m\x1b[94m\x1b[92m\x1b[96m\x1b[91m\x1b[95m\x1b[93m\x1b[97m"},
      {"no colour outside 0..15",
       [](Console& c) {
         c.SetColor(16);
         c.SetColor(-1);
       },
       ""},
      {"without colour no colour sequence",
       [](Console& c) {
         c.SetColor(12);
         c.Write("x");
         c.SetColor(7);
       },
       "x", false, false},
      {"text and line end",
       [](Console& c) {
         c.Write("ab");
         c.LineEnd();
         c.Write("c");
       },
       "ab\nc"},
      {"cursor moves are CR and a forward move",
       [](Console& c) {
         c.MoveToColumn(5);
         c.MoveToColumn(1);
         c.MoveToColumn(0);
         c.MoveToColumn(80);
       },
       "\r\x1b[4C\r\r\x1b[79C"},
      {"bell", [](Console& c) { c.Bell(); }, "\a"},
      {"code page 437 as UTF-8", [](Console& c) { c.Write("\xC9\xCD\xBB a\x81"); },
       "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 a\xC3\xBC", true},
      {"code page 437 raw", [](Console& c) { c.Write("\xC9\xCD\xBB a\x81"); }, "\xC9\xCD\xBB a\x81",
       false},
      {"escape sequences are never converted",
       [](Console& c) {
         c.Clear();
         c.SetColor(15);
       },
       "\x1b[H\x1b[2J\x1b[97m", true},
  };
  for (const ConsoleCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, TerminalBytes(c.ops, c.utf8, c.color));
  }
}

TEST(TerminalConsole, Cursor) {
  FILE* sink = fopen("/dev/null", "w");
  ASSERT_TRUE(sink);
  {
    TerminalConsole c(sink, true, true);
    EXPECT_TRUE(c.IsTerminal());
    c.Write("ab\xC4");  // one column per code-page-437 character
    EXPECT_EQ(4, c.Column());
    c.MoveToColumn(10);
    EXPECT_EQ(10, c.Column());
    c.MoveToColumn(0);
    EXPECT_EQ(10, c.Column());
    c.LineEnd();
    EXPECT_EQ(1, c.Column());
    EXPECT_EQ(2, c.Row());
    c.Clear();
    EXPECT_EQ(1, c.Column());
    EXPECT_EQ(1, c.Row());
  }
  fclose(sink);
}

TEST(PlainConsole, LinesAsTheyFinallyStand) {
  const ConsoleCase cases[] = {
      {"nothing written", [](Console&) {}, ""},
      {"an empty line", [](Console& c) { c.LineEnd(); }, "\n"},
      {"overwrite after a cursor move",
       [](Console& c) {
         c.Write("abcdef");
         c.MoveToColumn(3);
         c.Write("XY");
         c.LineEnd();
       },
       "abXYef\n"},
      {"a spinner leaves only its last character",
       [](Console& c) {
         c.Write("Scanning ");
         for (const char* mark : {"|", "/", "-", "\\", "|", "/"}) {
           c.MoveToColumn(10);
           c.Write(mark);
         }
         c.LineEnd();
       },
       "Scanning /\n"},
      {"a move past the end fills with blanks",
       [](Console& c) {
         c.Write("ab");
         c.MoveToColumn(5);
         c.Write("x");
         c.LineEnd();
       },
       "ab  x\n"},
      {"a move to column 0 is ignored",
       [](Console& c) {
         c.Write("ab");
         c.MoveToColumn(0);
         c.Write("c");
         c.LineEnd();
       },
       "abc\n"},
      {"an overwrite that runs past the end",
       [](Console& c) {
         c.Write("abc");
         c.MoveToColumn(2);
         c.Write("WXYZ");
         c.LineEnd();
       },
       "aWXYZ\n"},
      {"no escape sequence, no bell",
       [](Console& c) {
         c.Clear();
         c.SetColor(12);
         c.Write("red");
         c.Bell();
         c.SetColor(7);
         c.LineEnd();
       },
       "red\n"},
      {"an unfinished line is printed at the end",
       [](Console& c) {
         c.Write("a");
         c.LineEnd();
         c.Write("tail");
       },
       "a\ntail\n"},
      {"code page 437 as UTF-8",
       [](Console& c) {
         c.Write("\xC9\xCD\xBB");
         c.LineEnd();
       },
       "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\n", true},
      {"an overwrite inside a line of multi-byte characters",
       [](Console& c) {
         c.Write("\xC9\xCD\xCD\xCD\xBB");
         c.MoveToColumn(2);
         c.Write("a\xB3");
         c.MoveToColumn(7);
         c.Write("\xC3\xBC");
         c.LineEnd();
       },
       "\xE2\x95\x94"
       "a\xE2\x94\x82\xE2\x95\x90\xE2\x95\x97 \xC3\xBC\n",
       true},
      {"an overwrite of the last multi-byte characters and past them",
       [](Console& c) {
         c.Write("ab\xC9\xCD\xBB");
         c.MoveToColumn(4);
         c.Write("\x01xy");
         c.LineEnd();
       },
       "ab\xE2\x95\x94\xE2\x98\xBAxy\n", true},
      {"code page 437 raw",
       [](Console& c) {
         c.Write("\xC9\xCD\xBB");
         c.LineEnd();
       },
       "\xC9\xCD\xBB\n", false},
  };
  for (const ConsoleCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, PlainBytes(c.ops, c.utf8));
  }
}

TEST(PlainConsole, FlushDoesNotPrintAnUnfinishedLine) {
  FILE* f = tmpfile();
  ASSERT_TRUE(f);
  auto size = [&] {
    fflush(f);
    return ftell(f);
  };
  {
    PlainConsole c(f, false);
    EXPECT_FALSE(c.IsTerminal());
    c.Write("Loading .");
    c.Flush();
    EXPECT_EQ(0, size());
    EXPECT_EQ(10, c.Column());
    c.LineEnd();
    EXPECT_EQ(10, size());
    EXPECT_EQ(2, c.Row());
    c.Write("x");
  }
  EXPECT_EQ(12, size());
  fclose(f);
}

/// What a console gives when standard error goes to the same place as the
/// screen (`together`: one pipe, or one pseudo-terminal for the terminal
/// console) or apart (a pipe of its own): the bytes of the screen's place,
/// and those of standard error's own pipe.
struct Streams {
  std::string screen;
  std::string err;
};

Streams StreamsOf(const Ops& ops, bool terminal, bool together) {
  Pty pty;
  int screen_pipe[2], err_pipe[2];
  EXPECT_EQ(0, pipe(screen_pipe));
  EXPECT_EQ(0, pipe(err_pipe));
  const int screen_fd = terminal ? pty.slave : screen_pipe[1];
  FILE* out = fdopen(dup(screen_fd), "w");
  FILE* err = fdopen(dup(together ? screen_fd : err_pipe[1]), "w");
  {
    const ErrorStream stream{err, together};
    std::unique_ptr<Console> console;
    if (terminal)
      console = std::make_unique<TerminalConsole>(out, false, false, stream);
    else
      console = std::make_unique<PlainConsole>(out, false, stream);
    ops(*console);
  }
  fclose(out);
  fclose(err);
  Streams got;
  for (int fd : {screen_fd, err_pipe[1]})
    EXPECT_EQ(static_cast<ssize_t>(kSentinel.size()),
              write(fd, kSentinel.data(), kSentinel.size()));
  got.screen = ReadUntilSentinel(terminal ? pty.master : screen_pipe[0]);
  got.err = ReadUntilSentinel(err_pipe[0]);
  for (int fd : {screen_pipe[0], screen_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
  return got;
}

// A line on standard error never splits or adds a line of the screen: in
// one place with the screen it comes after the screen's line has ended,
// apart it goes at once and the screen's bytes are those without it.
TEST(ErrorLines, NeverSplitOrAddAScreenLine) {
  const std::string kLine = "quorvel: cannot append to q.log: Permission denied\n";
  struct Case {
    const char* what;
    Ops ops;
    std::string plain;     // the screen alone, on a pipe
    std::string together;  // screen and standard error in one pipe
    std::string terminal;  // both on one terminal
  };
  const Case cases[] = {
      {"during a row",
       [&](Console& c) {
         c.Write("| 2:241/10.0");
         c.WriteErrorLine(kLine);
         c.Write(" Hub");
         c.LineEnd();
         c.Write("| next");
         c.LineEnd();
       },
       "| 2:241/10.0 Hub\n| next\n", "| 2:241/10.0 Hub\n" + kLine + "| next\n",
       "| 2:241/10.0 Hub\n" + kLine + "| next\n"},
      {"a spinner mark that the row overwrites",
       [&](Console& c) {
         c.Write("\\");
         c.MoveToColumn(1);
         c.WriteErrorLine(kLine);
         c.Write("| row");
         c.LineEnd();
       },
       "| row\n", "| row\n" + kLine, "\\\r| row\n" + kLine},
      {"at the start of a line, after the lines that ended",
       [&](Console& c) {
         c.Write("a");
         c.LineEnd();
         c.WriteErrorLine(kLine);
         c.Write("b");
         c.LineEnd();
       },
       "a\nb\n", "a\n" + kLine + "b\n", "a\n" + kLine + "b\n"},
      {"the run ends on an unfinished line: it is ended first",
       [&](Console& c) {
         c.Write("- Fileaccess denied");
         c.MoveToColumn(1);
         c.WriteErrorLine(kLine);
       },
       "- Fileaccess denied\n", "- Fileaccess denied\n" + kLine, "- Fileaccess denied\r\n" + kLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Streams apart = StreamsOf(c.ops, false, false);
    EXPECT_EQ(apart.screen, c.plain);
    EXPECT_EQ(apart.err, kLine);
    const Streams together = StreamsOf(c.ops, false, true);
    EXPECT_EQ(together.screen, c.together);
    EXPECT_EQ(together.err, "");
    const Streams terminal = StreamsOf(c.ops, true, true);
    EXPECT_EQ(terminal.screen, c.terminal);
  }
}

TEST(ErrorLines, ApartTheLineGoesAtOnce) {
  for (bool together : {false, true}) {
    SCOPED_TRACE(together ? "together: it waits for the line's end" : "apart: at once");
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    ASSERT_TRUE(out && err);
    auto size = [](FILE* f) {
      struct stat st {};
      fstat(fileno(f), &st);
      return st.st_size;
    };
    {
      PlainConsole c(out, false, ErrorStream{err, together});
      c.Write("row");
      c.WriteErrorLine("m\n");
      EXPECT_EQ(size(err), together ? 0 : 2);
      c.LineEnd();
      EXPECT_EQ(size(err), 2);
      // Together, what the screen ended went out before the line.
      if (together) {
        EXPECT_EQ(size(out), 4);
      }
    }
    fclose(out);
    fclose(err);
  }
}

TEST(SamePlace, OnePipeOneFileOrOneTerminal) {
  int a[2], b[2];
  ASSERT_EQ(0, pipe(a));
  ASSERT_EQ(0, pipe(b));
  const int a_again = dup(a[1]);
  EXPECT_TRUE(SamePlace(a[1], a_again));
  EXPECT_FALSE(SamePlace(a[1], b[1]));
  FILE* f = tmpfile();
  FILE* g = tmpfile();
  const int f_again = dup(fileno(f));
  EXPECT_TRUE(SamePlace(fileno(f), f_again));
  EXPECT_FALSE(SamePlace(fileno(f), fileno(g)));
  EXPECT_FALSE(SamePlace(fileno(f), a[1]));
  Pty pty;
  Pty other;
  const int reopened = dup(pty.slave);
  EXPECT_TRUE(SamePlace(pty.slave, reopened));
  EXPECT_FALSE(SamePlace(pty.slave, other.slave));
  for (int fd : {a[0], a[1], b[0], b[1], a_again, f_again, reopened}) close(fd);
  fclose(f);
  fclose(g);
}

/// Runs MakeStandardConsole in a child whose standard output is `out_fd`,
/// with TERM and NO_COLOR as given (nullptr: unset). Gives what the child
/// wrote and whether it chose the terminal console.
std::string StandardConsoleBytes(int out_fd, int read_fd, const char* term, const char* no_color,
                                 bool* terminal) {
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out_fd, STDOUT_FILENO);
    auto set = [](const char* name, const char* value) {
      if (value)
        setenv(name, value, 1);
      else
        unsetenv(name);
    };
    set("TERM", term);
    set("NO_COLOR", no_color);
    setenv("LC_ALL", "C", 1);
    bool is_terminal;
    {
      std::unique_ptr<Console> c = MakeStandardConsole(LocaleIsUtf8());
      is_terminal = c->IsTerminal();
      c->Clear();
      c->SetColor(12);
      c->Write("x");
      c->MoveToColumn(1);
      c->Write("y");
      c->LineEnd();
      c->SetColor(7);
    }
    fflush(stdout);
    ssize_t n = write(STDOUT_FILENO, kSentinel.data(), kSentinel.size());
    _exit(n == static_cast<ssize_t>(kSentinel.size()) ? (is_terminal ? 10 : 11) : 1);
  }
  std::string got = ReadUntilSentinel(read_fd);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  int code = WEXITSTATUS(status);
  EXPECT_TRUE(code == 10 || code == 11) << code;
  *terminal = code == 10;
  return got;
}

TEST(MakeStandardConsole, ChoosesByStandardOutput) {
  struct Case {
    const char* what;
    bool pty;
    const char* term;
    const char* no_color;
    bool terminal;
    std::string expected;
  };
  const Case cases[] = {
      {"a terminal", true, "xterm", nullptr, true, "\x1b[H\x1b[2J\x1b[91mx\ry\n\x1b[0m"},
      {"a terminal without TERM", true, nullptr, nullptr, true,
       "\x1b[H\x1b[2J\x1b[91mx\ry\n\x1b[0m"},
      {"NO_COLOR set", true, "xterm", "1", true, "\x1b[H\x1b[2Jx\ry\n"},
      {"NO_COLOR empty counts as unset", true, "xterm", "", true,
       "\x1b[H\x1b[2J\x1b[91mx\ry\n\x1b[0m"},
      {"a dumb terminal", true, "dumb", nullptr, false, "y\n"},
      {"a pipe", false, "xterm", nullptr, false, "y\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool terminal = !c.terminal;
    std::string got;
    if (c.pty) {
      Pty pty;
      got = StandardConsoleBytes(pty.slave, pty.master, c.term, c.no_color, &terminal);
    } else {
      int fds[2];
      ASSERT_EQ(0, pipe(fds));
      got = StandardConsoleBytes(fds[1], fds[0], c.term, c.no_color, &terminal);
      close(fds[0]);
      close(fds[1]);
    }
    EXPECT_EQ(c.terminal, terminal);
    EXPECT_EQ(c.expected, got);
  }
}

}  // namespace
}  // namespace quorvel
