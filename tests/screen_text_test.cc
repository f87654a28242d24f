// SPDX-License-Identifier: MIT
// Texts from outside on a real terminal: control bytes from a nodelist
// never reach it as such, and UTF-8 paths, captions and names show as they
// are, with the table's columns in place.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/fixture.h"
#include "support/pty_run.h"

namespace quorvel::test {
namespace {

// A nodelist name that would set the window title and clear the screen,
// and one that does the same with the C1 controls of UTF-8 (CSI, OSC, ST).
constexpr char kHostile[] = "Evil\x1b]2;TITLE\a\x1b[2J";
constexpr char kHostileC1[] = "Caf\u00e9\u009b2J\u009d0;T\u009c";
// As the list's names are taken: "?" on every screen and in every file.
constexpr char kHostileTaken[] = "Evil?]2;TITLE??[2J";
constexpr char kHostileC1Taken[] = "Caf\u00e9?2J?0;T?";
// A name of the configuration keeps its bytes in the display files; the
// screen shows its C0 controls as glyphs and its C1 controls as "?".
constexpr char kOwnName[] = "Own\x01\u009b";
constexpr char kOwnNameShown[] = "Own\u263a?";
constexpr char kOwnNameInCLocale[] = "Own?\xc2\x9b";

/// A run whose zone path, caption and a name-table name are UTF-8 and whose
/// nodelist names nodes 10 and 40 with control bytes.
void BuildRun(const TempDir& dir) {
  WriteFile(dir.Path("quorvel.cfg"),
            "mainzone 2\r\n"
            "zonepath(ausgang-\u00dcbersee)name\"Zone \u00dcbersee\"end\r\n"
            "name 2:241/20.0 = J\u00f6rg M\u00fcller\r\n"
            "name 2:241/30.0 = " +
                std::string(kOwnName) +
                "\r\n"
                "nodelist nodelist.txt\r\n");
  WriteFile(dir.Path("nodelist.txt"),
            "Zone,2,Europe,Somewhere,ZC,-Unpublished-,300,CM\r\n"
            "Host,241,Net_241,Berlin,NC,-Unpublished-,300,CM\r\n"
            ",10," +
                std::string(kHostile) +
                ",Town,Sysop,-Unpublished-,300,CM\r\n"
                ",40," +
                std::string(kHostileC1) + ",Town,Sysop,-Unpublished-,300,CM\r\n");
  for (const char* packet : {"00f1000a.out", "00f10014.out", "00f1001e.out", "00f10028.out"})
    WriteFile(dir.Path(std::string("ausgang-\u00dcbersee/") + packet), std::string(100, 'p'));
}

/// The screen a terminal shows for `bytes`: line ends, carriage returns and
/// cursor moves to the right take effect, colours are dropped; each line
/// as characters (UTF-8 decoded).
std::vector<std::u32string> ScreenOf(const std::string& bytes) {
  std::vector<std::u32string> lines(1);
  size_t column = 0;
  for (size_t i = 0; i < bytes.size();) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1b) {
      size_t end = bytes.find_first_of("ABCDHJKm", i);
      std::string seq = bytes.substr(i + 2, end - i - 2);
      if (bytes[end] == 'C') column += std::stoul(seq);
      if (bytes[end] == 'J') lines.assign(1, {}), column = 0;
      i = end + 1;
      continue;
    }
    if (c == '\n') {
      lines.emplace_back();
      column = 0;
      ++i;
      continue;
    }
    if (c == '\r') {
      column = 0;
      ++i;
      continue;
    }
    char32_t ch = c;
    size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    if (length > 1) {
      ch = c & (0x3F >> (length - 1));
      for (size_t k = 1; k < length; ++k) ch = (ch << 6) | (bytes[i + k] & 0x3F);
    }
    i += length;
    std::u32string& line = lines.back();
    if (line.size() <= column) line.resize(column + 1, U' ');
    line[column++] = ch;
  }
  return lines;
}

std::u32string U32(const std::string& utf8) { return ScreenOf(utf8)[0]; }

const std::u32string* LineWith(const std::vector<std::u32string>& lines, const std::string& text) {
  const std::u32string wanted = U32(text);
  for (const auto& l : lines)
    if (l.find(wanted) != std::u32string::npos) return &l;
  return nullptr;
}

TEST(ScreenText, OnlyTheProgramsOwnSequencesReachTheTerminal) {
  TempDir dir;
  BuildRun(dir);
  RunOptions options;
  options.env = {"LC_ALL=C.UTF-8", "TERM=xterm"};
  options.unset = {"NO_COLOR"};
  PtyRun run({"stat"}, dir.root, options);
  const int status = run.Finish(30);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run.out;
  const std::string& out = run.out;

  EXPECT_EQ(out.find('\a'), std::string::npos) << "no bell in a run that went well";
  // Every escape is one of the console's own: clear, colour, move right.
  const std::regex own("\x1b\\[(H|2J|[0-9]+m|[0-9]+C)");
  for (size_t at = out.find('\x1b'); at != std::string::npos; at = out.find('\x1b', at + 1)) {
    std::smatch m;
    const std::string rest = out.substr(at, 8);
    EXPECT_TRUE(std::regex_search(rest, m, own, std::regex_constants::match_continuous))
        << "a foreign sequence at " << at << ": " << testing::PrintToString(rest);
  }

  // No C1 control either: the terminal would obey it as ESC and its kin.
  for (char32_t c : U32(out)) EXPECT_FALSE(c >= 0x80 && c <= 0x9f) << "U+" << std::hex << int(c);

  const std::vector<std::u32string> screen = ScreenOf(out);
  for (const char* shown : {kHostileTaken, kHostileC1Taken, kOwnNameShown}) {
    SCOPED_TRACE(shown);
    const std::u32string* row = LineWith(screen, shown);
    ASSERT_TRUE(row) << out;
    EXPECT_EQ(row->size(), 79u) << "the row keeps its frame";
    EXPECT_EQ((*row)[51], U'\u2502');
  }

  // UTF-8 shows as it is, one column a character.
  const std::u32string* path = LineWith(screen, "ausgang-\u00dcbersee");
  ASSERT_TRUE(path) << out;
  EXPECT_EQ(*path, std::u32string(25, U' ') + U32("ausgang-\u00dcbersee")) << "right-aligned in 40";
  const std::u32string* bar = LineWith(screen, "Zone \u00dcbersee");
  ASSERT_TRUE(bar) << out;
  EXPECT_EQ(*bar, U32("\u2502 Zone \u00dcbersee") + std::u32string(64, U' ') + U'\u2502');
  const std::u32string* name = LineWith(screen, "J\u00f6rg M\u00fcller");
  ASSERT_TRUE(name) << out;
  EXPECT_EQ(name->size(), 79u);
  EXPECT_EQ((*name)[51], U'\u2502');

  // The display files hold the list's names as taken and the
  // configuration's texts as read; no list byte can drive a caller's
  // terminal.
  for (const char* file : {"stat.ASC", "stat.ANS"}) {
    SCOPED_TRACE(file);
    const std::string bytes = ReadFile(dir.Path(file));
    EXPECT_NE(bytes.find(kHostileTaken), std::string::npos);
    EXPECT_NE(bytes.find(kHostileC1Taken), std::string::npos);
    EXPECT_NE(bytes.find(kOwnName), std::string::npos);
    EXPECT_EQ(bytes.find(kHostile), std::string::npos);
    EXPECT_EQ(bytes.find("\x1b]"), std::string::npos);
    // The configuration's own name holds the only C1 control.
    EXPECT_EQ(bytes.find("\u009b"), bytes.rfind("\u009b"));
    EXPECT_EQ(bytes.find("\u009d"), std::string::npos) << "no C1 control from the list";
    EXPECT_NE(bytes.find("Zone \u00dcbersee"), std::string::npos);
  }
}

// Without a UTF-8 locale (and in a pipe) the control bytes become "?".
TEST(ScreenText, ControlBytesAreQuestionMarksInTheCLocale) {
  TempDir dir;
  BuildRun(dir);
  RunOptions options;
  options.env = {"LC_ALL=C"};
  options.timeout_seconds = 30;
  RunOutput r = RunQuorvelWith({"ohne"}, dir.root, options);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find(kHostileTaken), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(kOwnNameInCLocale), std::string::npos) << r.out;
  for (char c : r.out)
    EXPECT_FALSE((c >= 0 && c < 32 && c != '\n') || c == 127) << "byte " << int(c);
}

/// Every value of the key `key` anywhere in `j`, in document order.
void ValuesOf(const nlohmann::json& j, const std::string& key, std::vector<nlohmann::json>* out) {
  if (j.is_object()) {
    for (const auto& [k, v] : j.items()) {
      if (k == key) out->push_back(v);
      ValuesOf(v, key, out);
    }
  } else if (j.is_array()) {
    for (const auto& v : j) ValuesOf(v, key, out);
  }
}

// A name written in UTF-8 in quorvel.cfg is UTF-8 in the JSON report and on
// the web page, as on the screen; one that the 31-byte column cut in the
// middle of a character loses that half character there and on a UTF-8
// screen, whose column keeps its 31 columns. The display files keep the
// bytes.
TEST(ScreenText, Utf8NamesStayUtf8AndACutOneLosesItsHalfCharacter) {
  const std::string cafe = "Caf\u00e9 Nord";
  const std::string kept = "Caf\u00e9 " + std::string(24, 'x');  // 30 bytes
  const std::string cut_name = kept + "\u00e9";                  // 32 bytes
  TempDir dir;
  WriteFile(dir.Path("quorvel.cfg"),
            "mainzone 2\r\nzonepath(out)name\"Zone 2\"end\r\n"
            "name 2:241/10.0 = " +
                cafe +
                "\r\n"
                "name 2:241/20.0 = " +
                cut_name +
                "\r\n"
                "json_file q.json\r\nhtml_file q.html\r\n");
  WriteFile(dir.Path("out/00f1000a.out"), std::string(100, 'p'));
  WriteFile(dir.Path("out/00f10014.out"), std::string(200, 'p'));
  RunOptions options;
  options.env = {"LC_ALL=C.UTF-8"};
  RunOutput r = RunGuarded({"stat"}, dir.root, options);
  ASSERT_EQ(r.exit_code, 0) << r.err;

  std::vector<nlohmann::json> names;
  ValuesOf(nlohmann::json::parse(ReadFile(dir.Path("q.json"))), "name", &names);
  EXPECT_EQ(names, (std::vector<nlohmann::json>{cafe, kept}));
  const std::string page = ReadFile(dir.Path("q.html"));
  EXPECT_NE(page.find(">" + cafe + std::string(22, ' ') + "</td>"), std::string::npos);
  EXPECT_NE(page.find(">" + kept + "  </td>"), std::string::npos);
  EXPECT_EQ(page.find("\u251c"), std::string::npos) << "no code page 437 reading of a name";

  // The screen (a pipe in a UTF-8 locale): the name column holds 31
  // characters, the frame follows.
  EXPECT_NE(r.out.find("2:241/10.0        " + cafe + std::string(22, ' ') + "\u2502"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("2:241/20.0        " + kept + "  \u2502"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\u251c"), std::string::npos) << r.out;

  const std::string ascii = ReadFile(dir.Path("stat.ASC"));
  EXPECT_NE(ascii.find(kept + "\xC3\xB3"), std::string::npos) << "the bytes, cut at 31";
}

// Names from the lists that hold Unicode format characters (a right-to-left
// override, isolates, zero-width and direction marks, a byte-order mark)
// would reorder or hide the rest of the row on a caller's terminal: each is
// "?" on the screen, in the display files and in the reports.
TEST(ScreenText, FormatCharactersFromTheListsAreQuestionMarksEverywhere) {
  TempDir dir;
  const std::string marks[] = {"\u202e", "\u2066", "\u2069", "\u200f", "\u200b", "\ufeff"};
  std::string name = "Bidi";
  for (const std::string& mark : marks) name += mark + "x";
  WriteFile(dir.Path("quorvel.cfg"),
            "mainzone 2\r\nzonepath(out)name\"Zone 2\"end\r\nnodelist nodelist.txt\r\n"
            "json_file q.json\r\nhtml_file q.html\r\n");
  WriteFile(dir.Path("nodelist.txt"),
            "Zone,2,Europe,Somewhere,ZC,-Unpublished-,300,CM\r\n"
            "Host,241,Net_241,Berlin,NC,-Unpublished-,300,CM\r\n,10," +
                name + ",Town,Sysop,-Unpublished-,300,CM\r\n");
  WriteFile(dir.Path("out/00f1000a.out"), std::string(100, 'p'));
  RunOptions options;
  options.env = {"LC_ALL=C.UTF-8", "TERM=xterm"};
  PtyRun run({"stat"}, dir.root, options);
  const int status = run.Finish(30);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run.out;
  const std::string taken = "Bidi?x?x?x?x?x?x";
  const std::vector<std::u32string> screen = ScreenOf(run.out);
  const std::u32string* row = LineWith(screen, taken);
  ASSERT_TRUE(row) << run.out;
  EXPECT_EQ(row->size(), 79u) << "the row keeps its frame";
  const std::pair<const char*, std::string> outputs[] = {
      {"the screen", run.out},
      {"stat.ASC", ReadFile(dir.Path("stat.ASC"))},
      {"stat.ANS", ReadFile(dir.Path("stat.ANS"))},
      {"q.json", ReadFile(dir.Path("q.json"))},
      {"q.html", ReadFile(dir.Path("q.html"))}};
  for (const auto& [what, bytes] : outputs) {
    SCOPED_TRACE(what);
    for (const std::string& mark : marks)
      EXPECT_EQ(bytes.find(mark), std::string::npos) << testing::PrintToString(mark);
    if (std::string(what) != "the screen") {
      EXPECT_NE(bytes.find(taken), std::string::npos);
    }
  }
}

// On a UTF-8 screen the name column is counted by display width: a wide
// character takes two columns, a combining or zero-width one none, so the
// frame stays in column 79. The display files keep counting bytes.
TEST(ScreenText, TheNameColumnIsCountedByDisplayWidth) {
  const std::string hub = "\u65e5\u672c\u306e\u30cf\u30d6";  // 10 columns, 15 bytes
  const std::string accent = "Cafe\u0301 Nord";              // 9 columns, 11 bytes
  const std::string zero = "A\u200bB";                       // 2 columns, 5 bytes
  TempDir dir;
  WriteFile(dir.Path("quorvel.cfg"),
            "mainzone 2\r\nzonepath(out)name\"Zone 2\"end\r\n"
            "name 2:241/10.0 = " +
                hub + "\r\nname 2:241/20.0 = " + accent + "\r\nname 2:241/30.0 = " + zero +
                "\r\nhtml_file q.html\r\n");
  for (const char* packet : {"00f1000a.out", "00f10014.out", "00f1001e.out"})
    WriteFile(dir.Path(std::string("out/") + packet), std::string(100, 'p'));
  const struct {
    const std::string& name;
    size_t columns;
  } names[] = {{hub, 10}, {accent, 9}, {zero, 2}};

  RunOptions options;
  options.env = {"LC_ALL=C.UTF-8", "TERM=xterm"};
  options.unset = {"NO_COLOR"};
  // On a pipe and on a terminal alike.
  RunOutput piped = RunGuarded({"stat"}, dir.root, options);
  ASSERT_EQ(piped.exit_code, 0) << piped.err;
  PtyRun run({"ohne"}, dir.root, options);
  const int status = run.Finish(30);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run.out;
  const std::string page = ReadFile(dir.Path("q.html"));
  const std::string ascii = ReadFile(dir.Path("stat.ASC"));
  for (const auto& n : names) {
    SCOPED_TRACE(n.name);
    const std::string column = n.name + std::string(31 - n.columns, ' ');
    EXPECT_NE(piped.out.find(column + "\u2502"), std::string::npos) << piped.out;
    EXPECT_NE(run.out.find(column), std::string::npos) << run.out;
    EXPECT_NE(page.find(">" + column + "</td>"), std::string::npos);
    EXPECT_NE(ascii.find(n.name + std::string(31 - n.name.size(), ' ') + "\xB3"),
              std::string::npos);
  }
  // Every line of the table on the pipe ends in column 79.
  size_t rows = 0;
  for (size_t at = 0, end; (end = piped.out.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = piped.out.substr(at, end - at);
    if (line.rfind("\u2502 2:241/", 0) != 0) continue;
    ++rows;
    size_t columns = 0;
    for (size_t i = 0; i < line.size();) {
      const unsigned char b = static_cast<unsigned char>(line[i]);
      const size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      const std::string c = line.substr(i, length);
      // The test's own few: the CJK characters are wide, the marks none.
      columns += c == "\u0301" || c == "\u200b" ? 0 : length == 3 && b >= 0xE3 ? 2 : 1;
      i += length;
    }
    EXPECT_EQ(columns, 79u) << line;
  }
  EXPECT_EQ(rows, 3u);
}

}  // namespace
}  // namespace quorvel::test
