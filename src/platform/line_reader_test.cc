// SPDX-License-Identifier: MIT
#include "platform/line_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dir_search.h"
#include "support/fixture.h"

namespace quorvel {
namespace {

using test::Exists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

/// Every line the reader gives for `content`.
std::vector<std::string> ReadAll(const std::string& content) {
  TempDir dir;
  WriteFile(dir.Path("f.txt"), content);
  LineReader reader;
  EXPECT_TRUE(reader.Open(dir.Path("f.txt")).ok());
  std::vector<std::string> lines;
  std::string line;
  while (reader.ReadLine(&line)) lines.push_back(line);
  // Past the end it stays at the end.
  EXPECT_FALSE(reader.ReadLine(&line));
  EXPECT_TRUE(reader.AtEnd());
  // The views give the same lines.
  LineReader views;
  EXPECT_TRUE(views.Open(dir.Path("f.txt")).ok());
  std::vector<std::string> viewed;
  std::string_view view;
  while (views.ReadLine(&view)) viewed.emplace_back(view);
  EXPECT_FALSE(views.ReadLine(&view));
  EXPECT_TRUE(views.AtEnd());
  EXPECT_EQ(lines, viewed);
  return lines;
}

TEST(LineReader, CheapOnTheStack) {
  // Its buffer lives on the heap, so that a reader can be a local variable.
  EXPECT_LT(sizeof(LineReader), 256u);
}

TEST(LineReader, LineEnds) {
  using Lines = std::vector<std::string>;
  const std::string a255(255, 'a');
  struct Case {
    const char* what;
    std::string content;
    Lines lines;
  };
  const Case cases[] = {
      {"empty file", "", {}},
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"LF", "one\ntwo\n", {"one", "two"}},
      {"CR", "one\rtwo\r", {"one", "two"}},
      {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"CR CR LF is two line ends", "a\r\r\nb", {"a", "", "b"}},
      {"empty lines", "\r\n\n\r", {"", "", ""}},
      {"last line without a line end", "a\r\nlast", {"a", "last"}},
      {"Ctrl-Z mid-line ends the text",
       "ab\x1A"
       "cd\r\nef\r\n",
       {"ab"}},
      {"Ctrl-Z at a line start",
       "ab\r\n\x1A"
       "cd\r\n",
       {"ab"}},
      {"Ctrl-Z after a lone CR", "ab\r\x1A", {"ab"}},
      {"file starting with Ctrl-Z",
       "\x1A"
       "abc\r\n",
       {}},
      {"a long line keeps 255 characters, the rest is skipped",
       a255 + "bbbbbbbbbb\r\nnext",
       {a255, "next"}},
      {"a line of exactly 255", a255 + "\n", {a255}},
      {"other control characters stay", "a\tb\x01\r\n", {"a\tb\x01"}},
      {"a CR LF across the read buffer's edge is one line end",
       std::string(65535, 'x') + "\r\nafter",
       {std::string(255, 'x'), "after"}},
      {"a long line across the read buffer's edge",
       std::string(70000, 'y') + "\nafter",
       {std::string(255, 'y'), "after"}},
      {"a CR LF whose LF is the read buffer's last byte",
       std::string(65534, 'x') + "\r\nafter",
       {std::string(255, 'x'), "after"}},
      {"a lone CR as the read buffer's last byte",
       "a\n" + std::string(65533, 'x') + "\rafter\r\n",
       {"a", std::string(255, 'x'), "after"}},
      {"an LF as the read buffer's last byte",
       "a\n" + std::string(65533, 'x') + "\nafter",
       {"a", std::string(255, 'x'), "after"}},
      {"CR line ends and LF far behind them",
       std::string(2000, 'c') + "\rd\re\r" + std::string(3000, 'f') + "\ng",
       {std::string(255, 'c'), "d", "e", std::string(255, 'f'), "g"}},
      {"Ctrl-Z after a short line in a long file",
       "a\r\nb\x1A" + std::string(5000, 'z'),
       {"a", "b"}},
      {"Ctrl-Z in the second read, lines before it in both",
       "a\n" + std::string(65533, 'x') +
           "\nb\nc\x1A"
           "d\n",
       {"a", std::string(255, 'x'), "b", "c"}},
      {"Ctrl-Z inside a line across the read buffer's edge",
       "a\n" + std::string(65534, 'x') +
           "yz\x1A"
           "after\n",
       {"a", std::string(255, 'x')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.lines, ReadAll(c.content));
  }
}

TEST(LineReader, AtEnd) {
  TempDir dir;
  struct Case {
    const char* content;
    bool at_end;
  };
  const Case cases[] = {
      {"", true}, {"\x1A", true}, {"\x1Arest", true}, {"\n", false}, {"a", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    WriteFile(dir.Path("f.txt"), c.content);
    LineReader reader;
    ASSERT_TRUE(reader.Open(dir.Path("f.txt")).ok());
    EXPECT_EQ(c.at_end, reader.AtEnd());
    // Asking does not use up a character.
    std::string line;
    EXPECT_EQ(!c.at_end, reader.ReadLine(&line));
  }

  // After the last line the reader is at its end.
  WriteFile(dir.Path("f.txt"), "a\r\n");
  LineReader reader;
  ASSERT_TRUE(reader.Open(dir.Path("f.txt")).ok());
  std::string line;
  ASSERT_TRUE(reader.ReadLine(&line));
  EXPECT_TRUE(reader.AtEnd());
}

TEST(LineReader, OpensOnlyRegularFiles) {
  TempDir dir;
  LineReader reader;
  EXPECT_EQ(ENOENT, reader.Open(dir.Path("missing")).error);
  EXPECT_FALSE(reader.is_open());
  EXPECT_EQ(ENOENT, reader.Open("").error);
  EXPECT_EQ(EISDIR, reader.Open(dir.root).error);

  // A FIFO with no writer would block an ordinary open or read.
  ASSERT_EQ(0, mkfifo(dir.Path("fifo").c_str(), 0644));
  EXPECT_EQ(ENODEV, reader.Open(dir.Path("fifo")).error);
  EXPECT_FALSE(reader.is_open());
  std::string line;
  EXPECT_FALSE(reader.ReadLine(&line));

  // A symbolic link to a regular file is followed.
  WriteFile(dir.Path("real"), "x\n");
  ASSERT_EQ(0, symlink("real", dir.Path("link").c_str()));
  ASSERT_TRUE(reader.Open(dir.Path("link")).ok());
  ASSERT_TRUE(reader.ReadLine(&line));
  EXPECT_EQ("x", line);

  // Opening again starts over.
  ASSERT_TRUE(reader.Open(dir.Path("real")).ok());
  ASSERT_TRUE(reader.ReadLine(&line));
  EXPECT_EQ("x", line);
}

}  // namespace
}  // namespace quorvel
