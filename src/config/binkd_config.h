// SPDX-License-Identifier: MIT
// binkd's own configuration (binkd.cfg and the files it includes), read for
// what Quorvel needs of it: the outbound of each `domain` line and the age
// of a stale lock (`kill-old-bsy`). Every other line is passed over unread
// and never shown: a `node` line holds a password.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

/// Where a line of binkd's configuration stands.
struct BinkdPlace {
  std::string file;
  int line = 0;  // from 1
  friend bool operator==(const BinkdPlace&, const BinkdPlace&) = default;
};

/// A `domain NAME DIR ZONE` line: DIR is the outbound of ZONE, and
/// `DIR.ZZZ` beside it the outbound of zone ZZZ (hexadecimal).
struct BinkdDomain {
  std::string name;
  /// DIR as binkd takes it apart: the directory that holds it (empty when
  /// DIR names none) and its last part; trailing separators dropped.
  std::string parent;
  std::string base;
  uint16_t zone = 0;
  BinkdPlace place;
  /// The path the outbound is looked up by: parent, "/" and base.
  std::string Directory() const;
  friend bool operator==(const BinkdDomain&, const BinkdDomain&) = default;
};

/// What the reader has to say of a line or a file, for --dump-config: a
/// value it took, or a finding (a line it cannot read, a file that is not
/// there). Never the line's own text.
struct BinkdNote {
  BinkdPlace place;
  std::string text;
  bool finding = false;
  friend bool operator==(const BinkdNote&, const BinkdNote&) = default;
};

/// A binkd file that could not be used: opened or read with a failure
/// other than "not there" (an include that is not there is passed over),
/// or refused by the rule for files that root reads.
struct BinkdFailure {
  std::string path;
  int error = 0;        // the errno; 0 for a refusal
  std::string refused;  // why root does not use the file
  bool read = false;    // the read failed part way (the lines before count)
  friend bool operator==(const BinkdFailure&, const BinkdFailure&) = default;
};

struct BinkdConfiguration {
  std::vector<BinkdDomain> domains;  // in the order of their lines, aliases aside
  /// The last `kill-old-bsy` line's value in seconds, and where it stands.
  std::optional<int64_t> kill_old_bsy_seconds;
  BinkdPlace kill_old_bsy_place;
  std::vector<BinkdNote> notes;
  std::vector<BinkdFailure> failures;
  /// A file refused by the rule for root: nothing of binkd's is used.
  bool refused() const;
};

/// Reads binkd's configuration at `path` and the files that its `include`
/// lines name (a relative name as the current directory gives it, as binkd
/// takes it from its own). Lines are read as binkd splits them into words:
/// blanks and tabs apart, a word that starts with "#" ends the line, double
/// quotes hold blanks, "\\" and "\"" stand for "\" and """, keywords in any
/// case. A line it cannot read as binkd would (another escape, binkd's
/// `%NAME%`, which names binkd's environment, a wrong number of words) is a
/// finding and gives nothing. When the program runs as root, each file must
/// pass RefusedConfiguration (platform/configuration_owner.h).
BinkdConfiguration ReadBinkdConfiguration(const std::string& path);

/// binkd's time interval ("12h", "90m", "1d12h", "3600"; units s, m, h, d
/// and w in any case, a number without one counts seconds) in seconds;
/// nothing when it is none or lies outside 1 to 2147483647.
std::optional<int64_t> BinkdInterval(std::string_view text);

/// A binkd line split into words as binkd splits it.
struct BinkdWords {
  std::vector<std::string> words;  // up to the first that cannot be read
  std::string problem;             // why a word cannot be read; empty: none
};
BinkdWords SplitBinkdLine(std::string_view line);

}  // namespace quorvel
