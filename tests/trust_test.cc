// SPDX-License-Identifier: MIT
// A run by root over directories that another user owns: the outbound, the
// BBS's text directory and the mailer's log directory hold that user's
// symbolic links, which lead to root's own files, to files not there yet
// and to root's terminal. Nothing behind them is read, written or made.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace quorvel::test {
namespace {

constexpr int kStranger = 4321;  // neither root nor the run's user

/// A symbolic link at `path` to `target`, owned by `owner`.
void MakeLink(const std::string& target, const std::string& path, int owner) {
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path << ": " << strerror(errno);
  ASSERT_EQ(lchown(path.c_str(), static_cast<uid_t>(owner), static_cast<gid_t>(-1)), 0)
      << strerror(errno);
}

/// A file only its owner (root) may read.
void WritePrivate(const std::string& path, const std::string& content) {
  WriteFile(path, content);
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
}

/// root's private files, and an outbound whose entries 2:241/30 to 2:241/35
/// are links of `owner` to them: a flow file that is really a password
/// file, a packet, a point directory, a hold, a try and a busy file. The
/// nodelist and the pointlist are such links too; 2:241/10 is a real packet.
struct LinkedOutbound {
  explicit LinkedOutbound(int owner) {
    WritePrivate(dir.Path("private/shadow"),
                 "root:SECRET-HASH:19000:0:99999:7:::\nftn:SECRET-TOO:19000:0:99999:7:::\n");
    WritePrivate(dir.Path("private/big"), std::string(777, 'b'));
    WritePrivate(dir.Path("private/points/00000001.out"), std::string(55, 'p'));
    WritePrivate(dir.Path("private/hold"), "4102488000\n");
    WritePrivate(dir.Path("private/try"), std::string("\x01\x00\x02\x00\x0a", 5) + "TRY-SECRET");
    WritePrivate(dir.Path("private/busy"), "");
    WritePrivate(dir.Path("private/nodelist"), "Zone,2,Z2\r\nHost,241,N241\r\n,10,Ten_Node\r\n");
    WritePrivate(dir.Path("private/pointlist"), "Boss,2:241/10\r\n,3,Third,Place,Toni\r\n");
    WriteFile(dir.Path("outbound/00f1000a.out"), std::string(100, 'p'));
    WriteFile(dir.Path("outbound/00f1000a.pnt/00000003.out"), std::string(50, 'p'));
    MakeLink(dir.Path("private/shadow"), dir.Path("outbound/00f1001e.flo"), owner);
    MakeLink("../private/big", dir.Path("outbound/00f1001f.out"), owner);
    MakeLink(dir.Path("private/points"), dir.Path("outbound/00f10020.pnt"), owner);
    MakeLink(dir.Path("private/hold"), dir.Path("outbound/00f10021.hld"), owner);
    MakeLink(dir.Path("private/try"), dir.Path("outbound/00f10021.try"), owner);
    MakeLink(dir.Path("private/busy"), dir.Path("outbound/00f10021.bsy"), owner);
    WriteFile(dir.Path("outbound/00f10021.out"), std::string(10, 'p'));
    MakeDirs(dir.Path("lists"));
    MakeLink(dir.Path("private/nodelist"), dir.Path("lists/nodelist"), owner);
    MakeLink(dir.Path("private/pointlist"), dir.Path("lists/points"), owner);
    EXPECT_EQ(chmod(dir.Path("private").c_str(), 0700), 0);
    WriteFile(dir.Path("quorvel.cfg"),
              "mainzone 2\r\nzonepath(outbound)name\"Zone 2\"end\r\nnodelist lists/nodelist\r\n"
              "pointlist 2,lists/points\r\nnot_found \"-- unlisted --\"\r\n"
              "json_file bbs/queue.json\r\nhtml_file bbs/queue.html\r\nhtml_details yes\r\n");
    MakeDirs(dir.Path("bbs"));
  }
  TempDir dir;
};

TEST(Trust, AnotherUsersLinksInTheOutboundAndTheListsLeadNowhere) {
  if (!RunningAsRoot()) GTEST_SKIP() << "only root may give links to other users";
  // The same tree with root's own links shows what the links would give.
  for (int owner : {kNobody, 0}) {
    const bool trusted = owner == 0;
    SCOPED_TRACE(trusted ? "root's links" : "nobody's links");
    LinkedOutbound run(owner);
    RunOutput r = RunGuarded({"bbs/stat"}, run.dir.root);
    ASSERT_FALSE(r.timed_out);
    // Inside the outbound another user's link is silently not there; the
    // lists the configuration names are told.
    EXPECT_EQ(r.exit_code, trusted ? 0 : 1) << r.err;
    EXPECT_EQ(r.err, trusted ? ""
                             : "quorvel: cannot read lists/nodelist: a link that nobody owns\n"
                               "quorvel: cannot read lists/points: a link that nobody owns\n");
    const std::string json = ReadFile(run.dir.Path("bbs/queue.json"));
    const std::string page = ReadFile(run.dir.Path("bbs/queue.html"));
    for (const char* secret : {"SECRET-HASH", "SECRET-TOO", "TRY-SECRET", "2100-01-01"}) {
      EXPECT_EQ(json.find(secret) != std::string::npos, trusted) << secret << "\n" << json;
      EXPECT_EQ(page.find(secret) != std::string::npos, trusted) << secret;
    }
    EXPECT_EQ(json.find("\"busy\": true") != std::string::npos ||
                  json.find("\"busy\":true") != std::string::npos,
              trusted)
        << json;
    EXPECT_EQ(RowOf(r.out, "2:241/31.0").has_value(), trusted) << "the linked packet";
    EXPECT_EQ(RowOf(r.out, "2:241/32.1").has_value(), trusted) << "the linked point directory";
    EXPECT_TRUE(RowOf(r.out, "2:241/33.0")) << "a real packet beside the linked control files";
    std::optional<ScreenRow> node = RowOf(r.out, "2:241/10.0");
    std::optional<ScreenRow> point = RowOf(r.out, "2:241/10.3");
    ASSERT_TRUE(node && point) << r.out;
    EXPECT_EQ(node->name, trusted ? "Ten_Node" : "-- unlisted --");
    EXPECT_EQ(point->name, trusted ? "Toni" : "-- unlisted --");
    EXPECT_NE(
        r.out.find(trusted ? "Outboundpath contains 5 Files" : "Outboundpath contains 3 Files"),
        std::string::npos);
  }
}

/// A run directory for the output cases: one packet, the display files in
/// bbs/, the log, the JSON report and the web page; root's private files
/// in private/.
struct OutputRun {
  OutputRun() {
    WriteFile(dir.Path("outbound/00f1000a.out"), std::string(100, 'p'));
    WriteFile(dir.Path("quorvel.cfg"),
              "mainzone 2\r\nzonepath(outbound)name\"Zone 2\"end\r\nlog_file logs/mailer.log\r\n"
              "json_file bbs/queue.json\r\nhtml_file bbs/queue.html\r\n");
    MakeDirs(dir.Path("bbs"));
    MakeDirs(dir.Path("logs"));
    WritePrivate(dir.Path("private/secret"), "root only\n");
    WritePrivate(dir.Path("private/profile"), "# ends in an end mark\n\x1a");
  }
  TempDir dir;
};

// Every file the run writes, put by another user as a link to a file of
// root's (or to one not there yet): the run fails as for a target it cannot
// write, and the file behind the link stays as it was, or is not made.
TEST(Trust, AnotherUsersLinkAtAnOutputFailsAndNothingIsWrittenThroughIt) {
  if (!RunningAsRoot()) GTEST_SKIP() << "only root may give links to other users";
  struct Case {
    const char* name;    // the link's name in the run directory
    const char* target;  // in private/
    bool ends_the_run;   // a display file: the run ends before the header
    const char* err;
  };
  const Case cases[] = {
      {"bbs/stat.ASC", "secret", true,
       "quorvel: cannot create bbs/stat.ASC: a link that nobody owns\n"},
      {"bbs/stat.ANS", "new.sh", true,
       "quorvel: cannot create bbs/stat.ANS: a link that nobody owns\n"},
      {"bbs/queue.json", "profile", false,
       "quorvel: cannot create bbs/queue.json: a link that nobody owns\n"},
      {"bbs/queue.html", "new.sh", false,
       "quorvel: cannot create bbs/queue.html: a link that nobody owns\n"},
      {"logs/mailer.log", "profile", false,
       "quorvel: cannot append to logs/mailer.log: a link that nobody owns\n"},
      {"logs/mailer.log", "new.sh", false,
       "quorvel: cannot append to logs/mailer.log: a link that nobody owns\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " -> " + c.target);
    OutputRun run;
    MakeLink(run.dir.Path("private/") + c.target, run.dir.Path(c.name), kNobody);
    RunOutput r = RunGuarded({"bbs/stat", "-m"}, run.dir.root);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(ReadFile(run.dir.Path("private/secret")), "root only\n");
    EXPECT_EQ(ReadFile(run.dir.Path("private/profile")), "# ends in an end mark\n\x1a");
    EXPECT_EQ(DirectoryNames(run.dir.Path("private")),
              (std::vector<std::string>{"profile", "secret"}))
        << "nothing made behind a link";
    if (c.ends_the_run) {
      EXPECT_EQ(r.out.find("Node/Point"), std::string::npos) << "no header";
    } else {
      EXPECT_NE(ReadFile(run.dir.Path("bbs/stat.ASC")).find("2:241/10.0"), std::string::npos)
          << "the run goes on without it";
    }
  }
}

// root's terminal, which the other user cannot open: a link of theirs to it
// gets nothing written into it; root's own link to it gets the table.
TEST(Trust, ATerminalIsWrittenOnlyThroughATrustedLink) {
  if (!RunningAsRoot()) GTEST_SKIP() << "only root may give links to other users";
  for (int owner : {kNobody, 0}) {
    const bool trusted = owner == 0;
    SCOPED_TRACE(trusted ? "root's link" : "nobody's link");
    int master = -1, terminal = -1;
    char name[256];
    ASSERT_EQ(openpty(&master, &terminal, name, nullptr, nullptr), 0) << strerror(errno);
    OutputRun run;
    MakeLink(name, run.dir.Path("bbs/stat.ANS"), owner);
    // What the terminal shows is read while the run writes it.
    std::future<std::string> shown = std::async(std::launch::async, [master] {
      std::string got;
      char buffer[4096];
      for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
        got.append(buffer, static_cast<size_t>(n));
      return got;
    });
    RunOutput r = RunGuarded({"bbs/stat"}, run.dir.root);
    close(terminal);  // the reader sees the end
    const std::string got = shown.get();
    close(master);
    ASSERT_FALSE(r.timed_out);
    if (trusted) {
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_NE(got.find("2:241/10.0"), std::string::npos) << got;
    } else {
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.err, "quorvel: cannot create bbs/stat.ANS: a link that nobody owns\n");
      EXPECT_EQ(got, "");
    }
  }
}

// A run as another user than root follows its own links and root's, and
// not a third user's.
TEST(Trust, AnotherUserFollowsOnlyItsOwnAndRootsLinks) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root to run the program as nobody";
  for (int owner : {kStranger, kNobody, 0}) {
    SCOPED_TRACE("a link of user " + std::to_string(owner));
    OutputRun run;
    RunOptions options;
    options.uid = kNobody;
    options.gid = kNogroup;
    options.program = ProgramCopy(run.dir.root);
    WriteFile(run.dir.Path("text/hold.asc"), "old table\r\n");
    for (const char* path : {"", "/bbs", "/logs", "/text", "/text/hold.asc"})
      ASSERT_EQ(chown((run.dir.root + path).c_str(), kNobody, kNogroup), 0);
    ASSERT_EQ(chmod(run.dir.root.c_str(), 0755), 0);
    MakeLink("../text/hold.asc", run.dir.Path("bbs/stat.ASC"), owner);
    if (RunGuarded({"--version"}, run.dir.root, options).out != "Quorvel Version 4.0 #03\n")
      GTEST_SKIP() << "nobody cannot run the program from " << run.dir.root;
    RunOutput r = RunGuarded({"bbs/stat"}, run.dir.root, options);
    ASSERT_FALSE(r.timed_out);
    const std::string hold = ReadFile(run.dir.Path("text/hold.asc"));
    if (owner == kStranger) {
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.err, "quorvel: cannot create bbs/stat.ASC: a link that 4321 owns\n");
      EXPECT_EQ(hold, "old table\r\n");
    } else {
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_NE(hold.find("2:241/10.0"), std::string::npos);
    }
  }
}

// Started as root, the program takes no configuration that another user
// owns or may change (it could name any log file, or run_as root): a run,
// the check and the dump refuse it, read nothing of it and publish nothing.
TEST(Trust, RootUsesOnlyAConfigurationThatIsRootsAlone) {
  if (!RunningAsRoot()) GTEST_SKIP() << "only root refuses another user's configuration";
  struct Case {
    const char* what;
    uid_t owner;
    mode_t mode;
    std::string reason;  // empty: used
  };
  const Case cases[] = {
      {"owned by another user", kNobody, 0644, "owned by nobody, not root"},
      {"owned by another user who may not write it", kNobody, 0444, "owned by nobody, not root"},
      {"writable by others", 0, 0666, "group or others may write it"},
      {"writable by the group", 0, 0664, "group or others may write it"},
      {"root's alone", 0, 0644, ""},
      {"root's, read-only", 0, 0400, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir.Path("quorvel.cfg"),
              "mainzone 2\r\nzonepath(outbound)name\"Zone 2\"end\r\nlog_file mailer.log\r\n"
              "json_file q.json\r\n");
    ASSERT_EQ(chown(dir.Path("quorvel.cfg").c_str(), c.owner, 0), 0);
    ASSERT_EQ(chmod(dir.Path("quorvel.cfg").c_str(), c.mode), 0);
    WriteFile(dir.Path("outbound/00f1000a.out"), std::string(100, 'p'));
    const std::string told = "not using quorvel.cfg: " + c.reason;

    RunOutput r = RunGuarded({"stat"}, dir.root);
    RunOutput check = RunGuarded({"--check"}, dir.root);
    RunOutput dump = RunGuarded({"--dump-config"}, dir.root);
    if (c.reason.empty()) {
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_TRUE(Exists(dir.Path("stat.ASC")));
      EXPECT_EQ(check.exit_code, 0) << check.out;
      EXPECT_EQ(dump.exit_code, 0) << dump.out << dump.err;
      continue;
    }
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "quorvel: " + told + "\n");
    EXPECT_NE(r.out.find("Outboundpfade"), std::string::npos) << "the screen of the run";
    EXPECT_EQ(r.out.find("Zone 2"), std::string::npos) << "no line of it was taken";
    EXPECT_EQ(DirectoryNames(dir.root), (std::vector<std::string>{"outbound", "quorvel.cfg"}))
        << "nothing published, nothing logged";
    EXPECT_EQ(check.exit_code, 3);
    EXPECT_EQ(check.out, "QUORVEL UNKNOWN - " + told + "\n");
    EXPECT_EQ(check.err, "");
    EXPECT_EQ(dump.exit_code, 2);
    EXPECT_EQ(dump.err, "quorvel: " + told + "\n");
    EXPECT_EQ(dump.out.find("zonepath"), std::string::npos) << "no line of it is shown";
  }
}

// Without fs.protected_hardlinks the user who owns a directory can give
// one of its names to a file of root's (root makes those links here, as
// that user could). Such a name leads a run by root nowhere: the log is not
// appended to, a display file not replaced, a flow file not read. A file of
// the directory's owner with two names is the owner's own business.
TEST(Trust, AnotherUsersHardLinksLeadNowhere) {
  if (!RunningAsRoot()) GTEST_SKIP() << "only root may give directories to other users";
  for (bool owners_file : {false, true}) {
    SCOPED_TRACE(owners_file ? "the directory owner's own file" : "a file of root's");
    TempDir dir;
    WritePrivate(dir.Path("private/secret"), "/root/SECRET-PATH\r\n");
    const std::string secret = dir.Path("private/secret");
    if (owners_file) {
      ASSERT_EQ(chown(secret.c_str(), kNobody, kNogroup), 0);
    }
    WriteFile(dir.Path("quorvel.cfg"),
              "mainzone 2\r\nzonepath(outbound)name\"Zone 2\"end\r\nlog_file logs/mailer.log\r\n"
              "json_file q.json\r\n");
    WriteFile(dir.Path("outbound/00f1000a.out"), std::string(100, 'p'));
    MakeDirs(dir.Path("bbs"));
    MakeDirs(dir.Path("logs"));
    for (const char* name : {"outbound", "bbs", "logs"})
      ASSERT_EQ(chown(dir.Path(name).c_str(), kNobody, kNogroup), 0);
    for (const char* name : {"outbound/00f1001e.flo", "bbs/stat.ASC", "logs/mailer.log"})
      ASSERT_EQ(link(secret.c_str(), dir.Path(name).c_str()), 0) << name;

    RunOutput r = RunGuarded({"bbs/stat", "-m"}, dir.root);
    if (owners_file) {
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_NE(ReadFile(dir.Path("q.json")).find("SECRET-PATH"), std::string::npos)
          << "the flow file is read: its missing file is told";
      continue;
    }
    // The display file ends the run before its header.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "quorvel: cannot create bbs/stat.ASC: another user's hard link\n");
    ASSERT_EQ(unlink(dir.Path("bbs/stat.ASC").c_str()), 0);
    ASSERT_EQ(link(secret.c_str(), dir.Path("bbs/other.ASC").c_str()), 0);  // keeps 4 names
    r = RunGuarded({"bbs/stat", "-m"}, dir.root);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "quorvel: cannot append to logs/mailer.log: another user's hard link\n");
    EXPECT_EQ(ReadFile(secret), "/root/SECRET-PATH\r\n") << "nothing appended or written";
    struct stat st;
    ASSERT_EQ(stat(secret.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_nlink, 4u) << "every name still the same file";
    EXPECT_EQ(ReadFile(dir.Path("q.json")).find("SECRET"), std::string::npos);
  }
}

// Links above an output's name: the user who owns spool/ makes bbs, www
// and log there links to a directory of root's alone. A run by root creates
// nothing in it, neither display files nor the report nor the log; the
// same links of root's own are followed.
TEST(Trust, AnotherUsersLinkAboveAnOutputFailsIt) {
  if (!RunningAsRoot()) GTEST_SKIP() << "only root may give links to other users";
  for (int owner : {kNobody, 0}) {
    const bool trusted = owner == 0;
    SCOPED_TRACE(trusted ? "root's links" : "nobody's links");
    TempDir dir;
    MakeDirs(dir.Path("private"));
    ASSERT_EQ(chmod(dir.Path("private").c_str(), 0700), 0);
    MakeDirs(dir.Path("spool/real"));
    ASSERT_EQ(chown(dir.Path("spool").c_str(), kNobody, kNogroup), 0);
    for (const char* name : {"spool/bbs", "spool/www", "spool/log"})
      MakeLink(dir.Path("private"), dir.Path(name), owner);
    WriteFile(dir.Path("quorvel.cfg"),
              "mainzone 2\r\nzonepath(outbound)name\"Zone 2\"end\r\n"
              "log_file spool/log/mailer.log\r\njson_file spool/www/q.json\r\n");
    WriteFile(dir.Path("outbound/00f1000a.out"), std::string(100, 'p'));

    RunOutput r = RunGuarded({"spool/bbs/out", "-m"}, dir.root);
    if (trusted) {
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(DirectoryNames(dir.Path("private")),
                (std::vector<std::string>{"mailer.log", "out.ANS", "out.ASC", "q.json"}));
      continue;
    }
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err,
              "quorvel: cannot create spool/bbs/out.ASC: a link that nobody owns\n"
              "quorvel: cannot create spool/bbs/out.ANS: a link that nobody owns\n"
              "quorvel: cannot create spool/www/q.json: a link that nobody owns\n");
    // With the display files in a real directory the run reaches the log.
    r = RunGuarded({"spool/real/out", "-m"}, dir.root);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err,
              "quorvel: cannot create spool/www/q.json: a link that nobody owns\n"
              "quorvel: cannot append to spool/log/mailer.log: a link that nobody owns\n");
    EXPECT_TRUE(Exists(dir.Path("spool/real/out.ASC")));
    EXPECT_EQ(DirectoryNames(dir.Path("private")), std::vector<std::string>{})
        << "nothing made behind the links";
  }
}

}  // namespace
}  // namespace quorvel::test
