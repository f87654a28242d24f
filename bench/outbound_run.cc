// SPDX-License-Identifier: MIT
// The whole program on a large outbound: generates a hub's outbound, a
// nodelist and pointlists into a temporary directory, runs each given
// quorvel binary on it (plain console, output to /dev/null) and prints the
// child's CPU time and peak memory beside those of a baseline that only
// reads every input once.
//
//   quorvel_outbound_run [--keep] BINARY [BINARY...]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Fixture {
  std::string root;
  std::vector<std::string> flow_files;
  std::vector<std::string> listed_files;
  std::vector<std::string> lists;  // nodelist and pointlists
};

std::string Hex4(unsigned v) {
  char b[8];
  snprintf(b, sizeof b, "%04x", v & 0xFFFF);
  return b;
}

void Write(const std::string& path, const std::string& content) {
  std::ofstream f(path, std::ios::binary);
  f << content;
}

// 20,000 addresses in two zones with flow files, packets and requests;
// 2,000 points in point directories; 30,000 listed files; a 40,000-node
// nodelist; three pointlists of 10,000 points; a name table for a tenth.
Fixture Generate(const std::string& root) {
  Fixture fx;
  fx.root = root;
  std::mt19937 rng(20261222);
  fs::create_directories(root + "/files");
  const std::string zone_dirs[2] = {root + "/outbound", root + "/outbound.003"};
  for (const auto& d : zone_dirs) fs::create_directories(d);

  // Listed files: mixed sizes, sparse so that the fixture stays small on disk.
  const int kListed = 30000;
  for (int i = 0; i < kListed; ++i) {
    std::string p = root + "/files/f" + std::to_string(i) + ".zip";
    int fd = open(p.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    long long size = (i % 10 == 0) ? 0 : (rng() % 5 == 0 ? rng() % 5000000 : rng() % 60000);
    if (ftruncate(fd, size) != 0) perror("ftruncate");
    close(fd);
    fx.listed_files.push_back(p);
  }

  std::string cfg = "mainzone 2\r\n";
  cfg += "zonepath(" + zone_dirs[0] + ")name\"Zone 2\"end\r\n";
  cfg += "zonepath(" + zone_dirs[1] + ")name\"Zone 3\"end\r\n";
  cfg += "nodelist " + root + "/nodelist.txt\r\n";
  cfg += "pre_string \"* \"\r\nnot_found \"-- unknown --\"\r\n";
  cfg += "max_size_node 100000\r\nmax_size_nonode 10000\r\nlog_file " + root + "/q.log\r\n";

  // Addresses: zone 2 and 3, 100 nets of 100 nodes each per zone.
  int next_listed = 0;
  const char* flavours = "fchdi";
  std::vector<std::string> name_lines;
  for (int a = 0; a < 20000; ++a) {
    int zone = a < 10000 ? 2 : 3;
    unsigned net = 100 + (a % 10000) / 100 * 3;
    unsigned node = 1 + (a % 100) * 7;
    const std::string& dir = zone_dirs[zone == 2 ? 0 : 1];
    std::string base = dir + "/" + Hex4(net) + Hex4(node);
    std::string flow;
    int n = 1 + static_cast<int>(rng() % 2);
    for (int k = 0; k < n && next_listed < kListed - 2000; ++k)
      flow += (k ? "^" : "") + fx.listed_files[next_listed++] + "\r\n";
    std::string fname = base + "." + flavours[a % 5] + "lo";
    Write(fname, flow);
    fx.flow_files.push_back(fname);
    if (a % 3 == 0) Write(base + ".out", std::string(200 + a % 900, 'p'));
    if (a % 5 == 0) Write(base + ".req", "FILES\r\n");
    if (a % 10 == 0)
      name_lines.push_back("name " + std::to_string(zone) + ":" + std::to_string(net) + "/" +
                           std::to_string(node) + ".0 = Named system " + std::to_string(a));
  }
  // 2,000 points below 500 nodes of zone 2.
  for (int p = 0; p < 2000; ++p) {
    int a = (p / 4) * 20;
    unsigned net = 100 + a / 100 * 3, node = 1 + (a % 100) * 7, point = 1 + (p % 4) * 3;
    std::string pdir = zone_dirs[0] + "/" + Hex4(net) + Hex4(node) + ".pnt";
    fs::create_directories(pdir);
    std::string fname = pdir + "/" + Hex4(0) + Hex4(point) + ".hlo";
    Write(fname, fx.listed_files[next_listed++] + "\r\n");
    fx.flow_files.push_back(fname);
    if (p % 2) Write(pdir + "/" + Hex4(0) + Hex4(point) + ".out", "pkt");
    if (p % 10 == 0)
      name_lines.push_back("name 2:" + std::to_string(net) + "/" + std::to_string(node) + "." +
                           std::to_string(point) + " = Named point " + std::to_string(p));
  }
  for (const auto& l : name_lines) cfg += l + "\r\n";

  // The nodelist: 40,000 nodes in the realistic layout of a distribution list.
  std::string nl = ";A FidoNet Nodelist for a benchmark\r\n;\r\n";
  int nodes = 0;
  const char* kinds[] = {"", "", "", "", "", "Hub", "Pvt", "Hold", "Down", ""};
  for (int zone = 1; zone <= 4 && nodes < 40000; ++zone) {
    nl += "Zone," + std::to_string(zone) + ",Zone_" + std::to_string(zone) +
          "_Coordinator,Somewhere,Some_One,-Unpublished-,300,CM,IBN\r\n";
    for (int region = 0; region < 10 && nodes < 40000; ++region) {
      nl += "Region," + std::to_string(zone * 10 + region) +
            ",Region_Hub,City,Reg_Coord,-Unpublished-,300,CM,IBN\r\n;\r\n";
      for (int h = 0; h < 10 && nodes < 40000; ++h) {
        unsigned net = 100 + (region * 10 + h) * 3;
        nl += "Host," + std::to_string(net) + ",Net_" + std::to_string(net) +
              "_Host,City,Host_Sysop,1-555-0100,300,CM,IBN\r\n";
        for (int k = 0; k < 100 && nodes < 40000; ++k, ++nodes) {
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
  fx.lists.push_back(root + "/nodelist.txt");

  // Three pointlists of 10,000 points, the first two for zone 2.
  for (int list = 0; list < 3; ++list) {
    std::string pl = ";A pointlist\r\n";
    int zone = list < 2 ? 2 : 3;
    for (int b = 0; b < 2500; ++b) {
      unsigned net = 100 + ((b + list * 700) % 100) * 3, node = 1 + (b % 100) * 7;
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
    fx.lists.push_back(path);
    cfg += "pointlist " + std::to_string(zone) + "," + path + "\r\n";
  }
  Write(root + "/quorvel.cfg", cfg);
  return fx;
}

struct Usage {
  double cpu_seconds = 0;
  long peak_kib = 0;
  int status = 0;
};

template <typename F>
Usage InChild(F body) {
  pid_t pid = fork();
  if (pid == 0) {
    body();
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  Usage u;
  u.cpu_seconds = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec +
                  ru.ru_stime.tv_usec / 1e6;
  u.peak_kib = ru.ru_maxrss;
  u.status = status;
  return u;
}

// Reads every input once: every flow file, the nodelist and the
// pointlists, and one stat of every listed file.
void Baseline(const Fixture& fx) {
  char buf[65536];
  long long sum = 0;
  auto read_all = [&](const std::string& p) {
    int fd = open(p.c_str(), O_RDONLY);
    if (fd < 0) return;
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
      for (ssize_t i = 0; i < n; ++i) sum += buf[i] == '\n';
    close(fd);
  };
  for (const auto& f : fx.flow_files) read_all(f);
  for (const auto& f : fx.lists) read_all(f);
  struct stat st;
  for (const auto& f : fx.listed_files)
    if (stat(f.c_str(), &st) == 0) sum += st.st_size;
  _exit(sum == 42 ? 1 : 0);
}

void RunProgram(const std::string& binary, const std::string& root) {
  if (chdir(root.c_str()) != 0) _exit(126);
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  execl(binary.c_str(), binary.c_str(), (root + "/out").c_str(), "-m", static_cast<char*>(nullptr));
}

}  // namespace

int main(int argc, char** argv) {
  bool keep = false;
  std::vector<std::string> binaries;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--keep") == 0)
      keep = true;
    else
      binaries.push_back(fs::absolute(argv[i]));
  }
  if (binaries.empty()) {
    fprintf(stderr, "usage: quorvel_outbound_run [--keep] BINARY [BINARY...]\n");
    return 2;
  }
  char templ[] = "/tmp/quorvel-bench-XXXXXX";
  std::string root = mkdtemp(templ);
  printf("fixture: %s\n", root.c_str());
  Fixture fx = Generate(root);
  printf("%zu flow files, %zu listed files, %zu list files\n", fx.flow_files.size(),
         fx.listed_files.size(), fx.lists.size());

  Usage base = InChild([&] { Baseline(fx); });
  printf("%-40s cpu %8.3f s  peak %7.1f MiB\n", "baseline (read every input once)",
         base.cpu_seconds, base.peak_kib / 1024.0);
  int rc = 0;
  for (const auto& bin : binaries) {
    Usage u = InChild([&] { RunProgram(bin, root); });
    int code = WIFEXITED(u.status) ? WEXITSTATUS(u.status) : -1;
    printf("%-40s cpu %8.3f s  peak %7.1f MiB  ratio %5.2f  exit %d\n", bin.c_str(),
           u.cpu_seconds, u.peak_kib / 1024.0,
           base.cpu_seconds > 0 ? u.cpu_seconds / base.cpu_seconds : 0.0, code);
    if (code != 0) rc = 1;
  }
  if (!keep) fs::remove_all(root);
  return rc;
}
