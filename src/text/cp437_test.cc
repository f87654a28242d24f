// SPDX-License-Identifier: MIT
#include "text/cp437.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(Cp437, ToUtf8) {
  struct Case {
    unsigned char byte;
    const char* utf8;
  };
  // The frame's box characters, a few letters and the ends of the range.
  const Case cases[] = {
      {'A', "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC3\x87"},  // Ç
      {0x81, "\xC3\xBC"},
      {0x8E, "\xC3\x84"},  // ü, Ä
      {0xB3, "\xE2\x94\x82"},
      {0xBA, "\xE2\x95\x91"},  // │ ║
      {0xBB, "\xE2\x95\x97"},
      {0xBC, "\xE2\x95\x9D"},  // ╗ ╝
      {0xC4, "\xE2\x94\x80"},
      {0xC8, "\xE2\x95\x9A"},  // ─ ╚
      {0xC9, "\xE2\x95\x94"},
      {0xCD, "\xE2\x95\x90"},  // ╔ ═
      {0xE1, "\xC3\x9F"},
      {0xFE, "\xE2\x96\xA0"},  // ß ■
      {0xFF, "\xC2\xA0"},      // no-break space
  };
  for (const Case& c : cases) EXPECT_EQ(c.utf8, Cp437ToUtf8(c.byte)) << int(c.byte);
  EXPECT_EQ(std::string_view("\0", 1), Cp437ToUtf8(0));
  EXPECT_EQ(
      "a\xE2\x95\x94\xE2\x95\x90"
      "b\xC3\xBC",
      Cp437TextToUtf8("a\xC9\xCD"
                      "b\x81"));
  EXPECT_EQ("", Cp437TextToUtf8(""));
}

}  // namespace
}  // namespace quorvel
