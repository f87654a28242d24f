// SPDX-License-Identifier: MIT
#include "run/screens.h"

#include "base/version.h"
#include "platform/console.h"
#include "platform/timing.h"

namespace quorvel {
namespace {

// Writes the program's fixed texts to the console and recognises the words that ask for help. Each
// screen sets its colours itself and leaves white behind, so the caller sets the exit colour. The
// title ends its own line, and the help and the bad-command text both start with another line end,
// which leaves an empty row between them and the title.
void Line(Console& c, std::string_view text) {
  c.Write(text);
  c.LineEnd();
}

}  // namespace

std::string VersionLine() { return "Quorvel Version " + std::string(kQuorvelVersion); }

void ShowTitle(Console& c) {
  c.SetColor(kLightRed);
  Line(c, "* Quorvel - What`s on hold? - for Binkley-Outbound-Style - Version " +
              std::string(kQuorvelVersion) + " *");
  c.SetColor(kWhite);
}

// The match is exact and case-sensitive: "-H" is no help word, and RunProgram takes it as an
// output name.
bool IsHelpWord(std::string_view arg) {
  return arg == "?" || arg == "-?" || arg == "/?" || arg == "--help" || arg == "-h";
}

void ShowHelp(Console& c) {
  c.LineEnd();  // ends the progress line of the configuration, if any
  c.SetColor(kLightRed);
  Line(c, "Hilfe zu Quorvel :  ****  Quorvel-Help :");
  c.SetColor(kWhite);
  c.LineEnd();
  Line(c, " QUORVEL.EXE [output] -m ");
  c.LineEnd();
  c.LineEnd();
  Line(c, " output:     Path and outputfile without fileext ( e.g.: c:\\stat\\stat )");
  Line(c, "                *** the extensions .ANS & .ASC will be added.");
  Line(c, "                *** -> e.g. outputfiles: stat.ans & stat.asc");
  Line(c, "                *** suppress the outputfiles with the command \"ohne\" ");
  c.LineEnd();
  Line(c, " -m          log to big outboundpath in the logfile ");
  c.LineEnd();
  Line(c, " EXAMPLES :  1.  QUORVEL.EXE c:\\stat\\out_stat -m");
  Line(c, "             2.  QUORVEL.EXE ohne -m");
  Line(c, "             3.  QUORVEL.EYE x:\\test");
}

void ShowBadCommand(Console& c, Timing& timing) {
  c.SetColor(kWhite);
  // 1000 Hz for 500 ms.
  timing.Tone(1000, 500);
  c.LineEnd();
  Line(c, " *** Bad command(s) ! Please take a look at the help ( -? ) ! ");
  c.LineEnd();
  Line(c, " *** Falscheingabe ! Bitte Hilfe beachten ( -? ) ! ");
}

}  // namespace quorvel
