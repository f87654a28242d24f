// SPDX-License-Identifier: MIT
// The table's own words and the formats of its columns, as the frame, the
// rows and the web page all write them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "outbound/entry.h"

namespace quorvel {

/// The title: the kind of program, then its name (highlighted).
inline constexpr std::string_view kTitleWords = "Binkley Style Outbound Viewer: ";
inline constexpr std::string_view kTitleName = "Quorvel";

/// The version under the title: "***    Version 4.0 #03", then, further
/// right, kVersionEnd.
std::string TitleVersionText();
inline constexpr std::string_view kVersionEnd = "***";

/// The column headings.
inline constexpr std::string_view kAddressHeading = "Node/Point";
inline constexpr std::string_view kDateHeading = "Filedate";
inline constexpr std::string_view kBytesHeading = "Bytes";
inline constexpr std::string_view kFilesHeading = "Files";

/// A row's name column when a flow file of its address could not be read
/// (the live view, which does not wait for it).
inline constexpr std::string_view kLockedName = "-- locked --";

/// The totals' labels; the colour file writes "Files" with a capital.
inline constexpr std::string_view kTotalBytesLabel = "Whole bytes in outboundpath: ";
inline constexpr std::string_view kTotalFilesLabel = " / Whole files in ... : ";
inline constexpr std::string_view kAnsiTotalFilesLabel = " / Whole Files in ... : ";

/// The version under the totals: "Quorvel Version 4.0 #03".
std::string FooterVersionText();

/// The columns' widths: a row's address, name, bytes and files, and the
/// totals' bytes and files. A number is right-aligned in its column and
/// never cut.
inline constexpr size_t kAddressWidth = 18;
inline constexpr size_t kNameWidth = 31;
inline constexpr size_t kBytesWidth = 8;
inline constexpr size_t kFilesWidth = 5;
inline constexpr size_t kTotalBytesWidth = 10;
inline constexpr size_t kTotalFilesWidth = 7;
/// A zone area's bar: its caption filled or cut to this many columns.
inline constexpr size_t kBarCaptionWidth = 76;

/// A row's date, "d.mm.yyyy" with day and month right-aligned in two
/// columns (" 5. 3.1999", "24.12.2026").
void AppendTableDate(std::string& out, const Date& date);

}  // namespace quorvel
