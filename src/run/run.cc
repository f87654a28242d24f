// SPDX-License-Identifier: MIT
#include "run/run.h"

#include <unordered_set>


#include "base/right_aligned.h"
#include "config/config_reader.h"
#include "log/log_writer.h"
#include "names/name_sources.h"
#include "outbound/scan.h"
#include "platform/console.h"
#include "platform/screen_text.h"
#include "platform/timing.h"
#include "platform/warning.h"
#include "report/html_report.h"
#include "report/json_report.h"
#include "report/report.h"
#include "run/run_as.h"
#include "run/run_context.h"
#include "run/screens.h"
#include "tally/tally.h"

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

std::string NormalisedOutputName(const std::string& name) {
  if (name == "ohne" || name == "OHNE" || name == "Ohne") return "ohne";
  return name;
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
  if (run.output_name == "ohne") {
    c.Write(" **  ScreenOutput only !!");
  } else {
    c.Write(run.output_name);
    c.Write(".ASC & ");
    c.Write(run.output_name);
    c.Write(".ANS");
  }
  c.LineEnd();
  c.LineEnd();
  c.LineEnd();
  c.SetColor(kWhite);
}

/// The addresses of the zone area whose notes tell why they wait but that
/// got no row: nothing they list exists, or only a lock or a try file
/// stands in the outbound.
void AddOthers(const AreaNotes& notes, const RunContext& run, JsonZoneArea* area) {
  std::unordered_set<uint64_t> rows;
  for (const JsonEntry& e : area->entries) rows.insert(AddressKey(e.address));
  for (const FidoAddress& address : notes.Addresses()) {
    const ControlNotes& n = *notes.Find(address);
    if (rows.count(AddressKey(address)) || !TellsOfWaiting(n)) continue;
    area->others.push_back(JsonOtherOf(address, n, run.settings, run.start_time));
  }
}

/// Scans, shows and releases every zone area in configuration order, and
/// keeps each zone area's rows for the JSON report when there is one.
/// False when a flow file stayed unreadable (the run ends).
bool ReportZoneAreas(RunContext& run, RunEnvironment& env, ReportOutputs& out,
                     NameSources& names, const LogContext& log, JsonReport* json,
                     Warnings& warnings) {
  Scanner scanner(run.settings, env.console, env.timing, run.totals, run.table,
                  env.open_flow_file);
  scanner.keep_notes = json != nullptr;
  scanner.warnings = &warnings;
  for (size_t i = 0; i < run.settings.zone_areas.size(); ++i) {
    run.table.Clear();
    ScanResult scan = ScanZoneArea(scanner, i);
    if (!scan.ok) {
      WarnCannot(env.console, "read", scan.failed_path, scan.error);
      return false;
    }
    const ZoneArea& area = run.settings.zone_areas[i];
    const bool bar = run.table.size() != 0;
    WriteOutboundBar(out, area.caption, run.table.size());
    env.passes.merge_entries(run.table);
    env.passes.order_entries(run.table);
    JsonZoneArea* json_area = nullptr;
    if (json) {
      json->zone_areas.push_back({area.path, area.caption, scanner.notes.zone, {}, {}, bar});
      json_area = &json->zone_areas.back();
    }
    for (OutboundEntry& entry : run.table.entries) {
      RowResult row = WriteEntryRow(out, names, log, entry);
      if (json_area && row.written)
        json_area->entries.push_back(JsonEntryOf(entry, row, scanner.notes.Find(entry.address),
                                                 run.settings, run.start_time));
    }
    if (json_area) AddOthers(scanner.notes, run, json_area);
    run.table.Release();
  }
  return true;
}

int Run(RunContext& run, RunEnvironment& env, Warnings& warnings) {
  Console& c = env.console;
  ShowRunInformation(c, run);
  ReportOutputs out(c, run.settings, run.output_name, run.publish);
  const std::string& json_path = run.settings.json_file;
  const std::string& html_path = run.settings.html_file;
  ReportOutputs::OtherFile* json_file =
      json_path.empty() || !run.publish ? nullptr : &out.AddOtherFile(json_path);
  ReportOutputs::OtherFile* html_file =
      html_path.empty() || !run.publish ? nullptr : &out.AddOtherFile(html_path);
  if (!BeginReport(out, env.timing)) return kExitFailure;
  // An extra that could not be made is left out, and the run ends with 1.
  int code = kExitOk;
  for (ReportOutputs::OtherFile** extra : {&json_file, &html_file})
    if (*extra && !(*extra)->created) {
      *extra = nullptr;
      code = kExitFailure;
    }
  NameSources names(run.settings, c);
  names.warnings = &warnings;
  names.nodelist_search = env.passes.nodelist_name;
  names.pointlist_search = env.passes.pointlist_name;
  LogContext log{run.settings, c, run.start_time, run.log_oversize, &warnings};
  JsonReport json;
  json.started = run.start_time;
  // The web page is made from the JSON report's records.
  const bool reporting = json_file || html_file;
  if (!ReportZoneAreas(run, env, out, names, log, reporting ? &json : nullptr, warnings))
    return kExitFailure;
  TotalsNotice(log, run.totals);
  if (!EndReport(out, run.totals)) return kExitFailure;
  // Written after the display files, so that they never tell of a run whose
  // table did not come out.
  json.totals = run.totals;
  if (json_file)
    if (int error = WriteJsonReport(json_file->file, json)) {
      WarnCannot(c, "write", json_path, error);
      code = kExitFailure;
    }
  if (html_file)
    if (int error = WriteHtmlReport(html_file->file, json, run.settings)) {
      WarnCannot(c, "write", html_path, error);
      code = kExitFailure;
    }
  return code;
}

}  // namespace

int RunProgram(const std::vector<std::string>& args, RunEnvironment& env) {
  Console& c = env.console;
  if (!args.empty() && args[0] == "--version") {
    c.Write(VersionLine());
    c.LineEnd();
    return kExitOk;
  }

  const bool log_oversize = AsksForOversizeLog(args);
  const LocalTime start_time = env.clock.Now();
  c.Clear();
  ShowTitle(c);
  Settings settings;
  ConfigurationResult config = ReadConfiguration(env.config_path, c, env.timing, &settings);
  // Failures that do not end the run are told as they happen and end it
  // with exit code 1.
  Warnings warnings(c);
  if (config.open_error) warnings.Cannot("open", env.config_path, config.open_error);
  if (config.read_error) warnings.Cannot("read", env.config_path, config.read_error);
  // Before the command line is looked at and anything else is opened.
  if (!TakeRunAsIdentity(settings, c)) {
    c.SetColor(kLightGrey);
    c.Flush();
    return kExitFailure;
  }
  // From here on the settings are only read.
  // A run without its configuration, or with only the part of it read
  // before a failed read, publishes nothing.
  RunContext run{std::move(settings), "", log_oversize, config.ok(), start_time, {}, {}};

  int code;
  if (args.empty() || args[0].empty()) {
    ShowBadCommand(c, env.timing);
    code = kExitUsage;
  } else if (IsHelpWord(args[0])) {
    ShowHelp(c);
    code = kExitOk;
  } else {
    run.output_name = NormalisedOutputName(args[0]);
    code = Run(run, env, warnings);
    if (code == kExitOk && warnings.any()) code = kExitFailure;
  }
  // The exit colour; on a terminal it gives back the terminal's own colours.
  c.SetColor(kLightGrey);
  c.Flush();
  return code;
}

}  // namespace quorvel
