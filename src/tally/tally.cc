// SPDX-License-Identifier: MIT
#include "tally/tally.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// The passes over every ordered pair (i, j) (pairwise.cc) fix the table; the
// code here reaches the same table without visiting the pairs.
//
// Merging. Addresses never move, so each address's positions p1 < ... < pm
// form a group on their own. In p1's round every pj (in order) takes the
// earlier of its date and p1's, and p1 collects all sums: p1 then holds the
// earliest date of the group, pj the earliest of p1..pj. In p2's round the
// pair (p2, p1) comes first and gives p2 the earliest date, which every later
// pair then hands to the member it meets; the sums move from p1 to p2. Each
// later round moves the sums one member on. So with two members or more,
// every member ends with the group's earliest date, the last member with all
// the sums and the others with none; a lone entry stays as it is.
//
// Ordering. An exchange in the node pass needs the same zone and net, so the
// net of every position stays; the positions of one net form a subsequence
// whose pairs are visited in their own (i, j) order, untouched by the other
// nets' exchanges. The same holds for one node in the point pass. Each
// subsequence thus goes through the double loop "for i, for j: if
// key(i) < key(j) exchange" on its own (ExchangeOrder):
// - Round 1 carries the running maximum: the first position ends with the
//   first entry of the largest key, and each entry that raised the maximum
//   leaves the previous holder behind in its place.
// - Before round i (i >= 2) positions 1..i-1 are in ascending order and end
//   with the largest key; positions i.. are as round 1 left them. Round i
//   takes entry x from position i into the sorted part: the pairs with the
//   entries of keys up to x's exchange nothing; at the first entry of each
//   larger key, position i hands over what it carries and picks that entry
//   up, and the last one picked (of the largest key) lands at position i.
//   Later pairs exchange nothing. So x goes behind the entries of its own
//   key, and every run of entries with a larger key moves its first entry
//   to its end.
// So the result ascends by key, and the entries of one key are a queue that
// receives its members in round order (appended at its end) and is rotated
// by one for each later round whose entry has a smaller key. The rotations
// between two arrivals are counted with a tree over the keys; the queue is
// kept as a list with a front index, where appending means inserting just
// before the front, and the lists are rebuilt from the insertion indices in
// reverse with a tree over the slots.

namespace quorvel {

bool EarlierDate(const Date& a, const Date& b) {
  if (a.year != b.year) return a.year < b.year;
  if (a.month != b.month) return a.month < b.month;
  return a.day < b.day;
}

namespace {

/// Counts over positions 0..size-1 (a Fenwick tree).
struct CountTree {
  explicit CountTree(size_t size) : sums(size + 1, 0) {}

  /// Every position starts with a count of 1.
  void FillOnes() {
    const size_t n = sums.size() - 1;
    for (size_t k = 1; k <= n; ++k) {
      sums[k] += 1;
      const size_t parent = k + (k & (~k + 1));
      if (parent <= n) sums[parent] += sums[k];
    }
  }

  void Add(size_t position, int64_t delta) {
    for (size_t k = position + 1; k < sums.size(); k += k & (~k + 1)) sums[k] += delta;
  }

  /// Sum of the counts at positions before `position`.
  int64_t CountBefore(size_t position) const {
    int64_t total = 0;
    for (size_t k = position; k > 0; k -= k & (~k + 1)) total += sums[k];
    return total;
  }

  /// The position at which the counts so far exceed `rank` (counts 0/1:
  /// the rank-th occupied position, from 0).
  size_t FindByRank(int64_t rank) const {
    const size_t n = sums.size() - 1;
    size_t step = 1;
    while (step * 2 <= n) step *= 2;
    size_t position = 0;
    for (; step > 0; step /= 2) {
      if (position + step <= n && sums[position + step] <= rank) {
        position += step;
        rank -= sums[position];
      }
    }
    return position;
  }

  std::vector<int64_t> sums;
};

/// Working storage of the ordering, kept across its groups so that a
/// table of many small nets and nodes costs no allocation per group.
struct Scratch {
  std::vector<uint64_t> keys;
  std::vector<uint32_t> order, sorted;
  std::vector<size_t> arrival, rank, size, front, start, inserted_at, result;
  std::vector<uint32_t> by_key, by_key_other;
  std::vector<int64_t> smaller_seen;
  std::vector<size_t> positions;
  std::vector<uint16_t> group_keys;
  std::vector<OutboundEntry> moved;
  std::vector<EntryKinds> moved_kinds;
};

/// The positions 0..n-1 of `keys` ordered by key, equal keys in position
/// order, into `scratch.order`: a stable radix sort over only the bytes in
/// which the keys differ (in one zone area the zone and most of the net
/// are the same everywhere), so no generic sort of pairs is needed.
void OrderByKey(Scratch& scratch) {
  const std::vector<uint64_t>& keys = scratch.keys;
  const size_t n = keys.size();
  std::vector<uint32_t>& order = scratch.order;
  order.resize(n);
  for (size_t p = 0; p < n; ++p) order[p] = static_cast<uint32_t>(p);
  if (n < 2) return;
  uint64_t differ = 0;
  for (size_t p = 1; p < n; ++p) differ |= keys[p] ^ keys[0];
  std::vector<uint32_t>& other = scratch.sorted;
  other.resize(n);
  for (int shift = 0; shift < 64; shift += 8) {
    if (((differ >> shift) & 0xFF) == 0) continue;
    size_t count[257] = {};
    for (size_t p = 0; p < n; ++p) ++count[((keys[p] >> shift) & 0xFF) + 1];
    for (size_t d = 1; d < 257; ++d) count[d] += count[d - 1];
    for (size_t k = 0; k < n; ++k) {
      const uint32_t p = order[k];
      other[count[(keys[p] >> shift) & 0xFF]++] = p;
    }
    order.swap(other);
  }
}

/// The literal double loop "for i, for j: if key(i) < key(j) exchange" on
/// a short subsequence, into `scratch.result`: cheaper than the counting
/// below for the few entries of one node.
void ExchangeLiterally(const std::vector<uint16_t>& keys, Scratch& scratch) {
  const size_t m = keys.size();
  std::vector<size_t>& order = scratch.result;
  order.resize(m);
  for (size_t k = 0; k < m; ++k) order[k] = k;
  for (size_t i = 0; i < m; ++i) {
    for (size_t j = 0; j < m; ++j) {
      if (keys[order[i]] < keys[order[j]]) std::swap(order[i], order[j]);
    }
  }
}

constexpr size_t kLiteralLimit = 16;
/// Up to this many entries of one key, an arrival is put in its queue by
/// moving the ones behind it; longer queues count their slots in a tree.
constexpr size_t kShortRun = 32;

/// For a subsequence with the given keys, the index (into `keys`) of the
/// entry that each of its positions holds after the double loop, into
/// `scratch.result`.
void ExchangeOrder(const std::vector<uint16_t>& keys, Scratch& scratch) {
  const size_t m = keys.size();
  if (m <= kLiteralLimit) return ExchangeLiterally(keys, scratch);
  std::vector<size_t>& arrival = scratch.arrival;
  arrival.resize(m);
  for (size_t k = 0; k < m; ++k) arrival[k] = k;

  // Round 1, literally.
  for (size_t j = 1; j < m; ++j) {
    if (keys[arrival[0]] < keys[arrival[j]]) std::swap(arrival[0], arrival[j]);
  }

  // Each entry's rank among the distinct keys, ascending: the arrivals
  // ordered by key (a stable counting sort over the key's two bytes, no
  // comparisons), ranks handed out in a pass.
  std::vector<uint32_t>& by_key = scratch.by_key;
  std::vector<uint32_t>& other = scratch.by_key_other;
  by_key.resize(m);
  other.resize(m);
  for (size_t t = 0; t < m; ++t) by_key[t] = static_cast<uint32_t>(t);
  auto key_of = [&](uint32_t t) { return keys[arrival[t]]; };
  for (int shift = 0; shift < 16; shift += 8) {
    size_t count[257] = {};
    for (size_t t = 0; t < m; ++t)
      ++count[((key_of(static_cast<uint32_t>(t)) >> shift) & 0xFF) + 1];
    for (size_t d = 1; d < 257; ++d) count[d] += count[d - 1];
    for (size_t k = 0; k < m; ++k) other[count[(key_of(by_key[k]) >> shift) & 0xFF]++] = by_key[k];
    by_key.swap(other);
  }
  std::vector<size_t>& rank = scratch.rank;  // by arrival
  rank.resize(m);
  size_t runs = 0;
  for (size_t k = 0; k < m; ++k) {
    if (k > 0 && key_of(by_key[k]) != key_of(by_key[k - 1])) ++runs;
    rank[by_key[k]] = runs;
  }
  ++runs;
  std::vector<size_t>& size = scratch.size;
  size.assign(runs, 0);
  for (size_t t = 0; t < m; ++t) ++size[rank[t]];
  size_t longest = 0;
  for (size_t r = 0; r < runs; ++r) longest = std::max(longest, size[r]);
  std::vector<size_t>& start = scratch.start;
  start.assign(runs, 0);
  for (size_t r = 0; r + 1 < runs; ++r) start[r + 1] = start[r] + size[r];
  std::vector<size_t>& front = scratch.front;
  front.assign(runs, 0);
  std::vector<int64_t>& smaller_seen = scratch.smaller_seen;
  smaller_seen.assign(runs, 0);
  CountTree arrived(runs);
  std::vector<size_t>& order = scratch.result;
  order.resize(m);

  if (longest <= kShortRun) {
    // Short runs (a net's nodes, each with a few items): each run's queue
    // is kept as its list in its own slots, an arrival inserted in place.
    std::vector<size_t>& filled = scratch.inserted_at;
    filled.assign(runs, 0);
    for (size_t t = 0; t < m; ++t) {
      const size_t r = rank[t];
      const int64_t smaller = arrived.CountBefore(r);
      size_t* list = order.data() + start[r];
      const size_t n = filled[r];
      if (n > 0) front[r] = (front[r] + static_cast<size_t>(smaller - smaller_seen[r]) % n) % n;
      for (size_t k = n; k > front[r]; --k) list[k] = list[k - 1];
      list[front[r]] = arrival[t];
      front[r] += 1;
      filled[r] = n + 1;
      smaller_seen[r] = smaller;
      arrived.Add(r, 1);
    }
    // The rotations after each run's last arrival; the queue reads its list
    // from the front round to the end.
    for (size_t r = 0; r < runs; ++r) {
      const size_t turns = static_cast<size_t>(arrived.CountBefore(r) - smaller_seen[r]) % size[r];
      front[r] = (front[r] + turns) % size[r];
      size_t* list = order.data() + start[r];
      std::rotate(list, list + front[r], list + size[r]);
    }
    return;
  }

  // Long runs. Rounds 2..m: each run's size, front and rotations seen,
  // and the list index at which each arrival was inserted.
  size.assign(runs, 0);
  std::vector<size_t>& inserted_at = scratch.inserted_at;
  inserted_at.resize(m);
  for (size_t t = 0; t < m; ++t) {
    const size_t r = rank[t];
    const int64_t smaller = arrived.CountBefore(r);
    if (size[r] > 0) {
      const size_t turns = static_cast<size_t>(smaller - smaller_seen[r]) % size[r];
      front[r] = (front[r] + turns) % size[r];
    }
    inserted_at[t] = front[r];
    front[r] += 1;
    size[r] += 1;
    smaller_seen[r] = smaller;
    arrived.Add(r, 1);
  }
  for (size_t r = 0; r < runs; ++r) {
    const size_t turns = static_cast<size_t>(arrived.CountBefore(r) - smaller_seen[r]) % size[r];
    front[r] = (front[r] + turns) % size[r];
  }

  // Each run owns the slots start..start+size-1; the last insertion of a
  // run took its list index for good, each earlier one the index-th slot
  // still free. The queue reads the list from its front round to the end.
  CountTree free_slots(m);
  free_slots.FillOnes();
  for (size_t t = m; t-- > 0;) {
    const size_t r = rank[t];
    const int64_t before = free_slots.CountBefore(start[r]);
    const size_t slot = free_slots.FindByRank(before + static_cast<int64_t>(inserted_at[t]));
    free_slots.Add(slot, -1);
    const size_t list_index = slot - start[r];
    order[start[r] + (list_index + size[r] - front[r]) % size[r]] = arrival[t];
  }
}

/// Runs the exchange pass on every subsequence of positions that share
/// `group(entry)`, ordered by `key(entry)`; an entry's kinds, when the table
/// keeps them, move with it. Only the positions in `candidates` (ascending)
/// are looked at: a group outside them is known to need no exchange.
template <typename GroupOf, typename KeyOf>
void OrderWithinGroups(EntryTable& table, const std::vector<uint32_t>& candidates, GroupOf group,
                       KeyOf key, Scratch& scratch) {
  std::vector<OutboundEntry>& entries = table.entries;
  EntryKindsColumn& kinds = table.kinds;
  const bool with_kinds = !kinds.empty();
  scratch.keys.resize(candidates.size());
  for (size_t c = 0; c < candidates.size(); ++c) scratch.keys[c] = group(entries[candidates[c]]);
  OrderByKey(scratch);
  std::vector<uint32_t>& by_group = scratch.order;
  for (uint32_t& c : by_group) c = candidates[c];

  std::vector<size_t>& positions = scratch.positions;
  std::vector<uint16_t>& keys = scratch.group_keys;
  std::vector<OutboundEntry>& moved = scratch.moved;
  for (size_t begin = 0; begin < by_group.size();) {
    size_t end = begin + 1;
    while (end < by_group.size() &&
           group(entries[by_group[end]]) == group(entries[by_group[begin]]))
      ++end;
    if (end - begin >= 2) {
      positions.clear();
      keys.clear();
      bool ascending = true;
      bool same = true;
      for (size_t k = begin; k < end; ++k) {
        positions.push_back(by_group[k]);
        keys.push_back(key(entries[by_group[k]]));
        ascending = ascending && (k == begin || keys[keys.size() - 2] < keys.back());
        same = same && keys.back() == keys.front();
      }
      // Distinct keys in ascending order stay where they are, and so do
      // entries of one key (no pair of them exchanges).
      if (!ascending && !same) {
        ExchangeOrder(keys, scratch);
        const std::vector<size_t>& order = scratch.result;
        moved.clear();
        for (size_t k = 0; k < order.size(); ++k)
          moved.push_back(std::move(entries[positions[order[k]]]));
        for (size_t k = 0; k < order.size(); ++k) entries[positions[k]] = std::move(moved[k]);
        if (with_kinds) {
          std::vector<EntryKinds>& moved_kinds = scratch.moved_kinds;
          moved_kinds.clear();
          for (size_t k = 0; k < order.size(); ++k)
            moved_kinds.push_back(kinds[positions[order[k]]]);
          for (size_t k = 0; k < order.size(); ++k) kinds[positions[k]] = moved_kinds[k];
        }
      }
    }
    begin = end;
  }
}

}  // namespace

void MergeEntries(EntryTable& table) {
  std::vector<OutboundEntry>& entries = table.entries;
  EntryKindsColumn& kinds = table.kinds;
  const bool with_kinds = !kinds.empty();
  Scratch scratch;
  scratch.keys.resize(entries.size());
  for (size_t p = 0; p < entries.size(); ++p) scratch.keys[p] = AddressKey(entries[p].address);
  OrderByKey(scratch);
  const std::vector<uint64_t>& keys = scratch.keys;
  const std::vector<uint32_t>& by_address = scratch.order;

  for (size_t begin = 0; begin < by_address.size();) {
    size_t end = begin + 1;
    while (end < by_address.size() && keys[by_address[end]] == keys[by_address[begin]]) ++end;
    if (end - begin >= 2) {
      Date earliest = entries[by_address[begin]].date;
      int64_t waiting_since = kNothingWaits;
      int64_t files = 0;
      int64_t bytes = 0;
      bool locked = false;
      EntryKinds sum;
      for (size_t k = begin; k < end; ++k) {
        OutboundEntry& e = entries[by_address[k]];
        if (EarlierDate(e.date, earliest)) earliest = e.date;
        waiting_since = std::min(waiting_since, e.waiting_since);
        files += e.files;
        bytes += e.bytes;
        locked = locked || e.locked;
        e.files = 0;
        e.bytes = 0;
        e.locked = false;
        // The kinds go where the sums go.
        if (with_kinds) {
          AddKinds(sum, kinds[by_address[k]]);
          kinds[by_address[k]] = EntryKinds();
        }
      }
      for (size_t k = begin; k < end; ++k) {
        entries[by_address[k]].date = earliest;
        entries[by_address[k]].waiting_since = waiting_since;
      }
      OutboundEntry& last = entries[by_address[end - 1]];
      last.files = files;
      last.bytes = bytes;
      last.locked = locked;
      if (with_kinds) kinds[by_address[end - 1]] = sum;
    }
    begin = end;
  }
}

void OrderEntries(EntryTable& table) {
  Scratch scratch;
  std::vector<OutboundEntry>& entries = table.entries;
  std::vector<uint32_t> candidates(entries.size());
  for (size_t p = 0; p < entries.size(); ++p) candidates[p] = static_cast<uint32_t>(p);
  OrderWithinGroups(
      table, candidates,
      [](const OutboundEntry& e) {
        return (uint64_t{e.address.zone} << 16) | uint64_t{e.address.net};
      },
      [](const OutboundEntry& e) { return e.address.node; }, scratch);

  // The points: only a node that has a point entry can need an exchange;
  // the others hold entries of point 0 alone.
  auto node_of = [](const OutboundEntry& e) {
    return (uint64_t{e.address.zone} << 32) | (uint64_t{e.address.net} << 16) |
           uint64_t{e.address.node};
  };
  // The entries are ordered by node once (no search of the nodes for each
  // entry); a node with a point entry marks all of its positions.
  const size_t n = entries.size();
  std::vector<uint8_t> with_point(n);
  bool any_point = false;
  scratch.keys.resize(n);
  for (size_t p = 0; p < n; ++p) {
    scratch.keys[p] = node_of(entries[p]);
    with_point[p] = entries[p].address.point != 0;
    any_point = any_point || with_point[p];
  }
  if (!any_point) return;
  OrderByKey(scratch);
  const std::vector<uint32_t>& by_node = scratch.order;
  std::vector<uint8_t> candidate(n);
  for (size_t begin = 0; begin < n;) {
    size_t end = begin + 1;
    bool points = with_point[by_node[begin]];
    for (; end < n && scratch.keys[by_node[end]] == scratch.keys[by_node[begin]]; ++end)
      points = points || with_point[by_node[end]];
    if (points)
      for (size_t k = begin; k < end; ++k) candidate[by_node[k]] = 1;
    begin = end;
  }
  candidates.clear();
  for (size_t p = 0; p < n; ++p)
    if (candidate[p]) candidates.push_back(static_cast<uint32_t>(p));
  OrderWithinGroups(
      table, candidates, node_of, [](const OutboundEntry& e) { return e.address.point; }, scratch);
}

}  // namespace quorvel
