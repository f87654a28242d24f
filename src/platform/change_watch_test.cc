// SPDX-License-Identifier: MIT
#include "platform/change_watch.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <stdio.h>
#include <unistd.h>

#include "support/fixture.h"

namespace quorvel {
namespace {

using test::MakeDirs;
using test::TempDir;
using test::WriteFile;

/// Whether the watch tells of a change within a generous time (the kernel
/// queues the events at once; nothing here is timed).
bool Tells(ChangeWatch& watch) {
  pollfd p{watch.fd(), POLLIN, 0};
  if (poll(&p, 1, 10000) != 1) return false;
  return watch.TakeChanges();
}

/// Whether nothing waits (what was told before has been taken).
bool Quiet(ChangeWatch& watch) {
  pollfd p{watch.fd(), POLLIN, 0};
  return poll(&p, 1, 100) == 0 || !watch.TakeChanges();
}

TEST(ChangeWatch, TellsOfTheDirectoriesAndTheFilesWatched) {
  TempDir dir;
  MakeDirs(dir.Path("outbound/00f1000a.pnt"));
  MakeDirs(dir.Path("lists"));
  WriteFile(dir.Path("lists/nodelist.txt"), "a");
  ChangeWatch watch;
  ASSERT_GE(watch.fd(), 0);
  EXPECT_TRUE(watch.WatchDirectory(dir.Path("outbound"), true));
  EXPECT_FALSE(watch.WatchDirectory(dir.Path("outbound"), true)) << "watched already";
  EXPECT_TRUE(watch.WatchDirectory(dir.Path("outbound/00f1000a.pnt"), false));
  watch.WatchFile(dir.Path("lists/nodelist.txt"));
  EXPECT_FALSE(watch.WatchDirectory(dir.Path("missing"), true));  // passed over
  EXPECT_FALSE(watch.limit_reached());
  EXPECT_TRUE(Quiet(watch));

  WriteFile(dir.Path("outbound/00f1000a.out"), "p");
  EXPECT_TRUE(Tells(watch));
  WriteFile(dir.Path("outbound/00f1000a.pnt/00000001.out"), "p");
  EXPECT_TRUE(Tells(watch));
  ASSERT_EQ(unlink(dir.Path("outbound/00f1000a.pnt/00000001.out").c_str()), 0);
  EXPECT_TRUE(Tells(watch));
  // Another file beside a watched one is none of its business.
  WriteFile(dir.Path("lists/other.txt"), "b");
  EXPECT_TRUE(Quiet(watch));
  // A list replaced by a rename, as a new week's list comes.
  WriteFile(dir.Path("lists/new.txt"), "c");
  EXPECT_TRUE(Quiet(watch));
  ASSERT_EQ(rename(dir.Path("lists/new.txt").c_str(), dir.Path("lists/nodelist.txt").c_str()), 0);
  EXPECT_TRUE(Tells(watch));
  // A directory made is a change; what is made in it only once it is
  // watched too.
  MakeDirs(dir.Path("outbound/00f1000b.pnt"));
  EXPECT_TRUE(Tells(watch));
  WriteFile(dir.Path("outbound/00f1000b.pnt/00000002.out"), "p");
  EXPECT_TRUE(Quiet(watch));
  // A list's directory watched whole later is new to that.
  EXPECT_TRUE(watch.WatchDirectory(dir.Path("lists"), true));
}

}  // namespace
}  // namespace quorvel
