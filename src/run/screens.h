// SPDX-License-Identifier: MIT
// The fixed screens of the program: title, help and the bad-command lines.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

struct Console;
struct Timing;

/// "Quorvel Version 4.0 #03", what --version shows.
std::string VersionLine();

/// The title line in light red, then white.
void ShowTitle(Console& console);
void ShowHelp(Console& console);
/// The tone, then the two lines that point to the help.
void ShowBadCommand(Console& console, Timing& timing);

/// True for the words that ask for the help screen.
bool IsHelpWord(std::string_view arg);

}  // namespace quorvel
