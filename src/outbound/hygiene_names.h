// SPDX-License-Identifier: MIT
// What --hygiene finds, and what a name alone tells of it: the kinds of
// finding in their order, and the names that break the outbound's rules.
#pragma once

#include <string_view>

namespace quorvel {

/// The kinds of finding, in the order --hygiene lists them; a file is a
/// finding of the first kind it fits.
enum class HygieneKind {
  kNotListed,     // a file in a zone or point directory that no flow file lists, no item
  kBadName,       // looks like an outbound item but breaks the naming rules
  kEmpty,         // an empty bundle or packet older than a day
  kStaleLock,     // a lock older than busy_stale_hours
  kAllGone,       // a flow file whose listed files are all gone
  kUnconfigured,  // a zone directory that no zone area line covers
};
inline constexpr int kHygieneKinds = 6;

/// The kind's word in a finding's line ("not-listed") and in the reports.
std::string_view HygieneKindWord(HygieneKind kind);

/// What a sysop would do about a finding of the kind.
std::string_view HygieneAdvice(HygieneKind kind);

/// What a name in a zone directory (or, without `in_zone_directory`, a
/// point directory) is, by the name alone.
enum class NameClass {
  kItem,      // a flow file, packet, request or point directory
  kByDesign,  // kept there by a mailer or tosser (outbound/by_design.h): locks too
  kMail,      // a bundle or a .pkt: sent only when a flow file lists it
  kBadName,   // eight hexadecimal digits, then no kind, bundle or .pkt
  kOther,     // anything else
};
NameClass ClassOfName(std::string_view name, bool in_zone_directory);

}  // namespace quorvel
