// Any sequence of drawing and reading on a canvas, taken from the input: every read and the
// final picture match a plain painter that draws one rectangle at a time.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/CanvasScenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  std::size_t at = 0;
  // Past the end of the input every number is 0, which ends the sequence soon.
  TCanvasScenario scenario([&] {
    std::uint32_t value = 0;
    const std::size_t take = at < Size ? std::min<std::size_t>(4, Size - at) : 0;
    std::memcpy(&value, Data + at, take);
    at += take;
    return value;
  });
  const std::string difference = scenario.Play(64);
  if (!difference.empty()) {
    std::fprintf(stderr, "%s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
