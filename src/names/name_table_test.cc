// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "base/address_set.h"
#include "names/name_sources.h"
#include "names/name_table.h"

#include <random>
#include <string>

#include "support/memory_console.h"

namespace quorvel {
namespace {

NameEntry Row(uint16_t zone, uint16_t net, uint16_t node, uint16_t point, std::string name) {
  return NameEntry{{zone, net, node, point}, std::move(name)};
}

const std::string kBoss = "The Boss Node                  ";
const std::string kPoint = "Point Seven                    ";
const std::string kOther = "Other Zone                     ";

TEST(FindNameEntryTest, AllFourNumbersMustMatch) {
  Settings settings;
  settings.name_table = {Row(2, 241, 10, 0, kBoss), Row(2, 241, 10, 7, kPoint),
                         Row(1, 241, 10, 0, kOther)};
  struct Case {
    FidoAddress address;
    const std::string* expected;  // null: the table does not name it
  } cases[] = {
      {{2, 241, 10, 0}, &kBoss},  {{2, 241, 10, 7}, &kPoint}, {{1, 241, 10, 0}, &kOther},
      {{2, 241, 10, 8}, nullptr},  // the node's row does not name its points
      {{1, 241, 10, 7}, nullptr},  // nor does a point's row of another zone
      {{2, 241, 11, 0}, nullptr}, {{2, 240, 10, 0}, nullptr},
  };
  for (const Case& c : cases) {
    const NameEntry* entry = FindNameEntry(settings, c.address);
    SCOPED_TRACE(AddressString(c.address));
    if (c.expected == nullptr) {
      EXPECT_EQ(entry, nullptr);
    } else {
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->display_name, *c.expected);
    }
  }
}

TEST(FindNameEntryTest, PointRowDoesNotNameTheNode) {
  Settings settings;
  settings.name_table = {Row(2, 241, 10, 7, kPoint)};
  EXPECT_EQ(FindNameEntry(settings, {2, 241, 10, 0}), nullptr);
}

TEST(FindNameEntryTest, FirstRowOfAnAddressWins) {
  Settings settings;
  settings.name_table = {Row(2, 241, 10, 0, kBoss), Row(2, 241, 10, 0, kOther)};
  const NameEntry* entry = FindNameEntry(settings, {2, 241, 10, 0});
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry, &settings.name_table[0]);
}

TEST(FindNameEntryTest, RowWithoutDisplayTextNamesNothing) {
  // A name line that stopped early leaves its row without a display name:
  // it gives no name, and a later complete row for the address still can.
  Settings settings;
  settings.name_table = {Row(2, 241, 0, 0, "")};
  EXPECT_EQ(FindNameEntry(settings, {2, 241, 0, 0}), nullptr);

  settings.name_table.push_back(Row(2, 241, 0, 0, kBoss));
  const NameEntry* entry = FindNameEntry(settings, {2, 241, 0, 0});
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->display_name, kBoss);
}

TEST(FindNameEntryTest, HighNumbersCompareAsPatterns) {
  Settings settings;
  settings.name_table = {Row(65535, 65535, 65535, 65535, kBoss)};
  EXPECT_NE(FindNameEntry(settings, {65535, 65535, 65535, 65535}), nullptr);
  EXPECT_EQ(FindNameEntry(settings, {65535, 65535, 65535, 0}), nullptr);
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

// The run's index gives the answer of the plain pass over the table for
// every address, duplicates and rows without display text included.
TEST(FindNameTest, IndexAgreesWithThePlainPass) {
  std::mt19937 rng(4096);
  MemoryConsole console;
  for (int round = 0; round < 200; ++round) {
    Settings settings;
    int rows = static_cast<int>(rng() % 40);
    for (int i = 0; i < rows; ++i) {
      NameEntry e{{static_cast<uint16_t>(rng() % 2), static_cast<uint16_t>(rng() % 3),
                   static_cast<uint16_t>(rng() % 3), static_cast<uint16_t>(rng() % 2)},
                  rng() % 5 == 0 ? "" : "row " + std::to_string(i)};
      settings.name_table.push_back(e);
    }
    Warnings warnings = Warnings::Kept(console);
    NameSources sources(settings, AddressSet(), console, warnings);
    for (uint16_t z = 0; z < 2; ++z)
      for (uint16_t n = 0; n < 3; ++n)
        for (uint16_t f = 0; f < 3; ++f)
          for (uint16_t p = 0; p < 2; ++p) {
            FidoAddress a{z, n, f, p};
            EXPECT_EQ(FindName(sources, a), FindNameEntry(settings, a)) << "round " << round;
          }
  }
}

}  // namespace
}  // namespace quorvel
