// SPDX-License-Identifier: MIT
#include "feeds/prometheus_file.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(PrometheusLabelValue, EscapesWhatTheTextFormatAsksAndIsUtf8) {
  EXPECT_EQ(PrometheusLabelValue("/var/spool/ftn/outb"), "/var/spool/ftn/outb");
  EXPECT_EQ(PrometheusLabelValue("a\"b\\c\nd"), "a\\\"b\\\\c\\nd");
  // UTF-8 stays as it is; another byte is read as code page 437.
  EXPECT_EQ(PrometheusLabelValue("M\xC3\xBCller"), "M\xC3\xBCller");
  EXPECT_EQ(PrometheusLabelValue("M\x81ller"), "M\xC3\xBCller");
}

TEST(PrometheusAddress, NodesWithoutTheirPoint) {
  EXPECT_EQ(PrometheusAddress({2, 241, 10, 0}), "2:241/10");
  EXPECT_EQ(PrometheusAddress({2, 241, 10, 12}), "2:241/10.12");
  EXPECT_EQ(PrometheusAddress({65535, 65535, 65535, 65535}), "65535:65535/65535.65535");
}

}  // namespace
}  // namespace quorvel
