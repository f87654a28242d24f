// SPDX-License-Identifier: MIT
// The program's fixed screens and its information lines, read through a pipe
// (the plain console: no escape sequences, each line as it finally stands).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixture.h"

namespace quorvel::test {
namespace {

const char kTitle[] =
    "* Quorvel - What`s on hold? - for Binkley-Outbound-Style - Version 4.0 #03 *";

const std::vector<std::string> kHelp = {
    kTitle,
    "",
    "Hilfe zu Quorvel :  ****  Quorvel-Help :",
    "",
    " QUORVEL.EXE [output] -m ",
    "",
    "",
    " output:     Path and outputfile without fileext ( e.g.: c:\\stat\\stat )",
    "                *** the extensions .ANS & .ASC will be added.",
    "                *** -> e.g. outputfiles: stat.ans & stat.asc",
    "                *** suppress the outputfiles with the command \"ohne\" ",
    "",
    " -m          log to big outboundpath in the logfile ",
    "",
    " EXAMPLES :  1.  QUORVEL.EXE c:\\stat\\out_stat -m",
    "             2.  QUORVEL.EXE ohne -m",
    "             3.  QUORVEL.EYE x:\\test",
};

TEST(CommandLine, HelpWordsShowTheHelpScreen) {
  TempDir dir;
  WriteFile(dir.Path("quorvel.cfg"), "; nothing\r\n");
  for (const char* word : {"?", "-?", "/?", "--help"}) {
    RunOutput r = RunQuorvel({word}, dir.root);
    EXPECT_EQ(r.exit_code, 0) << word;
    EXPECT_EQ(Lines(r.out), kHelp) << word;
    EXPECT_EQ(r.err, "") << word;
  }
}

TEST(CommandLine, NoArgumentsGiveTheErrorLinesAndExitCode2) {
  TempDir dir;
  WriteFile(dir.Path("quorvel.cfg"), "log_file q.log\r\n");
  RunOutput r = RunQuorvel({}, dir.root);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{
                              kTitle,
                              "",
                              " *** Bad command(s) ! Please take a look at the help ( -? ) ! ",
                              "",
                              " *** Falscheingabe ! Bitte Hilfe beachten ( -? ) ! ",
                          }));
  EXPECT_FALSE(Exists(dir.Path("q.log"))) << "the log is not touched";
}

TEST(CommandLine, VersionPrintsOneLineAndReadsNoConfiguration) {
  TempDir dir;
  RunOutput r = RunQuorvel({"--version"}, dir.root);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "Quorvel Version 4.0 #03\n");
  EXPECT_EQ(r.err, "") << "no complaint about the missing quorvel.cfg";
}

TEST(CommandLine, MissingConfigurationIsReportedAndTheRunGoesOn) {
  TempDir dir;
  RunOutput r = RunQuorvel({"ohne"}, dir.root);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "quorvel: cannot open quorvel.cfg: No such file or directory\n");
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[2], "Outboundpfade : ");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "Ausgabedatei :  **  ScreenOutput only !!");
}

TEST(CommandLine, InformationLinesNameTheZoneAreasAndTheOutput) {
  TempDir dir;
  std::string long_path(45, 'p');
  WriteFile(dir.Path("quorvel.cfg"),
            "zonepath(out)name\"Zone 2\"end\r\n"
            "zonepath(/var/spool/ftn/outbound.003)name\"Zone 3\"end\r\n"
            "zonepath(" +
                long_path + ")name\"Long\"end\r\n");
  MakeDirs(dir.Path("stat"));
  RunOutput r = RunQuorvel({"stat/out_stat"}, dir.root);
  EXPECT_EQ(r.exit_code, 0);
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], kTitle);
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "Outboundpfade : ");
  EXPECT_EQ(lines[3], std::string(37, ' ') + "out" + std::string(13, ' ') +
                          "/var/spool/ftn/outbound.003" + long_path);
  EXPECT_EQ(lines[4], "Ausgabedatei : stat/out_stat.ASC & stat/out_stat.ANS");
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6], "");
  EXPECT_TRUE(Exists(dir.Path("stat/out_stat.ASC")));
  EXPECT_TRUE(Exists(dir.Path("stat/out_stat.ANS")));
}

TEST(CommandLine, OutputNameForms) {
  struct Case {
    std::vector<std::string> args;
    std::string shown;
    std::vector<std::string> files;  // display files the run leaves
  };
  const std::vector<Case> cases = {
      {{"ohne"}, " **  ScreenOutput only !!", {}},
      {{"OHNE"}, " **  ScreenOutput only !!", {}},
      {{"Ohne", "-m"}, " **  ScreenOutput only !!", {}},
      {{"oHNE"}, "oHNE.ASC & oHNE.ANS", {"oHNE.ASC", "oHNE.ANS"}},
      // "-m" alone sets the oversize log and is the output name as well.
      {{"-m"}, "-m.ASC & -m.ANS", {"-m.ASC", "-m.ANS"}},
      // A help word after the output name is just another argument.
      {{"stat", "?"}, "stat.ASC & stat.ANS", {"stat.ASC", "stat.ANS"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile(dir.Path("quorvel.cfg"), "");
    RunOutput r = RunQuorvel(c.args, dir.root);
    EXPECT_EQ(r.exit_code, 0) << c.args[0];
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_GE(lines.size(), 5u) << c.args[0];
    EXPECT_EQ(lines[4], "Ausgabedatei : " + c.shown) << c.args[0];
    for (const std::string& f : c.files) EXPECT_TRUE(Exists(dir.Path(f))) << f;
    if (c.files.empty()) {
      EXPECT_FALSE(Exists(dir.Path("ohne.ASC")));
      EXPECT_FALSE(Exists(dir.Path("OHNE.ASC")));
      EXPECT_FALSE(Exists(dir.Path("Ohne.ASC")));
    }
  }
}

TEST(CommandLine, OversizeLoggingOnlyFromTheFirstFourArguments) {
  struct Case {
    std::vector<std::string> args;
    bool logs;
  };
  const std::vector<Case> cases = {
      {{"ohne", "-m"}, true},
      {{"ohne", "x", "y", "-M"}, true},
      {{"ohne", "x", "y", "z", "-m"}, false},
      {{"ohne", "-mx"}, false},
      {{"ohne", "/m"}, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile(dir.Path("quorvel.cfg"),
              "zonepath(out)name\"Z\"end\r\nlog_file q.log\r\nmainzone 2\r\n");
    WriteFile(dir.Path("out/00010002.out"), "packet");
    WriteFile(dir.Path("a.zip"), "12345");
    WriteFile(dir.Path("out/00010003.flo"), "a.zip\r\n");
    RunOutput r = RunQuorvel(c.args, dir.root);
    EXPECT_EQ(r.exit_code, 0);
    std::string log = ReadFile(dir.Path("q.log"));
    // A packet's size counts for its address, but not in the run's byte total.
    EXPECT_EQ(log.find("Outbound of 2:1/2.0 to big: 6\r\n") != std::string::npos, c.logs)
        << c.args.back();
    EXPECT_EQ(log.find("Outbound of 2:1/3.0 to big: 5\r\n") != std::string::npos, c.logs)
        << c.args.back();
    EXPECT_NE(log.find("Outboundpath contains 5 Bytes \r\n"), std::string::npos);
    EXPECT_NE(log.find("Outboundpath contains 2 Files \r\n"), std::string::npos);
  }
}

TEST(CommandLine, ProgressDotsOfTheNameTableStandBeforeTheHelp) {
  struct Case {
    int names;
    std::string progress;
  };
  for (const Case& c : std::vector<Case>{{0, ""},
                                         {1, "Loading ."},
                                         {49, "Loading ."},
                                         {50, "Loading .."},
                                         {120, "Loading ..."},
                                         {300, "Loading ......."},
                                         {400, "Loading ......."}}) {
    TempDir dir;
    std::string cfg;
    for (int i = 1; i <= c.names; ++i)
      cfg += "name 2:240/" + std::to_string(i) + ".0 = Node " + std::to_string(i) + "\r\n";
    WriteFile(dir.Path("quorvel.cfg"), cfg);
    RunOutput r = RunQuorvel({"-?"}, dir.root);
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], c.progress) << c.names << " name lines";
    EXPECT_EQ(lines[2], "Hilfe zu Quorvel :  ****  Quorvel-Help :");
  }
}

}  // namespace
}  // namespace quorvel::test
