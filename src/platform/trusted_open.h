// SPDX-License-Identifier: MIT
// The one rule for symbolic links at the final name of every path that the
// program opens, lists or replaces: a link is followed only when it belongs
// to the user who runs the program or to root. So a user who owns a
// directory the program works in (the outbound, a BBS's text directory, the
// mailer's log directory) cannot lead a run by root to a file elsewhere.
// Links higher up in a path that is read are not looked at: they were put
// there by whoever chose the path. The directories on the way to a file
// that is written (an output, the log) are opened one by one by the same
// rule (OpenDirectoryTrusted), and the file is made relative to the last.
//
// For anything but a link the rule costs no system call: the name is opened
// (or looked up) with O_NOFOLLOW, and only when that meets a link is its
// owner looked at. A trusted link is then followed by the target it holds,
// read from the link itself, so that the name cannot be swapped for another
// link between the check and the open. Links of /proc (/dev/stdout leads to
// one) name open files rather than paths: they are followed by the system.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace quorvel {

/// Whether a symbolic link that `owner` owns may be followed: it is the
/// effective user's own or root's.
bool IsTrustedLinkOwner(uid_t owner);

/// Another user's link that the rule refused to follow, and its owner.
struct UntrustedLink {
  bool refused = false;
  uid_t owner = 0;
  explicit operator bool() const { return refused; }
};

/// The reason a refused link gives: "a link that USER owns".
std::string UntrustedLinkText(uid_t owner);

/// openat(2) of `name` relative to `dir_fd` (AT_FDCWD for the working
/// directory) whose final name's links are followed only while they are
/// trusted. Another user's link fails the open with EACCES and sets
/// `*untrusted`; nothing behind it is opened or created. A trailing "/"
/// asks for a directory, as for open(2).
int OpenTrusted(int dir_fd, const char* name, int flags, mode_t mode = 0,
                UntrustedLink* untrusted = nullptr);

/// fstatat(2) by the same rule: the status of what the trusted links at the
/// final name lead to (a name that is no link: of itself). Another user's
/// link fails with EACCES and sets `*untrusted`.
int StatTrusted(int dir_fd, const char* name, struct stat* st, UntrustedLink* untrusted = nullptr);

/// Opens the directory `path` (O_PATH) one component at a time: an
/// absolute path from "/", a relative one from `base_fd` (AT_FDCWD: the
/// working directory). A symbolic link among the components is followed
/// only when it is the running user's or root's, its target's components
/// opened the same way; another user's link fails with EACCES and sets
/// `*untrusted`. So nothing above a name that is then used relative to
/// the descriptor can be swapped by another user between the check and
/// the use. -1 with errno on failure.
int OpenDirectoryTrusted(int base_fd, const std::string& path, UntrustedLink* untrusted = nullptr);

/// Where a name leads when its trusted links are followed, for a file that
/// is to be replaced or made.
struct TrustedTarget {
  /// The name that stands for the file: no link at its end (unless
  /// `by_system`), and relative to the same directory as the name given.
  std::string path;
  bool exists = false;
  /// Its status (lstat); for a link of /proc, of the open file it names.
  struct stat status {};
  /// The name ends in a link of /proc, which only the system can follow:
  /// open `path` without O_NOFOLLOW.
  bool by_system = false;
};

/// Follows the trusted links at the end of `name`. False, with errno, when
/// the name cannot be looked up or ends in another user's link (EACCES,
/// `*untrusted` set); a name (or a link's target) that does not exist is
/// no failure: `exists` is then false and `path` names the file to make.
bool ResolveTrusted(int dir_fd, std::string name, TrustedTarget* target,
                    UntrustedLink* untrusted = nullptr);

}  // namespace quorvel
