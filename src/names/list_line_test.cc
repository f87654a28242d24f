// SPDX-License-Identifier: MIT
#include "names/list_line.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>

#include "names/name_sources.h"
#include "names/name_text.h"

namespace quorvel {
namespace {

TEST(ListTextTest, DropThroughAndCutAtComma) {
  EXPECT_EQ(DropThroughComma(",10,Name,Place"), "10,Name,Place");
  EXPECT_EQ(DropThroughComma("Host,241,Net"), "241,Net");
  EXPECT_EQ(DropThroughComma("no comma"), "no comma");
  EXPECT_EQ(DropThroughComma("tail,"), "");
  EXPECT_EQ(CutAtComma("10,Name,Place"), "10");
  EXPECT_EQ(CutAtComma(",Name"), "");
  EXPECT_EQ(CutAtComma("no comma"), "no comma");
}

TEST(ListTextTest, NumbersKeepTheLow16Bits) {
  struct Case {
    const char* text;
    uint16_t expected;
  } cases[] = {
      {"241", 241}, {"  241", 241}, {"+7", 7}, {"-1", 65535}, {"65536", 0}, {"65537", 1},
      {"$FF", 255}, {"241 ", 0},    {"", 0},   {"x1", 0},     {"1/2", 0},   {"4294967296", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ListNumber(c.text), c.expected) << '"' << c.text << '"';
}

TEST(NameTextTest, PrefixFieldAndBlanksMakeThirtyOneColumns) {
  struct Case {
    const char* field;
    const char* pre_string;
    const char* expected;
  } cases[] = {
      {"Ten_BBS", "", "Ten_BBS                        "},
      {"Ten_BBS", "* ", "* Ten_BBS                      "},
      {"", "", "                               "},
      {"", "=> ", "=>                             "},
      {"A_Name_Far_Longer_Than_The_Name_Column", "", "A_Name_Far_Longer_Than_The_Name"},
      {"A_Name_Far_Longer_Than_The_Name_Column", "[NL] ", "[NL] A_Name_Far_Longer_Than_The"},
      {"Exactly_Thirty_One_Characters__", "", "Exactly_Thirty_One_Characters__"},
  };
  for (const Case& c : cases) {
    std::string text = NameText(c.field, c.pre_string);
    EXPECT_EQ(text, c.expected) << c.field << " / " << c.pre_string;
    EXPECT_EQ(text.size(), 31u);
  }
}

TEST(NameTextTest, ControlsInAListFieldBecomeQuestionMarks) {
  struct Case {
    const char* what;
    std::string field;
    std::string pre_string;  // the configuration's own: kept as it is
    std::string expected;
  };
  const Case cases[] = {
      {"a title and a clear", "Evil\x1b]0;TITLE\a\x1b[2J", "", "Evil?]0;TITLE??[2J"},
      {"every C0 byte, DEL and NUL", std::string("\x01\x1f\x7f\x00|", 5), "", "????|"},
      {"C1 controls in UTF-8", "Caf\u00e9\u009b2J\u009d0;T\u009c\u0080\u009f", "",
       "Caf\u00e9?2J?0;T???"},
      {"UTF-8 beside the C1 block stays", "\u00a0\u00ff\u00dc", "", "\u00a0\u00ff\u00dc"},
      {"format characters", "a\u202eb\u2066c\u2069d\u200fe\u200bf\ufeffg\u202ah\u2060i", "",
       "a?b?c?d?e?f?g?h?i"},
      {"characters beside the format blocks stay", "\u200a\u2010\u2029\u202f\u205f\u206a\ufefe", "",
       "\u200a\u2010\u2029\u202f\u205f\u206a\ufefe"},
      {"a format character cut short stays", "ab\xe2\x80", "", "ab\xe2\x80"},
      {"a lone C2 stays", "ab\xc2", "", "ab\xc2"},
      {"code page 437 stays", "M\x81ller \x9b", "", "M\x81ller \x9b"},
      {"the prefix keeps its bytes", "N\x1b", "\x1b* ", "N?"},
      {"a C1 control counts as one character of the column",
       std::string("\u009b") + std::string(40, 'x'), "", "?" + std::string(30, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string expected = c.pre_string + c.expected;
    expected.resize(31, ' ');
    EXPECT_EQ(NameText(c.field, c.pre_string), expected);
    // Taking a taken name again changes nothing.
    EXPECT_EQ(NameText(NameText(c.field, c.pre_string).substr(c.pre_string.size()), c.pre_string),
              expected);
  }
}

TEST(NodelistLineTest, KindIsTheFirstField) {
  NodelistPosition position{2, 241, 10};
  struct Case {
    const char* line;
    NodelistPosition after;
    const char* name;  // null: the line names nothing
  } cases[] = {
      {"Zone,3,Oz_Zone,Sydney,Zc", {3, 3, 0}, "Oz_Zone"},
      {"Region,54,Oz_Region,Qld,Rc", {3, 54, 0}, "Oz_Region"},
      {",5,Five,Place,Op", {3, 54, 5}, "Five"},
      {"; a comment", {3, 54, 5}, nullptr},
      {"", {3, 54, 5}, nullptr},
      {"Boss,9,Not_A_Node", {3, 54, 5}, nullptr},
      {"Zonex,9,Not_A_Zone", {3, 54, 5}, nullptr},
      {"Host,712,Oz_Net,Place,Nc", {3, 712, 0}, "Oz_Net"},
      {"Hub,100,Hub_Name", {3, 712, 100}, "Hub_Name"},
      {"Pvt,101,Pvt_Name,", {3, 712, 101}, "Pvt_Name"},
      {"Hold,102,Held", {3, 712, 102}, "Held"},
      {"Down,103,Downed,Place", {3, 712, 103}, "Downed"},
      {"hold,104,Lower_Case", {3, 712, 103}, nullptr},  // keywords are case-sensitive
      {",104 ,Bad_Number", {3, 712, 0}, "Bad_Number"},
      {",65641,Wraps", {3, 712, 105}, "Wraps"},
      {",106", {3, 712, 106}, "106"},  // no third field: what is left of the line
  };
  for (const Case& c : cases) {
    std::optional<std::string_view> name = ApplyNodelistLine(c.line, &position);
    SCOPED_TRACE(c.line);
    EXPECT_EQ(position.zone, c.after.zone);
    EXPECT_EQ(position.net, c.after.net);
    EXPECT_EQ(position.node, c.after.node);
    if (c.name == nullptr) {
      EXPECT_FALSE(name.has_value());
    } else {
      ASSERT_TRUE(name.has_value());
      EXPECT_EQ(*name, c.name);
    }
  }
}

TEST(PointlistLineTest, HostAndBossLinesSetTheHost) {
  struct Case {
    const char* line;
    uint16_t net, node;
  } cases[] = {
      {"Host,Ruhr,241/10,Essen,Op", 241, 10},
      {"Host,Ruhr,10,Essen,Op", 0, 10},   // no "/": the node of net 0
      {"Host,Ruhr,000002419/3", 241, 3},  // the net from at most 8 characters
      {"Boss,2:241/20", 241, 20},
      {"Boss,1:5020/1042@fidonet", 5020, 1042},
      {"Boss,240/5", 240, 5},
  };
  for (const Case& c : cases) {
    PointlistHost host;
    EXPECT_FALSE(ApplyPointlistLine(c.line, &host).has_value()) << c.line;
    EXPECT_TRUE(host.known) << c.line;
    EXPECT_EQ(host.net, c.net) << c.line;
    EXPECT_EQ(host.node, c.node) << c.line;
  }
}

TEST(PointlistLineTest, OtherLinesLeaveTheHost) {
  for (const char* line : {"Hold,3,Held_Point,Essen,Op", "Hub,2,Boss/like", "Pvt,4,A,B,C",
                           "; Host,x,1/1", "", "H", "host,x,1/1", "Bossy,2:1/1"}) {
    PointlistHost host{true, 241, 10};
    EXPECT_FALSE(ApplyPointlistLine(line, &host).has_value()) << line;
    EXPECT_TRUE(host.known);
    EXPECT_EQ(host.net, 241) << line;
    EXPECT_EQ(host.node, 10) << line;
  }
}

TEST(PointlistLineTest, PointLineGivesNumberAndFifthField) {
  PointlistHost host{true, 241, 10};
  struct Case {
    const char* line;
    uint16_t point;
    const char* field;
  } cases[] = {
      {",1,Point_BBS,Essen,Anna_Alpha,-Unpublished-,300", 1, "Anna_Alpha"},
      {",12,A,B,C", 12, "C"},
      {",000000007,A,B,C", 0, "C"},  // only 8 characters of the number are read
      {",x,A,B,C", 0, "C"},
      {",3,A,B", 3, "B"},  // a missing field: what the text operations leave
  };
  for (const Case& c : cases) {
    std::optional<PointLine> point = ApplyPointlistLine(c.line, &host);
    ASSERT_TRUE(point.has_value()) << c.line;
    EXPECT_EQ(point->point, c.point) << c.line;
    EXPECT_EQ(point->name_field, c.field) << c.line;
  }
}

// The name taken with its printable ASCII copied whole, against the same
// name taken byte by byte, on random fields of every length and room.
TEST(NameTextTest, TakingCopiesPlainRunsAsByteByByte) {
  auto literally = [](std::string_view field, size_t room) {
    std::string taken;
    for (size_t at = 0; at < field.size() && taken.size() < room; ++at) {
      const unsigned char c = static_cast<unsigned char>(field[at]);
      const bool c1 = c == 0xC2 && at + 1 < field.size() &&
                      static_cast<unsigned char>(field[at + 1]) >= 0x80 &&
                      static_cast<unsigned char>(field[at + 1]) <= 0x9F;
      taken += c < 32 || c == 127 || c1 ? '?' : static_cast<char>(c);
      if (c1) ++at;
    }
    return taken;
  };
  const std::string pieces[] = {"System_2_100_1", "a",       " ",        "~",        "\x7f",
                                "\x01",           "\x1b[2J", "\xc2\x85", "\xc2\xa0", "\xc2",
                                "\xc3\xa4",       "\xb3",    "\xff"};
  std::mt19937 rng(3101);
  for (int round = 0; round < 20000; ++round) {
    std::string field;
    const int count = std::uniform_int_distribution<int>(0, 6)(rng);
    for (int k = 0; k < count; ++k)
      field += pieces[std::uniform_int_distribution<size_t>(0, std::size(pieces) - 1)(rng)];
    const size_t room = std::uniform_int_distribution<size_t>(0, kListNameLength)(rng);
    char taken[kListNameLength];
    const size_t length = TakeListName(field, taken, room);
    ASSERT_EQ(literally(field, room), std::string(taken, length))
        << testing::PrintToString(field) << " room " << room;
  }
}

}  // namespace
}  // namespace quorvel
