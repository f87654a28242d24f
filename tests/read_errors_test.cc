// SPDX-License-Identifier: MIT
// A read or a directory listing that fails part way (a failing disk, a
// network file system that drops out) is told and ends in exit code 1; it
// is never taken for the end of the file or of the listing. The faults come
// from a library preloaded into the real program.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace quorvel::test {
namespace {

constexpr char kZone[] = "mainzone 2\r\nzonepath(outbound)name\"Zone 2\"end\r\n";
constexpr char kOld[] = "the table of the last run\r\n";

RunOutput RunWithFault(const std::string& cwd, const std::string& fault,
                       const std::vector<std::string>& args = {"stat"}) {
  RunOptions options;
  options.env = PreloadEnvironment(QUORVEL_READ_FAULTS);
  options.env.insert(options.env.end(), {"LC_ALL=C", fault});
  options.timeout_seconds = 60;
  return RunQuorvelWith(args, cwd, options);
}

/// A configuration of more than one read buffer (64 KiB): its second read
/// comes after the zone area and the JSON report are set, and before the
/// name of the node.
std::string LongConfiguration() {
  std::string config = std::string(kZone) + "json_file stat.json\r\n";
  while (config.size() < 70000) config += "; a comment line to fill the first read buffer\r\n";
  return config + "name 2:241/10.0= Named Late\r\n";
}

TEST(ReadErrors, EachIsToldAndEndsInExitOne) {
  struct Case {
    const char* what;
    std::string config;
    std::vector<std::pair<std::string, std::string>> files;
    std::string fault;
    std::string err;
    bool published;                            // the display files replaced
    std::string screen;                        // a text the screen shows
    std::string absent = "Fileaccess denied";  // a text it does not show
  };
  const std::string packet(300, 'p');
  const Case cases[] = {
      {"the configuration, part way: the lines before count, nothing is published",
       LongConfiguration(),
       {{"outbound/00f1000a.out", packet}},
       "QUORVEL_FAIL_READ=quorvel.cfg:1",
       "quorvel: cannot read quorvel.cfg: Input/output error\n",
       false,
       "Whole files in ... :       1"},
      {"a flow file: the run ends at once, without waiting",
       std::string(kZone) + "log_file mailer.log\r\n",
       {{"outbound/00f1000a.flo", "sent.zip\r\n"}, {"sent.zip", packet}},
       "QUORVEL_FAIL_READ=00f1000a.flo:0",
       "quorvel: cannot read outbound/00f1000a.flo: Input/output error\n",
       false,
       "Outboundpfade"},
      {"the nodelist: the run goes on without its names",
       std::string(kZone) + "nodelist nodelist.txt\r\n",
       {{"outbound/00f1000a.out", packet},
        {"nodelist.txt", "Zone,2,Z\r\nHost,241,H\r\n,10,Listed_Name\r\n"}},
       "QUORVEL_FAIL_READ=nodelist.txt:0",
       "quorvel: cannot read nodelist.txt: Input/output error\n",
       true,
       "Whole files in ... :       1",
       "Listed_Name"},
      {"a pointlist: the run goes on without its names",
       std::string(kZone) + "pointlist 2,points.txt\r\n",
       {{"outbound/00f1000a.pnt/00000001.out", packet},
        {"points.txt", "Host,241/10,H\r\n,1,Point,Here,Point_Sysop,-Unpublished-,300,XA\r\n"}},
       "QUORVEL_FAIL_READ=points.txt:0",
       "quorvel: cannot read points.txt: Input/output error\n",
       true,
       "Whole files in ... :       1",
       "Point_Sysop"},
      {"a zone directory's listing: the entries before the failure count",
       kZone,
       {{"outbound/00f1000a.out", packet},
        {"outbound/00f1000b.out", packet},
        {"outbound/00f1000c.out", packet},
        {"outbound/00f1000d.out", packet}},
       "QUORVEL_FAIL_READDIR=outbound:3",
       "quorvel: cannot list outbound: Input/output error\n",
       true,
       "Outboundpfade"},
      {"a wildcard's directory in a flow file: the names before the failure count",
       kZone,
       {{"outbound/00f1000a.flo", "files/*.zip\r\n"},
        {"files/a.zip", packet},
        {"files/b.zip", packet},
        {"files/c.zip", packet}},
       "QUORVEL_FAIL_READDIR=files:2",
       "quorvel: cannot list files: Input/output error\n",
       true,
       "Outboundpfade"},
      {"a point directory's listing",
       kZone,
       {{"outbound/00f1000a.pnt/00000001.out", packet},
        {"outbound/00f1000a.pnt/00000002.out", packet},
        {"outbound/00f1000a.pnt/00000003.out", packet}},
       "QUORVEL_FAIL_READDIR=00f1000a.pnt:2",
       "quorvel: cannot list outbound/00f1000a.pnt: Input/output error\n",
       true,
       "Outboundpfade"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir.Path("quorvel.cfg"), c.config);
    for (const auto& [path, content] : c.files) WriteFile(dir.Path(path), content);
    WriteFile(dir.Path("stat.ASC"), kOld);
    WriteFile(dir.Path("stat.ANS"), kOld);
    RunOutput r = RunWithFault(dir.root, c.fault);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_NE(r.out.find(c.screen), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Fileaccess denied"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(c.absent), std::string::npos) << r.out;
    EXPECT_EQ(ReadFile(dir.Path("stat.ASC")) != kOld, c.published);
    EXPECT_EQ(ReadFile(dir.Path("stat.ANS")) != kOld, c.published);
    // The report tells nothing of an unpublished run; the log tells no
    // totals of a run that ended early.
    if (!c.published) {
      EXPECT_FALSE(Exists(dir.Path("stat.json")));
    }
    EXPECT_FALSE(Exists(dir.Path("mailer.log")));
  }
}

// Every zone area is listed before the first row, but a listing's failure
// is told when the walk reaches its zone area: with standard error in the
// same pipe, the line stands after the rows of the zone areas before it.
TEST(ReadErrors, AListingFailureIsToldWhereTheWalkReachesItsZoneArea) {
  TempDir dir;
  WriteFile(dir.Path("quorvel.cfg"),
            "mainzone 2\r\nzonepath(outb1)name\"First\"end\r\n"
            "zonepath(outb2.003)name\"Second\"end\r\n");
  const std::string packet(300, 'p');
  WriteFile(dir.Path("outb1/00f1000a.out"), packet);
  for (const char* name : {"00f1000b.out", "00f1000c.out", "00f1000d.out"})
    WriteFile(dir.Path("outb2.003/") + name, packet);
  RunOptions options;
  options.env = PreloadEnvironment(QUORVEL_READ_FAULTS);
  options.env.insert(options.env.end(), {"LC_ALL=C", "QUORVEL_FAIL_READDIR=outb2.003:3"});
  options.timeout_seconds = 60;
  RunOutput r =
      RunCommand({"sh", "-c", std::string(QUORVEL_BINARY) + " ohne 2>&1"}, dir.root, options);
  EXPECT_EQ(r.exit_code, 1);
  const size_t first_row = r.out.find("2:241/10.0");
  const size_t told = r.out.find("quorvel: cannot list outb2.003: Input/output error\n");
  const size_t second_row = r.out.find("3:241/1");
  ASSERT_NE(first_row, std::string::npos) << r.out;
  ASSERT_NE(told, std::string::npos) << r.out;
  ASSERT_NE(second_row, std::string::npos) << r.out;
  EXPECT_LT(first_row, told) << r.out;
  EXPECT_LT(told, second_row) << r.out;
}

// A nodelist or a pointlist that is there but cannot be opened (a failing
// disk, a directory or a FIFO in its place, a mode that shuts the run's
// user out) is told as one that fails part way is, and names nothing; one
// that is not there stays silent.
TEST(ReadErrors, AListThatCannotBeOpenedIsTold) {
  const std::string packet(300, 'p');
  struct Case {
    const char* what;
    std::string list;                          // the list that cannot be opened
    std::function<void(const TempDir&)> make;  // makes it so
    std::string fault;                         // a fault of the library, or empty
    std::string reason;                        // empty: no line at all
  };
  const Case cases[] = {
      {"a nodelist whose open fails", "nodelist.txt", nullptr, "QUORVEL_FAIL_OPEN=nodelist.txt:0",
       strerror(EIO)},
      {"a pointlist whose open fails", "points.txt", nullptr, "QUORVEL_FAIL_OPEN=points.txt:0",
       strerror(EIO)},
      {"a nodelist that is a directory", "nodelist.txt",
       [](const TempDir& d) {
         unlink(d.Path("nodelist.txt").c_str());
         MakeDirs(d.Path("nodelist.txt"));
       },
       "", strerror(EISDIR)},
      {"a pointlist that is a FIFO", "points.txt",
       [](const TempDir& d) {
         unlink(d.Path("points.txt").c_str());
         ASSERT_EQ(mkfifo(d.Path("points.txt").c_str(), 0644), 0);
       },
       "", strerror(ENODEV)},
      {"a nodelist that is not there", "nodelist.txt",
       [](const TempDir& d) { unlink(d.Path("nodelist.txt").c_str()); }, "", ""},
      {"a nodelist below a plain file", "nodelist.txt", nullptr, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string nodelist = std::string(c.what) == "a nodelist below a plain file"
                                     ? "packet/nodelist.txt"
                                     : "nodelist.txt";
    WriteFile(dir.Path("quorvel.cfg"),
              std::string(kZone) + "nodelist " + nodelist + "\r\npointlist 2,points.txt\r\n");
    WriteFile(dir.Path("packet"), packet);
    WriteFile(dir.Path("outbound/00f1000a.out"), packet);
    WriteFile(dir.Path("outbound/00f1000a.pnt/00000001.out"), packet);
    WriteFile(dir.Path("nodelist.txt"), "Zone,2,Z\r\nHost,241,H\r\n,10,Listed_Node\r\n");
    WriteFile(dir.Path("points.txt"), "Host,241/10,H\r\n,1,Point,Here,Listed_Point,-U-,300,XA\r\n");
    if (c.make) c.make(dir);
    const std::string fault = c.fault.empty() ? "QUORVEL_FAIL_READ=none:0" : c.fault;
    RunOutput r = RunWithFault(dir.root, fault);
    RunOutput check = RunWithFault(dir.root, fault, {"--check"});
    const std::string told = c.reason.empty() ? "" : "cannot read " + c.list + ": " + c.reason;
    EXPECT_EQ(r.exit_code, c.reason.empty() ? 0 : 1);
    EXPECT_EQ(r.err, c.reason.empty() ? "" : "quorvel: " + told + "\n");
    EXPECT_NE(ReadFile(dir.Path("stat.ASC")).find("2:241/10.0"), std::string::npos) << "published";
    if (c.list == "nodelist.txt") {
      EXPECT_EQ(r.out.find("Listed_Node"), std::string::npos) << "the list names nothing";
    } else {
      EXPECT_EQ(r.out.find("Listed_Point"), std::string::npos) << "the list names nothing";
    }
    if (!c.reason.empty()) {
      EXPECT_EQ(check.exit_code, 3);
      EXPECT_EQ(check.out, "QUORVEL UNKNOWN - " + told + "\n");
    }
  }
}

// The monitoring check does not know the picture after any of them: it is
// UNKNOWN with the failure in its line, and nothing on standard error.
TEST(ReadErrors, MakeTheCheckUnknown) {
  const std::string packet(300, 'p');
  const struct {
    std::string config;
    std::vector<std::pair<std::string, std::string>> files;
    std::string fault;
    std::string out;
  } cases[] = {
      {LongConfiguration(),
       {{"outbound/00f1000a.out", packet}},
       "QUORVEL_FAIL_READ=quorvel.cfg:1",
       "QUORVEL UNKNOWN - cannot read quorvel.cfg: Input/output error\n"},
      {kZone,
       {{"outbound/00f1000a.flo", "sent.zip\r\n"}, {"sent.zip", packet}},
       "QUORVEL_FAIL_READ=00f1000a.flo:0",
       "QUORVEL UNKNOWN - cannot read outbound/00f1000a.flo: Input/output error\n"},
      {std::string(kZone) + "nodelist nodelist.txt\r\n",
       {{"outbound/00f1000a.out", packet}, {"nodelist.txt", "Zone,2,Z\r\nHost,241,H\r\n,10,N\r\n"}},
       "QUORVEL_FAIL_READ=nodelist.txt:0",
       "QUORVEL UNKNOWN - cannot read nodelist.txt: Input/output error\n"},
      {kZone,
       {{"outbound/00f1000a.out", packet},
        {"outbound/00f1000b.out", packet},
        {"outbound/00f1000c.out", packet}},
       "QUORVEL_FAIL_READDIR=outbound:3",
       "QUORVEL UNKNOWN - cannot list outbound: Input/output error\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    TempDir dir;
    WriteFile(dir.Path("quorvel.cfg"), c.config);
    for (const auto& [path, content] : c.files) WriteFile(dir.Path(path), content);
    RunOutput r = RunWithFault(dir.root, c.fault, {"--check"});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
}

TEST(ReadErrors, TheFaultLibraryLeavesOtherFilesAlone) {
  // The same runs with the fault aimed at a file that is not read: no
  // failure, so the faults above are the reads' own.
  TempDir dir;
  WriteFile(dir.Path("quorvel.cfg"), std::string(kZone) + "nodelist nodelist.txt\r\n");
  WriteFile(dir.Path("outbound/00f1000a.out"), std::string(300, 'p'));
  WriteFile(dir.Path("nodelist.txt"), "Zone,2,Z\r\nHost,241,H\r\n,10,Listed_Name\r\n");
  RunOutput r = RunWithFault(dir.root, "QUORVEL_FAIL_READ=other.txt:0");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("Whole files in ... :       1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Listed_Name"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace quorvel::test
