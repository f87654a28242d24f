// SPDX-License-Identifier: MIT
#include "feeds/page_assets.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fixture.h"

namespace quorvel {
namespace {

using test::TempDir;

// The hash in the policy is that of the script's exact bytes, as Python's
// hashlib makes it: a change to the script without its hash fails here.
TEST(PageAssetsTest, ScriptSourceIsTheHashOfTheScript) {
  if (!test::ToolExists("python3")) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  test::WriteFile(dir.Path("script.js"), std::string(PageScript()));
  const test::RunOutput hashed = test::RunCommand(
      {"python3", "-c",
       "import base64, hashlib, sys\n"
       "data = open(sys.argv[1], 'rb').read()\n"
       "print(\"'sha256-\" + base64.b64encode(hashlib.sha256(data).digest()).decode() + \"'\")",
       dir.Path("script.js")});
  ASSERT_EQ(hashed.exit_code, 0) << hashed.err;
  EXPECT_EQ(hashed.out, PageScriptSource() + "\n");
}

}  // namespace
}  // namespace quorvel
