// SPDX-License-Identifier: MIT
// Where the display files and the JSON report go on a real installation:
// directories in the way, missing and read-only directories, links into a
// BBS's text directory, FIFOs and devices, and the modes a sysop set.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/fixture.h"

namespace quorvel::test {
namespace {

constexpr char kTop[] = "\xD5\xCD\xCD\xCD";
constexpr char kEnd[] = "Press Enter\x01\r\n\r\n\r\n";

/// A run directory: quorvel.cfg (with `extra` lines), an outbound with one
/// packet, and an empty directory bbs/ for the display files.
std::string BuildRun(const TempDir& dir, const std::string& extra = "") {
  WriteFile(dir.Path("quorvel.cfg"),
            "mainzone 2\r\nzonepath(outbound)name\"Zone 2\"end\r\nlog_file mailer.log\r\n" + extra);
  WriteFile(dir.Path("outbound/00f1000a.out"), std::string(100, 'p'));
  MakeDirs(dir.Path("bbs"));
  return dir.root;
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path << ": " << strerror(errno);
  return st;
}

// Each of these ends the run before the header: the failure message, one
// line on standard error per target, exit 1, nothing written or logged.
TEST(OutputTargets, ATargetThatCannotBeWrittenEndsTheRunBeforeTheHeader) {
  struct Case {
    const char* what;
    std::string output;
    std::string config;
    std::function<void(const std::string& root)> setup;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"NAME.ASC is a directory", "bbs/stat", "",
       [](const std::string& root) {
         MakeDirs(root + "/bbs/stat.ASC");
         WriteFile(root + "/bbs/stat.ANS", "old colours\r\n");
       },
       "quorvel: cannot create bbs/stat.ASC: Is a directory\n"},
      {"NAME.ANS is a directory", "bbs/stat", "",
       [](const std::string& root) {
         WriteFile(root + "/bbs/stat.ASC", "old table\r\n");
         MakeDirs(root + "/bbs/stat.ANS");
       },
       "quorvel: cannot create bbs/stat.ANS: Is a directory\n"},
      {"the directory is missing", "nowhere/stat", "", [](const std::string&) {},
       "quorvel: cannot create nowhere/stat.ASC: No such file or directory\n"
       "quorvel: cannot create nowhere/stat.ANS: No such file or directory\n"},
      {"the directory is missing, and the JSON report's too", "nowhere/stat",
       "json_file gone/queue.json\r\n", [](const std::string&) {},
       "quorvel: cannot create nowhere/stat.ASC: No such file or directory\n"
       "quorvel: cannot create nowhere/stat.ANS: No such file or directory\n"
       "quorvel: cannot create gone/queue.json: No such file or directory\n"},
      {"a FIFO without a reader", "bbs/stat", "",
       [](const std::string& root) {
         ASSERT_EQ(mkfifo((root + "/bbs/stat.ASC").c_str(), 0644), 0);
       },
       "quorvel: cannot create bbs/stat.ASC: No such device or address\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string root = BuildRun(dir, c.config);
    c.setup(root);
    const std::vector<std::string> before = DirectoryNames(root + "/bbs");
    RunOutput r = RunGuarded({c.output, "-m"}, root);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.err);
    if (c.output != "ohne") {
      EXPECT_NE(r.out.find("Cannot open the Files " + c.output + ".ANS and " + c.output +
                           ".ASC !? \n\nProgram aborded, please check options !!\n"),
                std::string::npos)
          << r.out;
    }
    EXPECT_EQ(r.out.find("Node/Point"), std::string::npos) << "no header";
    EXPECT_FALSE(Exists(root + "/mailer.log")) << "nothing logged";
    EXPECT_EQ(DirectoryNames(root + "/bbs"), before) << "no temporary file left";
    for (const auto& [name, old] :
         {std::pair<std::string, std::string>{"/bbs/stat.ASC", "old table\r\n"},
          {"/bbs/stat.ANS", "old colours\r\n"}}) {
      if (Exists(root + name) && S_ISREG(StatOf(root + name).st_mode)) {
        EXPECT_EQ(ReadFile(root + name), old);
      }
    }
  }
}

// The JSON report and the web page are extras: one that cannot be created
// is told on standard error and ends the run with 1, but the screen, the
// display files and the log are those of the same run without its keyword.
TEST(OutputTargets, AnExtraThatCannotBeCreatedLeavesTheRestAsWithoutIt) {
  struct Case {
    const char* what;
    std::string output;
    std::string kept;     // configuration lines of both runs
    std::string failing;  // the line of the extra that cannot be created
    std::function<void(const std::string& root)> setup;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"the JSON report's target is a directory", "bbs/stat", "", "json_file bbs/queue.json\r\n",
       [](const std::string& root) {
         MakeDirs(root + "/bbs/queue.json");
         WriteFile(root + "/bbs/stat.ASC", "old table\r\n");
       },
       "quorvel: cannot create bbs/queue.json: Is a directory\n"},
      {"the JSON report's directory is missing", "bbs/stat", "", "json_file nowhere/queue.json\r\n",
       [](const std::string&) {},
       "quorvel: cannot create nowhere/queue.json: No such file or directory\n"},
      {"the JSON report's target is a link loop, screen only", "ohne", "",
       "json_file bbs/queue.json\r\n",
       [](const std::string& root) {
         ASSERT_EQ(symlink("queue.json", (root + "/bbs/queue.json").c_str()), 0);
       },
       "quorvel: cannot create bbs/queue.json: Too many levels of symbolic links\n"},
      {"the web page's directory is missing", "bbs/stat", "json_file bbs/queue.json\r\n",
       "html_file www/queue.html\r\n", [](const std::string&) {},
       "quorvel: cannot create www/queue.html: No such file or directory\n"},
      {"the web page's target is a directory, screen only", "ohne", "",
       "html_file bbs/queue.html\r\n",
       [](const std::string& root) { MakeDirs(root + "/bbs/queue.html"); },
       "quorvel: cannot create bbs/queue.html: Is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir with, without;
    const std::string root = BuildRun(with, c.kept + c.failing);
    c.setup(root);
    const std::string plain = BuildRun(without, c.kept);
    c.setup(plain);
    RunOutput r = RunGuarded({c.output, "-m"}, root);
    RunOutput expected = RunGuarded({c.output, "-m"}, plain);
    ASSERT_EQ(expected.exit_code, 0) << expected.err;
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, expected.out);
    EXPECT_NE(r.out.find("Node/Point"), std::string::npos) << r.out;
    EXPECT_EQ(MaskLogTimes(ReadFile(root + "/mailer.log")),
              MaskLogTimes(ReadFile(plain + "/mailer.log")));
    EXPECT_EQ(DirectoryNames(root + "/bbs"), DirectoryNames(plain + "/bbs"));
    if (c.output != "ohne") {
      for (const char* name : {".ASC", ".ANS"})
        EXPECT_EQ(ReadFile(root + "/" + c.output + name), ReadFile(plain + "/" + c.output + name));
    }
  }
}

// Each extra that is configured, alone or beside others and in whichever
// order its lines stand, is written into its own file and no other.
TEST(OutputTargets, EachExtraIsWrittenToItsOwnPath) {
  const struct {
    const char* path;
    const char* keyword;
    const char* begins;
  } kExtras[] = {
      {"bbs/q.json", "json_file", "{\n"},
      {"bbs/q.html", "html_file", "<!DOCTYPE html>\n"},
      {"bbs/q.prom", "prom_file", "# HELP "},
  };
  const std::vector<std::vector<int>> configurations = {{0}, {1}, {2}, {1, 2}, {2, 0}, {2, 1, 0}};
  for (const std::vector<int>& configured : configurations) {
    TempDir dir;
    std::string lines;
    std::vector<std::string> names;
    for (int e : configured) {
      lines += std::string(kExtras[e].keyword) + " " + kExtras[e].path + "\r\n";
      names.push_back(std::string(kExtras[e].path).substr(4));
    }
    SCOPED_TRACE(lines);
    const std::string root = BuildRun(dir, lines);
    RunOutput r = RunGuarded({"ohne"}, root);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(DirectoryNames(root + "/bbs"), names);
    for (int e : configured) {
      const std::string text = ReadFile(root + "/" + kExtras[e].path);
      EXPECT_EQ(text.rfind(kExtras[e].begins, 0), 0u)
          << kExtras[e].path << ": " << text.substr(0, 40);
    }
  }
}

// A link into the BBS's text directory stays a link; the file it points to
// gets the table, also when it does not exist yet.
TEST(OutputTargets, LinksAreFollowed) {
  TempDir dir;
  const std::string root = BuildRun(dir);
  MakeDirs(root + "/text");
  WriteFile(root + "/text/hold.asc", "old table\r\n");
  ASSERT_EQ(symlink("../text/hold.asc", (root + "/bbs/stat.ASC").c_str()), 0);
  ASSERT_EQ(symlink((root + "/text/hold.ans").c_str(), (root + "/bbs/stat.ANS").c_str()), 0);
  RunOutput r = RunGuarded({"bbs/stat"}, root);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (const char* name : {"/bbs/stat.ASC", "/bbs/stat.ANS"})
    EXPECT_TRUE(S_ISLNK(StatOf(root + name).st_mode)) << name;
  const std::string table = ReadFile(root + "/text/hold.asc");
  EXPECT_EQ(table.rfind(kTop, 0), 0u) << table;
  EXPECT_NE(table.find("2:241/10.0"), std::string::npos);
  EXPECT_NE(ReadFile(root + "/text/hold.ans").find("2:241/10.0"), std::string::npos);
  EXPECT_EQ(DirectoryNames(root + "/text"), (std::vector<std::string>{"hold.ans", "hold.asc"}));
  EXPECT_EQ(DirectoryNames(root + "/bbs"), (std::vector<std::string>{"stat.ANS", "stat.ASC"}));
}

// A BBS that reads the table through a pipe gets the whole of it, and the
// pipe stays a pipe.
TEST(OutputTargets, AFifoWithAReaderIsWrittenInPlace) {
  TempDir dir;
  const std::string root = BuildRun(dir, "json_file bbs/queue.json\r\n");
  for (const char* name : {"/bbs/stat.ASC", "/bbs/queue.json"})
    ASSERT_EQ(mkfifo((root + name).c_str(), 0644), 0);
  // Readers that are there before the run; what the run writes waits in
  // the pipes (less than a pipe holds).
  int ascii = open((root + "/bbs/stat.ASC").c_str(), O_RDONLY | O_NONBLOCK);
  int json = open((root + "/bbs/queue.json").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(ascii, 0);
  ASSERT_GE(json, 0);
  RunOutput r = RunGuarded({"bbs/stat"}, root);
  auto drain = [](int fd) {
    std::string got;
    char buf[65536];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
    close(fd);
    return got;
  };
  const std::string table = drain(ascii);
  const std::string report = drain(json);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(table.rfind(kTop, 0), 0u) << table;
  EXPECT_EQ(table.substr(table.size() - strlen(kEnd)), kEnd) << "the whole table";
  EXPECT_NE(report.find("\"2:241/10.0\""), std::string::npos) << report;
  EXPECT_TRUE(S_ISFIFO(StatOf(root + "/bbs/stat.ASC").st_mode));
  EXPECT_TRUE(S_ISFIFO(StatOf(root + "/bbs/queue.json").st_mode));
  EXPECT_EQ(DirectoryNames(root + "/bbs"),
            (std::vector<std::string>{"queue.json", "stat.ANS", "stat.ASC"}));
}

// A character device like /dev/null, made in the test's own directory.
TEST(OutputTargets, ACharacterDeviceIsWrittenInPlaceAndStays) {
  TempDir dir;
  const std::string root = BuildRun(dir, "json_file bbs/null.json\r\n");
  const dev_t null_device = makedev(1, 3);
  for (const char* name : {"/bbs/stat.ANS", "/bbs/null.json"})
    if (mknod((root + name).c_str(), S_IFCHR | 0666, null_device) != 0)
      GTEST_SKIP() << "cannot make a device here: " << strerror(errno);
  RunOutput r = RunGuarded({"bbs/stat"}, root);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (const char* name : {"/bbs/stat.ANS", "/bbs/null.json"}) {
    struct stat st = StatOf(root + name);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << name;
    EXPECT_EQ(st.st_rdev, null_device) << name;
  }
  EXPECT_EQ(ReadFile(root + "/bbs/stat.ASC").rfind(kTop, 0), 0u);
  EXPECT_EQ(DirectoryNames(root + "/bbs"),
            (std::vector<std::string>{"null.json", "stat.ANS", "stat.ASC"}));
}

// The mode, owner and group that the sysop gave the files survive the
// replacement (a BBS running as another user keeps reading them).
TEST(OutputTargets, ModeOwnerAndGroupAreKept) {
  if (!RunningAsRoot()) GTEST_SKIP() << "only root may give files to other users";
  TempDir dir;
  const std::string root = BuildRun(dir, "json_file bbs/queue.json\r\n");
  struct Target {
    const char* name;
    mode_t mode;
    uid_t uid;
    gid_t gid;
  };
  const Target targets[] = {{"/bbs/stat.ASC", 0664, 4321, 5432},
                            {"/bbs/stat.ANS", 0640, 4321, 5433},
                            {"/bbs/queue.json", 0604, 0, 5434}};
  for (const Target& t : targets) {
    WriteFile(root + t.name, "old\r\n");
    ASSERT_EQ(chown((root + t.name).c_str(), t.uid, t.gid), 0);
    ASSERT_EQ(chmod((root + t.name).c_str(), t.mode), 0);
  }
  RunOutput r = RunGuarded({"bbs/stat"}, root);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const Target& t : targets) {
    SCOPED_TRACE(t.name);
    struct stat st = StatOf(root + t.name);
    EXPECT_EQ(st.st_mode & 07777, t.mode);
    EXPECT_EQ(st.st_uid, t.uid);
    EXPECT_EQ(st.st_gid, t.gid);
    EXPECT_NE(ReadFile(root + t.name), "old\r\n") << "replaced";
  }
}

// A display file's name that was given a set-user-ID file (a hard link to
// it, as the owner of the directory could make to a system program) gets a
// table with the permission bits only; the file itself stays as it was.
TEST(OutputTargets, AReplacedFileKeepsNoSetIdOrStickyBit) {
  if (!RunningAsRoot()) GTEST_SKIP() << "only root may make a set-user-ID file of root";
  TempDir dir;
  const std::string root = BuildRun(dir);
  const std::string program = dir.Path("program");
  WriteFile(program, "a program of root's\n");
  ASSERT_EQ(chmod(program.c_str(), 07755), 0);
  ASSERT_EQ(link(program.c_str(), dir.Path("bbs/stat.ASC").c_str()), 0);
  WriteFile(dir.Path("bbs/stat.ANS"), "old\r\n");
  ASSERT_EQ(chmod(dir.Path("bbs/stat.ANS").c_str(), 06640), 0);
  RunOutput r = RunGuarded({"bbs/stat"}, root);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(StatOf(dir.Path("bbs/stat.ASC")).st_mode & 07777, 0755u);
  EXPECT_EQ(StatOf(dir.Path("bbs/stat.ANS")).st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFile(program), "a program of root's\n");
  EXPECT_EQ(StatOf(program).st_mode & 07777, 07755u);
  EXPECT_NE(ReadFile(dir.Path("bbs/stat.ASC")).find("2:241/10.0"), std::string::npos);
}

/// How nobody runs the program: a copy of it in the test's directory.
RunOptions AsNobody(const TempDir& dir) {
  RunOptions options;
  options.uid = kNobody;
  options.gid = kNogroup;
  options.program = ProgramCopy(dir.root);
  return options;
}

/// A run directory open to nobody, whose bbs/ directory belongs to root
/// and is not writable for nobody; false (the test skipped) when nobody
/// cannot run the program from here.
bool BuildForNobody(const TempDir& dir) {
  BuildRun(dir);
  WriteFile(dir.Path("quorvel.cfg"), "mainzone 2\r\nzonepath(outbound)name\"Zone 2\"end\r\n");
  EXPECT_EQ(chmod(dir.root.c_str(), 0755), 0);
  EXPECT_EQ(chown(dir.root.c_str(), kNobody, kNogroup), 0);
  EXPECT_EQ(chmod(dir.Path("bbs").c_str(), 0755), 0);
  return RunGuarded({"--version"}, dir.root, AsNobody(dir)).out == "Quorvel Version 4.0 #03\n";
}

// The BBS's text directory is not the run's to write in: files that are
// writable there are rewritten in place; where neither works, the run
// ends before the header.
TEST(OutputTargets, ReadOnlyDirectory) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root to run the program as nobody";
  struct Case {
    const char* what;
    bool files_exist;
    uid_t file_owner;
    int exit_code;
    std::string err;
  };
  const Case cases[] = {
      {"no files: nothing can be made", false, 0, 1,
       "quorvel: cannot create bbs/stat.ASC: Permission denied\n"
       "quorvel: cannot create bbs/stat.ANS: Permission denied\n"},
      {"files of another user: neither works", true, 0, 1,
       "quorvel: cannot create bbs/stat.ASC: Permission denied\n"
       "quorvel: cannot create bbs/stat.ANS: Permission denied\n"},
      {"files of the run's user: rewritten in place", true, kNobody, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (!BuildForNobody(dir)) GTEST_SKIP() << "nobody cannot run the program from " << dir.root;
    const std::string root = dir.root;
    ino_t inode = 0;
    if (c.files_exist) {
      for (const char* name : {"/bbs/stat.ASC", "/bbs/stat.ANS"}) {
        WriteFile(root + name, "old\r\n");
        ASSERT_EQ(chown((root + name).c_str(), c.file_owner, kNogroup), 0);
        ASSERT_EQ(chmod((root + name).c_str(), 0644), 0);
      }
      inode = StatOf(root + "/bbs/stat.ASC").st_ino;
    }
    RunOutput r = RunGuarded({"bbs/stat"}, root, AsNobody(dir));
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.err, c.err);
    if (c.exit_code == 0) {
      const std::string table = ReadFile(root + "/bbs/stat.ASC");
      EXPECT_EQ(table.rfind(kTop, 0), 0u) << table;
      EXPECT_EQ(table.substr(table.size() - strlen(kEnd)), kEnd) << "the old text wholly replaced";
      EXPECT_EQ(StatOf(root + "/bbs/stat.ASC").st_ino, inode) << "the same file";
      EXPECT_NE(ReadFile(root + "/bbs/stat.ANS").find("2:241/10.0"), std::string::npos);
    } else {
      EXPECT_EQ(r.out.find("Node/Point"), std::string::npos) << "no header";
      if (c.files_exist) {
        EXPECT_EQ(ReadFile(root + "/bbs/stat.ASC"), "old\r\n");
      }
    }
    const std::vector<std::string> left = c.files_exist
                                              ? std::vector<std::string>{"stat.ANS", "stat.ASC"}
                                              : std::vector<std::string>{};
    EXPECT_EQ(DirectoryNames(root + "/bbs"), left);
  }
}

// A BBS's pipe whose reader has stopped reading: what the pipe holds is
// less than the table, and the run gives up after ten seconds without
// progress instead of hanging for ever.
TEST(OutputTargets, AFifoThatTakesNothingEndsTheRunAfterTenSeconds) {
  TempDir dir;
  const std::string root = BuildRun(dir);
  // Rows enough that the table is larger than the smallest pipe.
  for (int node = 1; node <= 80; ++node) {
    char name[32];
    snprintf(name, sizeof name, "outbound/00f1%04x.out", node);
    WriteFile(dir.Path(name), std::string(10, 'p'));
  }
  WriteFile(root + "/bbs/stat.ANS", "old colours\r\n");
  ASSERT_EQ(mkfifo((root + "/bbs/stat.ASC").c_str(), 0644), 0);
  int reader = open((root + "/bbs/stat.ASC").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_GT(fcntl(reader, F_SETPIPE_SZ, 4096), 0);
  RunOutput r = RunGuarded({"bbs/stat"}, root);
  close(reader);
  ASSERT_FALSE(r.timed_out) << "the run hung";
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "quorvel: cannot write bbs/stat.ASC: " + std::string(strerror(ETIMEDOUT)) + "\n");
  EXPECT_EQ(ReadFile(root + "/bbs/stat.ANS"), "old colours\r\n");
  EXPECT_TRUE(S_ISFIFO(StatOf(root + "/bbs/stat.ASC").st_mode));
  EXPECT_EQ(DirectoryNames(root + "/bbs"), (std::vector<std::string>{"stat.ANS", "stat.ASC"}));
}

// Display files rewritten in place on a disk that cannot take the new
// table: both keep their old text whole, and each failure is told.
TEST(OutputTargets, AFullDiskLeavesFilesRewrittenInPlaceWhole) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root to run the program as nobody";
  TempDir dir;
  if (!BuildForNobody(dir)) GTEST_SKIP() << "nobody cannot run the program from " << dir.root;
  const std::string root = dir.root;
  for (const char* name : {"/bbs/stat.ASC", "/bbs/stat.ANS"}) {
    WriteFile(root + name, "old\r\n");
    ASSERT_EQ(chown((root + name).c_str(), kNobody, kNogroup), 0);
  }
  RunOptions options = AsNobody(dir);
  options.file_size_limit = 1000;  // less than either table
  RunOutput r = RunGuarded({"bbs/stat"}, root, options);
  EXPECT_EQ(r.exit_code, 1);
  const std::string too_large = std::string(": ") + strerror(EFBIG) + "\n";
  EXPECT_EQ(r.err, "quorvel: cannot write bbs/stat.ASC" + too_large);
  EXPECT_EQ(ReadFile(root + "/bbs/stat.ASC"), "old\r\n");
  EXPECT_EQ(ReadFile(root + "/bbs/stat.ANS"), "old\r\n") << "not touched after the .ASC failed";
  EXPECT_EQ(DirectoryNames(root + "/bbs"), (std::vector<std::string>{"stat.ANS", "stat.ASC"}));
}

// The first write of a file rewritten in place fails (a failing disk):
// nothing of the new table has landed, so the file is as it was, without
// the room that was reserved for the new table.
TEST(OutputTargets, AFailedFirstWriteInPlaceLeavesTheFileAsItWas) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root to run the program as nobody";
  TempDir dir;
  if (!BuildForNobody(dir)) GTEST_SKIP() << "nobody cannot run the program from " << dir.root;
  const std::string root = dir.root;
  for (const char* name : {"/bbs/stat.ASC", "/bbs/stat.ANS"}) {
    WriteFile(root + name, "old\r\n");
    ASSERT_EQ(chown((root + name).c_str(), kNobody, kNogroup), 0);
  }
  RunOptions options = AsNobody(dir);
  const std::string faults = dir.Path("faults.so");
  WriteFile(faults, ReadFile(QUORVEL_READ_FAULTS));
  ASSERT_EQ(chmod(faults.c_str(), 0755), 0);
  options.env = PreloadEnvironment(faults);
  options.env.push_back("QUORVEL_FAIL_WRITE=stat.ASC:0");
  RunOutput r = RunGuarded({"bbs/stat"}, root, options);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "quorvel: cannot write bbs/stat.ASC: " + std::string(strerror(EIO)) + "\n");
  EXPECT_EQ(ReadFile(root + "/bbs/stat.ASC"), "old\r\n") << "its old length, no NUL bytes";
  EXPECT_EQ(ReadFile(root + "/bbs/stat.ANS"), "old\r\n");
}

}  // namespace
}  // namespace quorvel::test
