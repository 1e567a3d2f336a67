#pragma once
// The command line of a seed corpus writer: the one argument is the folder
// the seeds go into.
#include <cstdio>
#include <string>

template <typename WriteSeeds>
int SeedMain(int argc, char** argv, WriteSeeds writeSeeds) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  return writeSeeds(std::string(argv[1])) ? 0 : 1;
}
