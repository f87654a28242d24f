// SPDX-License-Identifier: MIT
#include "reference/reference_passes.h"

int main(int argc, char** argv) {
  return quorvel::ProgramMain(argc, argv, quorvel::ReferencePasses());
}
