// SPDX-License-Identifier: MIT
// Regular files as every reader and writer here opens them: by the link
// rule, never a FIFO, socket or device, and written whole.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <string>

#include "platform/trusted_open.h"

namespace quorvel {

/// Why an open failed: 0 for success, else an errno value. A path that is
/// not a regular file gives ENODEV (a FIFO, a socket or a device is never
/// opened for reading, so nothing can block on it). Every file here is
/// opened by the link rule of platform/trusted_open.h: another user's
/// symbolic link at the final name gives EACCES.
struct OpenResult {
  OpenResult() = default;
  explicit OpenResult(int error) : error(error) {}
  int error = 0;
  /// The link that the rule refused (error EACCES), and whose it is.
  UntrustedLink link;
  bool ok() const { return error == 0; }
};

/// Why the open failed, as a stderr line gives it: "a link that USER owns"
/// for another user's link, else the errno's text.
std::string OpenFailureText(const OpenResult& result);

/// The errno an open gives for a file with more than one hard link in a
/// directory that another user may write, which that user could have
/// linked to a file of root's or of a third user ("another user's hard
/// link"; FailureText gives that text).
constexpr int kRefusedHardLink = EMLINK;

/// The text of `error` as a stderr line gives it: strerror's, but for
/// kRefusedHardLink.
std::string FailureText(int error);

/// Whether the regular file `file`, found by the name `path` (relative to
/// `dir_fd`), may be another user's hard link to a file that is not that
/// user's: it has more than one link, and the directory that holds the
/// name is owned by, or writable for, someone else than the running user
/// and root, unless the file belongs to neither of them and to that
/// directory's owner or to a member of the group that may write it.
bool IsLentHardLink(int dir_fd, const std::string& path, const struct stat& file);

/// Whether a lookup or an open that failed with `error` found nothing
/// there (ENOENT, ENOTDIR): the only failures that are silent. Any other
/// (EACCES, EIO, a list that is a directory or a FIFO) means that
/// something is there that could not be read.
inline bool MeansNotThere(int error) { return error == ENOENT || error == ENOTDIR; }

/// Opens the regular file at `path` (relative to `dir_fd`) with `flags`
/// and `mode`, by the link rule and without blocking; anything else than a
/// regular file is closed again with EISDIR or ENODEV. Gives the
/// descriptor, or -1 with `*error` set; `*opened` gets its status, and
/// `*untrusted` the link the rule refused.
int OpenRegular(const std::string& path, int flags, mode_t mode, int* error,
                struct stat* opened = nullptr, int dir_fd = AT_FDCWD,
                UntrustedLink* untrusted = nullptr);

/// Writes all `n` bytes at `p` to `fd`, where the file stands or, with an
/// `offset` of 0 or more, from there on; goes on after EINTR and short
/// writes, and counts in `*written` (when given) the bytes that landed.
/// False with errno set when a write fails.
bool WriteAll(int fd, const char* p, size_t n, off_t offset = -1, size_t* written = nullptr);

}  // namespace quorvel
