// SPDX-License-Identifier: MIT
#include "run/program_main.h"

int main(int argc, char** argv) { return quorvel::ProgramMain(argc, argv, quorvel::RunPasses{}); }
