// SPDX-License-Identifier: MIT
// The whole program on a large outbound beside its floor: generates a hub's
// outbound, a nodelist and pointlists into a temporary directory and, for
// each size and each way of running (display files, "ohne", "-m"), runs
// each given quorvel binary and the floor program (quorvel_floor, beside
// this program) in paired rounds after a warm-up run of both. The floor
// does only the system work no listing can avoid and writes as many bytes
// to the screen, the display files and the log as the warm-up run of the
// program did (for "-m" with the look at the log's tail before each
// append). Printed: the medians of the rounds' CPU times (user + system)
// and of their ratios with the ratios' interquartile range, and the peak
// memory of both. Then the display files' run beside the same run with
// json_file and html_file: the CPU ratio and the added peak memory of the
// two reports, in paired rounds.
//
//   quorvel_outbound_run [--keep] [--rounds N] [--sizes N,N...] [--slope N,N...]
//                        [--nodelist-mb N] [--nodelist-addresses N] [--instructions]
//                        BINARY [BINARY...]
//
// Sizes are numbers of addresses (default 20000,160000); everything else in
// the fixture (points, listed files, nodelist, pointlists) grows with them.
// --slope measures "ohne" at each of the sizes given and prints the log-log
// slope of the CPU time over them (1 is linear growth). --nodelist-mb runs
// "ohne" on a small outbound (--nodelist-addresses, default 400) with the
// nodelist grown to at least N MB by the same generator, the common hub
// that lists a few of the nodelist's nodes, beside the floor, and prints
// the peak memory against the nodelist's size. --instructions counts,
// instead of timing, the user-space instructions of each mode at each size
// with valgrind's callgrind: the counts are the same from run to run even
// on a busy machine.
//
// Every run is started by a launcher process forked before the benchmark
// holds anything: a child's peak memory counts what it inherited from its
// parent until its exec, and the benchmark's heap grows as it compares
// outputs.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Hex4(unsigned v) {
  char b[8];
  snprintf(b, sizeof b, "%04x", v & 0xFFFF);
  return b;
}

void Write(const std::string& path, const std::string& content) {
  std::ofstream f(path, std::ios::binary);
  f << content;
}

// A hub's outbound of `addresses` addresses (even) in two zones with flow
// files, packets and requests, and the mailer's try, busy, call and hold
// files for a few; a tenth as many points in point directories;
// one and a half listed files per address; a nodelist of two nodes per
// address over four zones; three pointlists of half an address each; a
// name table for a tenth. At 20,000 addresses: 2,000 points, 30,000 listed
// files, 40,000 nodes, pointlists of 10,000 points.
// With `node_count` above that the four zones hold more nets.
void Generate(const std::string& root, int addresses, int node_count) {
  std::mt19937 rng(20261222);
  fs::create_directories(root + "/files");
  const std::string zone_dirs[2] = {root + "/outbound", root + "/outbound.003"};
  for (const auto& d : zone_dirs) fs::create_directories(d);
  const int per_zone = addresses / 2;
  const int nets = std::max(1, per_zone / 100);

  // Listed files: mixed sizes, sparse so that the fixture stays small on disk.
  const int listed_count = addresses / 2 * 3;
  std::vector<std::string> listed;
  for (int i = 0; i < listed_count; ++i) {
    std::string p = root + "/files/f" + std::to_string(i) + ".zip";
    int fd = open(p.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    long long size = (i % 10 == 0) ? 0 : (rng() % 5 == 0 ? rng() % 5000000 : rng() % 60000);
    if (ftruncate(fd, size) != 0) perror("ftruncate");
    close(fd);
    listed.push_back(p);
  }

  std::string cfg = "mainzone 2\r\n";
  cfg += "zonepath(" + zone_dirs[0] + ")name\"Zone 2\"end\r\n";
  cfg += "zonepath(" + zone_dirs[1] + ")name\"Zone 3\"end\r\n";
  cfg += "nodelist " + root + "/nodelist.txt\r\n";
  cfg += "pre_string \"* \"\r\nnot_found \"-- unknown --\"\r\n";
  cfg += "max_size_node 100000\r\nmax_size_nonode 10000\r\nlog_file " + root + "/q.log\r\n";

  // Addresses: zones 2 and 3, nets of 100 nodes each.
  int next_listed = 0;
  const int points = addresses / 10;
  const char* flavours = "fchdi";
  std::vector<std::string> name_lines;
  for (int a = 0; a < addresses; ++a) {
    int zone = a < per_zone ? 2 : 3;
    unsigned net = 100 + (a % per_zone) / 100 * 3;
    unsigned node = 1 + (a % 100) * 7;
    const std::string& dir = zone_dirs[zone == 2 ? 0 : 1];
    std::string base = dir + "/" + Hex4(net) + Hex4(node);
    std::string flow;
    int n = 1 + static_cast<int>(rng() % 2);
    for (int k = 0; k < n && next_listed < listed_count - points; ++k)
      flow += (k ? "^" : "") + listed[next_listed++] + "\r\n";
    Write(base + "." + flavours[a % 5] + "lo", flow);
    if (a % 3 == 0) Write(base + ".out", std::string(200 + a % 900, 'p'));
    if (a % 5 == 0) Write(base + ".req", "FILES\r\n");
    // The mailer's control files, which only the reports open: a try file
    // as binkd writes it (good and failed calls, 16-bit little-endian, then
    // the text with its length), busy, call and hold files.
    if (a % 40 == 0) {
      const std::string text = a % 80 ? "Connection refused" : "Timeout!";
      std::string note = {static_cast<char>(a % 3), 0, static_cast<char>(1 + a % 5), 0,
                          static_cast<char>(text.size())};
      Write(base + ".try", note + text);
    }
    if (a % 200 == 0) Write(base + ".bsy", "12345 binkd\n");
    if (a % 300 == 0) Write(base + ".csy", "12346 binkd\n");
    if (a % 100 == 50) Write(base + ".hld", "1800000000\n");
    if (a % 10 == 0)
      name_lines.push_back("name " + std::to_string(zone) + ":" + std::to_string(net) + "/" +
                           std::to_string(node) + ".0 = Named system " + std::to_string(a));
  }
  // The points, four below each of a fifth of the nodes of zone 2.
  for (int p = 0; p < points; ++p) {
    int a = (p / 4) * 20;
    unsigned net = 100 + a / 100 * 3, node = 1 + (a % 100) * 7, point = 1 + (p % 4) * 3;
    std::string pdir = zone_dirs[0] + "/" + Hex4(net) + Hex4(node) + ".pnt";
    fs::create_directories(pdir);
    Write(pdir + "/" + Hex4(0) + Hex4(point) + ".hlo", listed[next_listed++] + "\r\n");
    if (p % 2) Write(pdir + "/" + Hex4(0) + Hex4(point) + ".out", "pkt");
    if (p % 10 == 0)
      name_lines.push_back("name 2:" + std::to_string(net) + "/" + std::to_string(node) + "." +
                           std::to_string(point) + " = Named point " + std::to_string(p));
  }
  for (const auto& l : name_lines) cfg += l + "\r\n";

  // The nodelist in the realistic layout of a distribution list: four
  // zones with the outbound's nets and as many more as `node_count` needs,
  // 100 nodes a net, ten nets a region.
  std::string nl = ";A FidoNet Nodelist for a benchmark\r\n;\r\n";
  int nodes = 0;
  const int regions = std::max({1, (nets + 9) / 10, (node_count + 3999) / 4000});
  const char* kinds[] = {"", "", "", "", "", "Hub", "Pvt", "Hold", "Down", ""};
  for (int zone = 1; nodes < node_count; ++zone) {
    nl += "Zone," + std::to_string(zone) + ",Zone_" + std::to_string(zone) +
          "_Coordinator,Somewhere,Some_One,-Unpublished-,300,CM,IBN\r\n";
    for (int region = 0; region < regions && nodes < node_count; ++region) {
      nl += "Region," + std::to_string(zone * 10 + region) +
            ",Region_Hub,City,Reg_Coord,-Unpublished-,300,CM,IBN\r\n;\r\n";
      for (int h = 0; h < 10 && nodes < node_count; ++h) {
        unsigned net = 100 + (region * 10 + h) * 3;
        nl += "Host," + std::to_string(net) + ",Net_" + std::to_string(net) +
              "_Host,City,Host_Sysop,1-555-0100,300,CM,IBN\r\n";
        for (int k = 0; k < 100 && nodes < node_count; ++k, ++nodes) {
          unsigned node = 1 + k * 7;
          nl += std::string(kinds[k % 10]) + "," + std::to_string(node) + ",System_" +
                std::to_string(zone) + "_" + std::to_string(net) + "_" + std::to_string(node) +
                ",Some_City,Sysop_Name,1-555-0199,33600,CM,XA,V34,IBN:binkp.example.org\r\n";
          if (k % 40 == 39) nl += ";S Comment line in the middle of a net\r\n";
        }
      }
    }
  }
  Write(root + "/nodelist.txt", nl);

  // Three pointlists, the first two for zone 2.
  const int bosses = addresses / 8;
  for (int list = 0; list < 3; ++list) {
    std::string pl = ";A pointlist\r\n";
    int zone = list < 2 ? 2 : 3;
    for (int b = 0; b < bosses; ++b) {
      unsigned net = 100 + ((b + list * 700) % nets) * 3, node = 1 + (b % 100) * 7;
      pl += "Boss," + std::to_string(zone) + ":" + std::to_string(net) + "/" +
            std::to_string(node) + "\r\n";
      for (int p = 0; p < 4; ++p) {
        pl += ',';
        pl += std::to_string(1 + p * 3 + list);
        pl += ",Point_System,City,Point_Sysop_" + std::to_string(p) + ",-Unpublished-,300,CM\r\n";
      }
    }
    std::string path = root + "/points" + std::to_string(list) + ".lst";
    Write(path, pl);
    cfg += "pointlist " + std::to_string(zone) + "," + path + "\r\n";
  }
  Write(root + "/quorvel.cfg", cfg);
}

struct Usage {
  double cpu = 0;  // user + system, seconds
  double sys = 0;
  long peak_kib = 0;
  int code = 0;
};

/// Runs `argv` in `dir` with standard output to `out`; the child's usage.
/// Called only in the launcher, which holds nothing the child would carry.
Usage RunHere(const std::vector<std::string>& argv, const std::string& dir,
              const std::string& out) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, 1) < 0) _exit(126);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  Usage u;
  u.sys = ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
  u.cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + u.sys;
  u.peak_kib = ru.ru_maxrss;
  u.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return u;
}

bool ReadAll(int fd, void* to, size_t size) {
  char* p = static_cast<char*>(to);
  while (size > 0) {
    ssize_t n = read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const void* from, size_t size) {
  const char* p = static_cast<const char*>(from);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

/// The process that starts every measured run, and the pipes to it. A
/// request is its length and then the directory, the output file and the
/// arguments, each ended by a NUL; the answer is the run's Usage.
struct Launcher {
  pid_t pid = -1;
  int requests = -1;
  int usages = -1;
};

/// The launcher's loop: runs each request until the benchmark closes its
/// end of the pipe.
[[noreturn]] void Serve(int requests, int usages) {
  for (;;) {
    uint32_t size = 0;
    if (!ReadAll(requests, &size, sizeof size)) _exit(0);
    std::string text(size, '\0');
    if (!ReadAll(requests, text.data(), size)) _exit(1);
    std::vector<std::string> fields;
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\0', at);
      fields.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    const std::vector<std::string> argv(fields.begin() + 2, fields.end());
    const Usage u = RunHere(argv, fields[0], fields[1]);
    if (!WriteAll(usages, &u, sizeof u)) _exit(1);
  }
}

/// Forks the launcher; called first, while the benchmark holds nothing.
Launcher StartLauncher() {
  int to[2], from[2];
  if (pipe2(to, O_CLOEXEC) != 0 || pipe2(from, O_CLOEXEC) != 0) {
    perror("pipe2");
    exit(2);
  }
  Launcher launcher;
  launcher.pid = fork();
  if (launcher.pid == 0) {
    close(to[1]);
    close(from[0]);
    Serve(to[0], from[1]);
  }
  close(to[0]);
  close(from[1]);
  launcher.requests = to[1];
  launcher.usages = from[0];
  return launcher;
}

void StopLauncher(const Launcher& launcher) {
  close(launcher.requests);
  close(launcher.usages);
  waitpid(launcher.pid, nullptr, 0);
}

/// Runs `argv` in `dir` with standard output to `out`, started by the
/// launcher; the run's usage.
Usage Run(const Launcher& launcher, const std::vector<std::string>& argv, const std::string& dir,
          const std::string& out) {
  std::string text = dir + '\0' + out + '\0';
  for (const std::string& a : argv) text += a + '\0';
  const uint32_t size = static_cast<uint32_t>(text.size());
  Usage u;
  u.code = -1;
  if (!WriteAll(launcher.requests, &size, sizeof size) ||
      !WriteAll(launcher.requests, text.data(), text.size()) ||
      !ReadAll(launcher.usages, &u, sizeof u)) {
    fprintf(stderr, "quorvel_outbound_run: the launcher is gone\n");
    exit(2);
  }
  return u;
}

/// The value at fraction `q` of the sorted values, between neighbours.
double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const double at = q * static_cast<double>(v.size() - 1);
  const size_t below = static_cast<size_t>(at);
  if (below + 1 >= v.size()) return v.back();
  return v[below] + (at - static_cast<double>(below)) * (v[below + 1] - v[below]);
}

double Median(const std::vector<double>& v) { return Quantile(v, 0.5); }

/// The slope of the least-squares line through (log x, log y).
double LogLogSlope(const std::vector<double>& x, const std::vector<double>& y) {
  const size_t n = x.size();
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (size_t i = 0; i < n; ++i) {
    const double lx = std::log(x[i]), ly = std::log(y[i]);
    sx += lx;
    sy += ly;
    sxx += lx * lx;
    sxy += lx * ly;
  }
  const double d = static_cast<double>(n) * sxx - sx * sx;
  return n < 2 || d == 0 ? 0 : (static_cast<double>(n) * sxy - sx * sy) / d;
}

/// The user-space instructions of `argv` run in `dir` under callgrind; 0
/// when valgrind is missing or the run failed.
long long Instructions(const Launcher& launcher, const std::vector<std::string>& argv,
                       const std::string& dir, const std::string& out) {
  const std::string counts = dir + "/callgrind.out";
  std::vector<std::string> traced{"valgrind", "--tool=callgrind", "--quiet",
                                  "--callgrind-out-file=" + counts};
  traced.insert(traced.end(), argv.begin(), argv.end());
  unlink(counts.c_str());
  if (Run(launcher, traced, dir, out).code != 0) return 0;
  std::ifstream f(counts);
  long long total = 0;
  for (std::string line; std::getline(f, line);)
    if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0)
      total = atoll(line.c_str() + line.find(':') + 1);
  unlink(counts.c_str());
  return total;
}

long long FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

long long CountLines(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return std::count(text.begin(), text.end(), '\n');
}

/// The file as text; a log's lines without their time stamps ("* 24 Dec
/// 10:44:31 "), which differ from run to run.
std::string Contents(const std::string& path, bool log) {
  std::ifstream f(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (!log) return text;
  std::string masked;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    if (end - pos > 18) masked.append(text, pos + 18, end - pos - 18);
    pos = end;
  }
  return masked;
}

/// The outputs of a warm-up run: screen, display files and log, kept as
/// files beside the fixture so that the benchmark itself stays small.
struct Outputs {
  std::string screen, asc, ans, log;
};

Outputs Kept(const std::string& root, const std::string& label, int binary) {
  const std::string stem = root + "/kept-" + label + "-" + std::to_string(binary);
  return {stem + ".screen", stem + ".ASC", stem + ".ANS", stem + ".log"};
}

Outputs Keep(const std::string& root, const std::string& label, int binary) {
  Outputs kept = Kept(root, label, binary);
  fs::copy_file(root + "/screen.txt", kept.screen, fs::copy_options::overwrite_existing);
  std::error_code ignored;
  fs::copy_file(root + "/out.ASC", kept.asc, fs::copy_options::overwrite_existing, ignored);
  fs::copy_file(root + "/out.ANS", kept.ans, fs::copy_options::overwrite_existing, ignored);
  fs::copy_file(root + "/q.log", kept.log, fs::copy_options::overwrite_existing, ignored);
  return kept;
}

/// Which of the outputs differ; empty when all are byte for byte the same
/// (the log apart from its time stamps).
std::string Differences(const Outputs& a, const Outputs& b, bool display_files) {
  std::string d;
  if (Contents(a.screen, false) != Contents(b.screen, false)) d += " screen";
  if (display_files && Contents(a.asc, false) != Contents(b.asc, false)) d += " .ASC";
  if (display_files && Contents(a.ans, false) != Contents(b.ans, false)) d += " .ANS";
  if (Contents(a.log, true) != Contents(b.log, true)) d += " log";
  return d;
}

struct Mode {
  const char* label;
  bool display_files;
  bool oversize_log;
};

/// What one size, mode and binary measured.
struct Measured {
  bool ok = false;                // the program ran and wrote the first binary's outputs
  double cpu = 0, floor_cpu = 0;  // medians
  long peak_kib = 0;
};

/// One size, one mode, one binary (the `index`th): the warm-up run of
/// both, then paired rounds, or with `instructions` one counted run of
/// each. Every binary after the first must write the same outputs as the
/// first.
Measured Measure(const Launcher& launcher, const std::string& root, const std::string& floor,
                 const std::string& binary, int index, const Mode& mode, int rounds,
                 bool instructions) {
  Measured result;
  const std::string out = root + "/out", log = root + "/q.log", screen = root + "/screen.txt";
  std::vector<std::string> program{binary, mode.display_files ? out : "ohne"};
  if (mode.oversize_log) program.push_back("-m");

  unlink(log.c_str());
  Usage warm = Run(launcher, program, root, screen);
  if (warm.code != 0) {
    printf("%s %s: exit %d\n", binary.c_str(), mode.label, warm.code);
    return result;
  }
  const long long asc = mode.display_files ? FileSize(out + ".ASC") : 0;
  const long long ans = mode.display_files ? FileSize(out + ".ANS") : 0;
  std::vector<std::string> floor_args{floor,
                                      root,
                                      mode.display_files ? out : "ohne",
                                      std::to_string(FileSize(screen)),
                                      std::to_string(asc),
                                      std::to_string(ans),
                                      std::to_string(CountLines(log)),
                                      std::to_string(FileSize(log))};
  if (mode.oversize_log) floor_args.push_back("-m");
  std::string differences;
  if (index > 0)
    differences =
        Differences(Kept(root, mode.label, 0), Keep(root, mode.label, index), mode.display_files);
  else
    Keep(root, mode.label, 0);
  unlink(log.c_str());
  Run(launcher, floor_args, root, "/dev/null");

  if (instructions) {
    unlink(log.c_str());
    const long long counted = Instructions(launcher, program, root, screen);
    // Under callgrind the screen must still be byte for byte the warm-up's.
    if (Contents(screen, false) != Contents(Kept(root, mode.label, index).screen, false))
      differences += " screen under callgrind";
    unlink(log.c_str());
    const long long floor_counted = Instructions(launcher, floor_args, root, "/dev/null");
    printf("  %-7s instructions %8.1f M  floor %8.1f M  ratio %5.2f\n", mode.label, counted / 1e6,
           floor_counted / 1e6,
           floor_counted > 0 ? static_cast<double>(counted) / floor_counted : 0.0);
    if (!differences.empty()) printf("          outputs DIFFER:%s\n", differences.c_str());
    fflush(stdout);
    result.ok = counted > 0 && differences.empty();
    return result;
  }

  std::vector<double> cpu, floor_cpu, ratio, sys, floor_sys;
  long peak = 0, floor_peak = 0;
  for (int r = 0; r < rounds; ++r) {
    unlink(log.c_str());
    Usage p = Run(launcher, program, root, "/dev/null");
    unlink(log.c_str());
    Usage f = Run(launcher, floor_args, root, "/dev/null");
    if (p.code != 0) return result;
    cpu.push_back(p.cpu);
    sys.push_back(p.sys);
    floor_cpu.push_back(f.cpu);
    floor_sys.push_back(f.sys);
    ratio.push_back(f.cpu > 0 ? p.cpu / f.cpu : 0);
    peak = std::max(peak, p.peak_kib);
    floor_peak = std::max(floor_peak, f.peak_kib);
  }
  printf(
      "  %-7s cpu %7.3f s (sys %6.3f)  floor %7.3f s (sys %6.3f)  ratio %5.2f "
      "(IQR %4.2f-%4.2f)  peak %6.1f MiB  floor %6.1f MiB  ratio %4.2f\n",
      mode.label, Median(cpu), Median(sys), Median(floor_cpu), Median(floor_sys), Median(ratio),
      Quantile(ratio, 0.25), Quantile(ratio, 0.75), peak / 1024.0, floor_peak / 1024.0,
      floor_peak > 0 ? static_cast<double>(peak) / floor_peak : 0.0);
  if (index > 0)
    printf("          outputs %s\n", differences.empty() ? "the same as the first binary's"
                                                         : ("DIFFER:" + differences).c_str());
  fflush(stdout);
  result.ok = differences.empty();
  result.cpu = Median(cpu);
  result.floor_cpu = Median(floor_cpu);
  result.peak_kib = peak;
  return result;
}

/// The display files' run beside the same run with json_file and html_file
/// (a second configuration, named by QUORVEL_CONFIG), in paired rounds
/// after a warm-up run of both. The screen, the display files and the log
/// must be the same in both. False when a run failed or an output differed.
bool MeasureReports(const Launcher& launcher, const std::string& root, const std::string& binary,
                    int rounds) {
  const std::string out = root + "/out", log = root + "/q.log", screen = root + "/screen.txt";
  std::ifstream plain_cfg(root + "/quorvel.cfg", std::ios::binary);
  std::string cfg((std::istreambuf_iterator<char>(plain_cfg)), std::istreambuf_iterator<char>());
  Write(root + "/reports.cfg",
        cfg + "json_file " + root + "/queue.json\r\nhtml_file " + root + "/queue.html\r\n");
  // Both through env, so that both pay the same for it.
  const std::vector<std::string> plain{"env", "QUORVEL_CONFIG=quorvel.cfg", binary, out};
  const std::vector<std::string> reports{"env", "QUORVEL_CONFIG=reports.cfg", binary, out};
  unlink(log.c_str());
  if (Run(launcher, plain, root, screen).code != 0) return false;
  const Outputs kept = Keep(root, "reports-without", 0);
  unlink(log.c_str());
  if (Run(launcher, reports, root, screen).code != 0) return false;
  const std::string differences = Differences(kept, Keep(root, "reports-with", 0), true);
  const long long json_bytes = FileSize(root + "/queue.json");
  const long long html_bytes = FileSize(root + "/queue.html");

  std::vector<double> cpu, report_cpu, ratio;
  std::vector<double> peak, report_peak, peak_more;
  for (int r = 0; r < rounds; ++r) {
    unlink(log.c_str());
    Usage p = Run(launcher, plain, root, "/dev/null");
    unlink(log.c_str());
    Usage w = Run(launcher, reports, root, "/dev/null");
    if (p.code != 0 || w.code != 0) return false;
    cpu.push_back(p.cpu);
    report_cpu.push_back(w.cpu);
    ratio.push_back(p.cpu > 0 ? w.cpu / p.cpu : 0);
    peak.push_back(p.peak_kib / 1024.0);
    report_peak.push_back(w.peak_kib / 1024.0);
    peak_more.push_back((w.peak_kib - p.peak_kib) / 1024.0);
  }
  printf("  OUTPUT without and with json_file + html_file (%.1f MiB JSON, %.1f MiB page)\n",
         json_bytes / 1048576.0, html_bytes / 1048576.0);
  printf(
      "          cpu %7.3f s -> %7.3f s  ratio %5.3f (IQR %5.3f-%5.3f)  "
      "peak %6.1f MiB -> %6.1f MiB  %+5.1f MiB (IQR %+5.1f..%+5.1f)\n",
      Median(cpu), Median(report_cpu), Median(ratio), Quantile(ratio, 0.25), Quantile(ratio, 0.75),
      Median(peak), Median(report_peak), Median(peak_more), Quantile(peak_more, 0.25),
      Quantile(peak_more, 0.75));
  printf("          screen, display files and log %s\n",
         differences.empty() ? "the same with and without" : ("DIFFER:" + differences).c_str());
  fflush(stdout);
  unlink((root + "/queue.json").c_str());
  unlink((root + "/queue.html").c_str());
  return differences.empty();
}

/// Generates the fixture of `size` addresses (and `nodes` nodelist nodes)
/// in a child, so that the benchmark's own memory stays small.
void GenerateApart(const std::string& root, int size, int nodes) {
  pid_t pid = fork();
  if (pid == 0) {
    Generate(root, size - size % 2, nodes);
    _exit(0);
  }
  waitpid(pid, nullptr, 0);
}

std::vector<int> Sizes(const char* list) {
  std::vector<int> sizes;
  std::stringstream in(list);
  // 0 measures no size at all.
  for (std::string n; std::getline(in, n, ',');)
    if (atoi(n.c_str()) > 0) sizes.push_back(std::max(200, atoi(n.c_str())));
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  // First, while the benchmark holds nothing.
  const Launcher launcher = StartLauncher();
  bool keep = false, instructions = false;
  int rounds = 21, nodelist_mb = 0, nodelist_addresses = 400;
  std::vector<int> sizes{20000, 160000}, slope_sizes;
  std::vector<std::string> binaries;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--keep") == 0) {
      keep = true;
    } else if (strcmp(argv[i], "--instructions") == 0) {
      instructions = true;
    } else if (strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, atoi(argv[++i]));
    } else if (strcmp(argv[i], "--sizes") == 0 && i + 1 < argc) {
      sizes = Sizes(argv[++i]);
    } else if (strcmp(argv[i], "--slope") == 0 && i + 1 < argc) {
      slope_sizes = Sizes(argv[++i]);
    } else if (strcmp(argv[i], "--nodelist-mb") == 0 && i + 1 < argc) {
      nodelist_mb = std::max(1, atoi(argv[++i]));
    } else if (strcmp(argv[i], "--nodelist-addresses") == 0 && i + 1 < argc) {
      nodelist_addresses = std::max(200, atoi(argv[++i]));
      nodelist_addresses -= nodelist_addresses % 2;
    } else {
      binaries.push_back(fs::absolute(argv[i]));
    }
  }
  if (binaries.empty()) {
    fprintf(stderr,
            "usage: quorvel_outbound_run [--keep] [--rounds N] [--sizes N,N...] [--slope N,N...] "
            "[--nodelist-mb N] [--nodelist-addresses N] [--instructions] BINARY [BINARY...]\n");
    return 2;
  }
  const std::string floor = (fs::absolute(argv[0]).parent_path() / "quorvel_floor").string();
  if (access(floor.c_str(), X_OK) != 0) {
    fprintf(stderr, "quorvel_outbound_run: no floor program %s\n", floor.c_str());
    return 2;
  }
  char templ[] = "/tmp/quorvel-bench-XXXXXX";
  const std::string base = mkdtemp(templ);
  if (instructions)
    printf("fixtures: %s; user-space instructions (valgrind --tool=callgrind)\n", base.c_str());
  else
    printf("fixtures: %s; %d paired rounds after a warm-up run; CPU = user + system, medians\n",
           base.c_str(), rounds);
  const Mode modes[] = {{"OUTPUT", true, false}, {"ohne", false, false}, {"-m", true, true}};
  const Mode& ohne = modes[1];
  int rc = 0;
  for (int size : sizes) {
    const std::string root = base + "/" + std::to_string(size);
    GenerateApart(root, size, size * 2);
    long long lists = FileSize(root + "/nodelist.txt");
    for (int i = 0; i < 3; ++i) lists += FileSize(root + "/points" + std::to_string(i) + ".lst");
    printf("%d addresses, %d points, %d listed files, %d nodelist nodes, lists %.1f MiB\n", size,
           size / 10, size / 2 * 3, size * 2, lists / 1048576.0);
    for (size_t b = 0; b < binaries.size(); ++b) {
      printf(" %s\n", binaries[b].c_str());
      for (const Mode& mode : modes)
        if (!Measure(launcher, root, floor, binaries[b], static_cast<int>(b), mode, rounds,
                     instructions)
                 .ok)
          rc = 1;
      if (!instructions && !MeasureReports(launcher, root, binaries[b], rounds)) rc = 1;
    }
    if (!keep) fs::remove_all(root);
  }

  // Growth: the CPU of "ohne" at each size, fewer rounds (the largest
  // outbound takes seconds a run).
  if (!slope_sizes.empty()) {
    const int slope_rounds = std::max(1, std::min(rounds, 7));
    printf("growth of \"ohne\", %d paired rounds a size\n", slope_rounds);
    for (size_t b = 0; b < binaries.size(); ++b) {
      std::vector<double> x, cpu, floor_cpu;
      printf(" %s\n", binaries[b].c_str());
      for (int size : slope_sizes) {
        const std::string root = base + "/slope-" + std::to_string(size);
        GenerateApart(root, size, size * 2);
        printf("  %d addresses\n", size);
        Measured m = Measure(launcher, root, floor, binaries[b], 0, ohne, slope_rounds, false);
        if (!m.ok || m.cpu <= 0 || m.floor_cpu <= 0) {
          rc = 1;
        } else {
          x.push_back(size);
          cpu.push_back(m.cpu);
          floor_cpu.push_back(m.floor_cpu);
        }
        fs::remove_all(root);
      }
      printf("  log-log slope of CPU over %d..%d addresses: program %.3f, floor %.3f\n",
             slope_sizes.front(), slope_sizes.back(), LogLogSlope(x, cpu),
             LogLogSlope(x, floor_cpu));
    }
  }

  // The common hub: a large nodelist beside a small outbound, so that what
  // follows the nodelist rather than the outbound shows. A node line of the
  // generator takes about 95 bytes.
  if (nodelist_mb > 0) {
    const int size = nodelist_addresses;
    const std::string root = base + "/nodelist-" + std::to_string(nodelist_mb);
    GenerateApart(root, size, static_cast<int>(nodelist_mb * 1048576LL / 90));
    const long long bytes = FileSize(root + "/nodelist.txt");
    printf("nodelist of %.1f MiB beside %d addresses (\"ohne\")\n", bytes / 1048576.0, size);
    for (size_t b = 0; b < binaries.size(); ++b) {
      printf(" %s\n", binaries[b].c_str());
      Measured m =
          Measure(launcher, root, floor, binaries[b], static_cast<int>(b), ohne, rounds, false);
      if (!m.ok) rc = 1;
      printf("          peak memory %.1f MiB = %.3f times the nodelist's size\n",
             m.peak_kib / 1024.0, m.peak_kib * 1024.0 / static_cast<double>(bytes));
    }
    if (!keep) fs::remove_all(root);
  }
  StopLauncher(launcher);
  if (!keep) fs::remove_all(base);
  return rc;
}
