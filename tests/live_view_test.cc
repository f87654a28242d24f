// SPDX-License-Identifier: MIT
// --watch on a terminal of its own: the table follows the outbound, the
// terminal is given back as it was on every way out, nothing is written
// but the terminal, and without a terminal it refuses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/pty_run.h"

namespace quorvel::test {
namespace {

namespace fs = std::filesystem;

// Generous: a loaded machine may take long; nothing here is timed.
constexpr int kPatience = 30;
constexpr char kRowStart[] = "\x1b[1;1H";
// The table's bottom line on a UTF-8 screen: a drawing that holds it is
// complete.
constexpr char kBottom[] = "\u2558";

/// The rows of the drawing that begins at `from` in `bytes`, up to the next
/// drawing: each row's text without colours and clears.
std::map<int, std::string> RowsOf(const std::string& bytes, size_t from) {
  const size_t end = bytes.find(kRowStart, from + 1);
  const std::string drawing = bytes.substr(from, end == std::string::npos ? end : end - from);
  std::map<int, std::string> rows;
  int row = 0;
  for (size_t i = 0; i < drawing.size();) {
    if (drawing[i] != '\x1b') {
      rows[row] += drawing[i++];
      continue;
    }
    const size_t final = drawing.find_first_of("HKm", i);
    if (final == std::string::npos) break;
    if (drawing[final] == 'H') row = std::stoi(drawing.substr(i + 2));
    i = final + 1;
  }
  return rows;
}

/// The whole text of the last complete drawing (one that holds the table's
/// bottom line), rows joined by "\n"; empty when there is none.
std::string LastDrawing(const std::string& bytes) {
  size_t from = bytes.rfind(kRowStart);
  while (from != std::string::npos) {
    std::string text;
    for (const auto& [row, line] : RowsOf(bytes, from)) text += line + "\n";
    if (text.find(kBottom) != std::string::npos) return text;
    if (from == 0) break;
    from = bytes.rfind(kRowStart, from - 1);
  }
  return "";
}

/// Waits until the last complete drawing holds `text` (or, with `holds`
/// false, no longer holds it).
bool WaitForDrawing(PtyRun& run, const std::string& text, bool holds = true) {
  return run.WaitUntil(
      [&](const std::string& out) {
        const std::string drawing = LastDrawing(out);
        return !drawing.empty() && (drawing.find(text) != std::string::npos) == holds;
      },
      kPatience);
}

/// An outbound of zone 2 with a packet for 2:241/10 and a flow file for
/// 2:241/11 that lists one file.
struct Outbound {
  explicit Outbound(const std::string& extra_config = "") {
    WriteFile(dir.Path("quorvel.cfg"),
              "mainzone 2\r\nzonepath(outbound)name\"Zone 2\"end\r\n" + extra_config);
    WriteFile(dir.Path("outbound/00f1000a.out"), std::string(100, 'p'));
    WriteFile(dir.Path("files/bundle.zip"), std::string(300, 'z'));
    WriteFile(dir.Path("outbound/00f1000b.flo"), dir.Path("files/bundle.zip") + "\r\n");
    options.env = {"LC_ALL=C.UTF-8", "TERM=xterm"};
    options.unset = {"NO_COLOR", "QUORVEL_CONFIG"};
  }
  TempDir dir;
  RunOptions options;
};

/// The mode a new terminal starts in, as the kernel gives it.
termios NewTerminalMode() {
  int master = -1;
  int slave = -1;
  termios mode{};
  EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(tcgetattr(slave, &mode), 0);
  close(master);
  close(slave);
  return mode;
}

bool SameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

/// Every file below `root` with its size and modification time.
std::map<std::string, std::pair<uintmax_t, long long>> TreeOf(const std::string& root) {
  std::map<std::string, std::pair<uintmax_t, long long>> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    EXPECT_EQ(lstat(entry.path().c_str(), &st), 0);
    tree[entry.path().string()] = {entry.is_regular_file() ? st.st_size : 0, st.st_mtime};
  }
  return tree;
}

TEST(LiveView, ShowsAPacketAddedAndDropsTheRowOfAFlowFileRemoved) {
  Outbound o;
  PtyRun run({"--watch"}, o.dir.root, o.options, RunScreen::kCookedTerminal);
  ASSERT_TRUE(WaitForDrawing(run, "2:241/11.0")) << run.out;
  const std::string first = LastDrawing(run.out);
  EXPECT_NE(first.find("2:241/10.0"), std::string::npos) << first;
  EXPECT_EQ(first.find("2:241/12.0"), std::string::npos) << first;
  // The drawing's time on the first row, the run's title below it.
  EXPECT_TRUE(
      std::regex_search(first, std::regex("^[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\n\\* Quorvel")))
      << first;

  WriteFile(o.dir.Path("outbound/00f1000c.out"), std::string(50, 'p'));
  ASSERT_TRUE(WaitForDrawing(run, "2:241/12.0")) << run.out;

  ASSERT_EQ(unlink(o.dir.Path("outbound/00f1000b.flo").c_str()), 0);
  ASSERT_TRUE(WaitForDrawing(run, "2:241/11.0", false)) << run.out;
  const std::string last = LastDrawing(run.out);
  EXPECT_NE(last.find("2:241/10.0"), std::string::npos) << last;
  EXPECT_NE(last.find("2:241/12.0"), std::string::npos) << last;

  ASSERT_EQ(write(run.master, "q", 1), 1);
  const int status = run.Finish(kPatience);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A flow file that cannot be read now is not waited for: its row says so
// in its name's place, and shows it as it is once it can be read.
TEST(LiveView, ShowsALockedFlowFileInsteadOfWaitingForIt) {
  Outbound o;
  WriteFile(o.dir.Path("outbound/00f1000d.flo"), o.dir.Path("files/bundle.zip") + "\r\n");
  ASSERT_EQ(chmod(o.dir.Path("outbound/00f1000d.flo").c_str(), 0), 0);
  // Root passes every permission check: the view is run as nobody.
  if (RunningAsRoot()) {
    o.options.uid = kNobody;
    o.options.gid = kNogroup;
    o.options.program = ProgramCopy(o.dir.root);
    for (const auto& entry : fs::recursive_directory_iterator(o.dir.root))
      ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNogroup), 0);
    ASSERT_EQ(chown(o.dir.root.c_str(), kNobody, kNogroup), 0);
    ASSERT_EQ(chmod(o.dir.root.c_str(), 0755), 0);
  }
  PtyRun run({"--watch"}, o.dir.root, o.options, RunScreen::kCookedTerminal);
  const std::string locked = "2:241/13.0        -- locked --" + std::string(19, ' ') + "\u2502";
  ASSERT_TRUE(WaitForDrawing(run, locked)) << run.out;
  const std::string drawing = LastDrawing(run.out);
  EXPECT_NE(drawing.find("2:241/11.0"), std::string::npos) << "the walk went on";
  EXPECT_EQ(drawing.find("Fileaccess denied"), std::string::npos) << drawing;

  ASSERT_EQ(chmod(o.dir.Path("outbound/00f1000d.flo").c_str(), 0644), 0);
  ASSERT_TRUE(WaitForDrawing(run, "-- locked --", false)) << run.out;
  EXPECT_NE(LastDrawing(run.out).find("2:241/13.0"), std::string::npos);
}

// A point directory made after the start is watched from then on.
TEST(LiveView, FollowsAPointDirectoryMadeLater) {
  Outbound o;
  PtyRun run({"--watch"}, o.dir.root, o.options, RunScreen::kCookedTerminal);
  ASSERT_TRUE(WaitForDrawing(run, "2:241/11.0")) << run.out;
  MakeDirs(o.dir.Path("outbound/00f1000a.pnt"));
  // Its first file may come before its watch: the drawing lists it anew.
  WriteFile(o.dir.Path("outbound/00f1000a.pnt/00000007.out"), std::string(70, 'p'));
  ASSERT_TRUE(WaitForDrawing(run, "2:241/10.7")) << run.out;
  // The next one only its own watch tells.
  WriteFile(o.dir.Path("outbound/00f1000a.pnt/00000008.out"), std::string(80, 'p'));
  ASSERT_TRUE(WaitForDrawing(run, "2:241/10.8")) << run.out;
}

struct WayOut {
  const char* what;
  std::string keys;  // typed, or empty for the signal
  int signal_number;
  int exit_code;
};

// "q" and Ctrl-C end the view with 0, SIGTERM and SIGHUP with 128 plus the
// signal; each leaves the terminal in the mode it was in, its own colours,
// the cursor shown and the screen it had before.
TEST(LiveView, GivesTheTerminalBackOnEveryWayOut) {
  const WayOut ways[] = {
      {"q", "q", 0, 0},
      {"Ctrl-C", "\x03", 0, 0},
      {"SIGTERM", "", SIGTERM, 128 + SIGTERM},
      {"SIGHUP", "", SIGHUP, 128 + SIGHUP},
  };
  const termios before = NewTerminalMode();
  for (const WayOut& way : ways) {
    SCOPED_TRACE(way.what);
    Outbound o;
    PtyRun run({"--watch"}, o.dir.root, o.options, RunScreen::kCookedTerminal);
    // The terminal stays open here after the program has gone.
    const int slave = open(ptsname(run.master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    ASSERT_TRUE(WaitForDrawing(run, "2:241/11.0")) << run.out;
    termios during{};
    ASSERT_EQ(tcgetattr(slave, &during), 0);
    EXPECT_FALSE(SameMode(before, during));
    if (way.signal_number != 0)
      ASSERT_EQ(kill(run.pid, way.signal_number), 0);
    else
      ASSERT_EQ(write(run.master, way.keys.data(), way.keys.size()),
                static_cast<ssize_t>(way.keys.size()));
    const std::string leave = "\x1b[0m\x1b[?25h\x1b[?1049l";
    ASSERT_TRUE(run.WaitFor(leave, kPatience)) << run.out;
    // The terminal's end of output comes only once this test lets go of
    // it too: the program is waited for first.
    int status = 0;
    ASSERT_EQ(waitpid(run.pid, &status, 0), run.pid);
    run.pid = -1;
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), way.exit_code);
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_TRUE(SameMode(before, after));
    close(slave);
    run.Finish(kPatience);
    EXPECT_EQ(run.out.substr(run.out.size() - leave.size()), leave);
  }
}

// No log line, no display file, no extra; the outbound untouched.
TEST(LiveView, WritesNothingButTheTerminal) {
  Outbound o(
      "log_file binkd.log\r\njson_file queue.json\r\nhtml_file queue.html\r\n"
      "prom_file queue.prom\r\nmax_age 1\r\n");
  SetMtime(o.dir.Path("outbound/00f1000a.out"), NoonDaysBefore(30));
  const auto before = TreeOf(o.dir.root);
  {
    PtyRun run({"--watch", "-m"}, o.dir.root, o.options, RunScreen::kCookedTerminal);
    ASSERT_TRUE(WaitForDrawing(run, "2:241/11.0")) << run.out;
    ASSERT_EQ(write(run.master, "q", 1), 1);
    const int status = run.Finish(kPatience);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(run.out.find("Outboundpath contains"), std::string::npos);
  }
  EXPECT_EQ(TreeOf(o.dir.root), before);
}

// A failure stands in the status line, not on standard error; the view
// goes on.
TEST(LiveView, TellsFailuresInItsStatusLine) {
  Outbound o;
  ASSERT_EQ(unlink(o.dir.Path("quorvel.cfg").c_str()), 0);
  PtyRun run({"--watch"}, o.dir.root, o.options, RunScreen::kCookedTerminal);
  ASSERT_TRUE(run.WaitUntil(
      [](const std::string& out) {
        const size_t from = out.rfind(kRowStart);
        if (from == std::string::npos) return false;
        const auto rows = RowsOf(out, from);
        auto status = rows.find(60);
        return status != rows.end() &&
               status->second == "cannot open quorvel.cfg: No such file or directory";
      },
      kPatience))
      << run.out;
}

// Without a word of every change the view says so and draws every 10
// seconds: a packet added still shows.
TEST(LiveView, DrawsEveryTenSecondsWhenTheWatchLimitIsReached) {
  Outbound o;
  for (const std::string& setting : PreloadEnvironment(QUORVEL_READ_FAULTS))
    o.options.env.push_back(setting);
  o.options.env.push_back("QUORVEL_FAIL_WATCH=0");
  PtyRun run({"--watch"}, o.dir.root, o.options, RunScreen::kCookedTerminal);
  ASSERT_TRUE(WaitForDrawing(run, "fs.inotify.max_user_watches")) << run.out;
  WriteFile(o.dir.Path("outbound/00f1000c.out"), std::string(50, 'p'));
  ASSERT_TRUE(WaitForDrawing(run, "2:241/12.0")) << run.out;
}

// A table taller than the terminal scrolls with End, Home and the arrow
// and page keys; a taller terminal shows it whole.
TEST(LiveView, ScrollsATallTableAndFollowsTheTerminalsSize) {
  Outbound o;
  for (int node = 20; node < 90; ++node) {
    char name[32];
    snprintf(name, sizeof name, "outbound/00f100%02x.out", node);
    WriteFile(o.dir.Path(name), std::string(10, 'p'));
  }
  PtyRun run({"--watch"}, o.dir.root, o.options, RunScreen::kCookedTerminal);
  const auto drawn = [&](const std::string& text) {
    return run.WaitUntil(
        [&](const std::string& out) {
          const size_t from = out.rfind(kRowStart);
          if (from == std::string::npos) return false;
          std::string all;
          for (const auto& [row, line] : RowsOf(out, from)) all += line + "\n";
          return all.find(text) != std::string::npos;
        },
        kPatience);
  };
  ASSERT_TRUE(drawn("* Quorvel")) << run.out;
  ASSERT_EQ(write(run.master, "\x1b[F", 3), 3);  // End
  ASSERT_TRUE(drawn(kBottom)) << run.out;
  ASSERT_EQ(write(run.master, "\x1b[H", 3), 3);  // Home
  ASSERT_TRUE(drawn("* Quorvel")) << run.out;
  ASSERT_EQ(write(run.master, "\x1b[6~\x1b[6~", 8), 8);  // two pages down
  ASSERT_TRUE(drawn(kBottom)) << run.out;

  winsize taller{120, 80, 0, 0};
  ASSERT_EQ(ioctl(run.master, TIOCSWINSZ, &taller), 0);
  ASSERT_TRUE(run.WaitUntil(
      [](const std::string& out) {
        const std::string drawing = LastDrawing(out);
        return drawing.find("* Quorvel") != std::string::npos;
      },
      kPatience))
      << run.out;
}

// Standard output on a pipe, standard input elsewhere than the terminal,
// or TERM=dumb: one line on standard error, exit 1, nothing else.
TEST(LiveView, RefusesWithoutATerminal) {
  Outbound o;
  RunOutput piped = RunQuorvelWith({"--watch"}, o.dir.root, o.options);
  EXPECT_EQ(piped.exit_code, 1);
  EXPECT_EQ(piped.out, "");
  EXPECT_EQ(piped.err, "quorvel: --watch needs a terminal\n");

  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string program;
    std::vector<std::string> env;
  };
  const std::string binary = QUORVEL_BINARY;
  const Case cases[] = {
      {"TERM=dumb", {"--watch"}, "", {"TERM=dumb"}},
      {"input from /dev/null", {"-c", "exec \"$0\" --watch </dev/null", binary}, "/bin/sh", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunOptions options = o.options;
    options.program = c.program;
    if (!c.env.empty()) options.env = {"LC_ALL=C.UTF-8", c.env[0]};
    PtyRun run(c.args, o.dir.root, options, RunScreen::kCookedTerminal);
    const int status = run.Finish(kPatience);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(run.out, "quorvel: --watch needs a terminal\r\n");
  }
}

}  // namespace
}  // namespace quorvel::test
