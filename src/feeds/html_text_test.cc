// SPDX-License-Identifier: MIT
#include "feeds/html_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

TEST(HtmlTextTest, TextsAreEscapedAndControlBytesShowAsGlyphs) {
  EXPECT_EQ(HtmlText("<script>alert('x')</script> & \"q\""),
            "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;q&quot;");
  EXPECT_EQ(HtmlText(std::string("a\x01\x1b[2J\x7f\0", 8)), "a☺←[2J⌂ ");
  EXPECT_EQ(HtmlText("Müller"), "Müller");
  // Every other printable byte, and every byte of a UTF-8 text from 128 up,
  // stands as it is.
  for (int b = 32; b < 256; ++b) {
    if (b == 127 || std::string_view("&<>\"'").find(static_cast<char>(b)) != std::string_view::npos)
      continue;
    std::string text = "a";
    text += static_cast<char>(b);
    text += 'z';
    EXPECT_EQ(HtmlText(text), text) << b;
  }
}

}  // namespace
}  // namespace quorvel
