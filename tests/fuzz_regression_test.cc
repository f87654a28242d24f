// SPDX-License-Identifier: MIT
// Every input that ever made a fuzz target fail, and every seed of their
// corpora, fed through the same target bodies as the fuzzers use: a fault
// once found stays found, also in the plain and the sanitizer builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/targets.h"
#include "support/fixture.h"

namespace quorvel::test {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> InputsBelow(const std::string& dir) {
  std::vector<fs::path> inputs;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

void FeedEveryInput(const char* kind) {
  size_t fed = 0;
  for (const fuzz::Target& target : fuzz::kTargets) {
    for (const fs::path& input :
         InputsBelow(SourcePath(std::string("tests/fuzz/") + kind + "/" + target.name))) {
      TempDir scratch;
      std::string finding = target.body(ReadFile(input.string()), scratch.root);
      EXPECT_EQ(finding, "") << target.name << ": " << input.filename().string();
      EXPECT_TRUE(fs::is_empty(scratch.root)) << target.name << " left files behind";
      ++fed;
    }
  }
  EXPECT_GT(fed, 0u) << "no inputs found below tests/fuzz/" << kind;
}

TEST(FuzzRegressions, EveryInputThatOnceFailedPasses) { FeedEveryInput("regressions"); }

TEST(FuzzRegressions, EverySeedPasses) { FeedEveryInput("corpus"); }

}  // namespace
}  // namespace quorvel::test
