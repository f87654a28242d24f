// SPDX-License-Identifier: MIT
// The fixed screens of the program: title, help and the bad-command lines.
#pragma once

#include <string_view>

namespace quorvel {

struct Console;
struct Timing;

inline constexpr std::string_view kVersionLine = "Quorvel Version 4.0 #03";
inline constexpr std::string_view kTitle =
    "* Quorvel - What`s on hold? - for Binkley-Outbound-Style - Version 4.0 #03 *";

/// The title line in light red, then white.
void ShowTitle(Console& console);
void ShowHelp(Console& console);
/// The tone, then the two lines that point to the help.
void ShowBadCommand(Console& console, Timing& timing);

/// True for the words that ask for the help screen.
bool IsHelpWord(std::string_view arg);

}  // namespace quorvel
