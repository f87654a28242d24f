// SPDX-License-Identifier: MIT
#include "view/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

TEST(DecodeKeys, ReadsKeysAndTheSequencesOfArrowAndPageKeys) {
  using K = Key;
  const struct {
    std::string input;
    std::vector<Key> keys;
  } cases[] = {
      {"q", {K::kQuit}},
      {"Q", {K::kQuit}},
      {"\x03", {K::kInterrupt}},
      {"\x1b[A\x1b[B", {K::kUp, K::kDown}},
      {"\x1bOA\x1bOB", {K::kUp, K::kDown}},  // application cursor keys
      {"\x1b[5~\x1b[6~", {K::kPageUp, K::kPageDown}},
      {"\x1b[H\x1b[F\x1bOH\x1bOF", {K::kHome, K::kEnd, K::kHome, K::kEnd}},
      {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {K::kHome, K::kEnd, K::kHome, K::kEnd}},
      {"\x1b[1;5A", {K::kUp}},  // with a modifier
      {"x\x1b[2~", {K::kOther, K::kOther}},
      {"\x1b", {K::kOther}},     // a lone ESC
      {"\x1b[12", {K::kOther}},  // a sequence cut off
      {"a\x1b[Bq", {K::kOther, K::kDown, K::kQuit}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.substr(1));
    EXPECT_EQ(DecodeKeys(c.input), c.keys);
  }
}

}  // namespace
}  // namespace quorvel
