// SPDX-License-Identifier: MIT
#include "view/redraw_pacing.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(RedrawPacing, DrawsOnceChangesSettleAndAtMostOnceASecond) {
  RedrawPacing pacing;
  pacing.Drawn(0);
  EXPECT_FALSE(pacing.Due(60000));  // nothing changed: it sleeps
  EXPECT_EQ(pacing.SleepMs(60000), -1);

  // A change long after the last drawing: drawn 250 ms later.
  pacing.Changed(5000);
  EXPECT_FALSE(pacing.Due(5249));
  EXPECT_EQ(pacing.SleepMs(5100), 150);
  EXPECT_TRUE(pacing.Due(5250));
  pacing.Drawn(5250);

  // A change right after a drawing waits for the second to pass.
  pacing.Changed(5300);
  EXPECT_FALSE(pacing.Due(5600));
  EXPECT_EQ(pacing.SleepMs(5600), 650);
  EXPECT_TRUE(pacing.Due(6250));
  pacing.Drawn(6250);

  // Each change puts the drawing off, up to 5 seconds after the first.
  for (int64_t t = 10000; t < 20000; t += 100) {
    pacing.Changed(t);
    if (pacing.Due(t)) {
      EXPECT_EQ(t, 15000);
      pacing.Drawn(t);
      break;
    }
  }
  EXPECT_FALSE(pacing.Due(15100));
}

TEST(RedrawPacing, DrawsEveryTenSecondsWhenPolling) {
  RedrawPacing pacing;
  pacing.polling = true;
  pacing.Drawn(1000);
  EXPECT_EQ(pacing.SleepMs(1000), 10000);
  EXPECT_FALSE(pacing.Due(10999));
  EXPECT_TRUE(pacing.Due(11000));
  // A change that is told still comes sooner.
  pacing.Changed(3000);
  EXPECT_EQ(pacing.SleepMs(3000), 250);
}

}  // namespace
}  // namespace quorvel
