// SPDX-License-Identifier: MIT
#include "feeds/monitoring_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

AddressRecord Waiting(FidoAddress address, int64_t days, int64_t bytes) {
  AddressRecord r;
  r.address = address;
  r.waiting_days = days;
  r.bytes = bytes;
  r.files = 1;
  return r;
}

/// The summary of the check's line: between the state and the figures.
std::string Summary(const std::vector<AddressRecord>& rows, const Settings& settings) {
  CheckWriter check(settings);
  check.BeginZoneArea({"out", "Z", 2, true});
  for (const AddressRecord& row : rows) check.Row(row);
  const std::string line = CheckLine(check.figures(), settings);
  const size_t dash = line.find(" - ");
  return line.substr(dash + 3, line.find(" | ") - dash - 3);
}

TEST(CheckLine, ReasonsAreApartWorstFirstAndEachAddressOnlyUnderItsWorst) {
  Settings s;
  s.max_age = 14;
  s.max_size_node = 1000;
  std::vector<AddressRecord> rows = {
      Waiting({2, 241, 1, 0}, 15, 100),   // stale
      Waiting({2, 241, 2, 0}, 40, 5000),  // critical, stale, oversize
      Waiting({2, 241, 3, 0}, 20, 2000),  // stale, oversize
      Waiting({2, 241, 4, 0}, 20, 3000),  // stale, oversize
      Waiting({2, 241, 5, 0}, 0, 1500),   // oversize
      Waiting({2, 241, 6, 0}, 3, 1200),   // oversize
  };
  for (AddressRecord& r : rows) {
    r.stale = r.waiting_days > s.max_age;
    r.oversize = r.bytes > s.max_size_node;
  }
  EXPECT_EQ(Summary(rows, s),
            "1 address waiting longer than 28 days: 2:241/2.0"
            " / 3 addresses waiting longer than 14 days: 2:241/4.0, 2:241/3.0, 2:241/1.0"
            " / 2 addresses above the size limit: 2:241/6.0, 2:241/5.0"
            " / 6 addresses, 6 files, 12800 B waiting, the oldest for 40 days");
}

// A link whose calls fail is named with its last call's text, which the
// remote may have sent: only printable ASCII of it reaches the line.
TEST(CheckLine, AFailingLinkIsNamedWithItsLastCallsText) {
  Settings s;
  AddressRecord dead = Waiting({2, 241, 30, 0}, 3, 100);
  dead.last_try = TryNote{"Bad|pass\x1b[2J\nword\xC3\xA4", 0, 3, 0};
  dead.failing = true;
  dead.held = true;
  AddressRecord held = Waiting({2, 241, 40, 0}, 1, 100);
  held.held = true;
  EXPECT_EQ(Summary({dead, held}, s),
            "1 address with mail whose calls fail: 2:241/30.0 (Bad?pass?[2J?word?"
            "?)"
            " / 1 address with mail on hold: 2:241/40.0"
            " / 2 addresses, 2 files, 200 B waiting, the oldest for 3 days");
}

TEST(CheckLine, AbsentZoneAreasAreToldApartToo) {
  Settings s;
  CheckWriter check(s);
  check.BeginZoneArea({"out", "Z", 2, true});
  check.BeginZoneArea({"out.003", "Z3", std::nullopt, false});
  EXPECT_EQ(CheckLine(check.figures(), s).substr(0, 55),
            "QUORVEL OK - nothing waits / no directory out.003 | 'ad");
}

}  // namespace
}  // namespace quorvel
