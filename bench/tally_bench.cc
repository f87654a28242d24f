// SPDX-License-Identifier: MIT
// Merging and ordering a zone area's table: the O(n log n) passes on large
// tables, and the literal pairwise passes on a small one for comparison.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "outbound/entry.h"
#include "tally/pairwise.h"
#include "tally/tally.h"

namespace quorvel {
namespace {

/// `size` entries spread over `nets` nets of zone 2, nodes and points drawn
/// from small ranges so that addresses repeat and nodes carry points.
EntryTable MakeTable(size_t size, int nets, int nodes, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> net(0, nets - 1), node(0, nodes - 1), point(0, 7), pick(0, 3),
      day(1, 28), month(1, 12), year(1995, 1999), bytes(0, 100000);
  EntryTable table;
  for (size_t k = 0; k < size; ++k) {
    OutboundEntry& e = table.Append();
    e.address.zone = 2;
    e.address.net = static_cast<uint16_t>(100 + net(rng));
    e.address.node = static_cast<uint16_t>(node(rng));
    e.address.point = pick(rng) == 0 ? static_cast<uint16_t>(point(rng)) : 0;
    e.date = Date{static_cast<uint16_t>(day(rng)), static_cast<uint16_t>(month(rng)),
                  static_cast<uint16_t>(year(rng))};
    e.files = 1 + pick(rng);
    e.bytes = bytes(rng);
  }
  return table;
}

void RunFast(benchmark::State& state, const EntryTable& input) {
  for (auto _ : state) {
    state.PauseTiming();
    EntryTable table = input;
    state.ResumeTiming();
    MergeEntries(table);
    OrderEntries(table);
    benchmark::DoNotOptimize(table.entries.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}

void BM_Tally_100k_In500Nets(benchmark::State& state) {
  RunFast(state, MakeTable(100000, 500, 400, 1));
}
BENCHMARK(BM_Tally_100k_In500Nets)->Unit(benchmark::kMillisecond);

void BM_Tally_100k_InOneNet(benchmark::State& state) {
  RunFast(state, MakeTable(100000, 1, 20000, 2));
}
BENCHMARK(BM_Tally_100k_InOneNet)->Unit(benchmark::kMillisecond);

// Few nodes: long runs of one node that are rotated over and over.
void BM_Tally_100k_InOneNetFewNodes(benchmark::State& state) {
  RunFast(state, MakeTable(100000, 1, 50, 3));
}
BENCHMARK(BM_Tally_100k_InOneNetFewNodes)->Unit(benchmark::kMillisecond);

void BM_Tally_2000_InOneNet(benchmark::State& state) { RunFast(state, MakeTable(2000, 1, 400, 4)); }
BENCHMARK(BM_Tally_2000_InOneNet)->Unit(benchmark::kMillisecond);

void BM_TallyPairwise_2000_InOneNet(benchmark::State& state) {
  const EntryTable input = MakeTable(2000, 1, 400, 4);
  for (auto _ : state) {
    state.PauseTiming();
    EntryTable table = input;
    state.ResumeTiming();
    MergeEntriesPairwise(table);
    OrderEntriesPairwise(table);
    benchmark::DoNotOptimize(table.entries.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}
BENCHMARK(BM_TallyPairwise_2000_InOneNet)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvel
