// SPDX-License-Identifier: MIT
// Memory that runs out is a failure like any other: one line, the exit
// code of a failure, the run's temporary files removed and nothing
// replaced; never an abort. The fault library makes every allocation fail
// once the program has read a given file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace quorvel::test {
namespace {

RunOutput RunOutOfMemory(const std::string& cwd, const std::string& after_reading,
                         const std::vector<std::string>& args) {
  RunOptions options;
  options.env = {std::string("LD_PRELOAD=") + QUORVEL_READ_FAULTS,
                 "QUORVEL_FAIL_ALLOC=" + after_reading + ":0"};
  options.timeout_seconds = 60;
  return RunGuarded(args, cwd, options);
}

TEST(OutOfMemory, IsToldAndLeavesEveryOutputAsItWas) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's allocator does not take malloc from the fault library";
#endif
  struct Case {
    std::vector<std::string> args;
    std::string after_reading;
    int exit_code;
    std::string out;  // empty: not looked at
    std::string err;
  };
  const Case cases[] = {
      {{"stat"}, "00f1000a.flo", 1, "", "quorvel: out of memory\n"},
      {{"stat"}, "quorvel.cfg", 1, "", "quorvel: out of memory\n"},
      {{"--check"}, "00f1000a.flo", 3, "QUORVEL UNKNOWN - out of memory\n", ""},
      {{"--dump-config"}, "quorvel.cfg", 2, "", "quorvel: out of memory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " after " + c.after_reading);
    TempDir dir;
    WriteFile(dir.Path("quorvel.cfg"),
              "mainzone 2\r\nzonepath(outbound)name\"Zone 2\"end\r\njson_file q.json\r\n"
              "log_file mailer.log\r\n");
    WriteFile(dir.Path("outbound/00f1000a.flo"), "../file.zip\r\n^../other.zip\r\n");
    WriteFile(dir.Path("file.zip"), std::string(300, 'z'));
    WriteFile(dir.Path("other.zip"), std::string(200, 'z'));
    for (const char* name : {"stat.ASC", "stat.ANS", "q.json"})
      WriteFile(dir.Path(name), "old\r\n");
    RunOutput r = RunOutOfMemory(dir.root, c.after_reading, c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.err, c.err);
    if (!c.out.empty()) {
      EXPECT_EQ(r.out, c.out);
    }
    for (const char* name : {"stat.ASC", "stat.ANS", "q.json"})
      EXPECT_EQ(ReadFile(dir.Path(name)), "old\r\n") << name;
    EXPECT_EQ(DirectoryNames(dir.root),
              (std::vector<std::string>{"file.zip", "other.zip", "outbound", "q.json",
                                        "quorvel.cfg", "stat.ANS", "stat.ASC"}))
        << "no temporary file, no log";
  }
}

}  // namespace
}  // namespace quorvel::test
