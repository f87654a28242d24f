// SPDX-License-Identifier: MIT
#include "reference/reference_passes.h"
#include "run/program_main.h"

int main(int argc, char** argv) {
  return quorvel::ProgramMain(argc, argv, quorvel::ReferencePasses());
}
