// SPDX-License-Identifier: MIT
#include "outbound/item_names.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(HexDigitValueTest, DigitsInEitherCaseAndAnythingElseIsZero) {
  const struct {
    char c;
    int value;
  } cases[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15}, {'g', 0},   {'G', 0},
               {'.', 0}, {' ', 0}, {'/', 0},  {':', 0},  {'@', 0},  {'`', 0},  {'\xff', 0}};
  for (const auto& c : cases) EXPECT_EQ(HexDigitValue(c.c), c.value) << "'" << c.c << "'";
}

TEST(HexFieldTest, FirstCharacterIsMostSignificantAndNonDigitsCountZero) {
  EXPECT_EQ(HexField("00F1"), 241u);
  EXPECT_EQ(HexField("000a"), 10u);
  EXPECT_EQ(HexField("FFFF"), 65535u);
  EXPECT_EQ(HexField("1G1Z"), 0x1010u);
  EXPECT_EQ(HexField(""), 0u);
}

TEST(UpperNameTest, OnlyAsciiLettersChange) {
  EXPECT_EQ(UpperName("00f1000a.pnt"), "00F1000A.PNT");
  EXPECT_EQ(UpperName("my-outbound.0z2"), "MY-OUTBOUND.0Z2");
  // Code-page-437 letters (a-umlaut is 0x84) stay as they are.
  EXPECT_EQ(UpperName("\x84x\xe1"), "\x84X\xe1");
}

TEST(ZoneFromDirectoryNameTest, ExtensionRules) {
  const struct {
    const char* name;
    std::optional<uint16_t> zone;
  } cases[] = {
      {"OUTBOUND", std::nullopt},
      {"OUTBOUND.003", 3},
      {"OUTBOUND.01F", 31},
      {"OUTBOUND.G2A", 42},  // a non-digit counts 0
      {"OUTBOUND.XYZ", 0},   // a three-character extension is always one
      {"OUTBOUND.1", std::nullopt},
      {"OUT.2", std::nullopt},
      {"OUTBOUND.02", std::nullopt},
      {"outbound.01f", 31},
      {"my-outbound.002", 2},  // no upper bound on the length
      {".002", 2},
      {"002", std::nullopt},
      {"outbound.1000", 4096},  // zones above 4095 take four digits
      {"outbound.ffff", 65535},
      {"OUTBOUND.FFFF", 65535},
      {"outbound.10z0", std::nullopt},  // four characters only when all are digits
      {"outbound.xyzw", std::nullopt},
      {".1000", 4096},
      {"outbound.10000", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ZoneFromDirectoryName(c.name), c.zone) << c.name;
}

TEST(KindOfItemTest, NameDecidesTheKind) {
  const struct {
    const char* name;
    bool in_zone_directory;
    ItemKind kind;
  } cases[] = {
      {"0000FFFF.OUT", true, ItemKind::kPacket},
      {"00F1000A.CUT", true, ItemKind::kPacket},  // the flavour letter is not read
      {"00F1000A.HUT", false, ItemKind::kPacket},
      {"FFFF000C.REQ", false, ItemKind::kRequest},
      {"00F1000A.FLO", true, ItemKind::kFlowFile},
      {"00F1000A.CLO", true, ItemKind::kFlowFile},
      {"00F1000A.PNT", true, ItemKind::kPointDirectory},
      {"00F1000A.PNT", false, ItemKind::kNone},  // no point directory in a point directory
      {"00f1000a.pnt", true, ItemKind::kPointDirectory},
      {"0000000c.req", false, ItemKind::kRequest},
      {"00000001.hlo", true, ItemKind::kFlowFile},
      {"00000001.Out", true, ItemKind::kPacket},
      {"00000001.BSY", true, ItemKind::kNone},
      {"00000001.bsy", true, ItemKind::kNone},
      {"00000001.CSY", true, ItemKind::kNone},
      {"README", true, ItemKind::kNone},
      {"ABC.OUT", true, ItemKind::kNone},
      {"0000001.OUT", true, ItemKind::kNone},    // 11 characters
      {"0000FFFF.OUTX", true, ItemKind::kNone},  // 13 characters
      {"000000001.OUT", true, ItemKind::kNone},
      {"00000001.PNTX", true, ItemKind::kNone},
      {"", true, ItemKind::kNone},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KindOfItem(c.name, c.in_zone_directory), c.kind)
        << c.name << (c.in_zone_directory ? " in a zone directory" : " in a point directory");
}

TEST(ControlKindOfTest, NamesOfControlFilesAndFlavours) {
  const struct {
    const char* name;
    ControlKind kind;
  } kinds[] = {
      {"00F1000A.BSY", ControlKind::kBusy}, {"00f1000a.bsy", ControlKind::kBusy},
      {"00f1000a.Csy", ControlKind::kCall}, {"00f1000a.hld", ControlKind::kHold},
      {"00f1000a.bs", ControlKind::kNone},  {"00f1000a.bsyx", ControlKind::kNone},
      {"README.BSY", ControlKind::kNone},   {"00f1000a.try", ControlKind::kTry},
      {"00F1000A.TRY", ControlKind::kTry},  {"00f1000a.tr", ControlKind::kNone},
  };
  for (const auto& k : kinds) EXPECT_EQ(ControlKindOf(k.name), k.kind) << k.name;

  EXPECT_EQ(FlavourOf("00F1000A.CUT"), 'c');
  EXPECT_EQ(FlavourOf("00f1000a.ilo"), 'i');
  EXPECT_EQ(FlavourOf("00f1000a.Hlo"), 'h');
}

// A name shorter than an item's is no item and no control file, also when
// the bytes after its end would make it one.
TEST(ItemNamesTest, ShortNamesAreReadNoFurtherThanTheirEnd) {
  for (const std::string_view whole :
       {"00f1000a.flo", "00f1000a.out", "00f1000a.req", "00f1000a.pnt", "00f1000a.bsy",
        "00f1000a.csy", "00f1000a.hld", "00f1000a.try"}) {
    for (size_t length = 0; length < whole.size(); ++length) {
      const std::string_view name = whole.substr(0, length);
      EXPECT_EQ(KindOfItem(name, true), ItemKind::kNone) << name;
      EXPECT_EQ(ControlKindOf(name), ControlKind::kNone) << name;
    }
    EXPECT_TRUE(KindOfItem(whole, true) != ItemKind::kNone ||
                ControlKindOf(whole) != ControlKind::kNone)
        << whole;
  }
}

TEST(MailBundleNameTest, EightHexDigitsAndADayOrPkt) {
  const struct {
    const char* name;
    bool bundle;
  } cases[] = {
      {"0000fff0.mo1", true}, {"0000FFF0.SAZ", true},  {"abcdef01.su0", true},
      {"abcdef01.tu9", true}, {"abcdef01.weA", true},  {"abcdef01.th5", true},
      {"abcdef01.fr1", true}, {"12345678.pkt", true},  {"12345678.PKT", true},
      {"0000fff0.mo", false}, {"0000fff0.mo!", false}, {"0000fffg.mo1", false},
      {"000fff0.mo1", false}, {"0000fff0.xx1", false}, {"0000fff0_mo1", false},
      {"news.zip", false},    {"12345678.pk", false},  {"0000fff0.mo10", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsMailBundleName(c.name), c.bundle) << c.name;
}

}  // namespace
}  // namespace quorvel
