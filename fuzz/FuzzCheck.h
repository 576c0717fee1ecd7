#pragma once
// The property checks of the fuzz targets. A broken property stops the run with a trap, which
// libFuzzer reports as a crash and saves the input, as it does for a sanitizer report.

#include <cstdio>

#define ORRIN_FUZZ_CHECK(condition)                                                         \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
      __builtin_trap();                                                                     \
    }                                                                                       \
  } while (false)
