// SPDX-License-Identifier: MIT
#include "platform/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quorvel {

OpenResult ReadSmallFile(const std::string& path, size_t max_bytes, SmallFile* file, int dir_fd) {
  OpenResult r;
  struct stat st {};
  int fd = OpenRegular(path, O_RDONLY, 0, &r.error, &st, dir_fd, &r.link);
  if (fd < 0) return r;
  file->modified = static_cast<long long>(st.st_mtime);
  file->bytes.clear();
  // One byte more than allowed shows a file that grew since the fstat.
  std::string buffer(max_bytes + 1, '\0');
  size_t have = 0;
  while (have < buffer.size()) {
    ssize_t n = read(fd, buffer.data() + have, buffer.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) r.error = errno;
    if (n <= 0) break;
    have += static_cast<size_t>(n);
    // A short read that brought the whole size the file had when opened
    // ended at its end: no read more to be told so.
    if (have < buffer.size() && have >= static_cast<size_t>(st.st_size)) break;
  }
  close(fd);
  if (!r.error && have > max_bytes) r.error = EFBIG;
  if (!r.error) file->bytes.assign(buffer.data(), have);
  return r;
}

}  // namespace quorvel
