// SPDX-License-Identifier: MIT
#include "run/run.h"

int main(int argc, char** argv) { return quorvel::ProgramMain(argc, argv, quorvel::RunPasses{}); }
