// SPDX-License-Identifier: MIT
#include "run/live_view.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/change_watch.h"
#include "platform/console.h"
#include "platform/dir_search.h"
#include "platform/terminal.h"
#include "platform/warning.h"
#include "run/quiet.h"
#include "run/run.h"
#include "run/run_context.h"
#include "run/screens.h"
#include "view/keys.h"
#include "view/live_frame.h"
#include "view/redraw_pacing.h"
#include "view/screen_buffer.h"

namespace quorvel {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;

constexpr std::string_view kNeedsTerminal = "quorvel: --watch needs a terminal\n";
constexpr std::string_view kWatchLimit =
    "cannot watch every directory: fs.inotify.max_user_watches is reached; drawn every 10 "
    "seconds";

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string ClockText(const LocalTime& t) {
  char text[16];
  snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return text;
}

/// A path without the "/" it may end in, as its directory names it.
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

/// What the table is made from: every zone area's directory and the lists;
/// the point directories as each drawing's listing finds them. The zone
/// areas are those of the start; asked again before every drawing, for a
/// directory made anew and a list replaced.
void WatchConfigured(ChangeWatch& changes, const Settings& settings) {
  for (const ZoneArea& area : settings.zone_areas) {
    changes.WatchDirectory(area.path, true);
    changes.WatchFile(WithoutTrailingSlash(area.path));
  }
  if (!settings.nodelist.empty()) changes.WatchFile(settings.nodelist);
  for (const PointlistRef& list : settings.pointlists) changes.WatchFile(list.path);
}

/// Watches the point directories that the drawing's listing found; true
/// when one is new, whose files made between its listing and its watch
/// only the next drawing shows.
bool WatchPointDirectories(ChangeWatch& changes, const Settings& settings,
                           const std::vector<ZoneAreaListing>& listings) {
  bool added = false;
  for (size_t i = 0; i < listings.size() && i < settings.zone_areas.size(); ++i)
    for (const PointDirectoryListing& points : listings[i].point_directories)
      added = changes.WatchDirectory(
                  JoinPath(settings.zone_areas[i].path, listings[i].names[points.at]), false) ||
              added;
  return added;
}

/// The run's screen after `start` (the title and the configuration's
/// lines): the information lines and the table, with nothing published or
/// logged and no waiting.
ScreenBuffer DrawRun(const ScreenBuffer& start, const Settings& settings, RunEnvironment& env,
                     ChangeWatch& changes, bool* new_watch) {
  ScreenBuffer screen = start;
  NoWaiting no_waiting;
  RunEnvironment live{screen,          no_waiting,         env.clock,
                      env.config_path, env.open_flow_file, env.passes};
  Warnings warnings(screen);
  RunContext run{settings, OutputName{}, false, false, env.clock.Now(), {}, {}};
  run.live = true;
  run.begun = std::chrono::steady_clock::now();
  run.listed = [&](const std::vector<ZoneAreaListing>& listings) {
    *new_watch = WatchPointDirectories(changes, settings, listings);
  };
  RunTable(run, live, warnings);
  return screen;
}

}  // namespace

int WatchOutbound(RunEnvironment& env) {
  if (!StandardStreamsAreTerminal()) {
    env.console.WriteErrorLine(kNeedsTerminal);
    return kExitFailure;
  }
  const bool utf8 = env.console.ShowsUtf8();
  ScreenBuffer start(utf8, ColorsWanted());
  ShowTitle(start);
  // Taken once: the zone areas are those of the start. No nodelist pause;
  // its failures stand in the status line of every drawing.
  NoWaiting no_waiting;
  Warnings warnings(start);
  ConfiguredRun configured = TakeConfiguration(env.config_path, start, no_waiting, warnings);
  if (configured.ended) {
    // Before the terminal is taken: standard error can be read.
    for (const std::string& line : start.failures())
      env.console.WriteErrorLine("quorvel: " + line + "\n");
    return kExitFailure;
  }
  const Settings& settings = configured.settings;

  std::unique_ptr<FullScreenTerminal> terminal = FullScreenTerminal::Take();
  if (!terminal) {
    env.console.WriteErrorLine(kNeedsTerminal);
    return kExitFailure;
  }
  ChangeWatch changes;
  RedrawPacing pacing;
  ScreenBuffer screen = start;
  LiveFrame frame;
  size_t top = 0;
  bool draw = true;
  bool show = true;
  for (;;) {
    if (draw || pacing.Due(NowMs())) {
      WatchConfigured(changes, settings);
      // What changed so far is in the drawing: its listing comes after.
      changes.TakeChanges();
      bool new_watch = false;
      screen = DrawRun(start, settings, env, changes, &new_watch);
      frame.time = ClockText(env.clock.Now());
      // The configuration's failures first, as the start kept them.
      frame.status = screen.failures();
      pacing.polling = changes.limit_reached();
      if (pacing.polling) frame.status.emplace_back(kWatchLimit);
      pacing.Drawn(NowMs());
      if (new_watch) pacing.Changed(NowMs());
      draw = false;
      show = true;
    }
    if (show) {
      const TerminalSize size = QueryTerminalSize();
      const FrameSize frame_size{static_cast<size_t>(size.rows), static_cast<size_t>(size.columns)};
      // A shorter table or a taller terminal keeps the last page full.
      top = ScrolledTop(top, Key::kOther, UsedLines(screen), ScreenRows(frame_size, frame));
      terminal->Show(FrameBytes(screen, top, frame_size, frame));
      show = false;
    }
    const int64_t sleep = pacing.SleepMs(NowMs());
    const std::vector<bool> ready =
        WaitReadable({terminal->input_fd(), terminal->resize_fd(), changes.fd()},
                     sleep > INT_MAX ? INT_MAX : static_cast<int>(sleep));
    if (ready[0]) {
      bool closed = false;
      const std::string input = terminal->ReadInput(&closed);
      if (closed) return kExitFailure;
      const TerminalSize size = QueryTerminalSize();
      const size_t rows =
          ScreenRows({static_cast<size_t>(size.rows), static_cast<size_t>(size.columns)}, frame);
      for (Key key : DecodeKeys(input)) {
        if (key == Key::kQuit || key == Key::kInterrupt) return kExitOk;
        const size_t scrolled = ScrolledTop(top, key, UsedLines(screen), rows);
        show = show || scrolled != top;
        top = scrolled;
      }
    }
    if (ready[1] && terminal->TakeResize()) show = true;
    if (ready[2] && changes.TakeChanges()) pacing.Changed(NowMs());
  }
}

}  // namespace quorvel
