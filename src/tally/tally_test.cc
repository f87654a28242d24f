// SPDX-License-Identifier: MIT
#include "tally/tally.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tally/pairwise.h"

namespace quorvel {
namespace {

Date D(uint16_t day, uint16_t month, uint16_t year) { return Date{day, month, year}; }

OutboundEntry E(uint16_t zone, uint16_t net, uint16_t node, uint16_t point, int64_t files,
                int64_t bytes, Date date = D(1, 1, 1998)) {
  OutboundEntry e;
  e.address = FidoAddress{zone, net, node, point};
  e.date = date;
  e.files = files;
  e.bytes = bytes;
  return e;
}

EntryTable Table(std::vector<OutboundEntry> entries) {
  EntryTable t;
  t.entries = std::move(entries);
  return t;
}

std::string Describe(const OutboundEntry& e) {
  return AddressString(e.address) + " " + std::to_string(e.date.day) + "." +
         std::to_string(e.date.month) + "." + std::to_string(e.date.year) +
         " files=" + std::to_string(e.files) + " bytes=" + std::to_string(e.bytes) +
         " waiting_since=" + std::to_string(e.waiting_since) + (e.locked ? " locked" : "");
}

std::string Describe(const EntryKinds& k) {
  return " kinds=" + std::to_string(k.kinds.netmail.files) + "/" +
         std::to_string(k.kinds.netmail.bytes) + "," + std::to_string(k.kinds.echomail.files) +
         "/" + std::to_string(k.kinds.echomail.bytes) + "," + std::to_string(k.kinds.files.files) +
         "/" + std::to_string(k.kinds.files.bytes) + "," + std::to_string(k.kinds.requests) +
         " flavours=" + std::to_string(k.flavour_letters);
}

std::string Describe(const EntryTable& t) {
  std::string s;
  for (size_t p = 0; p < t.size(); ++p) {
    s += "  " + std::to_string(p + 1) + ": " + Describe(t.entries[p]);
    if (p < t.kinds.size()) s += Describe(t.kinds[p]);
    s += "\n";
  }
  return s;
}

/// `t` with kinds beside its entries, each told apart from every other.
EntryTable WithKinds(EntryTable t) {
  t.with_kinds = true;
  for (size_t p = 0; p < t.size(); ++p) {
    t.kinds.Add();
    EntryKinds& k = t.kinds[p];
    const auto tag = static_cast<int64_t>(p + 1);
    k.kinds.netmail = {tag % 3, t.entries[p].bytes};
    k.kinds.echomail = {tag % 5, tag * 7};
    k.kinds.files = {tag % 2, tag * 11};
    k.kinds.requests = tag;
    k.flavour_letters = uint32_t{1} << (p % 26);
  }
  return t;
}

bool SameKinds(const EntryKinds& a, const EntryKinds& b) {
  auto same = [](const KindCount& x, const KindCount& y) {
    return x.files == y.files && x.bytes == y.bytes;
  };
  return same(a.kinds.netmail, b.kinds.netmail) && same(a.kinds.echomail, b.kinds.echomail) &&
         same(a.kinds.files, b.kinds.files) && a.kinds.requests == b.kinds.requests &&
         a.flavour_letters == b.flavour_letters;
}

bool SameEntry(const OutboundEntry& a, const OutboundEntry& b) {
  return a.address == b.address && a.date.day == b.date.day && a.date.month == b.date.month &&
         a.date.year == b.date.year && a.files == b.files && a.bytes == b.bytes &&
         a.waiting_since == b.waiting_since && a.locked == b.locked;
}

/// Empty when equal; else the first differing position (1-based) and both tables.
std::string Difference(const EntryTable& want, const EntryTable& got) {
  if (want.size() != got.size())
    return "size " + std::to_string(got.size()) + ", want " + std::to_string(want.size());
  if (want.kinds.size() != got.kinds.size())
    return "kinds " + std::to_string(got.kinds.size()) + ", want " +
           std::to_string(want.kinds.size());
  for (size_t p = 0; p < want.size(); ++p) {
    if (!SameEntry(want.entries[p], got.entries[p]) ||
        (p < want.kinds.size() && !SameKinds(want.kinds[p], got.kinds[p]))) {
      return "position " + std::to_string(p + 1) + " differs\nwant:\n" + Describe(want) + "got:\n" +
             Describe(got);
    }
  }
  return "";
}

// The examples hold for the literal passes as much as for the fast ones; each
// runs against both, so the reference itself is checked by hand-made tables.
struct Passes {
  const char* name;
  void (*merge)(EntryTable&);
  void (*order)(EntryTable&);
};

void PrintTo(const Passes& passes, std::ostream* os) { *os << passes.name; }

class TallyExamples : public testing::TestWithParam<Passes> {
 protected:
  void Merge(EntryTable& t) { GetParam().merge(t); }
  void Order(EntryTable& t) { GetParam().order(t); }
};

TEST_P(TallyExamples, EmptyTableAndSingleEntryStayAsTheyAre) {
  EntryTable empty;
  Merge(empty);
  Order(empty);
  EXPECT_EQ(empty.size(), 0u);

  EntryTable one = Table({E(2, 240, 5, 3, 4, 900, D(31, 12, 1997))});
  const EntryTable before = one;
  Merge(one);
  Order(one);
  EXPECT_EQ(Difference(before, one), "");
}

TEST_P(TallyExamples, FourEntriesOfTwoNets) {
  EntryTable t = Table(
      {E(2, 20, 2, 0, 1, 10), E(2, 10, 2, 0, 1, 20), E(2, 20, 2, 0, 1, 30), E(2, 20, 3, 0, 1, 40)});
  Merge(t);
  // The sums of 2:20/2 stand at its last position.
  EXPECT_EQ(Difference(Table({E(2, 20, 2, 0, 0, 0), E(2, 10, 2, 0, 1, 20), E(2, 20, 2, 0, 2, 40),
                              E(2, 20, 3, 0, 1, 40)}),
                       t),
            "");
  Order(t);
  // The merged 2:20/2 moves to position 1, the emptied one to position 3,
  // 2:20/3 to position 4; net 10 keeps position 2.
  EXPECT_EQ(Difference(Table({E(2, 20, 2, 0, 2, 40), E(2, 10, 2, 0, 1, 20), E(2, 20, 2, 0, 0, 0),
                              E(2, 20, 3, 0, 1, 40)}),
                       t),
            "");
}

TEST_P(TallyExamples, KindsGoWithTheSumsAndMoveWithTheirEntries) {
  const EntryTable input = WithKinds(Table({E(2, 20, 2, 0, 1, 10), E(2, 10, 2, 0, 1, 20),
                                            E(2, 20, 2, 0, 1, 30), E(2, 20, 3, 0, 1, 40)}));
  EntryKinds merged = input.kinds[0];
  AddKinds(merged, input.kinds[2]);
  EntryTable t = input;
  Merge(t);
  EXPECT_TRUE(SameKinds(t.kinds[0], EntryKinds())) << Describe(t);
  EXPECT_TRUE(SameKinds(t.kinds[1], input.kinds[1])) << Describe(t);
  EXPECT_TRUE(SameKinds(t.kinds[2], merged)) << Describe(t);
  EXPECT_TRUE(SameKinds(t.kinds[3], input.kinds[3])) << Describe(t);
  Order(t);
  // The merged 2:20/2 at position 1, the emptied one at 3.
  EXPECT_TRUE(SameKinds(t.kinds[0], merged)) << Describe(t);
  EXPECT_TRUE(SameKinds(t.kinds[1], input.kinds[1])) << Describe(t);
  EXPECT_TRUE(SameKinds(t.kinds[2], EntryKinds())) << Describe(t);
  EXPECT_TRUE(SameKinds(t.kinds[3], input.kinds[3])) << Describe(t);
}

TEST_P(TallyExamples, ItemsOfOneNodeAtTwoFiveSevenSumAtSeven) {
  // Flow file (3 files) at 2, packet at 5, request at 7; the earliest date
  // is the packet's, in the middle. Every member ends with that date.
  EntryTable t =
      Table({E(2, 1, 1, 0, 1, 5, D(9, 9, 1999)), E(2, 241, 10, 0, 3, 3000, D(10, 3, 1998)),
             E(2, 241, 11, 0, 1, 7, D(8, 8, 1999)), E(2, 241, 10, 1, 1, 9, D(7, 7, 1999)),
             E(2, 241, 10, 0, 1, 0, D(5, 1, 1998)), E(3, 241, 10, 0, 2, 11, D(6, 6, 1999)),
             E(2, 241, 10, 0, 1, 0, D(20, 2, 1998))});
  Merge(t);
  EXPECT_EQ(
      Difference(
          Table({E(2, 1, 1, 0, 1, 5, D(9, 9, 1999)), E(2, 241, 10, 0, 0, 0, D(5, 1, 1998)),
                 E(2, 241, 11, 0, 1, 7, D(8, 8, 1999)), E(2, 241, 10, 1, 1, 9, D(7, 7, 1999)),
                 E(2, 241, 10, 0, 0, 0, D(5, 1, 1998)), E(3, 241, 10, 0, 2, 11, D(6, 6, 1999)),
                 E(2, 241, 10, 0, 5, 3000, D(5, 1, 1998))}),
          t),
      "");
}

// A flow file that a tosser renewed stands beside an older packet: the row
// takes the packet's date, and the waiting age of the bundle that the flow
// file lists, older than both.
TEST_P(TallyExamples, MergedWaitingAgeIsTheOldestApartFromTheDate) {
  OutboundEntry flow = E(2, 241, 10, 0, 2, 3000, D(4, 1, 2027));
  flow.waiting_since = 1000;
  OutboundEntry packet = E(2, 241, 10, 0, 1, 500, D(2, 1, 2027));
  packet.waiting_since = 5000;
  OutboundEntry other = E(2, 241, 11, 0, 1, 7, D(1, 1, 2027));
  other.waiting_since = 900;
  EntryTable t = Table({flow, other, packet});
  Merge(t);
  EXPECT_EQ(t.entries[2].files, 3);
  EXPECT_EQ(t.entries[2].date.day, 2);
  EXPECT_EQ(t.entries[2].waiting_since, 1000);
  EXPECT_EQ(t.entries[1].waiting_since, 900);
}

TEST_P(TallyExamples, MergedDateIsTheEarliestWholeDate) {
  struct Case {
    Date first, second, merged;
  } cases[] = {
      {D(31, 1, 1998), D(1, 2, 1997), D(1, 2, 1997)},  // not 01.01.1997
      {D(1, 2, 1997), D(31, 1, 1998), D(1, 2, 1997)},
      {D(15, 3, 1998), D(1, 4, 1998), D(15, 3, 1998)},  // same year, month decides
      {D(2, 4, 1998), D(30, 3, 1998), D(30, 3, 1998)},
      {D(7, 6, 1998), D(6, 6, 1998), D(6, 6, 1998)},  // same month, day decides
      {D(6, 6, 1998), D(6, 6, 1998), D(6, 6, 1998)},
  };
  for (const Case& c : cases) {
    EntryTable t = Table({E(2, 5, 6, 0, 1, 100, c.first), E(2, 5, 6, 0, 1, 200, c.second)});
    Merge(t);
    EXPECT_EQ(
        Difference(Table({E(2, 5, 6, 0, 0, 0, c.merged), E(2, 5, 6, 0, 2, 300, c.merged)}), t), "")
        << Describe(E(0, 0, 0, 0, 0, 0, c.first)) << " with "
        << Describe(E(0, 0, 0, 0, 0, 0, c.second));
  }
}

TEST_P(TallyExamples, PointsAscendWithinTheNode) {
  EntryTable t = Table({E(2, 5, 6, 0, 1, 10), E(2, 5, 6, 2, 1, 20), E(2, 5, 6, 1, 1, 30)});
  Order(t);
  EXPECT_EQ(
      Difference(Table({E(2, 5, 6, 0, 1, 10), E(2, 5, 6, 1, 1, 30), E(2, 5, 6, 2, 1, 20)}), t), "");
}

TEST_P(TallyExamples, NodesAndPointsOrderAsUnsignedValues) {
  EntryTable t = Table({E(2, 5, 65535, 0, 1, 10), E(2, 5, 1, 0, 1, 20), E(2, 5, 1, 65535, 1, 30),
                        E(2, 5, 1, 1, 1, 40), E(2, 5, 32768, 0, 1, 50)});
  Order(t);
  EXPECT_EQ(Difference(Table({E(2, 5, 1, 0, 1, 20), E(2, 5, 1, 1, 1, 40), E(2, 5, 1, 65535, 1, 30),
                              E(2, 5, 32768, 0, 1, 50), E(2, 5, 65535, 0, 1, 10)}),
                       t),
            "");
}

TEST_P(TallyExamples, UnsetAddressesMergeOnlyWithOneAnother) {
  // 0:0/0.0 entries come from flow files that list nothing.
  EntryTable t =
      Table({E(0, 0, 0, 0, 0, 0, D(3, 3, 1998)), E(1, 0, 0, 0, 1, 10), E(0, 1, 0, 0, 1, 20),
             E(0, 0, 1, 0, 1, 30), E(0, 0, 0, 1, 1, 40), E(0, 0, 0, 0, 0, 0, D(2, 2, 1998))});
  Merge(t);
  EXPECT_EQ(Difference(Table({E(0, 0, 0, 0, 0, 0, D(2, 2, 1998)), E(1, 0, 0, 0, 1, 10),
                              E(0, 1, 0, 0, 1, 20), E(0, 0, 1, 0, 1, 30), E(0, 0, 0, 1, 1, 40),
                              E(0, 0, 0, 0, 0, 0, D(2, 2, 1998))}),
                       t),
            "");
}

TEST_P(TallyExamples, EntriesWithOneNodeKeepTheOrderTheExchangesGive) {
  // Node 3 entries a, b, c (told apart by their files) around a node 1.
  // Round 3 takes node 1 to the front and moves a behind b; c then joins
  // the end. A stable sort would give a, b, c instead.
  EntryTable t =
      Table({E(2, 5, 3, 0, 1, 0), E(2, 5, 3, 0, 2, 0), E(2, 5, 1, 0, 9, 0), E(2, 5, 3, 0, 3, 0)});
  Order(t);
  EXPECT_EQ(Difference(Table({E(2, 5, 1, 0, 9, 0), E(2, 5, 3, 0, 2, 0), E(2, 5, 3, 0, 1, 0),
                              E(2, 5, 3, 0, 3, 0)}),
                       t),
            "");
}

INSTANTIATE_TEST_SUITE_P(
    Both, TallyExamples,
    testing::Values(Passes{"Fast", MergeEntries, OrderEntries},
                    Passes{"Pairwise", MergeEntriesPairwise, OrderEntriesPairwise}),
    [](const testing::TestParamInfo<Passes>& info) { return std::string(info.param.name); });

/// Random tables with few distinct addresses, so that addresses repeat,
/// nets interleave, and runs of one key get rotated many times. Each entry
/// carries a tag in its address text, so a wrong exchange of two entries
/// that look alike shows too.
EntryTable RandomTable(std::mt19937& rng, size_t size, int nets, int nodes, int points) {
  auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  static const uint16_t kNodes[] = {0, 1, 2, 3, 7, 10, 255, 256, 32767, 32768, 65534, 65535};
  static const uint16_t kPoints[] = {0, 1, 2, 3, 65535};
  std::vector<OutboundEntry> entries;
  for (size_t k = 0; k < size; ++k) {
    OutboundEntry e;
    if (pick(12) != 0) {
      const int net = pick(nets);
      e.address.zone = static_cast<uint16_t>(1 + net % 2);
      e.address.net = static_cast<uint16_t>(net == 0 ? 65535 : 100 + net);
      // More nodes than the list holds: spread like a net's node numbers.
      e.address.node =
          nodes <= 12 ? kNodes[pick(nodes)] : static_cast<uint16_t>(1 + 7 * pick(nodes));
      e.address.point = pick(3) == 0 ? kPoints[pick(points)] : 0;
    }  // else 0:0/0.0
    if (pick(3) == 0)
      e.date = D(1, 1, 1998);  // a common date, so equal dates occur
    else
      e.date = D(static_cast<uint16_t>(1 + pick(31)), static_cast<uint16_t>(1 + pick(12)),
                 static_cast<uint16_t>(1995 + pick(5)));
    e.files = pick(4);
    e.bytes = pick(4) == 0 ? 0 : 1 + pick(1000000);
    // Apart from the date: a flow file's own date is newer than its files'.
    if (pick(5) != 0) e.waiting_since = 800000000 + pick(100000000);
    // A flow file that could not be read (the live view) marks its entry.
    e.locked = pick(8) == 0;
    entries.push_back(e);
  }
  return Table(std::move(entries));
}

/// Merging alone, ordering alone, and both in turn, fast against literal.
std::string CompareTables(const EntryTable& input) {
  EntryTable want = input, got = input;
  MergeEntriesPairwise(want);
  MergeEntries(got);
  std::string diff = Difference(want, got);
  if (!diff.empty()) return "merge: " + diff;

  EntryTable want_order = input, got_order = input;
  OrderEntriesPairwise(want_order);
  OrderEntries(got_order);
  diff = Difference(want_order, got_order);
  if (!diff.empty()) return "order: " + diff;

  OrderEntriesPairwise(want);
  OrderEntries(got);
  diff = Difference(want, got);
  if (!diff.empty()) return "merge and order: " + diff;
  return "";
}

/// As CompareTables, without kinds and with them.
std::string CompareWithPairwise(const EntryTable& input) {
  const std::string diff = CompareTables(input);
  return diff.empty() ? CompareTables(WithKinds(input)) : diff;
}

TEST(TallyAgainstPairwise, ManySmallTables) {
  const uint32_t seed = 19980131;
  std::mt19937 rng(seed);
  for (int round = 0; round < 12000; ++round) {
    const size_t size = std::uniform_int_distribution<size_t>(0, 60)(rng);
    const int nets = std::uniform_int_distribution<int>(1, 4)(rng);
    const int nodes = std::uniform_int_distribution<int>(1, 12)(rng);
    const int points = std::uniform_int_distribution<int>(1, 5)(rng);
    const EntryTable input = RandomTable(rng, size, nets, nodes, points);
    const std::string diff = CompareWithPairwise(input);
    ASSERT_EQ(diff, "") << "seed " << seed << ", table " << round << ", input:\n"
                        << Describe(input);
  }
}

TEST(TallyAgainstPairwise, LargeTablesWithLongRuns) {
  // Hundreds of entries on a handful of nodes: runs long enough that the
  // rotations between arrivals wrap round a run several times.
  const uint32_t seed = 19970201;
  std::mt19937 rng(seed);
  for (int round = 0; round < 24; ++round) {
    const size_t size = std::uniform_int_distribution<size_t>(100, 1200)(rng);
    const int nets = std::uniform_int_distribution<int>(1, 2)(rng);
    const int nodes = std::uniform_int_distribution<int>(2, 12)(rng);
    const EntryTable input = RandomTable(rng, size, nets, nodes, 5);
    const std::string diff = CompareWithPairwise(input);
    ASSERT_EQ(diff, "") << "seed " << seed << ", table " << round << ", input:\n"
                        << Describe(input);
  }
}

TEST(TallyAgainstPairwise, NetsOfManyNodesWithAFewItemsEach) {
  // A hub's nets: a hundred nodes or more in the listing's order, each
  // with one to a few items, so that most runs of one key are short.
  const uint32_t seed = 20261225;
  std::mt19937 rng(seed);
  for (int round = 0; round < 300; ++round) {
    const size_t size = std::uniform_int_distribution<size_t>(20, 400)(rng);
    const int nets = std::uniform_int_distribution<int>(1, 3)(rng);
    const int nodes = std::uniform_int_distribution<int>(13, 150)(rng);
    const EntryTable input = RandomTable(rng, size, nets, nodes, 5);
    const std::string diff = CompareWithPairwise(input);
    ASSERT_EQ(diff, "") << "seed " << seed << ", table " << round << ", input:\n"
                        << Describe(input);
  }
}

}  // namespace
}  // namespace quorvel
