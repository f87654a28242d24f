// SPDX-License-Identifier: MIT
// Large and malformed inputs, each at two sizes: the program is run on the
// input of size n and of size 2n, and the child's CPU time (user + system)
// is printed for both. Twice the input should cost about twice the time.
//
//   quorvel_large_inputs [--scale K] [BINARY]
//
// BINARY defaults to the quorvel beside this program; --scale multiplies
// every n (default 1). The inputs are generated into a temporary directory
// that is removed afterwards.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void Write(const std::string& path, const std::string& content) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << content;
  if (!f) {
    fprintf(stderr, "cannot write %s\n", path.c_str());
    exit(1);
  }
}

/// A configuration for one zone area with one packet of node 2:241/10, so
/// that one row asks the name sources; `extra` is added at its end.
void WriteSmallOutbound(const std::string& root, const std::string& extra) {
  Write(root + "/outbound/00f1000a.out", std::string(100, 'p'));
  Write(root + "/outbound/00f1000a.pnt/00000003.out", std::string(50, 'p'));
  Write(root + "/quorvel.cfg",
        "mainzone 2\r\nzonepath(outbound)name\"Zone 2\"end\r\nnot_found \"-- unlisted --\"\r\n" +
            extra);
}

std::string Lines(size_t count, const std::string& line) {
  std::string s;
  s.reserve(count * (line.size() + 2));
  for (size_t i = 0; i < count; ++i) s += line + "\r\n";
  return s;
}

std::string HighBytes(size_t bytes, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) {
    s[i] = static_cast<char>(0x80 + rng() % 0x80);
    if (i % 120 == 119) s[i] = '\n';
  }
  return s;
}

/// One kind of input: makes the run directory for size `n`.
struct Case {
  const char* what;
  const char* unit;
  size_t n;
  std::function<void(const std::string& root, size_t n)> make;
};

std::vector<Case> Cases() {
  const std::string mb(1 << 20, 'x');
  return {
      {"configuration lines of 1 MB", "lines", 16,
       [mb](const std::string& root, size_t n) {
         WriteSmallOutbound(root, Lines(n, "name 2:241/10.0 = " + mb));
       }},
      {"flow file lines of 1 MB", "lines", 32,
       [mb](const std::string& root, size_t n) {
         WriteSmallOutbound(root, "");
         Write(root + "/outbound/00f10014.flo", Lines(n, "^" + root + "/" + mb));
       }},
      {"nodelist of NUL bytes", "MB", 32,
       [](const std::string& root, size_t n) {
         WriteSmallOutbound(root, "nodelist nodelist.txt\r\n");
         Write(root + "/nodelist.txt", Lines(n * (1 << 20) / 102, std::string(100, '\0')));
       }},
      {"configuration of NUL bytes", "MB", 32,
       [](const std::string& root, size_t n) {
         WriteSmallOutbound(root, std::string(n << 20, '\0'));
       }},
      {"nodelist of bytes 0x80-0xFF", "MB", 32,
       [](const std::string& root, size_t n) {
         WriteSmallOutbound(root, "nodelist nodelist.txt\r\n");
         Write(root + "/nodelist.txt", HighBytes(n << 20, 1));
       }},
      {"pointlist of bytes 0x80-0xFF", "MB", 32,
       [](const std::string& root, size_t n) {
         WriteSmallOutbound(root, "pointlist 2,points.txt\r\n");
         Write(root + "/points.txt", "Boss,2:241/10\r\n" + HighBytes(n << 20, 2));
       }},
      {"100,000 name lines and 1,000 zone areas", "x 100,000 names", 1,
       [](const std::string& root, size_t n) {
         std::string cfg = "mainzone 2\r\n";
         cfg.reserve(n * 6000000);
         char line[96];
         for (size_t i = 0; i < n * 100000; ++i) {
           snprintf(line, sizeof line, "name 2:%zu/%zu.0 = System %zu\r\n", i / 1000, i % 1000, i);
           cfg += line;
         }
         for (size_t i = 0; i < n * 1000; ++i)
           cfg += "zonepath(outbound)name\"Zone area " + std::to_string(i) + "\"end\r\n";
         Write(root + "/outbound/00f1000a.out", std::string(100, 'p'));
         Write(root + "/outbound/00000001.out", std::string(10, 'p'));
         Write(root + "/quorvel.cfg", cfg);
       }},
      {"flow file of 1,000,000 lines", "x 1,000,000 lines", 1,
       [](const std::string& root, size_t n) {
         WriteSmallOutbound(root, "");
         Write(root + "/files/a.zip", std::string(300, 'z'));
         Write(root + "/outbound/00f10014.flo", Lines(n * 1000000, "^" + root + "/files/a.zip"));
       }},
      {"nodelist without a single newline", "MB", 64,
       [](const std::string& root, size_t n) {
         WriteSmallOutbound(root, "nodelist nodelist.txt\r\n");
         std::string list;
         list.reserve(n << 20);
         while (list.size() < (n << 20)) list += ",10,Ten_Node,Somewhere,Sysop,";
         list.resize(n << 20);
         Write(root + "/nodelist.txt", list);
       }},
  };
}

struct Measured {
  double cpu_seconds = 0;
  int exit_code = -1;
};

Measured RunIn(const std::string& binary, const std::string& root) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(root.c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execl(binary.c_str(), binary.c_str(), "out/stat", "-m", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  Measured m;
  m.cpu_seconds = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                  static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  m.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  size_t scale = 1;
  std::string binary = (fs::canonical("/proc/self/exe").parent_path() / "quorvel").string();
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--scale" && i + 1 < argc) {
      scale = static_cast<size_t>(std::max(1, atoi(argv[++i])));
    } else {
      binary = argv[i];
    }
  }
  if (access(binary.c_str(), X_OK) != 0) {
    fprintf(stderr, "usage: %s [--scale K] [BINARY]  (no program at %s)\n", argv[0],
            binary.c_str());
    return 2;
  }

  char templ[] = "/tmp/quorvel-large-XXXXXX";
  if (!mkdtemp(templ)) return 1;
  const std::string base = templ;
  printf("%-42s %18s %9s %18s %9s %6s\n", "input", "size n", "cpu s", "size 2n", "cpu s", "ratio");
  int failures = 0;
  for (const Case& c : Cases()) {
    Measured m[2];
    size_t sizes[2] = {c.n * scale, 2 * c.n * scale};
    for (int k = 0; k < 2; ++k) {
      const std::string root = base + "/run";
      c.make(root, sizes[k]);
      fs::create_directories(root + "/out");
      m[k] = RunIn(binary, root);
      fs::remove_all(root);
      if (m[k].exit_code != 0) ++failures;
    }
    char n1[40], n2[40];
    snprintf(n1, sizeof n1, "%zu %s", sizes[0], c.unit);
    snprintf(n2, sizeof n2, "%zu %s", sizes[1], c.unit);
    printf("%-42s %18s %9.3f %18s %9.3f %6.2f%s\n", c.what, n1, m[0].cpu_seconds, n2,
           m[1].cpu_seconds, m[0].cpu_seconds > 0 ? m[1].cpu_seconds / m[0].cpu_seconds : 0.0,
           m[0].exit_code || m[1].exit_code ? "  (exit code not 0)" : "");
    fflush(stdout);
  }
  fs::remove_all(base);
  return failures ? 1 : 0;
}
