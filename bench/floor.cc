// SPDX-License-Identifier: MIT
// The floor of a run: only the system work that no listing of the
// benchmark's outbound can avoid, with the same output volume as the
// program. It lists every directory, looks up every packet and request,
// opens, reads and closes every flow file and looks up every file it lists,
// reads the configuration, the nodelist and the pointlists once and keeps
// their bytes (a run names its rows from them until the last row), and
// writes the given numbers of bytes to standard output, to the display
// files (temporary file, fsync, rename) and to the log (one open, append
// and close per line). What a name looks like decides what an item is, as
// cheaply as a name can tell it.
//
//   quorvel_floor ROOT OUTPUT|ohne SCREEN_BYTES ASC_BYTES ANS_BYTES LOG_LINES LOG_BYTES [-m]
//
// With -m each log line costs what an append to a mailer's log must: open,
// a look at the last 128 bytes for a character 26 (which would have to be
// cut before the line), the append and the close.
//
// ROOT is a fixture of quorvel_outbound_run: ROOT/outbound and
// ROOT/outbound.003, ROOT/nodelist.txt, ROOT/points0..2.lst, ROOT/q.log.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

char g_buffer[65536];  // flow files are read into it
char g_output[65536];  // the bytes written out
long long g_sum = 0;   // keeps the looked-up sizes alive

bool EndsWith(const char* name, size_t len, const char* suffix) {
  size_t n = strlen(suffix);
  return len >= n && memcmp(name + len - n, suffix, n) == 0;
}

// Opens, reads and closes a flow file and looks up every path it lists.
void ReadFlowFile(int dir, const char* name) {
  int fd = openat(dir, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return;
  }
  std::string text;
  ssize_t n;
  // What the file held when it was opened; no read to find the end.
  while (static_cast<off_t>(text.size()) < st.st_size &&
         (n = read(fd, g_buffer, sizeof g_buffer)) > 0)
    text.append(g_buffer, n);
  close(fd);
  text += '\n';  // every line has an end, which becomes the path's NUL
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    size_t start = pos;
    while (start < end && text[start] == '^') ++start;
    if (end > start) {
      text[end] = '\0';
      if (stat(text.data() + start, &st) == 0) g_sum += st.st_size;
    }
    pos = end + 1;
    while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n')) ++pos;
  }
}

void Walk(const std::string& path) {
  DIR* d = opendir(path.c_str());
  if (!d) return;
  int fd = dirfd(d);
  while (dirent* e = readdir(d)) {
    const char* name = e->d_name;
    size_t len = strlen(name);
    struct stat st;
    if (EndsWith(name, len, ".pnt")) {
      Walk(path + "/" + name);
    } else if (EndsWith(name, len, "lo")) {
      ReadFlowFile(fd, name);
    } else if (EndsWith(name, len, ".out") || EndsWith(name, len, ".req")) {
      if (fstatat(fd, name, &st, 0) == 0) g_sum += st.st_size;
    }
  }
  closedir(d);
}

// The whole file, kept until the end of the run.
std::string ReadWhole(const std::string& path) {
  std::string text;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  struct stat st;
  if (fstat(fd, &st) == 0) text.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  ssize_t n;
  while (got < text.size() && (n = read(fd, text.data() + got, text.size() - got)) > 0) got += n;
  close(fd);
  text.resize(got);
  return text;
}

void WriteBytes(int fd, long long count) {
  while (count > 0) {
    size_t n = count < static_cast<long long>(sizeof g_output) ? count : sizeof g_output;
    ssize_t w = write(fd, g_output, n);
    if (w <= 0) return;
    count -= w;
  }
}

void ReplaceFile(const std::string& target, long long bytes) {
  std::string temp = target + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return;
  WriteBytes(fd, bytes);
  fsync(fd);
  close(fd);
  rename(temp.c_str(), target.c_str());
}

// One log line appended as the -m run must: the tail is looked at before
// the append, so that a character 26 there could be cut first.
void AppendCheckingTail(const std::string& log, long long bytes) {
  int fd = open(log.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_size > 0) {
    char tail[128];
    off_t from = st.st_size > 128 ? st.st_size - 128 : 0;
    ssize_t n = pread(fd, tail, sizeof tail, from);
    if (n > 0 && memchr(tail, 26, static_cast<size_t>(n))) g_sum += 1;
  }
  WriteBytes(fd, bytes);
  close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  const bool tail_check = argc == 9 && strcmp(argv[8], "-m") == 0;
  if (argc != 8 && !tail_check) {
    fprintf(stderr,
            "usage: quorvel_floor ROOT OUTPUT|ohne SCREEN_BYTES ASC_BYTES ANS_BYTES LOG_LINES "
            "LOG_BYTES [-m]\n");
    return 2;
  }
  const std::string root = argv[1];
  const std::string output = argv[2];
  const long long screen = atoll(argv[3]), asc = atoll(argv[4]), ans = atoll(argv[5]);
  const long long log_lines = atoll(argv[6]), log_bytes = atoll(argv[7]);
  memset(g_output, '-', sizeof g_output);

  std::vector<std::string> lists;
  lists.push_back(ReadWhole(root + "/quorvel.cfg"));
  Walk(root + "/outbound");
  Walk(root + "/outbound.003");
  lists.push_back(ReadWhole(root + "/nodelist.txt"));
  for (int i = 0; i < 3; ++i)
    lists.push_back(ReadWhole(root + "/points" + std::to_string(i) + ".lst"));
  for (const std::string& l : lists) g_sum += l.size();

  WriteBytes(1, screen);
  if (output != "ohne") {
    ReplaceFile(output + ".ASC", asc);
    ReplaceFile(output + ".ANS", ans);
  }
  const std::string log = root + "/q.log";
  for (long long i = 0; i < log_lines; ++i) {
    long long n = log_bytes / log_lines + (i == log_lines - 1 ? log_bytes % log_lines : 0);
    if (tail_check) {
      AppendCheckingTail(log, n);
      continue;
    }
    int fd = open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) break;
    WriteBytes(fd, n);
    close(fd);
  }
  return g_sum == 42 ? 1 : 0;
}
