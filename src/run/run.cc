// SPDX-License-Identifier: MIT
#include "run/run.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/right_aligned.h"
#include "config/binkd_outbound.h"
#include "config/config_reader.h"
#include "feeds/html_report.h"
#include "feeds/json_report.h"
#include "feeds/monitoring_check.h"
#include "feeds/prometheus_file.h"
#include "feeds/queue_report.h"
#include "feeds/report_text.h"
#include "log/log_writer.h"
#include "names/name_sources.h"
#include "outbound/scan.h"
#include "outbound/unconfigured.h"
#include "outbound/zone_area_listing.h"
#include "platform/console.h"
#include "platform/timing.h"
#include "platform/warning.h"
#include "report/frame.h"
#include "report/report_outputs.h"
#include "report/rows.h"
#include "run/check_options.h"
#include "run/config_dump.h"
#include "run/hygiene_list.h"
#include "run/live_view.h"
#include "run/quiet.h"
#include "run/run_as.h"
#include "run/run_context.h"
#include "run/screens.h"
#include "run/told_lines.h"
#include "tally/tally.h"
#include "text/screen_text.h"

namespace quorvel {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

bool AsksForOversizeLog(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size() && i < 4; ++i)
    if (args[i] == "-m" || args[i] == "-M") return true;
  return false;
}

/// Tells what binkd's configuration could not give; true when one of its
/// files was refused, which ends the run as a refused configuration does.
/// The stderr lines of a configuration at `path` that could not be opened,
/// read or used.
void TellConfigurationFailures(const std::string& path, const ConfigurationResult& config,
                               Warnings& warnings) {
  if (config.open_error) warnings.Cannot("open", path, config.open_error);
  if (config.read_error) warnings.Cannot("read", path, config.read_error);
  if (!config.refused.empty()) warnings.NotUsing(path, config.refused);
}

bool TellBinkdFailures(const BinkdTaken& binkd, Warnings& warnings) {
  for (const BinkdFailure& f : binkd.config.failures) {
    if (!f.refused.empty())
      warnings.NotUsing(f.path, f.refused);
    else
      warnings.Cannot("read", f.path, f.error);
  }
  for (const BinkdListFailure& f : binkd.outbound.failures) warnings.Cannot("list", f.dir, f.error);
  return binkd.config.refused();
}

/// The configured outbound directories and the output name.
void ShowRunInformation(Console& c, const RunContext& run) {
  c.LineEnd();
  c.SetColor(kWhite);
  c.Write("Outboundpfade : ");
  c.LineEnd();
  c.SetColor(kLightBlue);
  for (const ZoneArea& area : run.settings.zone_areas)
    c.Write(RightAlignedToScreenColumns(area.path, 40, c.ShowsUtf8()));
  c.SetColor(kWhite);
  c.LineEnd();
  c.Write("Ausgabedatei : ");
  c.SetColor(kLightBlue);
  if (run.output.screen_only) {
    c.Write(" **  ScreenOutput only !!");
  } else {
    c.Write(run.output.base);
    c.Write(".ASC & ");
    c.Write(run.output.base);
    c.Write(".ANS");
  }
  c.LineEnd();
  c.LineEnd();
  c.LineEnd();
  c.SetColor(kWhite);
}

/// Where each row goes: the table's outputs with the names and the log it
/// asks, and the report's writers; where the walk gathers what --hygiene
/// finds (nullptr: not gathered).
struct RowWriters {
  ReportOutputs& out;
  NameSources& names;
  const LogContext& log;
  QueueReport& report;
  HygieneNotes* hygiene = nullptr;
};

/// Scans, shows and releases every zone area in configuration order, each
/// from its listing (released with it), and hands each row's record to the
/// report's writers as the row is written; after the rows, the addresses whose notes tell why they
/// wait but that got no row (nothing they list exists, or only a lock or a try file stands in the
/// outbound). Not ok when a flow file stayed unreadable (the run ends).
ScanResult ReportZoneAreas(RunContext& run, RunEnvironment& env,
                           std::vector<ZoneAreaListing>& listings, const RowWriters& writers) {
  ReportOutputs& out = writers.out;
  QueueReport& report = writers.report;
  const bool records = !report.empty();
  Scanner scanner(run.settings, env.console, env.timing, run.totals, run.table,
                  writers.log.warnings,
                  {records,
                   run.check  ? LockedFlowFile::kFail
                   : run.live ? LockedFlowFile::kShow
                              : LockedFlowFile::kWait,
                   writers.hygiene},
                  env.open_flow_file);
  // The few addresses that wait for a reason (their keys, ascending), and
  // which of them got a row.
  std::vector<uint64_t> waiting;
  std::vector<bool> has_row;
  for (size_t i = 0; i < run.settings.zone_areas.size(); ++i) {
    run.table.Clear();
    // Input that the walk of the zone area could not read makes it
    // incomplete; a list read for its rows marks the run only.
    const size_t lost_before = run.told ? run.told->lost_input : 0;
    ScanResult scan = ScanZoneArea(scanner, i, listings[i]);
    const bool complete = !run.told || run.told->lost_input == lost_before;
    listings[i] = ZoneAreaListing();
    if (!scan.ok) return scan;
    const ZoneArea& area = run.settings.zone_areas[i];
    const bool bar = run.table.size() != 0;
    WriteOutboundBar(out, area.caption, run.table.size());
    env.passes.merge_entries(run.table);
    env.passes.order_entries(run.table);
    if (records) {
      report.BeginZoneArea({area.path, area.caption, scanner.notes.zone, bar, complete});
      waiting.clear();
      scanner.notes.ForEach([&](const FidoAddress& address, const ControlNotes& notes) {
        if (TellsOfWaiting(notes, run.start_time)) waiting.push_back(AddressKey(address));
      });
      std::sort(waiting.begin(), waiting.end());
      has_row.assign(waiting.size(), false);
    }
    const std::vector<OutboundEntry>& entries = run.table.entries;
    EntryNotes notes(scanner.notes, entries);
    for (size_t e = 0; e < entries.size(); ++e) {
      const OutboundEntry& entry = entries[e];
      RowResult row = WriteEntryRow(out, writers.names, writers.log, entry);
      if (!records || !row.written) continue;
      const ControlNotes* row_notes = notes[e];
      if (row_notes && TellsOfWaiting(*row_notes, run.start_time)) {
        const auto at = std::lower_bound(waiting.begin(), waiting.end(), AddressKey(entry.address));
        has_row[at - waiting.begin()] = true;
      }
      report.Row(RowRecord(entry, std::move(row), &run.table.kinds[e], row_notes, run.settings,
                           run.start_time, writers.log.dates));
    }
    if (records) {
      for (size_t w = 0; w < waiting.size(); ++w) {
        if (has_row[w]) continue;
        const FidoAddress address = AddressOfKey(waiting[w]);
        report.Other(
            OtherRecord(address, *scanner.notes.Find(address), run.settings, run.start_time));
      }
      report.EndZoneArea();
    }
    run.table.Release();
  }
  return {};
}

}  // namespace

int RunTable(RunContext& run, RunEnvironment& env, Warnings& warnings) {
  Console& c = env.console;
  ShowRunInformation(c, run);
  // A run that must not publish shows its table on the screen only.
  ReportOutputs out(c, run.settings, run.publish ? run.output : OutputName{});
  const Settings& s = run.settings;
  // The extras a run that publishes writes, each by the number the output
  // set gave it (nothing: not wanted).
  auto add_extra = [&](const std::string& path) -> std::optional<size_t> {
    if (path.empty() || !run.publish) return std::nullopt;
    return out.files.AddExtra(path);
  };
  const std::optional<size_t> json_extra = add_extra(s.json_file);
  const std::optional<size_t> html_extra = add_extra(s.html_file);
  const std::optional<size_t> prom_extra = add_extra(s.prom_file);
  if (!BeginReport(out, env.timing)) return kExitFailure;
  // Every zone area is listed before the first row asks for a name, so
  // that the lists keep the names of the addresses the outbound holds.
  std::vector<ZoneAreaListing> listings = ListZoneAreas(s);
  if (run.listed) run.listed(listings);
  NameSources names(s, HeldAddresses(listings), c, warnings, {},
                    {env.passes.nodelist_name, env.passes.pointlist_name});
  LogContext log{s, c, run.start_time, run.log_oversize, warnings};

  // The machine-read outputs whose files could be made ready.
  QueueReport report(run.start_time);
  // Each extra's file once the output set has made it ready (nullptr: not
  // wanted, or not ready).
  auto extra_file = [&](const std::optional<size_t>& extra) {
    return extra ? out.files.Extra(*extra) : nullptr;
  };
  std::optional<JsonReportWriter> json;
  if (ReplacementFile* file = extra_file(json_extra)) report.Add(json.emplace(*file));
  std::optional<HtmlReportWriter> html;
  if (ReplacementFile* file = extra_file(html_extra)) report.Add(html.emplace(*file, s));
  std::optional<PrometheusWriter> prom;
  if (ReplacementFile* file = extra_file(prom_extra)) report.Add(prom.emplace(*file, run.begun));
  report.BeginRun();

  // What --hygiene finds, gathered by the walk only for the outputs that
  // tell it.
  std::optional<HygieneNotes> hygiene_notes;
  if (!report.empty()) {
    hygiene_notes.emplace(UnixTimeOf(run.start_time), s.busy_stale_hours);
    NoteHygieneCandidates(*hygiene_notes, s, listings, warnings);
  }

  ScanResult scan = ReportZoneAreas(
      run, env, listings, {out, names, log, report, hygiene_notes ? &*hygiene_notes : nullptr});
  if (!scan.ok) {
    WarnCannot(c, "read", scan.failed_path, scan.error);
    return kExitFailure;
  }
  if (!run.live) TotalsNotice(log, run.totals);
  // The zone directories that no line covers, for the outputs that tell
  // them.
  UnconfiguredZoneAreas unconfigured;
  std::optional<HygieneReport> hygiene;
  if (hygiene_notes) {
    unconfigured = FindUnconfiguredZoneAreas(s);
    hygiene = FinishHygiene(std::move(*hygiene_notes), unconfigured.areas);
  }
  // Whether it saw the whole outbound, and what it told on the way.
  RunCompleteness completeness;
  if (run.told) completeness = {run.told->lost_input == 0, run.told->lines};
  report.EndRun(run.totals, std::move(unconfigured.areas), hygiene ? &*hygiene : nullptr,
                std::move(completeness));
  if (!EndReport(out, run.totals)) return kExitFailure;
  return out.files.extra_failed() ? kExitFailure : kExitOk;
}

namespace {

/// --check: the run with nothing shown, logged or written and no waiting,
/// judged in one line on standard output; the exit code is the state's.
/// `words` are those after --check; the usage, the version and words it
/// does not know give exit 3, as the monitoring plugins do.
int Check(RunEnvironment& env, std::span<const std::string> words) {
  const CheckOptions options = ReadCheckOptions(words);
  if (options.asks != CheckOptions::Asks::kCheck) {
    if (options.asks == CheckOptions::Asks::kUsage) env.console.Write(kCheckUsage);
    if (options.asks == CheckOptions::Asks::kVersion) env.console.Write(VersionLine());
    if (options.asks == CheckOptions::Asks::kNothingKnown)
      env.console.Write(UnknownCheckLine({options.why + " / " + std::string(kCheckUsage)}));
    env.console.LineEnd();
    env.console.Flush();
    return static_cast<int>(CheckState::kUnknown);
  }
  QuietConsole quiet;
  NoWaiting no_waiting;
  RunEnvironment quiet_env{quiet,           no_waiting,         env.clock,
                           env.config_path, env.open_flow_file, env.passes};
  const LocalTime start_time = env.clock.Now();
  Warnings failures = Warnings::Kept(quiet);
  Settings settings;
  ConfigurationResult config = ReadConfiguration(env.config_path, quiet, no_waiting, &settings);
  TellConfigurationFailures(env.config_path, config, failures);
  // The identity is taken before anything but the configuration is opened.
  if (std::optional<std::string> refused = TakeRunAsIdentityOrTell(settings))
    failures.kept.push_back("cannot run as " + settings.run_as + ": " + *refused);
  else if (config.ok())
    TellBinkdFailures(TakeBinkdConfiguration(&settings), failures);

  ApplyCheckOptions(options, &settings);
  RunContext run{std::move(settings), {}, false, false, start_time, {}, {}};
  run.check = true;
  CheckWriter check(run.settings);
  if (failures.kept.empty()) {
    ReportOutputs out(quiet, run.settings, OutputName{});
    std::vector<ZoneAreaListing> listings = ListZoneAreas(run.settings);
    NameSources names(run.settings, HeldAddresses(listings), quiet, failures, {},
                      {env.passes.nodelist_name, env.passes.pointlist_name});
    LogContext log{run.settings, quiet, run.start_time, false, failures};
    QueueReport report(run.start_time);
    report.Add(check);
    report.BeginRun();
    ScanResult scan = ReportZoneAreas(run, quiet_env, listings, {out, names, log, report});
    if (!scan.ok) failures.kept.push_back(CannotText("read", scan.failed_path, scan.error));
    report.EndRun(run.totals, FindUnconfiguredZoneAreas(run.settings).areas);
  }
  // A failure told past the kept ones still makes the picture incomplete.
  for (const std::string& told : quiet.error_lines) {
    std::string text = told.substr(0, told.find('\n'));
    if (text.rfind("quorvel: ", 0) == 0) text.erase(0, 9);
    failures.kept.push_back(text);
  }
  std::string line;
  CheckState state = CheckState::kUnknown;
  if (!failures.kept.empty()) {
    line = UnknownCheckLine(failures.kept);
  } else {
    state = StateOf(check.figures());
    line = CheckLine(check.figures(), run.settings);
  }
  env.console.Write(line);
  env.console.LineEnd();
  env.console.Flush();
  return static_cast<int>(state);
}

/// --dump-config: the configuration as the reader takes it; 0 when it
/// found nothing to note.
int DumpConfiguration(RunEnvironment& env) {
  QuietConsole quiet;
  NoWaiting no_waiting;
  Settings settings;
  ConfigurationReading reading;
  ConfigurationResult config =
      ReadConfiguration(env.config_path, quiet, no_waiting, &settings, &reading);
  if (config.open_error) {
    WarnCannot(env.console, "open", env.config_path, config.open_error);
    return kExitFailure;
  }
  if (!config.refused.empty()) {
    WarnNotUsing(env.console, env.config_path, config.refused);
    return kExitUsage;
  }
  // The paths are looked at as the run would see them.
  if (!TakeRunAsIdentity(settings, env.console)) return kExitFailure;
  const BinkdTaken binkd = TakeBinkdConfiguration(&settings);
  const int findings = WriteConfigurationDump(env.console, env.config_path, reading, binkd,
                                              FindUnconfiguredZoneAreas(settings));
  // A read that failed part way: the lines before it are shown.
  if (config.read_error) WarnCannot(env.console, "read", env.config_path, config.read_error);
  env.console.Flush();
  // A refused binkd file ends the dump as a refused configuration does.
  if (binkd.config.refused()) return kExitUsage;
  return findings == 0 && config.ok() ? kExitOk : kExitFailure;
}

}  // namespace

ConfiguredRun TakeConfiguration(const std::string& path, Console& c, Timing& timing,
                                Warnings& warnings) {
  ConfiguredRun configured;
  ConfigurationResult config = ReadConfiguration(path, c, timing, &configured.settings);
  TellConfigurationFailures(path, config, warnings);
  // Before the command line is looked at and anything else is opened.
  if (!TakeRunAsIdentity(configured.settings, c)) {
    configured.ended = true;
    return configured;
  }
  // binkd's files are read as the mailer's user, after the switch.
  const bool binkd_refused =
      config.ok() && TellBinkdFailures(TakeBinkdConfiguration(&configured.settings), warnings);
  // A run without its configuration publishes nothing.
  configured.publish = config.ok() && !binkd_refused;
  return configured;
}

namespace {

/// The program on `args`, its screen or its answer perhaps not yet all
/// written out.
int RunOfTable(const std::vector<std::string>& args, RunEnvironment& env, const ToldLines& told);

int RunAsked(const std::vector<std::string>& args, RunEnvironment& env) {
  if (!args.empty() && args[0] == "--version") {
    env.console.Write(VersionLine());
    env.console.LineEnd();
    return kExitOk;
  }
  if (!args.empty() && args[0] == "--check")
    return Check(env, std::span<const std::string>(args).subspan(1));
  if (!args.empty() && args[0] == "--dump-config") return DumpConfiguration(env);
  if (!args.empty() && args[0] == "--watch") return WatchOutbound(env);
  if (!args.empty() && args[0] == "--hygiene") return Hygiene(env);
  // The run's lines on standard error are kept for the reports, which tell
  // whether the run saw the whole outbound.
  ToldLines told(env.console);
  RunEnvironment told_env{told,      env.timing, env.clock, env.config_path, env.open_flow_file,
                          env.passes};
  return RunOfTable(args, told_env, told);
}

/// A run that shows the table (or the help or the usage screen) on
/// `env.console`, which keeps its stderr lines in `told`.
int RunOfTable(const std::vector<std::string>& args, RunEnvironment& env, const ToldLines& told) {
  Console& c = env.console;
  const auto begun = std::chrono::steady_clock::now();
  const bool log_oversize = AsksForOversizeLog(args);
  const LocalTime start_time = env.clock.Now();
  c.Clear();
  ShowTitle(c);
  // Failures that do not end the run are told as they happen and end it
  // with exit code 1.
  Warnings warnings(c);
  ConfiguredRun configured = TakeConfiguration(env.config_path, c, env.timing, warnings);
  if (configured.ended) {
    c.SetColor(kLightGrey);
    c.Flush();
    return kExitFailure;
  }
  // From here on the settings are only read.
  RunContext run{
      std::move(configured.settings), {}, log_oversize, configured.publish, start_time, {}, {}};
  run.begun = begun;
  run.told = &told;

  int code;
  if (args.empty() || args[0].empty()) {
    ShowBadCommand(c, env.timing);
    code = kExitUsage;
  } else if (IsHelpWord(args[0])) {
    ShowHelp(c);
    code = kExitOk;
  } else {
    run.output = ParseOutputName(args[0]);
    code = RunTable(run, env, warnings);
    if (code == kExitOk && warnings.any()) code = kExitFailure;
  }
  // The exit colour; on a terminal it gives back the terminal's own colours.
  c.SetColor(kLightGrey);
  c.Flush();
  return code;
}

}  // namespace

int FailureExitCode(const std::vector<std::string>& args, int code) {
  // Without a copy: memory may be full.
  const std::string_view first = args.empty() ? std::string_view() : args[0];
  if (first == "--check") return static_cast<int>(CheckState::kUnknown);
  // Their exit code 1 means findings.
  if (first == "--dump-config" || first == "--hygiene") return kExitUsage;
  return std::max(code, kExitFailure);
}

int RunProgram(const std::vector<std::string>& args, RunEnvironment& env) {
  const int code = RunAsked(args, env);
  // Standard output that could not be written (a full disk, a closed
  // descriptor) lost the screen or the answer: told by the console.
  return env.console.End() != 0 ? FailureExitCode(args, code) : code;
}

}  // namespace quorvel
