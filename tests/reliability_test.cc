// SPDX-License-Identifier: MIT
// The program under hostile conditions, run for real: special files where
// text files are expected, display files whose writing fails part-way, many
// copies logging into one mailer's log at once, odd names in the outbound,
// and the promise that a run leaves the outbound exactly as it found it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace quorvel::test {
namespace {

namespace fs = std::filesystem;

/// One row of the screen table.

// ---------------------------------------------------------------------------
// Special files where a text file is expected.

enum class Role { kFlowFile, kListedFile, kConfiguration, kNodelist, kPointlist, kLog };
enum class Kind { kFifo, kSocket, kDevZero, kDevNull, kLinkLoop, kDirectory, kOverlongPath };

const char* RoleName(Role r) {
  switch (r) {
    case Role::kFlowFile: return "flow file";
    case Role::kListedFile: return "listed file";
    case Role::kConfiguration: return "quorvel.cfg";
    case Role::kNodelist: return "nodelist";
    case Role::kPointlist: return "pointlist";
    case Role::kLog: return "log";
  }
  return "?";
}

const char* KindName(Kind k) {
  switch (k) {
    case Kind::kFifo: return "FIFO";
    case Kind::kSocket: return "socket";
    case Kind::kDevZero: return "link to /dev/zero";
    case Kind::kDevNull: return "link to /dev/null";
    case Kind::kLinkLoop: return "symbolic-link loop";
    case Kind::kDirectory: return "directory";
    case Kind::kOverlongPath: return "path longer than PATH_MAX";
  }
  return "?";
}

/// A path of more than PATH_MAX characters that names the current
/// directory many times over and then `name`.
std::string OverlongPath(const std::string& name) {
  std::string path;
  while (path.size() <= PATH_MAX) path += "./";
  return path + name;
}

/// Puts a special file of `kind` at `path`. A FIFO is held open for reading
/// and writing, so that a program that opened it could block on it and
/// anything written into it would stay there to be found. A socket listens.
struct SpecialFile {
  SpecialFile(Kind kind, const std::string& path) : kind(kind), path(path) {
    switch (kind) {
      case Kind::kFifo:
        EXPECT_EQ(0, mkfifo(path.c_str(), 0644)) << strerror(errno);
        fd = open(path.c_str(), O_RDWR | O_NONBLOCK);
        break;
      case Kind::kSocket: {
        fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        EXPECT_LT(path.size(), sizeof address.sun_path);
        strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address))
            << strerror(errno);
        listen(fd, 1);
        break;
      }
      case Kind::kDevZero: EXPECT_EQ(0, symlink("/dev/zero", path.c_str())); break;
      case Kind::kDevNull: EXPECT_EQ(0, symlink("/dev/null", path.c_str())); break;
      case Kind::kLinkLoop:
        EXPECT_EQ(0, symlink(fs::path(path).filename().c_str(), path.c_str()));
        break;
      case Kind::kDirectory: MakeDirs(path + "/inside"); break;
      case Kind::kOverlongPath: break;  // nothing on disk: the path itself is the fault
    }
  }
  ~SpecialFile() {
    if (fd >= 0) close(fd);
  }
  SpecialFile(const SpecialFile&) = delete;
  SpecialFile& operator=(const SpecialFile&) = delete;

  /// What a FIFO holds now (nothing, unless the program wrote into it).
  std::string Pending() const {
    std::string data;
    if (kind != Kind::kFifo) return data;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) data.append(buf, static_cast<size_t>(n));
    return data;
  }

  /// The name to write into the configuration or a flow file.
  std::string Reference() const {
    return kind == Kind::kOverlongPath ? OverlongPath(fs::path(path).filename().string()) : path;
  }

  Kind kind;
  std::string path;
  int fd = -1;
};

/// A hub's outbound: 2:241/10 with a packet of 100 bytes and its point 3
/// with one of 50, 2:241/20 with a flow file listing 200 bytes, and their
/// names in a nodelist and a pointlist. `role` is then put where it
/// belongs: a flow file of 2:241/30, a second file listed by 2:241/20's
/// flow file, or in place of the configuration, a list or the log.
struct SpecialCase {
  Role role;
  Kind kind;
};

struct CaseResult {
  SpecialCase c;
  RunOutput run;
  std::string pending;  // what a FIFO received
  bool log_exists = false;
  bool log_regular = false;
};

CaseResult RunSpecialCase(SpecialCase c) {
  TempDir dir;
  const std::string root = dir.root;
  WriteFile(dir.Path("outbound/00f1000a.out"), std::string(100, 'p'));
  WriteFile(dir.Path("outbound/00f1000a.pnt/00000003.out"), std::string(50, 'p'));
  WriteFile(dir.Path("files/a.zip"), std::string(200, 'z'));
  WriteFile(dir.Path("nodelist.txt"),
            "Zone,2,Z2\r\nHost,241,N241\r\n,10,Ten_Node\r\n"
            ",20,Twenty_Node\r\n,30,Thirty_Node\r\n");
  WriteFile(dir.Path("points.txt"), "Boss,2:241/10\r\n,3,Third,Place,Toni\r\n");

  std::string flow = dir.Path("files/a.zip") + "\r\n";
  std::string nodelist = "nodelist.txt", pointlist = "points.txt", log = "q.log";
  std::optional<SpecialFile> special;
  auto place = [&](const std::string& relative) {
    special.emplace(c.kind, dir.Path(relative));
    return special->Reference();
  };
  switch (c.role) {
    case Role::kFlowFile: place("outbound/00f1001e.flo"); break;
    case Role::kListedFile: flow.append("^").append(place("files/special")).append("\r\n"); break;
    case Role::kConfiguration: place("quorvel.cfg"); break;
    case Role::kNodelist:
      fs::remove(dir.Path("nodelist.txt"));
      nodelist = place("nodelist.txt");
      break;
    case Role::kPointlist:
      fs::remove(dir.Path("points.txt"));
      pointlist = place("points.txt");
      break;
    case Role::kLog: log = place("q.log"); break;
  }
  WriteFile(dir.Path("outbound/00f10014.flo"), flow);
  if (c.role != Role::kConfiguration)
    WriteFile(dir.Path("quorvel.cfg"),
              "mainzone 2\r\nzonepath(outbound)name\"Zone 2\"end\r\nnodelist " + nodelist +
                  "\r\npointlist 2," + pointlist +
                  "\r\nnot_found \"-- unlisted --\"\r\nmax_size_node 0\r\nmax_size_nonode 0\r\n"
                  "log_file " +
                  log + "\r\n");

  CaseResult result{c, RunGuarded({"ohne", "-m"}, root), special ? special->Pending() : ""};
  struct stat st;
  result.log_exists = lstat(dir.Path("q.log").c_str(), &st) == 0;
  result.log_regular = result.log_exists && S_ISREG(st.st_mode);
  return result;
}

TEST(SpecialFiles, NeverBlockAndCountAsNotThere) {
  std::vector<SpecialCase> cases;
  for (Role role : {Role::kFlowFile, Role::kListedFile, Role::kConfiguration, Role::kNodelist,
                    Role::kPointlist, Role::kLog})
    for (Kind kind : {Kind::kFifo, Kind::kSocket, Kind::kDevZero, Kind::kDevNull, Kind::kLinkLoop,
                      Kind::kDirectory, Kind::kOverlongPath}) {
      // Flow files and the configuration have names of their own.
      if (kind == Kind::kOverlongPath && (role == Role::kFlowFile || role == Role::kConfiguration))
        continue;
      cases.push_back({role, kind});
    }
  // Each run waits a second after its nodelist line: run them side by side.
  std::vector<std::future<CaseResult>> running;
  for (const SpecialCase& c : cases)
    running.push_back(std::async(std::launch::async, RunSpecialCase, c));

  for (auto& f : running) {
    CaseResult r = f.get();
    const SpecialCase& c = r.c;
    SCOPED_TRACE(std::string(KindName(c.kind)) + " as the " + RoleName(c.role));
    ASSERT_FALSE(r.run.timed_out) << "the run hung";
    // A configuration, a log or a list that cannot be used is told once,
    // and ends the run (which goes on as usual) with exit code 1.
    const bool list = c.role == Role::kNodelist || c.role == Role::kPointlist;
    // A flow file or a listed file behind a link that loops is there and
    // cannot be read.
    const bool looped =
        (c.role == Role::kListedFile || c.role == Role::kFlowFile) && c.kind == Kind::kLinkLoop;
    const bool told = c.role == Role::kConfiguration || c.role == Role::kLog || list || looped;
    EXPECT_EQ(r.run.exit_code, told ? 1 : 0) << r.run.err;
    EXPECT_EQ(r.pending, "") << "something was written into the FIFO";
    EXPECT_EQ(r.run.out.find("Fileaccess denied"), std::string::npos) << "it waited";

    if (c.role == Role::kConfiguration) {
      EXPECT_EQ(r.run.err.rfind("quorvel: cannot open quorvel.cfg: ", 0), 0u) << r.run.err;
      EXPECT_EQ(Lines(r.run.err).size(), 1u) << r.run.err;
      EXPECT_NE(r.run.out.find("Whole bytes in outboundpath:          0"), std::string::npos);
      continue;
    }
    if (c.role == Role::kLog) {
      EXPECT_EQ(r.run.err.rfind("quorvel: cannot append to ", 0), 0u) << r.run.err;
      EXPECT_EQ(Lines(r.run.err).size(), 1u) << "once a run: " << r.run.err;
    } else if (list || looped) {
      EXPECT_EQ(r.run.err.rfind("quorvel: cannot read ", 0), 0u) << r.run.err;
      EXPECT_EQ(Lines(r.run.err).size(), 1u) << "once a run: " << r.run.err;
    } else {
      EXPECT_EQ(r.run.err, "");
    }

    std::optional<ScreenRow> node = RowOf(r.run.out, "2:241/10.0");
    std::optional<ScreenRow> point = RowOf(r.run.out, "2:241/10.3");
    std::optional<ScreenRow> flow = RowOf(r.run.out, "2:241/20.0");
    ASSERT_TRUE(node && point && flow) << r.run.out;
    EXPECT_EQ(node->name, c.role == Role::kNodelist ? "-- unlisted --" : "Ten_Node");
    EXPECT_EQ(point->name, c.role == Role::kPointlist ? "-- unlisted --" : "Toni");
    EXPECT_EQ(flow->files, 1) << "only the regular listed file counts";
    EXPECT_EQ(flow->bytes, 200);
    EXPECT_FALSE(RowOf(r.run.out, "2:241/30.0")) << "a special flow file makes no row";
    EXPECT_NE(
        r.run.out.find("Whole bytes in outboundpath:        200 / Whole files in ... :       3"),
        std::string::npos);

    if (c.role == Role::kLog) {
      // The lines are lost, and no file took the special file's place.
      EXPECT_FALSE(r.log_regular);
      EXPECT_EQ(r.log_exists, c.kind != Kind::kOverlongPath);
    } else {
      EXPECT_TRUE(r.log_regular) << "the log is written as usual";
    }
  }
}

// A regular file that the program cannot wait out: a flow file that is a
// dangling link is gone, like one sent after the listing.
TEST(SpecialFiles, DanglingFlowFileLinkIsPassedOver) {
  TempDir dir;
  WriteFile(dir.Path("outbound/00f1000a.out"), std::string(10, 'p'));
  ASSERT_EQ(0, symlink("missing.flo", dir.Path("outbound/00f1000b.flo").c_str()));
  WriteFile(dir.Path("quorvel.cfg"), "mainzone 2\r\nzonepath(outbound)name\"Z\"end\r\n");
  RunOutput r = RunGuarded({"ohne"}, dir.root);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.find("Fileaccess denied"), std::string::npos);
  EXPECT_TRUE(RowOf(r.out, "2:241/10.0"));
  EXPECT_FALSE(RowOf(r.out, "2:241/11.0"));
}

// ---------------------------------------------------------------------------
// Names in the outbound that no mailer writes.

TEST(OddNames, ShortAndStrangeNamesAreOfNoKind) {
  TempDir dir;
  WriteFile(dir.Path("outbound/00f1000a.out"), std::string(10, 'p'));
  WriteFile(dir.Path("outbound/00f1000a.pnt/00000003.out"), std::string(20, 'p'));
  for (const std::string& name :
       {std::string("a"), std::string("ab"), std::string("abc"), std::string("abcd"),
        std::string("x.flo"), std::string("\n"), std::string("\xE4\xF6\xFC.out"),
        std::string(255, 'f'), std::string("00f1000a.flo.bak"), std::string(".flo")}) {
    WriteFile(dir.Path("outbound/" + name), "1234");
    WriteFile(dir.Path("outbound/00f1000a.pnt/" + name), "1234");
  }
  WriteFile(dir.Path("quorvel.cfg"), "mainzone 2\r\nzonepath(outbound)name\"Z\"end\r\n");
  RunOutput r = RunGuarded({"ohne"}, dir.root);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::optional<ScreenRow> node = RowOf(r.out, "2:241/10.0");
  std::optional<ScreenRow> point = RowOf(r.out, "2:241/10.3");
  ASSERT_TRUE(node && point) << r.out;
  EXPECT_EQ(node->bytes, 10);
  EXPECT_EQ(point->bytes, 20);
  EXPECT_NE(r.out.find("Whole files in ... :       2"), std::string::npos) << r.out;
}

// ---------------------------------------------------------------------------
// Display files whose writing fails part-way.

TEST(DisplayFiles, AFailedWriteKeepsBothPreviousFiles) {
  TempDir dir;
  WriteFile(dir.Path("outbound/00f1000a.out"), std::string(100, 'p'));
  WriteFile(dir.Path("outbound/00f10014.out"), std::string(200, 'p'));
  WriteFile(dir.Path("quorvel.cfg"), "mainzone 2\r\nzonepath(outbound)name\"Zone 2\"end\r\n");

  // The sizes that a complete run writes.
  RunOutput clean = RunGuarded({"ref"}, dir.root);
  ASSERT_EQ(clean.exit_code, 0) << clean.err;
  const long long asc = static_cast<long long>(fs::file_size(dir.Path("ref.ASC")));
  const long long ans = static_cast<long long>(fs::file_size(dir.Path("ref.ANS")));
  ASSERT_LT(asc, ans) << "the colour file is the larger one";

  // Each file that could not be written gets its line.
  const std::string too_large = std::string(": ") + strerror(EFBIG) + "\n";
  const std::string both =
      "quorvel: cannot write stat.ASC" + too_large + "quorvel: cannot write stat.ANS" + too_large;
  const std::string colour = "quorvel: cannot write stat.ANS" + too_large;
  struct Fault {
    const char* what;
    long long limit;
    std::string err;
  };
  const Fault faults[] = {
      {"no byte can be written", 0, both},
      {"the plain file breaks off in the middle", asc / 2, both},
      {"the plain file fits, the colour file breaks off", asc, colour},
      {"the colour file misses its last byte", ans - 1, colour},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    WriteFile(dir.Path("stat.ASC"), "old plain table\r\n");
    WriteFile(dir.Path("stat.ANS"), "old colour table\r\n");
    RunOptions limited;
    limited.file_size_limit = f.limit;
    RunOutput r = RunGuarded({"stat"}, dir.root, limited);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, f.err);
    EXPECT_EQ(ReadFile(dir.Path("stat.ASC")), "old plain table\r\n");
    EXPECT_EQ(ReadFile(dir.Path("stat.ANS")), "old colour table\r\n");
    EXPECT_EQ(DirectoryNames(dir.root),
              (std::vector<std::string>{"outbound", "quorvel.cfg", "ref.ANS", "ref.ASC", "stat.ANS",
                                        "stat.ASC"}))
        << "no temporary file stays";
    // The screen still shows the whole table.
    EXPECT_NE(r.out.find("Whole bytes in outboundpath:"), std::string::npos);
  }

  // With room for both, both are replaced.
  RunOptions room;
  room.file_size_limit = ans;
  RunOutput r = RunGuarded({"stat"}, dir.root, room);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFile(dir.Path("stat.ASC")), ReadFile(dir.Path("ref.ASC")));
  EXPECT_EQ(ReadFile(dir.Path("stat.ANS")), ReadFile(dir.Path("ref.ANS")));
}

// ---------------------------------------------------------------------------
// The mailer's log under load.

/// Decimal digits without the C library, for a child between fork and exit.
size_t PutNumber(char* out, unsigned long n) {
  char digits[24];
  size_t k = 0;
  do digits[k++] = static_cast<char>('0' + n % 10);
  while ((n /= 10) != 0);
  for (size_t i = 0; i < k; ++i) out[i] = digits[k - 1 - i];
  return k;
}

/// Another writer of the log: appends numbered lines, each with one write,
/// until its stop pipe closes.
struct OutsideWriter {
  explicit OutsideWriter(const std::string& log) {
    int stop[2];
    EXPECT_EQ(0, pipe(stop));
    pid = fork();
    if (pid == 0) {
      close(stop[1]);
      int fd = open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
      if (fd < 0) _exit(1);
      pollfd p{stop[0], POLLIN, 0};
      for (unsigned long n = 0; n < 1000000; ++n) {
        char line[96] = "* outside writer line ";
        size_t len = strlen(line);
        len += PutNumber(line + len, n);
        memcpy(line + len, " of the mailer\r\n", 16);
        len += 16;
        if (write(fd, line, len) != static_cast<ssize_t>(len)) _exit(2);
        if (poll(&p, 1, 0) > 0) break;  // the stop pipe closed
        if (n % 16 == 0) usleep(200);
      }
      close(fd);
      _exit(0);
    }
    close(stop[0]);
    stop_fd = stop[1];
  }
  /// Stops the writer; true when it wrote every line in full.
  bool Stop() {
    close(stop_fd);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  pid_t pid = -1;
  int stop_fd = -1;
};

/// Copy `i` of the program has its own outbound: 5 + i packets of net
/// i + 1 and a flow file listing 1000 + i bytes, all above the limit 0.
std::multiset<std::string> PrepareCopy(const TempDir& dir, int i, const std::string& log) {
  const std::string root = dir.Path("copy" + std::to_string(i));
  std::multiset<std::string> expected;
  char name[32];
  const int net = i + 1;
  for (int node = 1; node <= 5 + i; ++node) {
    snprintf(name, sizeof name, "%04x%04x.out", net, node);
    WriteFile(root + "/outbound/" + name, std::string(static_cast<size_t>(node), 'p'));
    expected.insert("Outbound of 2:" + std::to_string(net) + "/" + std::to_string(node) +
                    ".0 to big: " + std::to_string(node));
  }
  WriteFile(root + "/files/attach.zip", std::string(static_cast<size_t>(1000 + i), 'z'));
  snprintf(name, sizeof name, "%04x%04x.flo", net, 100);
  WriteFile(root + "/outbound/" + name, root + "/files/attach.zip\r\n");
  expected.insert("Outbound of 2:" + std::to_string(net) +
                  "/100.0 to big: " + std::to_string(1000 + i));
  expected.insert("Outboundpath contains " + std::to_string(1000 + i) + " Bytes ");
  expected.insert("Outboundpath contains " + std::to_string(5 + i + 1) + " Files ");
  WriteFile(root + "/quorvel.cfg",
            "mainzone 2\r\nzonepath(outbound)name\"Z\"end\r\n"
            "max_size_node 0\r\nlog_file " +
                log + "\r\n");
  return expected;
}

/// Runs `copies` copies of the program at once, each with -m on its own
/// outbound and the one log; returns the lines they should have written.
std::multiset<std::string> RunCopiesAtOnce(const TempDir& dir, int copies, const std::string& log) {
  std::multiset<std::string> expected;
  for (int i = 0; i < copies; ++i) expected.merge(PrepareCopy(dir, i, log));
  std::vector<std::future<RunOutput>> running;
  for (int i = 0; i < copies; ++i)
    running.push_back(std::async(std::launch::async, [&dir, i] {
      return RunGuarded({"ohne", "-m"}, dir.Path("copy" + std::to_string(i)));
    }));
  for (auto& f : running) {
    RunOutput r = f.get();
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }
  return expected;
}

/// Splits the log into its program lines (the text after "QUORVEL ") and
/// the outside writer's line numbers; every line must be whole.
void ReadLog(const std::string& log, std::multiset<std::string>* program,
             std::vector<unsigned long>* outside) {
  ASSERT_TRUE(log.empty() || (log.size() >= 2 && log.compare(log.size() - 2, 2, "\r\n") == 0))
      << "the log ends in the middle of a line";
  size_t at = 0;
  while (at < log.size()) {
    size_t end = log.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    std::string line = log.substr(at, end - at);
    at = end + 2;
    const std::string kOutside = "* outside writer line ";
    if (line.rfind(kOutside, 0) == 0) {
      size_t digits = line.find(' ', kOutside.size());
      ASSERT_EQ(line.substr(digits), " of the mailer") << "broken line: " << line;
      outside->push_back(std::stoul(line.substr(kOutside.size(), digits - kOutside.size())));
      continue;
    }
    // "* dd Mon hh:mm:ss QUORVEL text"
    ASSERT_GE(line.size(), 26u) << "broken line: " << line;
    ASSERT_EQ(line.substr(0, 2), "* ") << "broken line: " << line;
    ASSERT_EQ(line.substr(17, 9), " QUORVEL ") << "broken line: " << line;
    program->insert(line.substr(26));
  }
}

TEST(MailerLog, TwentyCopiesAndTheMailerLoseNoLine) {
  TempDir dir;
  const std::string log = dir.Path("binkley.log");
  WriteFile(log, "* earlier line of the mailer\r\n");
  OutsideWriter mailer(log);
  std::multiset<std::string> expected = RunCopiesAtOnce(dir, 20, log);
  ASSERT_TRUE(mailer.Stop());

  std::string content = ReadFile(log);
  ASSERT_EQ(content.rfind("* earlier line of the mailer\r\n", 0), 0u);
  std::multiset<std::string> program;
  std::vector<unsigned long> outside;
  ReadLog(content.substr(30), &program, &outside);
  EXPECT_EQ(program, expected);
  // The mailer's own lines: all of them, once each, in its order.
  ASSERT_FALSE(outside.empty());
  for (size_t k = 0; k < outside.size(); ++k) ASSERT_EQ(outside[k], k) << "line lost or doubled";
}

// A log that ends in a character 26 is cut there before the first append;
// copies that find the mark at the same moment must not cut each other's
// fresh lines away.
TEST(MailerLog, TwentyCopiesCutTheEndMarkOnlyOnce) {
  TempDir dir;
  const std::string log = dir.Path("binkley.log");
  WriteFile(log, "* earlier line\r\n\x1a");
  std::multiset<std::string> expected = RunCopiesAtOnce(dir, 20, log);
  std::string content = ReadFile(log);
  ASSERT_EQ(content.rfind("* earlier line\r\n", 0), 0u);
  EXPECT_EQ(content.find('\x1a'), std::string::npos);
  std::multiset<std::string> program;
  std::vector<unsigned long> outside;
  ReadLog(content.substr(16), &program, &outside);
  EXPECT_EQ(program, expected);
  EXPECT_TRUE(outside.empty());
}

// ---------------------------------------------------------------------------
// The read-only promise.

/// FNV-1a over the bytes of a file.
uint64_t ContentHash(const std::string& path) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : ReadFile(path)) h = (h ^ c) * 1099511628211ull;
  return h;
}

/// Everything a run could change about an entry, symbolic links not
/// followed: kind and permissions, size, inode and link count (a file
/// replaced by another of the same content), modification and change
/// times, and the content or the link's target.
struct EntryState {
  mode_t mode;
  off_t size;
  ino_t inode;
  nlink_t links;
  timespec mtime, ctime;
  std::string content;
  bool operator==(const EntryState& o) const {
    return mode == o.mode && size == o.size && inode == o.inode && links == o.links &&
           mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
           ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec &&
           content == o.content;
  }
};

std::ostream& operator<<(std::ostream& os, const EntryState& e) {
  return os << "mode " << std::oct << e.mode << std::dec << " size " << e.size << " inode "
            << e.inode << " mtime " << e.mtime.tv_sec << "." << e.mtime.tv_nsec << " content "
            << e.content;
}

using Snapshot = std::map<std::string, EntryState>;

void Record(const std::string& root, const std::string& relative, Snapshot* snapshot) {
  const std::string path = root + "/" + relative;
  struct stat st;
  ASSERT_EQ(0, lstat(path.c_str(), &st)) << path;
  EntryState e{st.st_mode, st.st_size, st.st_ino, st.st_nlink, st.st_mtim, st.st_ctim, ""};
  if (S_ISREG(st.st_mode)) e.content = std::to_string(ContentHash(path));
  if (S_ISLNK(st.st_mode)) e.content = fs::read_symlink(path).string();
  (*snapshot)[relative] = e;
  if (S_ISDIR(st.st_mode))
    for (const std::string& name : DirectoryNames(path))
      Record(root, relative + "/" + name, snapshot);
}

TEST(ReadOnly, ARunChangesNothingInTheOutbound) {
  TempDir dir;
  const std::string files = dir.Path("files");
  const time_t old = LocalTimeOf(2024, 3, 1);
  for (const char* f : {"a.zip", "b.zip", "c.zip", "d.zip", "e.zip", "f.zip", "g.arc", "h.arc"})
    WriteFile(files + "/" + f, std::string(300, 'z'), old);
  MakeDirs(files + "/folder");
  // Every directive before a listed path: the files stay, "#" truncates
  // nothing and "^" and "-" delete nothing.
  const std::string listing = "^" + files + "/a.zip\r\n#" + files + "/b.zip\r\n-" + files +
                              "/c.zip\r\n@" + files + "/d.zip\r\n~" + files + "/e.zip\r\n!" +
                              files + "/f.zip\r\n" + files + "/*.arc\r\n" + files + "/folder\r\n^" +
                              dir.Path("outbound/attach.zip") + "\r\n";
  const std::string out = dir.Path("outbound");
  for (const char* flavour : {"f", "c", "d", "h", "i"}) {
    WriteFile(out + "/00f1000a." + flavour + "lo", listing, old);
    WriteFile(out + "/00f1000a." + flavour + "ut", std::string(40, 'p'), old);
  }
  WriteFile(out + "/00F10014.FLO", "^" + files + "/a.zip\r\n", old);
  WriteFile(out + "/00F10014.REQ", "FILES\r\n", old);
  WriteFile(out + "/00f1000a.req", "ALLFILES\r\n", old);
  WriteFile(out + "/attach.zip", std::string(77, 'a'), old);
  WriteFile(out + "/00f10023.flo", "", old);  // lists nothing
  WriteFile(out + "/00f10024.out", "", old);  // an empty packet
  WriteFile(out + "/00f1000a.bsy", "", old);
  WriteFile(out + "/00f1000a.csy", "", old);
  WriteFile(out + "/00f1000a.hld", "1900000000\n", old);
  WriteFile(out + "/.hidden", "dot file", old);
  WriteFile(out + "/.hidden.flo", "^" + files + "/a.zip\r\n", old);
  WriteFile(out + "/tmp/inside.out", std::string(9, 't'), old);
  const std::string points = out + "/00f1000a.pnt";
  WriteFile(points + "/0000000c.flo", "-" + files + "/g.arc\r\n", old);
  WriteFile(points + "/0000000c.hut", std::string(12, 'p'), old);
  WriteFile(points + "/0000000c.req", "X\r\n", old);
  WriteFile(points + "/0000000c.bsy", "", old);
  WriteFile(points + "/.hidden", "", old);
  ASSERT_EQ(0, symlink("../files/h.arc", (out + "/00f10020.out").c_str()));
  ASSERT_EQ(0, symlink("00f10021.out", (out + "/00f10021.out").c_str()));
  ASSERT_EQ(0, symlink("gone.flo", (out + "/00f10022.flo").c_str()));
  ASSERT_EQ(0, mkfifo((out + "/00f10025.flo").c_str(), 0644));
  WriteFile(dir.Path("outbound.003/00010002.out"), std::string(5, 'p'), old);
  for (const std::string& d : {points, out + "/tmp", out, dir.Path("outbound.003"), files})
    SetMtime(d, old);
  WriteFile(dir.Path("lists/nodelist.txt"), "Zone,2,Z2\r\nHost,241,N241\r\n,10,Ten\r\n", old);
  WriteFile(dir.Path("lists/points.txt"), "Boss,2:241/10\r\n,12,P,x,Twelve\r\n", old);
  MakeDirs(dir.Path("report"));
  WriteFile(dir.Path("quorvel.cfg"),
            "mainzone 2\r\nzonepath(outbound)name\"Zone 2\"end\r\n"
            "zonepath(outbound.003)name\"Zone 3\"end\r\n"
            "nodelist lists/nodelist.txt\r\npointlist 2,lists/points.txt\r\n"
            "max_size_node 0\r\nmax_size_nonode 0\r\nlog_file report/q.log\r\n",
            old);

  Snapshot before;
  for (const char* top : {"outbound", "outbound.003", "files", "lists", "quorvel.cfg"})
    Record(dir.root, top, &before);
  ASSERT_GT(before.size(), 40u);

  RunOutput r = RunGuarded({"report/stat", "-m"}, dir.root);
  ASSERT_FALSE(r.timed_out);
  // root's own link that loops is followed and fails: told, not passed
  // over as if nothing were there.
  ASSERT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(r.err,
            "quorvel: cannot read outbound/00f10021.out: " + std::string(strerror(ELOOP)) + "\n");
  // The run did its work: rows, display files and log lines.
  std::optional<ScreenRow> node = RowOf(r.out, "2:241/10.0");
  ASSERT_TRUE(node) << r.out;
  EXPECT_EQ(node->name, "Ten");
  EXPECT_GT(fs::file_size(dir.Path("report/stat.ASC")), 0u);
  EXPECT_GT(fs::file_size(dir.Path("report/stat.ANS")), 0u);
  EXPECT_NE(ReadFile(dir.Path("report/q.log")).find("to big"), std::string::npos);

  Snapshot after;
  for (const char* top : {"outbound", "outbound.003", "files", "lists", "quorvel.cfg"})
    Record(dir.root, top, &after);
  for (const auto& [path, state] : before) {
    auto it = after.find(path);
    if (it == after.end()) {
      ADD_FAILURE() << path << " is gone";
      continue;
    }
    EXPECT_EQ(it->second, state) << path << " changed";
  }
  for (const auto& [path, state] : after) EXPECT_TRUE(before.count(path)) << path << " appeared";
}

}  // namespace
}  // namespace quorvel::test
