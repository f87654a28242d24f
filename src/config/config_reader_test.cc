// SPDX-License-Identifier: MIT
#include "config/config_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/timing.h"
#include "support/counting_timing.h"
#include "support/fixture.h"
#include "support/memory_console.h"

namespace quorvel {
namespace {

using test::TempDir;
using test::WriteFile;

/// Every field of the settings on its own line, texts in brackets so that
/// blanks show, for a readable difference when a case fails.
std::string Describe(const Settings& s) {
  std::ostringstream o;
  o << "mainzone " << s.mainzone << "\n";
  for (const NameEntry& e : s.name_table)
    o << "name " << AddressString(e.address) << " [" << e.display_name << "]\n";
  for (const ZoneArea& a : s.zone_areas) {
    o << "zonepath [" << a.path << "] [" << a.caption << "]";
    if (a.zone) o << " zone " << *a.zone;
    o << "\n";
  }
  o << "color [" << s.ansi_background << "] [" << s.ansi_frame_color << "] ["
    << s.ansi_highlight_color << "] [" << s.ansi_text_color << "]\n";
  for (const PointlistRef& p : s.pointlists) o << "pointlist " << p.zone << " [" << p.path << "]\n";
  o << "nodelist [" << s.nodelist << "]\n";
  for (const NodelistRef& n : s.zone_nodelists)
    o << "nodelist " << n.zone << " [" << n.path << "]\n";
  o << "pre_string [" << s.pre_string << "]\n";
  o << "not_found [" << s.not_found << "]\n";
  o << "max_size_nonode " << s.max_size_nonode << "\n";
  o << "max_size_node " << s.max_size_node << "\n";
  o << "log_file [" << s.log_file << "]\n";
  o << "json_file [" << s.json_file << "]\n";
  o << "max_age " << s.max_age << "\n";
  o << "html_file [" << s.html_file << "]\n";
  o << "busy_stale_hours " << s.busy_stale_hours << (s.busy_stale_hours_set ? " set" : "") << "\n";
  o << "run_as [" << s.run_as << "]\n";
  o << "check_critical_days " << s.check_critical_days << "\n";
  o << "prom_file [" << s.prom_file << "]\n";
  if (s.binkd_config)
    o << "binkd_config [" << s.binkd_config->path << "] after " << s.binkd_config->zone_areas_before
      << " zone areas\n";
  return o.str();
}

std::string Pad31(const std::string& s) { return s + std::string(31 - s.size(), ' '); }

std::string Blanks(size_t n) { return std::string(n, ' '); }

using Expectation = std::function<void(Settings&)>;

/// The four colour fields as one colour line with these codes sets them.
Expectation Colors(std::string bg, std::string frame, std::string high, std::string text) {
  return [=](Settings& s) {
    s.ansi_background = bg;
    s.ansi_frame_color = frame;
    s.ansi_highlight_color = high;
    s.ansi_text_color = text;
  };
}

/// Lines of a configuration and what they change in the initial settings
/// (no function: nothing).
struct LinesCase {
  const char* what;
  std::vector<std::string> lines;
  Expectation expect;
};

/// Writes the lines as a CR LF file and reads it as the run does.
/// With `reading`, the lines are noted there as well.
Settings ReadLines(const std::vector<std::string>& lines, ConfigurationReading* reading = nullptr) {
  TempDir dir;
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  WriteFile(dir.Path("quorvel.cfg"), text);
  MemoryConsole console;
  CountingTiming timing;
  Settings settings;
  EXPECT_TRUE(ReadConfiguration(dir.Path("quorvel.cfg"), console, timing, &settings, reading).ok());
  return settings;
}

TEST(ReadConfiguration, LinesGiveSettings) {
  const std::string long_text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";  // 40
  const std::string long_path(90, 'p');
  const std::string long_caption(100, 'c');
  const std::string list_path(210, 'l');
  const std::string x40(40, 'X');

  const std::vector<LinesCase> cases = {
      {"empty file", {}, {}},
      {"mainzone", {"mainzone 2"}, [&](Settings& s) { s.mainzone = 2; }},
      {"mainzone in hex with blanks", {"mainzone   $10  "}, [&](Settings& s) { s.mainzone = 16; }},
      {"mainzone keeps the low 16 bits", {"mainzone 65538"}, [&](Settings& s) { s.mainzone = 2; }},
      {"mainzone -1 is the pattern 65535",
       {"mainzone -1"},
       [&](Settings& s) { s.mainzone = 65535; }},
      {"mainzone is found anywhere, also inside a path",
       {"mainzone 2", "log_file /var/mainzone/log"},
       [&](Settings& s) {
         s.mainzone = 0;
         s.log_file = "/var/mainzone/log";
       }},
      {"a comment in the first or second character",
       {";mainzone 5", "x;mainzone 6", " ;log_file /a"},
       {}},
      {"an empty line and a line without a keyword", {"", "   ", "hello world"}, {}},

      // Name lines.
      {"a full name line",
       {"name 2:241/10.0 = Hans Muster"},
       [&](Settings& s) {
         s.name_table = {{{2, 241, 10, 0}, Pad31("Hans Muster")}};
       }},
      {"name at position 2; nothing between = and the text loses its first character",
       {" name 1:2/3.4=Abc"},
       [&](Settings& s) {
         s.name_table = {{{1, 2, 3, 4}, Pad31("bc")}};
       }},
      {"name at position 3 is no name line", {"  name 1:2/3.4= A"}, {}},
      {"a capitalised keyword is not recognised",
       {"Name 1:2/3.4= A", "Nodelist /n", "LOG_FILE /l", "Mainzone 3"},
       {}},
      {"a display text is cut to 31 characters",
       {"name 2:2/1.0= " + long_text},
       [&](Settings& s) {
         s.name_table = {{{2, 2, 1, 0}, long_text.substr(0, 31)}};
       }},
      {"ten blanks end the display text",
       {"name 2:2/1.0= Ab" + Blanks(10) + "cd"},
       [&](Settings& s) {
         s.name_table = {{{2, 2, 1, 0}, Pad31("Ab")}};
       }},
      {"nine blanks do not end it",
       {"name 2:2/1.0= Ab" + Blanks(9) + "cd"},
       [&](Settings& s) {
         s.name_table = {{{2, 2, 1, 0}, Pad31("Ab" + Blanks(9) + "cd")}};
       }},
      {"no point: the node is read, the row is finished",
       {"name 2:241/10"},
       [&](Settings& s) {
         s.name_table = {{{2, 241, 10, 0}, ""}};
       }},
      {"no point, text after the node makes it 0",
       {"name 2:241/10 Foo"},
       [&](Settings& s) {
         s.name_table = {{{2, 241, 0, 0}, ""}};
       }},
      {"no point, only blanks after the node digits",
       {"name 2:241/10      "},
       [&](Settings& s) {
         s.name_table = {{{2, 241, 10, 0}, ""}};
       }},
      {"no \"/\": the net takes the text up to the end of the line",
       {"name 2:241"},
       [&](Settings& s) {
         s.name_table = {{{2, 241, 0, 0}, ""}};
       }},
      {"no \":\": only the zone is read",
       {"name 5"},
       [&](Settings& s) {
         s.name_table = {{{5, 0, 0, 0}, ""}};
       }},
      {"no \":\" and no number",
       {"name Fred"},
       [&](Settings& s) {
         s.name_table = {{{0, 0, 0, 0}, ""}};
       }},
      {"a name line that stops early tests no further keyword",
       {"name 2:241 color 40 33 36 37"},
       [&](Settings& s) {
         s.name_table = {{{2, 0, 0, 0}, ""}};
       }},
      {"mainzone comes before name in the table order, so it applies",
       {"name 2 mainzone 7"},
       [&](Settings& s) {
         s.mainzone = 7;
         s.name_table = {{{0, 0, 0, 0}, ""}};
       }},
      {"ten blanks before the zone give zone 0",
       {"name" + Blanks(10) + "2:241/10.0= Foo"},
       [&](Settings& s) {
         s.name_table = {{{0, 241, 10, 0}, Pad31("Foo")}};
       }},
      {"without \"=\" the text starts at the line's second character",
       {"name 2:2/2.0 Foo"},
       [&](Settings& s) {
         s.name_table = {{{2, 2, 2, 0}, Pad31("ame 2:2/2.0 Foo")}};
       }},
      {"\"=\" at the end of the line gives an empty text",
       {"name 2:2/2.1="},
       [&](Settings& s) {
         s.name_table = {{{2, 2, 2, 1}, Pad31("")}};
       }},
      {"the fields are cut to ten characters before trimming",
       {"name 2:" + Blanks(9) + "241/10.0= A"},
       [&](Settings& s) {
         s.name_table = {{{2, 2, 10, 0}, Pad31("A")}};
       }},
      {"two name lines for one address give two rows",
       {"name 2:2/2.0= One", "name 2:2/2.0= Two"},
       [&](Settings& s) {
         s.name_table = {{{2, 2, 2, 0}, Pad31("One")}, {{2, 2, 2, 0}, Pad31("Two")}};
       }},
      {"a name line goes on to the other keywords",
       {"name 2:2/2.0= x zonepath(/p)name\"C\"end"},
       [&](Settings& s) {
         s.name_table = {{{2, 2, 2, 0}, Pad31("x zonepath(/p)name\"C\"end")}};
         s.zone_areas = {{"/p", "C"}};
       }},

      // Zonepath lines.
      {"a zonepath line",
       {"zonepath(/var/spool/out)name\"Fido Zone 2\"end"},
       [&](Settings& s) {
         s.zone_areas = {{"/var/spool/out", "Fido Zone 2"}};
       }},
      {"path and caption are not trimmed",
       {"  zonepath( /out )name\" Cap \"end  "},
       [&](Settings& s) {
         s.zone_areas = {{" /out ", " Cap "}};
       }},
      {"without the mark the caption starts at the line's sixth character",
       {"zonepath(/out/x"},
       [&](Settings& s) {
         s.zone_areas = {{"/out/x", "ath(/out/x"}};
       }},
      {"without \"end the caption runs to the end of the line",
       {"zonepath(/o)name\"Open caption"},
       [&](Settings& s) {
         s.zone_areas = {{"/o", "Open caption"}};
       }},
      {"the path is whole, the caption cut to 82",
       {"zonepath(" + long_path + ")name\"" + long_caption + "\"end"},
       [&](Settings& s) {
         s.zone_areas = {{long_path, long_caption.substr(0, 82)}};
       }},
      {"zone N after the end gives the area's zone, its low 16 bits",
       {"zonepath(/fsx)name\"fsxNet\"end zone 21", "zonepath(/a)name\"A\"end   zone   39  ",
        "zonepath(/b)name\"B\"end zone 65557", "zonepath(/c)name\"C\"end zone $15"},
       [&](Settings& s) {
         s.zone_areas = {{"/fsx", "fsxNet", 21}, {"/a", "A", 39}, {"/b", "B", 21}, {"/c", "C", 21}};
       }},
      {"zone after the end is read like mainzone: no number gives zone 0",
       {"zonepath(/a)name\"A\"end zone x"},
       [&](Settings& s) {
         s.zone_areas = {{"/a", "A", 0}};
       }},
      {"any other text after the end gives no zone",
       {"zonepath(/a)name\"A\"endzone 21", "zonepath(/b)name\"B\"end zone21",
        "zonepath(/c)name\"C\"end zon 21", "zonepath(/d)name\"D\"end x zone 21",
        "zonepath(/e)name\"E\"end zone", "zonepath(/f)name\"F zone 21"},
       [&](Settings& s) {
         s.zone_areas = {{"/a", "A"}, {"/b", "B"}, {"/c", "C"},
                         {"/d", "D"}, {"/e", "E"}, {"/f", "F zone 21"}};
       }},
      {"a colour word inside a caption sets the colours from what follows it",
       {"zonepath(/o)name\"Multicolor zone\"end"},
       [&](Settings& s) {
         Colors("zo", "e\";zo", "nd;zo", ";zo")(s);
         s.zone_areas = {{"/o", "Multicolor zone"}};
       }},

      // Colour lines.
      {"a colour line", {"color 40 33 36 37"}, Colors("40", "33;40", "36;40", "37;40")},
      {"a colour line with other separators, later in the line",
       {"   color=40,33,36,37"},
       Colors("40", "33;40", "36;40", "37;40")},
      {"places past the end give no character", {"color 4"}, Colors("4", ";4", ";4", ";4")},
      {"a colour word alone", {"color"}, Colors("", ";", ";", ";")},

      // Pointlist lines.
      {"a pointlist line",
       {"pointlist 2,/lists/points.241"},
       [&](Settings& s) {
         s.pointlists = {{2, "/lists/points.241"}};
       }},
      {"a blank between zone and comma gives zone 0; the path is trimmed",
       {"pointlist 2 ,  /p  "},
       [&](Settings& s) {
         s.pointlists = {{0, "/p"}};
       }},
      {"without a comma the zone is 0 and the path is the rest",
       {"pointlist  /p"},
       [&](Settings& s) {
         s.pointlists = {{0, "/p"}};
       }},
      {"the path is whole",
       {"pointlist 1," + list_path},
       [&](Settings& s) {
         s.pointlists = {{1, list_path}};
       }},
      {"pointlist at position 3 counts, at position 4 not",
       {"  pointlist 3,/q", "   pointlist 4,/r"},
       [&](Settings& s) {
         s.pointlists = {{3, "/q"}};
       }},
      {"more than three pointlists are kept",
       {"pointlist 1,/a", "pointlist 2,/b", "pointlist 3,/c", "pointlist 4,/d"},
       [&](Settings& s) {
         s.pointlists = {{1, "/a"}, {2, "/b"}, {3, "/c"}, {4, "/d"}};
       }},

      // Single-value keywords.
      {"nodelist: the second line wins, position 4 is ignored",
       {"nodelist /a", "  nodelist  /nl/nodelist.122 ", "   nodelist /c"},
       [&](Settings& s) { s.nodelist = "/nl/nodelist.122"; }},
      {"nodelist Z,PATH adds a zone's list and leaves the plain one",
       {"nodelist /a", "nodelist 21,/fsx/nodelist.txt", "nodelist  39 , amiga.txt ",
        "nodelist 21,/fsx/segment"},
       [&](Settings& s) {
         s.nodelist = "/a";
         s.zone_nodelists = {{21, "/fsx/nodelist.txt"}, {39, "amiga.txt"}, {21, "/fsx/segment"}};
       }},
      {"nodelist: a path with a comma is plain unless digits stand before it",
       {"nodelist /lists/a,b", "nodelist 2x,/c", "nodelist ,/d", "nodelist 65557,/e"},
       [&](Settings& s) {
         s.nodelist = ",/d";
         s.zone_nodelists = {{21, "/e"}};
       }},
      {"pre_string with one blank keeps 7 characters",
       {"pre_string \"ABCDEFGHIJ\""},
       [&](Settings& s) { s.pre_string = "ABCDEFG"; }},
      {"pre_string without a blank keeps 8",
       {"pre_string\"ABCDEFGHIJ\""},
       [&](Settings& s) { s.pre_string = "ABCDEFGH"; }},
      {"pre_string: a short quoted value",
       {"pre_string \"* \""},
       [&](Settings& s) { s.pre_string = "* "; }},
      {"pre_string: first and last characters go whatever they are",
       {"pre_string xABy"},
       [&](Settings& s) { s.pre_string = "AB"; }},
      {"pre_string: one character gives the empty text",
       {"pre_string x"},
       [&](Settings& s) { s.pre_string = ""; }},
      {"pre_string: blanks only before the cut",
       {"pre_string" + Blanks(10) + "\"AB\""},
       [&](Settings& s) { s.pre_string = ""; }},
      {"not_found is padded to 31",
       {"not_found \"unknown\""},
       [&](Settings& s) { s.not_found = Pad31("unknown"); }},
      {"not_found with no value is still 31 blanks",
       {"not_found"},
       [&](Settings& s) { s.not_found = Blanks(31); }},
      {"not_found is cut to 35, then to 31",
       {"not_found \"" + x40 + "\""},
       [&](Settings& s) { s.not_found = std::string(31, 'X'); }},
      {"not_found: blanks after the keyword count against the 35",
       {"not_found" + Blanks(30) + "\"ABCDEFGH\""},
       [&](Settings& s) { s.not_found = Pad31("ABC"); }},
      {"max_size_nonode does not set max_size_node",
       {"max_size_nonode 100000"},
       [&](Settings& s) { s.max_size_nonode = 100000; }},
      {"max_size_node", {"max_size_node  20000 "}, [&](Settings& s) { s.max_size_node = 20000; }},
      {"max_size_node in hex, a 64-bit pattern",
       {"max_size_node $FFFFFFFF"},
       [&](Settings& s) { s.max_size_node = 0xFFFFFFFF; }},
      {"limits beyond 32 bits",
       {"max_size_node 3000000000", "max_size_nonode 5000000000", "max_age 4294967296"},
       [&](Settings& s) {
         s.max_size_node = 3000000000;
         s.max_size_nonode = 5000000000;
         s.max_age = 4294967296;
       }},
      {"a limit beyond 64 bits is the largest",
       {"max_size_node 99999999999999999999"},
       [&](Settings& s) { s.max_size_node = INT64_MAX; }},
      {"max_size_node after max_size_nonode on one line is past position 3",
       {"max_size_nonode 1 max_size_node 2"},
       [&](Settings& s) { s.max_size_nonode = 0; }},
      {"log_file at position 3",
       {"  log_file  /var/log/binkd.log "},
       [&](Settings& s) { s.log_file = "/var/log/binkd.log"; }},
      {"log_file at position 4 is ignored", {"   log_file /l"}, {}},
      {"json_file",
       {"json_file /tmp/out.json  "},
       [&](Settings& s) { s.json_file = "/tmp/out.json"; }},
      {"max_age", {" max_age 14"}, [&](Settings& s) { s.max_age = 14; }},
      {"max_age that is not a number", {"max_age 14 days"}, [&](Settings& s) { s.max_age = 0; }},
      {"html_file",
       {"  html_file /srv/www/queue.html "},
       [&](Settings& s) { s.html_file = "/srv/www/queue.html"; }},
      {"html_file at position 4 is ignored", {"   html_file /h"}, {}},
      {"busy_stale_hours",
       {"busy_stale_hours 12"},
       [&](Settings& s) {
         s.busy_stale_hours = 12;
         s.busy_stale_hours_set = true;
       }},
      {"busy_stale_hours 0 turns it off",
       {"busy_stale_hours 0"},
       [&](Settings& s) {
         s.busy_stale_hours = 0;
         s.busy_stale_hours_set = true;
       }},
      {"busy_stale_hours is 64-bit, like max_age",
       {"busy_stale_hours 3000000000"},
       [&](Settings& s) {
         s.busy_stale_hours = 3000000000;
         s.busy_stale_hours_set = true;
       }},
      {"busy_stale_hours that is not a number",
       {"busy_stale_hours 6h"},
       [&](Settings& s) {
         s.busy_stale_hours = 0;
         s.busy_stale_hours_set = true;
       }},
      {"run_as, trimmed", {"run_as   ftn  "}, [&](Settings& s) { s.run_as = "ftn"; }},
      {"run_as at position 3", {"  run_as ftn"}, [&](Settings& s) { s.run_as = "ftn"; }},
      {"run_as at position 4 is no keyword", {"   run_as ftn"}, nullptr},
      {"check_critical_days",
       {"check_critical_days 30"},
       [&](Settings& s) { s.check_critical_days = 30; }},
      {"check_critical_days that is not a number", {"check_critical_days 30d"}, {}},
      {"prom_file",
       {" prom_file /var/lib/prometheus/node-exporter/quorvel.prom "},
       [&](Settings& s) { s.prom_file = "/var/lib/prometheus/node-exporter/quorvel.prom"; }},
      {"prom_file at position 4 is ignored", {"   prom_file /p"}, {}},
      {"binkd_config stands among the zone areas where its line does",
       {"zonepath(/o)name\"A\"end", "  binkd_config  /etc/binkd/binkd.cfg ",
        "zonepath(/p)name\"B\"end"},
       [&](Settings& s) {
         s.zone_areas = {{"/o", "A"}, {"/p", "B"}};
         s.binkd_config = BinkdConfigLine{"/etc/binkd/binkd.cfg", 1};
       }},
      {"binkd_config at position 4 is no keyword", {"   binkd_config /b"}, {}},
      {"a later binkd_config line replaces an earlier one, an empty one ends it",
       {"binkd_config /a", "binkd_config /b"},
       [&](Settings& s) {
         s.binkd_config = BinkdConfigLine{"/b", 0};
       }},
      {"binkd_config without a path names none", {"binkd_config /a", "binkd_config  "}, {}},
      {"a later line replaces an earlier value",
       {"log_file /a", "log_file /b", "max_age 3", "max_age 4"},
       [&](Settings& s) {
         s.log_file = "/b";
         s.max_age = 4;
       }},
  };

  for (const LinesCase& c : cases) {
    SCOPED_TRACE(c.what);
    Settings expected;
    if (c.expect) c.expect(expected);
    EXPECT_EQ(Describe(expected), Describe(ReadLines(c.lines)));
    // Noting how the lines are read changes nothing in what is read.
    ConfigurationReading reading;
    EXPECT_EQ(Describe(expected), Describe(ReadLines(c.lines, &reading)));
    EXPECT_EQ(reading.lines.size(), c.lines.size());
  }
}

/// The keywords that took a line, with their values and misreadings, one
/// text a keyword: "keyword: field value, field value; ! misread; ! ...".
std::vector<std::string> Readings(const std::string& line) {
  ConfigurationReading reading;
  ReadLines({line}, &reading);
  std::vector<std::string> taken;
  for (const KeywordReading& k : reading.lines.at(0).keywords) {
    std::string t = k.keyword + ":";
    for (const auto& [field, value] : k.values) t += " " + field + " " + value;
    for (const std::string& m : k.misread) t += "; ! " + m;
    taken.push_back(t);
  }
  return taken;
}

TEST(ReadConfiguration, NotesHowEachLineIsRead) {
  using V = std::vector<std::string>;
  const struct {
    const char* line;
    V taken;
  } cases[] = {
      {"mainzone 2", {"mainzone: zone 2"}},
      {"mainzone 70000", {"mainzone: zone 4464; ! zone: \"70000\" taken as 4464"}},
      {"; mainzone 2", {}},
      {"Nodelist /n", {}},
      {"name 2:241/10.0 = Hub",
       {"name: zone 2 net 241 node 10 point 0 name \"Hub                            \""}},
      {"name 2:241/10.0 =Hub",
       {"name: zone 2 net 241 node 10 point 0 name \"ub                             \"; ! the "
        "character after \"=\" is skipped: \"H\" is not part of the name"}},
      {"name 2:241/10 = Hub",
       {"name: zone 2 net 241 node 0; ! node: \"10 = Hub\" is no number; "
        "taken as 0; ! no \".\": the row names nothing (2:241/0.0)"}},
      {"name x:1/2.3 = A",
       {"name: zone 0 net 1 node 2 point 3 name \"A                              \"; ! zone: "
        "\"x\" is no number; taken as 0"}},
      {"zonepath(/o)name\"Z 2\"end", {"zonepath(: path \"/o\" caption \"Z 2\""}},
      {"zonepath( /o ) name \"Z\" end",
       {"zonepath(: path \" /o ) name \"Z\" end\" caption \"ath( /o ) name \"Z\" end\"; ! the "
        "mark )name\" is missing: the path runs to the end of the line, and the caption starts "
        "at the line's sixth character; ! the mark \"end is missing after the caption: it runs "
        "to the end of the line"}},
      {"color 40 33 36 37",
       {"color: background \"40\" frame \"33;40\" highlight \"36;40\" text \"37;40\""}},
      {"color 40 33",
       {"color: background \"40\" frame \"33;40\" highlight \";40\" text \";40\"; ! "
        "highlight: \"\" at its place is no two-digit code; ! text: \"\" at its "
        "place is no two-digit code"}},
      {"pointlist 2,/p", {"pointlist: zone 2 path \"/p\""}},
      {"pointlist 2 ,/p",
       {"pointlist: zone 0 path \"/p\"; ! zone: \" 2 \" is no number (no blank "
        "may follow it); taken as 0"}},
      {"pointlist /p",
       {"pointlist: zone 0 path \"/p\"; ! no \",\" after the zone: zone 0, the whole "
        "rest is the path"}},
      {"nodelist /n", {"nodelist: path \"/n\""}},
      {"pre_string \"* \"", {"pre_string: text \"* \""}},
      {"pre_string *",
       {"pre_string: text \"\"; ! its first and last characters are dropped: "
        "write the text in double quotes"}},
      {"pre_string \"abcdefghij\"",
       {"pre_string: text \"abcdefg\"; ! its first and last characters are dropped: write the "
        "text in double quotes; ! only the first 10 characters after the keyword count: \"ij\"\" "
        "is lost"}},
      {"max_size_node 500 kB", {"max_size_node: value 0; ! \"500 kB\" is no number; taken as 0"}},
      {"max_size_node 500", {"max_size_node: value 500"}},
      {"check_critical_days 9", {"check_critical_days: value 9"}},
      {"prom_file /p.prom", {"prom_file: path \"/p.prom\""}},
      {"run_as ftn", {"run_as: user \"ftn\""}},
      {"html_details yes", {"html_details: value yes"}},
      {"html_details true",
       {"html_details: value no; ! only \"yes\" turns it on: \"true\" is taken as no"}},
      {"zonepath(/o)name\"Z\"end zone 21", {"zonepath(: path \"/o\" caption \"Z\" zone 21"}},
      {"zonepath(/o)name\"Z\"end zone x",
       {"zonepath(: path \"/o\" caption \"Z\" zone 0; ! zone: \"x\" is no number; taken as 0"}},
      {"zonepath(/o)name\"Z\"end zone21",
       {"zonepath(: path \"/o\" caption \"Z\"; ! after \"end only \"zone\" and a number count: "
        "\"zone21\" is not read"}},
      // A keyword found anywhere takes the line too.
      {"log_file /var/mainzone/l",
       {"mainzone: zone 0; ! zone: \"/l\" is no number; taken as 0",
        "log_file: path \"/var/mainzone/l\""}},
  };
  for (const auto& c : cases) EXPECT_EQ(Readings(c.line), c.taken) << c.line;
}

TEST(TextToNumber, Cases) {
  struct Case {
    const char* text;
    int32_t value;
  };
  const Case cases[] = {
      {"", 0},
      {"   ", 0},
      {"42", 42},
      {"   42", 42},
      {"+42", 42},
      {"-42", -42},
      {"007", 7},
      {"-0", 0},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"2147483648", 0},
      {"+2147483648", 0},
      {"-2147483649", 0},
      {"99999999999999999999", 0},
      {"42 ", 0},
      {"4 2", 0},
      {"- 4", 0},
      {"12a", 0},
      {"\t5", 0},
      {"--1", 0},
      {"-", 0},
      {"+", 0},
      {"$", 0},
      {"-$", 0},
      {"$10", 16},
      {"$ff", 255},
      {"  $aBc", 0xABC},
      {"$7FFFFFFF", INT32_MAX},
      {"$80000000", INT32_MIN},
      {"$FFFFFFFF", -1},
      {"$000000010", 16},
      {"$100000000", 0},
      {"-$10", -16},
      {"+$10", 16},
      {"-$FFFFFFFF", 1},
      {"$1G", 0},
      {"$-1", 0},
      {"$10 ", 0},
      {"0x10", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, TextToNumber(c.text)) << "[" << c.text << "]";
}

TEST(TextToLimit, Cases) {
  struct Case {
    const char* text;
    int64_t value;
  };
  const Case cases[] = {
      {"", 0},
      {"42", 42},
      {"  -42", -42},
      {"2147483648", 2147483648LL},
      {"3000000000", 3000000000LL},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", INT64_MAX},
      {"99999999999999999999", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"-9223372036854775809", INT64_MIN},
      {"-99999999999999999999", INT64_MIN},
      {"12a", 0},
      {"99999999999999999999x", 0},
      {"42 ", 0},
      {"-", 0},
      {"$", 0},
      {"$ff", 255},
      {"$FFFFFFFF", 0xFFFFFFFFLL},
      {"$7FFFFFFFFFFFFFFF", INT64_MAX},
      {"$FFFFFFFFFFFFFFFF", -1},
      {"$10000000000000000", INT64_MAX},
      {"-$10", -16},
      {"$1G", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, TextToLimit(c.text)) << "[" << c.text << "]";
}

TEST(TrimBlanks, OnlyBlanksAreRemoved) {
  EXPECT_EQ("", TrimBlanks(""));
  EXPECT_EQ("", TrimBlanks("    "));
  EXPECT_EQ("a b", TrimBlanks("  a b  "));
  EXPECT_EQ("\ta\t", TrimBlanks(" \ta\t "));
}

TEST(ReadConfiguration, ProgressText) {
  struct Case {
    const char* what;
    int full_lines;
    bool first_stops_early;
    bool fiftieth_stops_early;
    std::string expected;
  };
  const Case cases[] = {
      {"no name lines", 0, false, false, ""},
      {"one name line", 1, false, false, "Loading ."},
      {"49 name lines", 49, false, false, "Loading ."},
      {"120 name lines: two more dots", 120, false, false, "Loading ..."},
      {"299 name lines", 299, false, false, "Loading ......"},
      {"300 name lines: seven dots in all", 300, false, false, "Loading ......."},
      {"400 name lines: still seven", 400, false, false, "Loading ......."},
      {"first line finished early: later dots still appear", 120, true, false, ".."},
      {"row 50 finished early writes no dot", 120, false, true, "Loading .."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryConsole console;
    CountingTiming timing;
    Settings settings;
    for (int row = 1; row <= c.full_lines; ++row) {
      bool early = (row == 1 && c.first_stops_early) || (row == 50 && c.fiftieth_stops_early);
      ApplyConfigurationLine(early ? "name 2:2" : "name 2:2/" + std::to_string(row) + ".0= N",
                             console, timing, &settings);
    }
    EXPECT_EQ(c.expected, console.Text());
    EXPECT_EQ(static_cast<size_t>(c.full_lines), settings.name_table.size());
  }
}

TEST(ReadConfiguration, EveryNodelistLineWaitsOneSecond) {
  TempDir dir;
  WriteFile(dir.Path("quorvel.cfg"),
            "nodelist /a\r\nname 2:2/2.0= x\r\n  nodelist /b\r\nNodelist /c\r\n"
            "   nodelist /d\r\n;nodelist /e\r\nmainzone 2\r\nnodelist 21,/f\r\n");
  MemoryConsole console;
  CountingTiming timing;
  Settings settings;
  ASSERT_TRUE(ReadConfiguration(dir.Path("quorvel.cfg"), console, timing, &settings).ok());
  EXPECT_EQ(3, timing.waits);
  EXPECT_EQ(3000, timing.waited_ms);
  EXPECT_EQ(0, timing.tones);
  EXPECT_EQ("/b", settings.nodelist);
  EXPECT_EQ((std::vector<NodelistRef>{{21, "/f"}}), settings.zone_nodelists);
}

TEST(ReadConfiguration, LineEndsCtrlZAndLongLines) {
  TempDir dir;
  // A line of 300 characters: only its first 255 are used, so the mainzone
  // standing after them is never seen.
  std::string long_line = "log_file " + std::string(246, 'a') + "mainzone 9";
  WriteFile(dir.Path("quorvel.cfg"),
            "nodelist /a\r\n" + long_line + "\npre_string \"xy\"\rmax_size_node 5\n\r" +
                "json_file /j\r\nmax_age 3\x1Amainzone 4\r\nmax_size_nonode 6\r\n");
  MemoryConsole console;
  CountingTiming timing;
  Settings settings;
  ASSERT_TRUE(ReadConfiguration(dir.Path("quorvel.cfg"), console, timing, &settings).ok());

  Settings expected;
  expected.nodelist = "/a";
  expected.log_file = std::string(246, 'a');
  expected.pre_string = "xy";
  expected.max_size_node = 5;
  expected.json_file = "/j";
  expected.max_age = 3;
  EXPECT_EQ(Describe(expected), Describe(settings));
}

TEST(ReadConfiguration, LastLineWithoutLineEnd) {
  TempDir dir;
  WriteFile(dir.Path("quorvel.cfg"), "mainzone 2\nmax_age 7");
  MemoryConsole console;
  CountingTiming timing;
  Settings settings;
  ASSERT_TRUE(ReadConfiguration(dir.Path("quorvel.cfg"), console, timing, &settings).ok());
  EXPECT_EQ(2, settings.mainzone);
  EXPECT_EQ(7, settings.max_age);
}

TEST(ReadConfiguration, MissingFileLeavesSettingsAlone) {
  TempDir dir;
  MemoryConsole console;
  CountingTiming timing;
  Settings settings;
  settings.mainzone = 7;
  ConfigurationResult r = ReadConfiguration(dir.Path("quorvel.cfg"), console, timing, &settings);
  EXPECT_EQ(ENOENT, r.open_error);
  EXPECT_EQ(0, r.read_error);
  Settings expected;
  expected.mainzone = 7;
  EXPECT_EQ(Describe(expected), Describe(settings));
  EXPECT_EQ("", console.Text());

  // A directory of that name is no configuration either.
  test::MakeDirs(dir.Path("cfgdir"));
  EXPECT_FALSE(ReadConfiguration(dir.Path("cfgdir"), console, timing, &settings).ok());
}

}  // namespace
}  // namespace quorvel
