// SPDX-License-Identifier: MIT
#include "outbound/hygiene_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "outbound/by_design.h"
#include "support/fixture.h"

namespace quorvel {
namespace {

TEST(HygieneNames, ANameAloneTellsWhatItIs) {
  struct Case {
    const char* name;
    bool in_zone_directory;
    NameClass is;
  };
  const Case cases[] = {
      {"00f1000a.flo", true, NameClass::kItem},
      {"00F1000A.CUT", true, NameClass::kItem},
      {"00f1000a.req", true, NameClass::kItem},
      {"00f1000a.pnt", true, NameClass::kItem},
      {"00f1000a.pnt", false, NameClass::kBadName},
      {"0000000c.dlo", false, NameClass::kItem},
      {"00f1000a.bsy", true, NameClass::kByDesign},
      {"00F1000A.CSY", true, NameClass::kByDesign},
      {"00f1000a.try", false, NameClass::kByDesign},
      {"00f1000a.hld", true, NameClass::kByDesign},
      {"cmindex", true, NameClass::kByDesign},
      {"CMINDEX", true, NameClass::kByDesign},
      {"6b3b5a48.mo0", true, NameClass::kMail},
      {"6b3b5a48.SUz", true, NameClass::kMail},
      {"3b5a5101.pkt", true, NameClass::kMail},
      {"00f1000bcut", true, NameClass::kBadName},
      {"43792ae5cut", true, NameClass::kBadName},
      {"00f1000a.flo.bak", true, NameClass::kBadName},
      {"00f1000a.fl", true, NameClass::kBadName},
      {"00f1000a0.flo", true, NameClass::kBadName},
      {"6b3b5a48.xx0", true, NameClass::kBadName},
      {"00f1000a", true, NameClass::kOther},
      {"00f100a.flo", true, NameClass::kOther},
      {"readme.txt", true, NameClass::kOther},
      {"zzzzzzzz.bsy", true, NameClass::kOther},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassOfName(c.name, c.in_zone_directory), c.is) << c.name;
}

// Every file that Debian's binkd and crashmail wrote into an outbound is an
// item, a bundle or packet that a flow file lists, or kept there by design.
TEST(HygieneNames, WhatDebiansMailerAndTosserWriteIsNoNamingFault) {
  namespace fs = std::filesystem;
  const std::string root = test::TestData("outbound-debian");
  int files = 0;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file() || e.path().filename() == "README.md") continue;
    ++files;
    const bool in_zone = e.path().parent_path().extension() != ".pnt";
    const NameClass c = ClassOfName(e.path().filename().string(), in_zone);
    EXPECT_TRUE(c == NameClass::kItem || c == NameClass::kByDesign || c == NameClass::kMail)
        << e.path();
  }
  EXPECT_GT(files, 10);
}

TEST(HygieneNames, EveryKindHasItsWordAndAdviceAndEveryRowItsSource) {
  for (int k = 0; k < kHygieneKinds; ++k) {
    EXPECT_FALSE(HygieneKindWord(static_cast<HygieneKind>(k)).empty()) << k;
    EXPECT_FALSE(HygieneAdvice(static_cast<HygieneKind>(k)).empty()) << k;
  }
  for (const ByDesignFile& row : ByDesignFiles()) {
    EXPECT_FALSE(row.written_by.empty()) << row.pattern;
    EXPECT_FALSE(row.seen.empty()) << row.pattern;
  }
}

}  // namespace
}  // namespace quorvel
