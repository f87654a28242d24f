// SPDX-License-Identifier: MIT
// What a user gets beside the program: the documented example
// configuration, the manual page, the installed layout, the Debian package,
// and the table as a real terminal (tmux) shows it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "config/config_reader.h"
#include "config/settings.h"
#include "platform/timing.h"
#include "support/counting_timing.h"
#include "support/fixture.h"
#include "support/memory_console.h"

extern char** environ;

namespace quorvel::test {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Running tools.

/// Runs `argv` in `cwd`; `set` entries ("NAME=value") replace or add
/// variables, `unset` names are removed from the environment.
RunOutput RunTool(const std::vector<std::string>& argv, const std::string& cwd = ".",
                  const std::vector<std::string>& set = {},
                  const std::vector<std::string>& unset = {}) {
  RunOptions options;
  options.env = set;
  options.unset = unset;
  return RunCommand(argv, cwd, options);
}

std::string BuildDir() {
#ifdef QUORVEL_BUILD_DIR
  return QUORVEL_BUILD_DIR;
#else
  return fs::path(QUORVEL_BINARY).parent_path().string();
#endif
}

std::string CMakeCommand() {
#ifdef QUORVEL_CMAKE_COMMAND
  return QUORVEL_CMAKE_COMMAND;
#else
  return "cmake";
#endif
}

/// A copy of the bundled example (configuration, outbound, lists) in `to`,
/// without what earlier runs left there.
void CopyExample(const std::string& to) {
  const fs::path from = SourcePath("examples");
  for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::path relative = fs::relative(it->path(), from);
    const std::string name = it->path().filename().string();
    if (it.depth() == 0 && (name == "quorvel.log" || it->path().extension() == ".ASC" ||
                            it->path().extension() == ".ANS")) {
      continue;
    }
    if (it->is_directory()) {
      fs::create_directories(fs::path(to) / relative);
    } else if (it->is_regular_file()) {
      fs::create_directories((fs::path(to) / relative).parent_path());
      fs::copy_file(it->path(), fs::path(to) / relative);
      fs::last_write_time(fs::path(to) / relative, fs::last_write_time(it->path()));
    }
  }
}

std::string RightTrimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

/// Lines with their trailing blanks removed, trailing empty lines dropped.
std::vector<std::string> TrimmedLines(const std::vector<std::string>& lines) {
  std::vector<std::string> result;
  for (const auto& l : lines) result.push_back(RightTrimmed(l));
  while (!result.empty() && result.back().empty()) result.pop_back();
  return result;
}

std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

std::string Padded(const std::string& s, size_t width) {
  std::string r = s;
  r.resize(width, ' ');
  return r;
}

// ---------------------------------------------------------------------------
// The documented example configuration says in its comments what each line
// gives ("Here: ..."); the program's own reader must give exactly that.

TEST(ExampleConfiguration, GivesWhatItsCommentsPromise) {
  Settings s;
  MemoryConsole console;
  CountingTiming timing;
  ASSERT_TRUE(
      ReadConfiguration(SourcePath("examples/quorvel.cfg.example"), console, timing, &s).ok());

  EXPECT_EQ(s.mainzone, 2);

  ASSERT_EQ(s.name_table.size(), 3u);
  struct Row {
    uint16_t zone, net, node, point;
    const char* name;
  };
  const Row rows[] = {{2, 241, 10, 0, "Hub 241 Board"},
                      {2, 241, 10, 12, "Twelfth Point"},
                      {1, 105, 42, 0, "Cascade Gateway"}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(s.name_table[i].address,
              (FidoAddress{rows[i].zone, rows[i].net, rows[i].node, rows[i].point}));
    EXPECT_EQ(s.name_table[i].display_name, Padded(rows[i].name, 31));
  }

  ASSERT_EQ(s.zone_areas.size(), 2u);
  EXPECT_EQ(s.zone_areas[0].path, "/var/spool/ftn/outb");
  EXPECT_EQ(s.zone_areas[0].caption, "Zone 2 - FidoNet Europe");
  EXPECT_EQ(s.zone_areas[1].path, "/var/spool/ftn/outb.001");
  EXPECT_EQ(s.zone_areas[1].caption, "Zone 1 - FidoNet North America");

  EXPECT_EQ(s.ansi_background, "40");
  EXPECT_EQ(s.ansi_frame_color, "33;40");
  EXPECT_EQ(s.ansi_highlight_color, "36;40");
  EXPECT_EQ(s.ansi_text_color, "37;40");

  ASSERT_EQ(s.pointlists.size(), 1u);
  EXPECT_EQ(s.pointlists[0].zone, 2);
  EXPECT_EQ(s.pointlists[0].path, "/var/lib/ftn/points24.lst");

  EXPECT_EQ(s.nodelist, "/var/lib/ftn/nodelist.txt");
  EXPECT_EQ(s.pre_string, "* ");
  EXPECT_EQ(s.not_found, Padded("-- unlisted system --", 31));
  EXPECT_EQ(s.max_size_node, 500000);
  EXPECT_EQ(s.max_size_nonode, 100000);
  EXPECT_EQ(s.log_file, "/var/log/binkd/binkd");
  EXPECT_EQ(s.json_file, "/var/lib/ftn/stat/quorvel.json");
  EXPECT_EQ(s.max_age, 14);
  EXPECT_EQ(s.html_file, "/var/lib/ftn/stat/queue.html");
  EXPECT_EQ(s.busy_stale_hours, 6);
  EXPECT_EQ(s.check_critical_days, 30);

  // One nodelist line: one second of waiting, no tone. Three name rows:
  // the progress text without further dots.
  EXPECT_EQ(timing.waits, 1);
  EXPECT_EQ(timing.waited_ms, 1000);
  EXPECT_EQ(timing.tones, 0);
  EXPECT_EQ(console.Text(), "Loading .");
}

// The README's configuration for a second network beside FidoNet, run over
// the directories of binkd's matching domain lines: the second network's
// directory has no zone extension and takes the zone its line gives, and
// each network's nodes are named from its own nodelist.
TEST(SecondNetwork, TheReadmeConfigurationGivesEachNetworkItsZone) {
  const std::vector<std::string> readme = Lines(ReadFile(SourcePath("README.md")));
  auto block = std::find(readme.begin(), readme.end(), "    # quorvel.cfg");
  ASSERT_NE(block, readme.end()) << "the README shows no two-network quorvel.cfg";
  TempDir dir;
  std::string config;
  for (auto line = block + 1; line != readme.end() && line->rfind("    ", 0) == 0; ++line) {
    std::string text = line->substr(4);
    const std::pair<std::string, std::string> places[] = {{"/var/spool/ftn", "spool"},
                                                          {"/var/lib/ftn", "lib"}};
    for (const auto& [from, to] : places)
      if (size_t at = text.find(from); at != std::string::npos)
        text.replace(at, from.size(), dir.Path(to));
    config += text + "\r\n";
  }
  WriteFile(dir.Path("quorvel.cfg"), config);
  WriteFile(dir.Path("lib/nodelist.txt"),
            "Zone,2,Europe,Brussels,Zc,-Unpublished-,300\r\n"
            "Host,241,Ruhr_Net,Essen,Nc,-Unpublished-,300\r\n"
            ",10,Fido_Ten,Essen,Op,-Unpublished-,300\r\n");
  WriteFile(dir.Path("lib/fsxnet.txt"),
            "Zone,21,fsxNet,NZ,Zc,-Unpublished-,300\r\n"
            "Host,1,fsxNet_Admin,NZ,Nc,-Unpublished-,300\r\n"
            ",100,Fsx_Hundred,NZ,Op,-Unpublished-,300\r\n");
  WriteFile(dir.Path("spool/outb/00f1000a.out"), std::string(100, 'p'));
  WriteFile(dir.Path("spool/fsxnet/00010064.out"), std::string(200, 'p'));
  WriteFile(dir.Path("spool/fsxnet/00010064.pnt/00000002.out"), std::string(300, 'p'));
  RunOptions options;
  options.env = {"LC_ALL=C"};
  options.timeout_seconds = 30;
  RunOutput r = RunQuorvelWith({"ohne"}, dir.root, options);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_TRUE(RowOf(r.out, "2:241/10.0")) << r.out;
  ASSERT_TRUE(RowOf(r.out, "21:1/100.0")) << r.out;
  EXPECT_TRUE(RowOf(r.out, "21:1/100.2")) << r.out;
  EXPECT_FALSE(RowOf(r.out, "2:1/100.0")) << r.out;
  EXPECT_EQ(RowOf(r.out, "2:241/10.0")->name, "Fido_Ten") << r.out;
  EXPECT_EQ(RowOf(r.out, "21:1/100.0")->name, "Fsx_Hundred") << r.out;
  EXPECT_EQ(RowOf(r.out, "21:1/100.2")->name, "-- unlisted --") << r.out;
}

// ---------------------------------------------------------------------------
// The manual page.

TEST(ManPage, LintsClean) {
  const std::string page = SourcePath("docs/quorvel.1");
  ASSERT_TRUE(Exists(page));
  bool checked = false;
  if (ToolExists("mandoc")) {
    RunOutput r = RunTool({"mandoc", "-T", "lint", "-W", "all", page});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.out + r.err, "");
    checked = true;
  }
  if (ToolExists("groff")) {
    RunOutput r = RunTool({"groff", "-man", "-ww", "-z", page});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    checked = true;
  }
  if (!checked) GTEST_SKIP() << "neither mandoc nor groff is installed";
}

TEST(ManPage, DocumentsEveryKeywordAndTheSections) {
  const std::string page = ReadFile(SourcePath("docs/quorvel.1"));
  for (const KeywordPlace& keyword : ConfigurationKeywords())
    EXPECT_NE(page.find("\n.TP\n.BI " + std::string(keyword.word) + " "), std::string::npos)
        << "no entry for " << keyword.word;
  for (const char* section :
       {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "CONFIGURATION", "FILES", "EXIT STATUS",
        "ENVIRONMENT", "SIGNALS", "DIAGNOSTICS", "MONITORING", "EXAMPLES", "SEE ALSO", "BUGS"})
    EXPECT_NE(page.find(std::string("\n.SH ") + section + "\n"), std::string::npos) << section;
  for (const char* variable :
       {"QUORVEL_CONFIG", "NO_COLOR", "TERM", "LC_ALL", "LC_CTYPE", "LANG", "TZ"})
    EXPECT_NE(page.find(variable), std::string::npos) << variable;
  // Every line the program writes to standard error has its entry.
  for (const char* verb : {"open", "create", "write", "append to", "list", "read"})
    EXPECT_NE(page.find(std::string("\n.BI \"quorvel: cannot ") + verb + " \""), std::string::npos)
        << "no DIAGNOSTICS entry for: quorvel: cannot " << verb;
  // One entry a keyword.
  for (const KeywordPlace& keyword : ConfigurationKeywords()) {
    const std::string entry = "\n.TP\n.BI " + std::string(keyword.word) + " ";
    EXPECT_EQ(page.find(entry, page.find(entry) + 1), std::string::npos)
        << "two entries for " << keyword.word;
  }
  // The peers and the monitoring tools that the page tells of.
  const std::string see_also = page.substr(page.find("\n.SH SEE ALSO\n"));
  for (const char* peer :
       {"binkd (8)", "binkdlogstat (8)", "crashmail (1)", "jq (1)", "icinga2 (8)", "nagios4 (8)",
        "prometheus (1)", "prometheus\\-node\\-exporter (1)", "promtool (1)", "logrotate (8)"})
    EXPECT_NE(see_also.find(std::string("\n.BR ") + peer), std::string::npos) << peer;
}

// The paths that the manual page gives for installed files are those of the
// installation (the schema, the examples), not those of the source tree.
TEST(ManPage, NamesTheInstalledFiles) {
  const std::string page = ReadFile(SourcePath("docs/quorvel.1"));
  for (const char* source : {"docs/quorvel-report.schema.json", "examples/quorvel."})
    EXPECT_EQ(page.find(std::string(" ") + source), std::string::npos) << source;
  const size_t json = page.find("\n.BI json_file ");
  ASSERT_NE(json, std::string::npos);
  const std::string entry = page.substr(json, page.find("\n.TP\n", json + 1) - json);
  EXPECT_NE(entry.find("\n.I /usr/share/doc/quorvel/quorvel-report.schema.json\n"),
            std::string::npos)
      << entry;
}

// The documents a user reads: the help words with "?" are quoted wherever a
// command shows them (unquoted, the shell expands "?" to a one-letter file
// name), and the README's apt line names every package that the build needs.
TEST(Documents, QuoteTheHelpWordsAndNameTheBuildPackages) {
  for (const char* doc : {"README.md", "docs/quorvel.1", "examples/quorvel.cfg.example"}) {
    const std::string text = ReadFile(SourcePath(doc));
    for (const char* unquoted : {"quorvel ?", "quorvel -?", "quorvel \\-?", "quorvel /?"})
      EXPECT_EQ(text.find(unquoted), std::string::npos) << doc << ": " << unquoted;
  }
  const std::string deps = ReadFile(SourcePath(".ci/deps"));
  const size_t list = deps.find("pkgs=(");
  ASSERT_NE(list, std::string::npos);
  const std::string packages = deps.substr(list + 6, deps.find(')', list) - list - 6);
  const std::string readme = ReadFile(SourcePath("README.md"));
  const size_t apt = readme.find("apt-get install ");
  ASSERT_NE(apt, std::string::npos);
  std::string line = readme.substr(apt + 16, readme.find('`', apt) - apt - 16);
  std::replace(line.begin(), line.end(), '\n', ' ');
  EXPECT_EQ(line, packages) << "the README's apt line and .ci/deps differ";
  // Paths are used whole, however long.
  EXPECT_EQ(ReadFile(SourcePath("examples/quorvel.cfg.example")).find("79 characters"),
            std::string::npos);
}

// ---------------------------------------------------------------------------
// Installation.

/// The files below `root`, relative to it.
std::set<std::string> FilesBelow(const std::string& root) {
  std::set<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (!e.is_directory()) files.insert(fs::relative(e.path(), root).string());
  return files;
}

/// The installed layout below the prefix, as a Debian package has it.
const std::set<std::string> kInstalled = {"bin/quorvel",
                                          "share/man/man1/quorvel.1.gz",
                                          "share/doc/quorvel/copyright",
                                          "share/doc/quorvel/changelog.gz",
                                          "share/doc/quorvel/README.md.gz",
                                          "share/doc/quorvel/quorvel-report.schema.json",
                                          "share/doc/quorvel/examples/quorvel.cfg.example",
                                          "share/doc/quorvel/examples/quorvel.logrotate",
                                          "share/doc/quorvel/examples/quorvel.service",
                                          "share/doc/quorvel/examples/quorvel.timer"};

/// The text of a gzip file as `gzip -dc` gives it; `bare` tells whether its
/// header holds neither a file name nor a time stamp (gzip -n), so that the
/// file's bytes depend on its text alone.
std::string Gunzipped(const std::string& path, bool* bare) {
  const std::string raw = ReadFile(path);
  *bare = raw.size() > 10 && raw.compare(0, 2, "\x1f\x8b") == 0 && (raw[3] & 0x08) == 0 &&
          raw.compare(4, 4, std::string(4, '\0')) == 0;
  RunOutput r = RunTool({"gzip", "-dc", path});
  EXPECT_EQ(r.exit_code, 0) << path << ": " << r.err;
  return r.out;
}

std::string ReplacedAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

/// `text` with the Debian paths of the program and its documentation moved
/// below `prefix`, as the installation writes the manual page and the service.
std::string UnderPrefix(const std::string& text, const std::string& prefix) {
  return ReplacedAll(ReplacedAll(text, "/usr/share/doc/quorvel", prefix + "/share/doc/quorvel"),
                     "/usr/bin/quorvel", prefix + "/bin/quorvel");
}

/// Checks the documentation below `prefix` against the source tree: the
/// compressed files hold their sources, the manual page and the service name
/// the installed paths.
void ExpectDocumentation(const std::string& root, const std::string& prefix) {
  const std::string doc = root + prefix + "/share/doc/quorvel/";
  struct Compressed {
    std::string installed, source;
    bool paths;
  };
  const Compressed compressed[] = {
      {root + prefix + "/share/man/man1/quorvel.1.gz", "docs/quorvel.1", true},
      {doc + "README.md.gz", "README.md", false},
      {doc + "changelog.gz", "packaging/changelog", false}};
  for (const auto& c : compressed) {
    SCOPED_TRACE(c.installed);
    bool bare = false;
    const std::string source = ReadFile(SourcePath(c.source));
    EXPECT_EQ(Gunzipped(c.installed, &bare), c.paths ? UnderPrefix(source, prefix) : source);
    EXPECT_TRUE(bare) << "gzip without -n";
  }
  bool bare = false;
  const std::string page = Gunzipped(root + prefix + "/share/man/man1/quorvel.1.gz", &bare);
  EXPECT_NE(page.find(prefix + "/share/doc/quorvel/examples/quorvel.cfg.example"),
            std::string::npos);
  const std::string service = ReadFile(doc + "examples/quorvel.service");
  EXPECT_EQ(service, UnderPrefix(ReadFile(SourcePath("examples/quorvel.service")), prefix));
  EXPECT_NE(service.find("\nExecStart=" + prefix + "/bin/quorvel "), std::string::npos);
  EXPECT_EQ(ReadFile(doc + "copyright"), ReadFile(SourcePath("debian/copyright")));
  for (const char* example : {"quorvel.cfg.example", "quorvel.logrotate", "quorvel.timer"})
    EXPECT_EQ(ReadFile(doc + "examples/" + example),
              ReadFile(SourcePath(std::string("examples/") + example)));
}

TEST(Installation, PutsProgramManualAndDocumentationUnderThePrefix) {
  TempDir dir;
  const std::string prefix = dir.Path("prefix");
  RunOutput r = RunTool({CMakeCommand(), "--install", BuildDir(), "--prefix", prefix});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(FilesBelow(prefix), kInstalled);
  ExpectDocumentation("", prefix);

  // The installed manual page, with its paths, lints as clean as the source.
  if (ToolExists("mandoc")) {
    RunOutput lint =
        RunTool({"mandoc", "-T", "lint", "-W", "all", prefix + "/share/man/man1/quorvel.1.gz"});
    EXPECT_EQ(lint.exit_code, 0) << lint.out << lint.err;
    EXPECT_EQ(lint.out + lint.err, "");
  }

  RunOutput version = RunTool({prefix + "/bin/quorvel", "--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "Quorvel Version 4.0 #03\n");
}

// ---------------------------------------------------------------------------
// A build without tests and benchmarks (the package's) makes the program and
// the subsystem libraries and nothing else.

TEST(Build, WithoutTestsAndBenchmarksMakesOnlyTheProgram) {
  TempDir dir;
  const std::string build = dir.Path("build");
  RunOutput configured = RunTool({CMakeCommand(), "-S", SourcePath("."), "-B", build,
                                  "-DQUORVEL_TESTS=OFF", "-DQUORVEL_BENCH=OFF"});
  ASSERT_EQ(configured.exit_code, 0) << configured.out << configured.err;
  RunOutput help = RunTool({CMakeCommand(), "--build", build, "--target", "help"});
  ASSERT_EQ(help.exit_code, 0) << help.err;
  // The subsystem libraries, one quorvel_library() line each.
  std::set<std::string> libraries;
  for (const auto& line : Lines(ReadFile(SourcePath("CMakeLists.txt"))))
    if (line.rfind("quorvel_library(", 0) == 0)
      libraries.insert("quorvel_" + line.substr(16, line.find_first_of(" )", 16) - 16));
  EXPECT_GE(libraries.size(), 8u);
  std::set<std::string> extra;
  bool program = false;
  for (const auto& line : Lines(help.out)) {
    const size_t at = line.find("quorvel");
    if (line.rfind("... ", 0) != 0 || at != 4) continue;
    const std::string target = line.substr(at, line.find(' ', at) - at);
    if (target == "quorvel")
      program = true;
    else if (!libraries.count(target))
      extra.insert(target);
  }
  EXPECT_TRUE(program) << help.out;
  EXPECT_EQ(extra, std::set<std::string>{}) << "built beside the program";
}

// ---------------------------------------------------------------------------
// The example systemd units.

/// The "Key=value" lines of a unit file by "[Section]Key", in file order.
std::vector<std::pair<std::string, std::string>> UnitEntries(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> entries;
  std::string section;
  for (const auto& line : Lines(text)) {
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      section = line;
      continue;
    }
    const size_t eq = line.find('=');
    EXPECT_NE(eq, std::string::npos) << "not a Key=value line: " << line;
    if (eq != std::string::npos)
      entries.emplace_back(section + line.substr(0, eq), line.substr(eq + 1));
  }
  return entries;
}

std::string UnitValue(const std::vector<std::pair<std::string, std::string>>& entries,
                      const std::string& key) {
  for (const auto& e : entries)
    if (e.first == key) return e.second;
  return "";
}

TEST(SystemdUnits, RunTheProgramAsTheMailersUserFromItsConfiguration) {
  const std::string service = ReadFile(SourcePath("examples/quorvel.service"));
  const std::string timer = ReadFile(SourcePath("examples/quorvel.timer"));
  const auto s = UnitEntries(service);
  const auto t = UnitEntries(timer);
  EXPECT_EQ(UnitValue(s, "[Service]Type"), "oneshot");
  EXPECT_EQ(UnitValue(s, "[Service]User"), "ftn");
  EXPECT_EQ(UnitValue(s, "[Service]WorkingDirectory").rfind('/', 0), 0u);
  const std::string environment = UnitValue(s, "[Service]Environment");
  ASSERT_EQ(environment.rfind("QUORVEL_CONFIG=/", 0), 0u) << environment;
  EXPECT_EQ(environment.substr(environment.size() - 12), "/quorvel.cfg");
  // The program with an output name and -m, not a help word.
  const std::string exec = UnitValue(s, "[Service]ExecStart");
  ASSERT_EQ(exec.rfind("/usr/bin/quorvel /", 0), 0u) << exec;
  EXPECT_EQ(exec.substr(exec.size() - 3), " -m");
  EXPECT_FALSE(UnitValue(t, "[Timer]OnCalendar").empty());
  EXPECT_EQ(UnitValue(t, "[Install]WantedBy"), "timers.target");

  if (!ToolExists("systemd-analyze")) GTEST_SKIP() << "systemd-analyze is not installed";
  // systemd's own check, with the built program in place of /usr/bin/quorvel
  // (it checks that the program exists), on copies in a temporary directory.
  TempDir dir;
  WriteFile(dir.Path("probe.service"), "[Service]\nType=oneshot\nExecStart=/bin/true\n");
  RunOutput probe = RunTool({"systemd-analyze", "verify", "--man=no", dir.Path("probe.service")});
  if (probe.exit_code != 0 || !(probe.out + probe.err).empty())
    GTEST_SKIP() << "systemd-analyze verify does not run here: " << probe.err;
  WriteFile(dir.Path("quorvel.service"),
            ReplacedAll(service, "/usr/bin/quorvel", fs::absolute(QUORVEL_BINARY).string()));
  WriteFile(dir.Path("quorvel.timer"), timer);
  RunOutput r = RunTool({"systemd-analyze", "verify", "--man=no", dir.Path("quorvel.timer"),
                         dir.Path("quorvel.service")});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out + r.err, "") << "systemd-analyze warns";
}

// The service runs hardened: systemd's own measure of what it may do
// scores it as the mailer's unit or better, also with the lines for the
// Prometheus file and a log of its own taken in, and it may write only where
// its outputs and the log are.
TEST(SystemdUnits, TheServiceRunsHardened) {
  const std::string service = ReadFile(SourcePath("examples/quorvel.service"));
  const auto s = UnitEntries(service);
  EXPECT_EQ(UnitValue(s, "[Service]ProtectSystem"), "strict");
  EXPECT_EQ(UnitValue(s, "[Service]NoNewPrivileges"), "yes");
  EXPECT_EQ(UnitValue(s, "[Service]PrivateTmp"), "yes");
  // The display files' directory (where the example's JSON report and web
  // page lie too) is the state directory, systemd makes it; the log's is
  // the one other place to write.
  const std::string exec = UnitValue(s, "[Service]ExecStart");
  const std::string output = exec.substr(exec.find(' ') + 1, exec.rfind(' ') - exec.find(' ') - 1);
  const std::string config = ReadFile(SourcePath("examples/quorvel.cfg.example"));
  auto directory_of = [](const std::string& path) { return path.substr(0, path.rfind('/')); };
  auto configured = [&](const std::string& keyword) {
    const size_t at = config.find("\n" + keyword + " ");
    EXPECT_NE(at, std::string::npos) << keyword;
    const size_t from = at + keyword.size() + 2;
    return RightTrimmed(config.substr(from, config.find('\n', from) - from));
  };
  EXPECT_EQ("/var/lib/" + UnitValue(s, "[Service]StateDirectory"), directory_of(output));
  EXPECT_EQ(UnitValue(s, "[Service]ReadWritePaths"), directory_of(configured("log_file")));
  EXPECT_EQ(directory_of(configured("json_file")), directory_of(output));
  EXPECT_EQ(directory_of(configured("html_file")), directory_of(output));
  // The commented lines name the directories of the README's prom_file and
  // of its log of its own.
  const std::string readme = ReadFile(SourcePath("README.md"));
  std::vector<std::string> commented;
  for (const auto& line : Lines(service))
    if (line.rfind("#ReadWritePaths=", 0) == 0) commented.push_back(line);
  ASSERT_EQ(commented.size(), 2u) << service;
  auto readme_directories = [&](const std::string& keyword) {
    std::set<std::string> directories;
    for (const auto& line : Lines(readme))
      if (line.rfind("    " + keyword + " ", 0) == 0)
        directories.insert(directory_of(line.substr(keyword.size() + 5)));
    return directories;
  };
  EXPECT_EQ(readme_directories("prom_file").count(commented[0].substr(16)), 1u) << commented[0];
  EXPECT_EQ(readme_directories("log_file").count(commented[1].substr(16)), 1u) << commented[1];

  if (!ToolExists("systemd-analyze")) {
    if (getenv("QUORVEL_SYSTEMD_REQUIRED")) FAIL() << "systemd-analyze is not installed";
    GTEST_SKIP() << "systemd-analyze is not installed";
  }
  std::string all_taken_in = service;
  for (const auto& line : commented) {
    std::string was = "\n", now = "\n";
    was.append(line).append("\n");
    now.append(line, 1).append("\n");
    all_taken_in = ReplacedAll(all_taken_in, was, now);
  }
  for (const std::string& unit : {service, all_taken_in}) {
    TempDir dir;
    WriteFile(dir.Path("quorvel.service"),
              ReplacedAll(unit, "/usr/bin/quorvel", fs::absolute(QUORVEL_BINARY).string()));
    RunOutput r = RunTool({"systemd-analyze", "security", "--offline=yes", "--no-pager",
                           dir.Path("quorvel.service")});
    const std::string overall = "Overall exposure level for quorvel.service: ";
    const size_t at = r.out.find(overall);
    ASSERT_NE(at, std::string::npos) << r.out << r.err;
    const double exposure = std::stod(r.out.substr(at + overall.size()));
    EXPECT_LE(exposure, 2.0) << r.out;
  }
}

// ---------------------------------------------------------------------------
// The Debian package.

std::string Field(const std::string& deb, const std::string& field) {
  RunOutput r = RunTool({"dpkg-deb", "-f", deb, field});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return RightTrimmed(r.out.substr(0, r.out.find('\n')));
}

/// The tags of lintian's lines ("X: package type: tag details"), each once.
std::set<std::string> LintianTags(const std::string& out) {
  std::set<std::string> tags;
  for (const auto& line : Lines(out)) {
    // "N:" lines are the overrides' reasons and lintian's notes, no tags.
    if (line.size() < 3 || line[1] != ':' || line[0] == 'N') continue;
    const size_t colon = line.find(": ", 3);
    if (colon == std::string::npos) continue;
    const size_t from = colon + 2;
    tags.insert(line.substr(from, line.find(' ', from) - from));
  }
  return tags;
}

// The package as a Debian maintainer builds it: dpkg-buildpackage on the
// source package debian/, in a clean copy of the tree, through
// packaging/build-deb (without the tests here, which the suite runs
// itself; .ci/run builds it with them).
TEST(DebianPackage, BuildsFromTheSourcePackageWithItsFieldsAndTheUnpackedProgramRuns) {
  for (const char* tool : {"dpkg-buildpackage", "dh", "dpkg-deb"})
    if (!ToolExists(tool)) GTEST_SKIP() << tool << " is not installed (dpkg-dev, debhelper)";
  // .ci/run builds the package outside the suite too, and fails loudly there.
  RunOutput build_deps = RunTool({"dpkg-checkbuilddeps", "-Pnocheck"}, SourcePath("."));
  if (build_deps.exit_code != 0) GTEST_SKIP() << build_deps.err;
  TempDir dir;
  RunOutput made = RunTool({SourcePath("packaging/build-deb"), dir.Path("pkg")}, dir.root,
                           {"DEB_BUILD_OPTIONS=nocheck parallel=4", "DEB_BUILD_PROFILES=nocheck"});
  ASSERT_EQ(made.exit_code, 0) << made.out << made.err;
  const std::string deb = RightTrimmed(Lines(made.out).back());
  ASSERT_TRUE(Exists(deb)) << made.out;

  // The version is the program's own with the Debian revision.
  const std::string changelog = ReadFile(SourcePath("debian/changelog"));
  const std::string deb_version = changelog.substr(9, changelog.find(')') - 9);
  EXPECT_EQ(deb_version.substr(0, deb_version.rfind('-')), "4.0.3");
  EXPECT_EQ(Field(deb, "Package"), "quorvel");
  EXPECT_EQ(Field(deb, "Version"), deb_version);
  // Where Debian's FidoNet software is, beside what it serves.
  EXPECT_EQ(Field(deb, "Section"), "comm");
  EXPECT_EQ(Field(deb, "Suggests"), "jq");
  EXPECT_EQ(Field(deb, "Enhances"), "binkd, crashmail, ifcico");
  const std::string maintainer = Field(deb, "Maintainer");
  EXPECT_NE(maintainer.find('<'), std::string::npos) << maintainer;
  EXPECT_NE(maintainer.find('@'), std::string::npos) << maintainer;
  EXPECT_EQ(maintainer.find("localhost"), std::string::npos) << maintainer;
  const std::string depends = Field(deb, "Depends");
  EXPECT_NE(depends.find("libc6"), std::string::npos) << depends;
  EXPECT_NE(Field(deb, "Description").find("Binkley"), std::string::npos);
  RunOutput arch = RunTool({"dpkg", "--print-architecture"});
  if (arch.exit_code == 0) {
    EXPECT_EQ(Field(deb, "Architecture"), RightTrimmed(arch.out.substr(0, arch.out.find('\n'))));
  }
  // No shipped file needs the JSON library or GoogleTest: only the tests'
  // build does.
  const std::string control = ReadFile(SourcePath("debian/control"));
  for (const char* test_only : {"libgtest-dev", "nlohmann-json3-dev"})
    EXPECT_NE(control.find(std::string(test_only) + " <!nocheck>"), std::string::npos) << test_only;

  // lintian says nothing that the README does not name, overridden tags
  // included, and no error or warning at all.
  if (ToolExists("lintian")) {
    const std::string changes = deb.substr(0, deb.rfind('/') + 1) + "quorvel_" + deb_version + "_" +
                                Field(deb, "Architecture") + ".changes";
    ASSERT_TRUE(Exists(changes)) << changes;
    RunOutput lint =
        RunTool({"lintian", "--pedantic", "--display-info", "--show-overrides", changes});
    const std::string readme = ReadFile(SourcePath("README.md"));
    for (const auto& tag : LintianTags(lint.out))
      EXPECT_NE(readme.find("`" + tag + "`"), std::string::npos)
          << "lintian tells what the README does not name: " << tag << "\n"
          << lint.out;
    for (const auto& line : Lines(lint.out))
      EXPECT_FALSE(line.rfind("E:", 0) == 0 || line.rfind("W:", 0) == 0) << line;
  }

  // Debian's layout below /usr, whatever prefix the build tree has.
  const std::string root = dir.Path("root");
  RunOutput unpacked = RunTool({"dpkg-deb", "-x", deb, root});
  ASSERT_EQ(unpacked.exit_code, 0) << unpacked.err;
  std::set<std::string> expected = {"usr/share/doc/quorvel/changelog.Debian.gz",
                                    "usr/share/lintian/overrides/quorvel"};
  for (const auto& file : kInstalled) expected.insert("usr/" + file);
  EXPECT_EQ(FilesBelow(root), expected);
  ExpectDocumentation(root, "/usr");

  // The DEP-5 copyright file carries the licence text of LICENSE.
  const std::string copyright = ReadFile(root + "/usr/share/doc/quorvel/copyright");
  EXPECT_EQ(copyright.rfind(
                "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
            0u);
  EXPECT_NE(copyright.find("\nCopyright: 2026 The Quorvel authors\n"), std::string::npos);
  const std::string license = ReadFile(SourcePath("LICENSE"));
  std::string indented;
  for (const auto& line : Lines(license.substr(license.find("Permission is hereby granted"))))
    indented += line.empty() ? " .\n" : " " + line + "\n";
  EXPECT_NE(copyright.find("\nLicense: Expat\n" + indented), std::string::npos) << copyright;

  // Stripped, without the compiler's notes.
  if (ToolExists("readelf")) {
    RunOutput sections = RunTool({"readelf", "-S", "-W", root + "/usr/bin/quorvel"});
    ASSERT_EQ(sections.exit_code, 0) << sections.err;
    for (const char* section : {" .comment ", " .debug_info ", " .symtab "})
      EXPECT_EQ(sections.out.find(section), std::string::npos) << section;
  }

  const std::string program = root + "/usr/bin/quorvel";
  RunOutput version = RunTool({program, "--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "Quorvel Version 4.0 #03\n");

  // The packaged program shows the example's table as the built one does.
  const std::string example = dir.Path("example");
  CopyExample(example);
  const std::vector<std::string> c_locale = {"LC_ALL=C", "LANG=C"};
  RunOutput packaged = RunTool({program, "ohne"}, example, c_locale);
  RunOutput built = RunQuorvel({"ohne"}, example, c_locale);
  EXPECT_EQ(packaged.exit_code, 0);
  EXPECT_EQ(packaged.err, "");
  EXPECT_EQ(packaged.out, built.out);
  const std::string top = std::string("\xD5").append(Repeat("\xCD", 77)).append("\xB8");
  EXPECT_NE(packaged.out.find("\n" + top + "\n"), std::string::npos) << packaged.out;
}

// ---------------------------------------------------------------------------
// The table on a real terminal: tmux runs the program in an 80-column pane.

/// One screen cell as tmux captured it: the character (UTF-8) and its
/// foreground colour as an SGR code (30-37, 90-97; -1 for the default).
struct Cell {
  std::string ch;
  int fg = -1;
};

/// Reads the output of `capture-pane -p -e` into cells, line by line.
std::vector<std::vector<Cell>> ParseCapture(const std::string& text) {
  std::vector<std::vector<Cell>> lines(1);
  int fg = -1;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      lines.emplace_back();
      ++i;
    } else if (c == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
      size_t end = i + 2;
      while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7e)) ++end;
      if (end < text.size() && text[end] == 'm') {
        std::vector<int> params;
        std::string p = text.substr(i + 2, end - i - 2);
        size_t start = 0;
        while (start <= p.size()) {
          size_t semi = p.find(';', start);
          if (semi == std::string::npos) semi = p.size();
          params.push_back(semi > start ? std::stoi(p.substr(start, semi - start)) : 0);
          start = semi + 1;
        }
        for (size_t k = 0; k < params.size(); ++k) {
          int v = params[k];
          if (v == 0 || v == 39)
            fg = -1;
          else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97))
            fg = v;
          else if (v == 38 && k + 2 < params.size() && params[k + 1] == 5) {
            fg = 1000 + params[k + 2];
            k += 2;
          } else if (v == 38 && k + 4 < params.size() && params[k + 1] == 2) {
            fg = 2000;
            k += 4;
          }
        }
      }
      i = end + 1;
    } else if (c == 0x1b) {
      i += 2;
    } else {
      size_t len = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
      lines.back().push_back(Cell{text.substr(i, len), fg});
      i += len;
    }
  }
  return lines;
}

std::string TextOf(const std::vector<Cell>& line) {
  std::string s;
  for (const auto& c : line) s += c.ch;
  return s;
}

/// The colours of the non-blank characters of `text` at its first place in
/// `line` (empty when it is not there).
std::set<int> ColorsOf(const std::vector<Cell>& line, const std::string& text) {
  std::vector<Cell> wanted = ParseCapture(text)[0];
  for (size_t start = 0; start + wanted.size() <= line.size(); ++start) {
    bool match = true;
    for (size_t k = 0; k < wanted.size() && match; ++k) match = line[start + k].ch == wanted[k].ch;
    if (!match) continue;
    std::set<int> colors;
    for (size_t k = 0; k < wanted.size(); ++k)
      if (wanted[k].ch != " ") colors.insert(line[start + k].fg);
    return colors;
  }
  return {};
}

/// The colours of the non-blank cells in columns `first` to `last` (1-based).
std::set<int> ColorsOfColumns(const std::vector<Cell>& line, size_t first, size_t last) {
  std::set<int> colors;
  for (size_t col = first; col <= last && col <= line.size(); ++col)
    if (line[col - 1].ch != " ") colors.insert(line[col - 1].fg);
  return colors;
}

/// The first captured line that holds `text`, or nullptr.
const std::vector<Cell>* LineWith(const std::vector<std::vector<Cell>>& lines,
                                  const std::string& text) {
  for (const auto& l : lines)
    if (TextOf(l).find(text) != std::string::npos) return &l;
  return nullptr;
}

/// A tmux server of its own on a private socket, killed at the end.
struct TmuxServer {
  TmuxServer()
      : socket("quorvel-test-" + std::to_string(getpid()) + "-" + std::to_string(++count)) {}
  ~TmuxServer() {
    // The server leaves its socket behind when it is killed.
    RunOutput path = Tmux({"display-message", "-p", "#{socket_path}"});
    Tmux({"kill-server"});
    if (path.exit_code == 0 && !path.out.empty()) unlink(RightTrimmed(Lines(path.out)[0]).c_str());
  }
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;

  RunOutput Tmux(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {"tmux", "-u", "-L", socket, "-f", "/dev/null"};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::RunTool(argv, ".", {"LC_ALL=C.UTF-8", "LANG=C.UTF-8", "TERM=xterm"}, {"TMUX"});
  }

  /// Runs the program with `env` ("NAME=value" or "-u NAME" pairs for env(1))
  /// in a detached 80x60 pane in `cwd`; after it, the pane prints "exit=N"
  /// in the colours the program left behind. Waits until the pane is dead.
  bool RunProgram(const std::string& session, const std::string& cwd,
                  const std::vector<std::string>& env, const std::vector<std::string>& args) {
    std::vector<std::string> cmd = {"start-server",
                                    ";",
                                    "set-option",
                                    "-wg",
                                    "remain-on-exit",
                                    "on",
                                    ";",
                                    "new-session",
                                    "-d",
                                    "-s",
                                    session,
                                    "-x",
                                    "80",
                                    "-y",
                                    "60",
                                    "-c",
                                    cwd,
                                    "--",
                                    "sh",
                                    "-c",
                                    "\"$@\"; echo \"exit=$?\"",
                                    "sh",
                                    "env"};
    cmd.insert(cmd.end(), env.begin(), env.end());
    cmd.push_back(QUORVEL_BINARY);
    cmd.insert(cmd.end(), args.begin(), args.end());
    RunOutput started = Tmux(cmd);
    if (started.exit_code != 0) {
      ADD_FAILURE() << "tmux: " << started.err;
      return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      RunOutput dead = Tmux({"display-message", "-p", "-t", session, "#{pane_dead}"});
      if (dead.exit_code == 0 && dead.out == "1\n") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the program did not end within 60 seconds";
    return false;
  }

  std::string Capture(const std::string& session, bool with_escapes) const {
    std::vector<std::string> args = {"capture-pane", "-p", "-S", "-", "-t", session};
    if (with_escapes) args.push_back("-e");
    return Tmux(args).out;
  }

  std::string socket;
  static inline int count = 0;
};

/// The screen lines above the "exit=" line that the pane printed after the
/// program, trailing blanks and empty lines removed.
std::vector<std::string> ProgramLines(const std::string& capture) {
  std::vector<std::string> lines = Lines(capture);
  auto exit_line = std::find_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.rfind("exit=", 0) == 0; });
  return TrimmedLines(std::vector<std::string>(lines.begin(), exit_line));
}

const char kTitle[] =
    "* Quorvel - What`s on hold? - for Binkley-Outbound-Style - Version 4.0 #03 *";

TEST(RealTerminal, ShowsTheTableInUnicodeAndColours) {
  if (!ToolExists("tmux")) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  CopyExample(dir.Path("example"));
  TmuxServer tmux;
  ASSERT_TRUE(tmux.RunProgram("colour", dir.Path("example"),
                              {"-u", "NO_COLOR", "LC_ALL=C.UTF-8", "LANG=C.UTF-8"}, {"ohne"}));
  const std::string plain = tmux.Capture("colour", false);
  const std::string escaped = tmux.Capture("colour", true);
  const std::vector<std::string> screen = ProgramLines(plain);
  ASSERT_FALSE(screen.empty()) << plain;

  // The same text as through a pipe, box characters as Unicode.
  RunOutput piped = RunQuorvel({"ohne"}, dir.Path("example"), {"LC_ALL=C.UTF-8", "LANG=C.UTF-8"});
  ASSERT_EQ(piped.exit_code, 0) << piped.err;
  EXPECT_EQ(screen, TrimmedLines(Lines(piped.out))) << plain;
  EXPECT_EQ(screen[0], kTitle);
  const std::string top = "╒" + Repeat("═", 77) + "╕";
  EXPECT_NE(std::find(screen.begin(), screen.end(), top), screen.end()) << plain;
  EXPECT_NE(plain.find("│"), std::string::npos);

  const auto cells = ParseCapture(escaped);
  const std::vector<Cell>* title = LineWith(cells, "* Quorvel - What`s on hold?");
  ASSERT_NE(title, nullptr) << escaped;
  EXPECT_EQ(ColorsOf(*title, kTitle), std::set<int>{91}) << "the title in light red";

  const std::vector<Cell>* output = LineWith(cells, "Ausgabedatei : ");
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(ColorsOf(*output, "Ausgabedatei :"), std::set<int>{97});
  EXPECT_EQ(ColorsOf(*output, "**  ScreenOutput only !!"), std::set<int>{94})
      << "an information value in light blue";
  const std::vector<Cell>* paths = LineWith(cells, "outbound.003");
  ASSERT_NE(paths, nullptr);
  EXPECT_EQ(ColorsOf(*paths, "outbound.003"), std::set<int>{94});

  const std::vector<Cell>* frame = LineWith(cells, top);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(ColorsOf(*frame, top), std::set<int>{97}) << "the table in white";

  // A row: the address (columns 1 to 20) and everything after the name
  // column (52 on) in white; the name in white from the name table, in red
  // from the nodelist.
  const std::vector<Cell>* table_row = LineWith(cells, "Hub 241 Board");
  ASSERT_NE(table_row, nullptr) << "the name table names 2:241/10.0";
  EXPECT_EQ(ColorsOf(*table_row, "Hub 241 Board"), std::set<int>{97});
  EXPECT_EQ(ColorsOfColumns(*table_row, 1, 20), std::set<int>{97});
  const std::vector<Cell>* listed = LineWith(cells, "* Harbour_Lights_BBS");
  ASSERT_NE(listed, nullptr) << "a node named from the nodelist";
  EXPECT_EQ(ColorsOf(*listed, "* Harbour_Lights_BBS"), std::set<int>{31});
  EXPECT_EQ(ColorsOfColumns(*listed, 1, 20), std::set<int>{97});
  EXPECT_EQ(ColorsOfColumns(*listed, 52, 79), std::set<int>{97});

  // What the shell prints after the program shows the terminal's own colours.
  const std::vector<Cell>* after = LineWith(cells, "exit=");
  ASSERT_NE(after, nullptr) << escaped;
  EXPECT_EQ(TextOf(*after), "exit=0");
  EXPECT_EQ(ColorsOf(*after, "exit=0"), std::set<int>{-1}) << "colours reset at the exit";
}

TEST(RealTerminal, NoColorGivesTheSameTableWithoutColours) {
  if (!ToolExists("tmux")) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  CopyExample(dir.Path("example"));
  TmuxServer tmux;
  ASSERT_TRUE(tmux.RunProgram("plain", dir.Path("example"),
                              {"NO_COLOR=1", "LC_ALL=C.UTF-8", "LANG=C.UTF-8"}, {"ohne"}));
  const std::string plain = tmux.Capture("plain", false);
  const std::string escaped = tmux.Capture("plain", true);

  RunOutput piped = RunQuorvel({"ohne"}, dir.Path("example"), {"LC_ALL=C.UTF-8", "LANG=C.UTF-8"});
  EXPECT_EQ(ProgramLines(plain), TrimmedLines(Lines(piped.out))) << plain;
  ASSERT_NE(LineWith(ParseCapture(escaped), "exit=0"), nullptr) << escaped;
  for (const auto& line : ParseCapture(escaped)) {
    if (TextOf(line).rfind("Pane is dead", 0) == 0) continue;  // tmux's own notice
    for (const auto& cell : line) ASSERT_EQ(cell.fg, -1) << "coloured cell in: " << TextOf(line);
  }
}

TEST(RealTerminal, PipeInCLocaleGivesRawCodePage437) {
  TempDir dir;
  CopyExample(dir.Path("example"));
  RunOutput raw = RunQuorvel({"ohne"}, dir.Path("example"), {"LC_ALL=C", "LANG=C"});
  RunOutput utf8 = RunQuorvel({"ohne"}, dir.Path("example"), {"LC_ALL=C.UTF-8", "LANG=C.UTF-8"});
  ASSERT_EQ(raw.exit_code, 0) << raw.err;
  EXPECT_NE(raw.out.find('\xCD'), std::string::npos);
  EXPECT_EQ(raw.out.find("═"), std::string::npos);
  EXPECT_EQ(raw.out.find('\x1b'), std::string::npos) << "no escape sequence in a pipe";

  // The box characters of the table, code page 437 and Unicode.
  const std::pair<char, const char*> boxes[] = {
      {'\xB3', "│"}, {'\xB5', "╡"}, {'\xB8', "╕"}, {'\xBE', "╛"}, {'\xC6', "╞"},
      {'\xCD', "═"}, {'\xCF', "╧"}, {'\xD1', "╤"}, {'\xD4', "╘"}, {'\xD5', "╒"}};
  std::string converted;
  for (char c : raw.out) {
    auto box = std::find_if(std::begin(boxes), std::end(boxes),
                            [c](const auto& b) { return b.first == c; });
    if (box != std::end(boxes)) {
      converted += box->second;
    } else {
      ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "an unexpected high character";
      converted += c;
    }
  }
  EXPECT_EQ(converted, utf8.out);
}

}  // namespace
}  // namespace quorvel::test
