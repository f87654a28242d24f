// SPDX-License-Identifier: MIT
// The run-wide searches against the plain ones: on random lists with every
// kind of line, and on the real nodelist, both must give the same names.
#include "names/name_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <tuple>

#include "base/address_set.h"
#include "names/list_scan.h"
#include "names/list_test_support.h"
#include "names/name_sources.h"
#include "support/fixture.h"
#include "support/memory_console.h"

namespace quorvel {
namespace {

using test::OpenCounter;

struct Random {
  explicit Random(unsigned seed) : engine(seed) {}
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine); }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[Below(static_cast<int>(items.size()))];
  }
  std::mt19937 engine;
};

// Mostly small numbers, so that systems repeat; now and then text that
// reads as another number or as none.
std::string Number(Random& r) {
  static const std::vector<std::string> odd = {"", "x", " 2", "2 ", "-1", "65538", "$3", "+1", "0"};
  return r.Below(5) == 0 ? r.Pick(odd) : std::to_string(r.Below(5));
}

std::string Name(Random& r) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_.- ";
  std::string name;
  int length = r.Below(8) == 0 ? 30 + r.Below(20) : r.Below(16);
  for (int i = 0; i < length; ++i) name += letters[r.Below(sizeof letters - 1)];
  return name;
}

std::string LineEnd(Random& r) {
  static const std::vector<std::string> ends = {"\r\n", "\r\n", "\n", "\r"};
  return r.Pick(ends);
}

std::string RandomNodelist(Random& r) {
  static const std::vector<std::string> kinds = {
      "Zone", "Region", "Host", "Hub", "Pvt", "Hold", "Down", "", "", "", "Boss", "Zonex", "zone"};
  std::string text;
  int lines = r.Below(120);
  for (int i = 0; i < lines; ++i) {
    switch (r.Below(12)) {
      case 0: text += ";S " + Name(r); break;
      case 1: break;  // an empty line
      case 2:
        text += r.Pick(kinds);  // a line without a comma
        break;
      case 3:
        text += r.Pick(kinds) + "," + Number(r);  // no third field
        break;
      case 4:
        text.append(",").append(Number(r)).append(",").append(300, 'L');  // cut at 255 characters
        break;
      default:
        text += r.Pick(kinds) + "," + Number(r) + "," + Name(r) + ",Place,Sysop,-Unpublished-,300";
    }
    text += LineEnd(r);
  }
  if (r.Below(6) == 0) text += "\x1a,1,After_The_End\r\n";
  return text;
}

std::string RandomPointlist(Random& r) {
  std::string text;
  int lines = r.Below(40);
  for (int i = 0; i < lines; ++i) {
    std::string net = Number(r), node = Number(r), point = Number(r);
    switch (r.Below(14)) {
      case 0: text += "Host,Net," + net + "/" + node + ",Place,Host_Op"; break;
      case 1:
        text += "Host,Net," + node;  // no "/"
        break;
      case 2: text += "Boss,2:" + net + "/" + node; break;
      case 3: text += "Boss," + net + "/" + node + "@fidonet"; break;
      case 4: text += "Hold," + point + ",Held,Place," + Name(r); break;
      case 5: text += "Pvt," + point + ",Private,Place," + Name(r); break;
      case 6: text += ";S Boss,2:1/1"; break;
      case 7: text += "H," + net + "/" + node; break;
      case 8:
        text += "," + point;  // a point line without its fields
        break;
      case 9: break;
      default: text += "," + point + ",System,Place," + Name(r) + ",-Unpublished-,300,MO";
    }
    text += LineEnd(r);
  }
  return text;
}

std::vector<FidoAddress> AllAddresses(const std::vector<uint16_t>& zones,
                                      const std::vector<uint16_t>& numbers,
                                      const std::vector<uint16_t>& points, Random& r) {
  std::vector<FidoAddress> addresses;
  for (uint16_t zone : zones)
    for (uint16_t net : numbers)
      for (uint16_t node : numbers)
        for (uint16_t point : points) addresses.push_back({zone, net, node, point});
  std::shuffle(addresses.begin(), addresses.end(), r.engine);
  return addresses;
}

std::string Label(const FidoAddress& a) { return AddressString(a); }

/// A random part of `addresses`, as an outbound holds some of the systems
/// a list names: from none of them to all.
AddressSet SomeOf(const std::vector<FidoAddress>& addresses, Random& r) {
  const int percent = r.Pick(std::vector<int>{0, 10, 50, 90, 100});
  std::vector<FidoAddress> some;
  for (const FidoAddress& a : addresses)
    if (r.Below(100) < percent) some.push_back(a);
  return AddressSet(some);
}

const std::vector<std::string> kPrefixes = {"", "* ", "[NL] ", "0123456789"};

TEST(ListIndexTest, NodelistIndexAgreesWithTheScanOnRandomLists) {
  test::TempDir dir;
  MemoryConsole console;
  Random r(122);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string path = dir.Path("NODELIST." + std::to_string(round));
    test::WriteFile(path, RandomNodelist(r));
    Settings settings;
    settings.nodelist = path;
    settings.pre_string = r.Pick(kPrefixes);
    OpenCounter counter;
    Warnings warnings = Warnings::Kept(console);
    const std::vector<FidoAddress> addresses =
        AllAddresses({0, 1, 2, 3, 4, 65535}, {0, 1, 2, 3, 4, 65535}, {0, 0, 0, 1}, r);
    const AddressSet held = SomeOf(addresses, r);
    NameSources sources(settings, held, console, warnings, counter.opener());
    for (const FidoAddress& a : addresses) {
      std::optional<std::string> expected =
          held.Contains(a) ? NodelistNameByScan(settings, a) : std::nullopt;
      ASSERT_EQ(NodelistName(sources, a), expected) << Label(a);
    }
    EXPECT_EQ(counter.total(), 1);
  }
}

TEST(ListIndexTest, PointlistIndexAgreesWithTheScanOnRandomLists) {
  test::TempDir dir;
  MemoryConsole console;
  Random r(2014);
  int found = 0;
  for (int round = 0; round < 80; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Settings settings;
    settings.pre_string = r.Pick(kPrefixes);
    int lists = r.Below(5);
    for (int i = 0; i < lists; ++i) {
      std::string path =
          dir.Path("P" + std::to_string(round).append("_").append(std::to_string(i)));
      switch (r.Below(12)) {
        case 0: break;  // missing
        case 1: path.clear(); break;
        case 2: test::WriteFile(path, r.Below(2) ? "" : "\x1a;S after the end\r\n"); break;
        default: test::WriteFile(path, RandomPointlist(r));
      }
      settings.pointlists.push_back({static_cast<uint16_t>(1 + r.Below(3)), path});
    }
    OpenCounter counter;
    Warnings warnings = Warnings::Kept(console);
    const std::vector<FidoAddress> addresses =
        AllAddresses({1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}, r);
    const AddressSet held = SomeOf(addresses, r);
    NameSources sources(settings, held, console, warnings, counter.opener());
    for (const FidoAddress& a : addresses) {
      std::optional<std::string> scanned = PointlistNameByScan(settings, console, a);
      std::optional<std::string> expected = held.Contains(a) ? scanned : std::nullopt;
      ASSERT_EQ(PointlistName(sources, a), expected) << Label(a);
      found += expected.has_value();
    }
    for (const auto& [path, count] : counter.opens) EXPECT_EQ(count, 1) << path;
  }
  EXPECT_GT(found, 50);  // the random lists do name held points
}

// Every system of the real nodelist, and addresses next to them that it
// may not hold.
TEST(ListIndexTest, NodelistIndexAgreesWithTheScanOnTheRealList) {
  Settings settings;
  settings.nodelist = test::TestData("nodelist.122");
  std::set<std::tuple<uint16_t, uint16_t, uint16_t>> systems;
  {
    LineReader reader;
    ASSERT_TRUE(reader.Open(settings.nodelist).ok());
    NodelistPosition position;
    std::string line;
    while (reader.ReadLine(&line)) {
      if (ApplyNodelistLine(line, &position)) {
        systems.insert({position.zone, position.net, position.node});
      }
    }
  }
  ASSERT_GT(systems.size(), 2600u);
  std::vector<FidoAddress> addresses, held;
  size_t count = 0;
  for (const auto& [zone, net, node] : systems) {
    const FidoAddress system{zone, net, node, 0};
    addresses.push_back(system);
    held.push_back(system);
    // Every eighth system also gives two neighbours, mostly absent ones;
    // every sixteenth's are held as well.
    if (count % 8 == 0) {
      const FidoAddress neighbours[] = {{zone, net, static_cast<uint16_t>(node + 1), 0},
                                        {static_cast<uint16_t>(zone + 4), net, node, 0}};
      addresses.insert(addresses.end(), std::begin(neighbours), std::end(neighbours));
      if (count % 16 == 0) held.insert(held.end(), std::begin(neighbours), std::end(neighbours));
    }
    ++count;
  }
  const AddressSet held_set(held);
  MemoryConsole console;
  Warnings warnings = Warnings::Kept(console);
  NameSources sources(settings, held_set, console, warnings);
  int named = 0;
  for (const FidoAddress& a : addresses) {
    std::optional<std::string> expected =
        held_set.Contains(a) ? NodelistNameByScan(settings, a) : std::nullopt;
    ASSERT_EQ(NodelistName(sources, a), expected) << Label(a);
    named += expected.has_value();
  }
  EXPECT_GE(named, static_cast<int>(systems.size()));
  EXPECT_LT(named, static_cast<int>(addresses.size()));
}

TEST(ListIndexTest, LargeNodelistStaysSmall) {
  // 40,001 systems: the zone and 200 nets of 200 nodes, names of about 20
  // characters.
  test::TempDir dir;
  std::string text = "Zone,2,Zone_Two,Place,Op\r\n";
  for (int net = 100; net < 300; ++net) {
    text +=
        "Host," + std::to_string(net) + ",Host_Name_Of_Net_" + std::to_string(net) + ",P,Op\r\n";
    for (int node = 1; node < 200; ++node) {
      text.append(",").append(std::to_string(node));
      text += ",System_Name_" + std::to_string(net * 1000 + node) +
              ",Some_Place,Some_Sysop,49-0-0,9600,CM,XA\r\n";
    }
  }
  test::WriteFile(dir.Path("NODELIST.BIG"), text);
  Settings settings;
  settings.nodelist = dir.Path("NODELIST.BIG");
  MemoryConsole console;
  Warnings warnings = Warnings::Kept(console);
  std::vector<FidoAddress> every_system = {{2, 2, 0, 0}};
  for (uint16_t net = 100; net < 300; ++net)
    for (uint16_t node = 0; node < 200; ++node) every_system.push_back({2, net, node, 0});
  NameSources sources(settings, AddressSet(every_system), console, warnings);
  EXPECT_EQ(NodelistName(sources, {2, 299, 199, 0}), test::Column("System_Name_299199"));
  EXPECT_EQ(NodelistName(sources, {2, 117, 0, 0}), test::Column("Host_Name_Of_Net_117"));
  ASSERT_NE(sources.nodelist_index(), nullptr);
  EXPECT_EQ(sources.nodelist_index()->names.size(), 40001u);
  EXPECT_LT(sources.nodelist_index()->names.MemoryBytes(), 40001u * 40);

  // An outbound that holds a few of them keeps a few names.
  NameSources few(settings, AddressSet({{2, 299, 199, 0}, {2, 117, 0, 0}, {2, 117, 5, 7}}), console,
                  warnings);
  EXPECT_EQ(NodelistName(few, {2, 299, 199, 0}), test::Column("System_Name_299199"));
  EXPECT_EQ(NodelistName(few, {2, 117, 0, 0}), test::Column("Host_Name_Of_Net_117"));
  EXPECT_FALSE(NodelistName(few, {2, 117, 5, 0}).has_value());
  ASSERT_NE(few.nodelist_index(), nullptr);
  EXPECT_EQ(few.nodelist_index()->names.size(), 2u);
  EXPECT_LT(few.nodelist_index()->names.MemoryBytes(), 100000u);
}

// The slots find the first of each key, as std::lower_bound does, and
// nothing for a key between or beyond them: on random keys with repeats,
// from none to more than a table of sixteen slots holds.
TEST(KeySlotsTest, FindTheFirstOfEachKey) {
  std::mt19937 rng(31);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint64_t> keys(rng() % 70);
    for (uint64_t& k : keys) k = round % 2 ? rng() % 100 : (rng() % 100) << 32;
    std::sort(keys.begin(), keys.end());
    auto key_at = [&](size_t i) { return keys[i]; };
    KeySlots slots;
    slots.Build(keys.size(), key_at);
    for (uint64_t n = 0; n < 104; ++n) {
      const uint64_t key = round % 2 ? n : n << 32;
      const auto first = std::lower_bound(keys.begin(), keys.end(), key);
      const size_t expected = first != keys.end() && *first == key
                                  ? static_cast<size_t>(first - keys.begin())
                                  : keys.size();
      ASSERT_EQ(slots.Find(key, keys.size(), key_at), expected)
          << "round " << round << ", key " << key;
    }
  }
}

TEST(NameIndexTest, KeepsFirstOrLastRowOfAKey) {
  NameIndex first, last;
  for (NameIndex* index : {&first, &last}) {
    index->Add(7, "one", 31);
    index->Add(3, "three", 31);
    index->Add(7, "two", 31);
  }
  first.Seal(NameIndex::Keep::kFirst);
  last.Seal(NameIndex::Keep::kLast);
  EXPECT_EQ(first.Find(7), "one");
  EXPECT_EQ(last.Find(7), "two");
  EXPECT_EQ(first.Find(3), "three");
  EXPECT_FALSE(first.Find(4).has_value());

  // Rows added after a Seal come after the sealed ones.
  first.Add(7, "later", 31);
  first.Add(4, "four_is_cut", 4);
  first.Seal(NameIndex::Keep::kFirst);
  EXPECT_EQ(first.Find(7), "one");
  EXPECT_EQ(first.Find(4), "four");
}

}  // namespace
}  // namespace quorvel
