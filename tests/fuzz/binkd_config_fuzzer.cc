// SPDX-License-Identifier: MIT
// libFuzzer entry for the binkd configuration target (see targets.h).
#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quorvel::fuzz::RunUnderFuzzer(quorvel::fuzz::BinkdConfigTarget, data, size);
}
