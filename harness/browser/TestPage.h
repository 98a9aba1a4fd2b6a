#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "harness/Png.h"

// The committed page in testdata/: its canvas's picture as device pixels, and where it is.
inline constexpr int PageWidth = 240, PageHeight = 160;  // The viewport the tests set, CSS px.
inline constexpr std::uint32_t PageBackground = 0x204060;

std::string TestDataFolder();
// The colour the page shows at device pixel X, Y with Ratio device pixels to a CSS pixel.
std::uint32_t ExpectedPixel(int X, int Y, int Ratio);
// Every pixel of Shown compared with the page's picture; empty when all match, else how
// many differ and where the first is.
std::string PictureDifference(const TRgbImage& Shown, int Ratio);

// Without the browser a case cannot run: skipped on a developer's machine, failed in CI,
// where the test command has installed it.
#define RASTERLINE_REQUIRE_BROWSER(Executable, Package)        \
  do {                                                         \
    if ((Executable).empty()) {                                \
      const char* ci = std::getenv("CI");                      \
      if (ci && *ci) FAIL() << Package << " is not installed"; \
      GTEST_SKIP() << Package << " is not installed";          \
    }                                                          \
  } while (false)
