// Makes the Wine prefix an end-to-end run copies for each case, and removes it with its copies
// afterwards: the set-up and clean-up of the suite's ctest fixture.
#include <cstdio>
#include <cstring>
#include <exception>

#include "tests/wine/WinePrefix.h"

int main(int argc, char** argv) {
  const bool make = argc >= 3 && std::strcmp(argv[1], "make") == 0;
  if (!(make && argc <= 4) && !(argc == 3 && std::strcmp(argv[1], "remove") == 0)) {
    std::fprintf(stderr, "usage: %s make FOLDER [win64|win32] | remove FOLDER\n", argv[0]);
    return 2;
  }
  try {
    if (make) {
      TWinePrefix::Remove(argv[2]);
      TWinePrefix::Make(argv[2], argc == 4 ? argv[3] : "win64");
    } else {
      TWinePrefix::Remove(argv[2]);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
