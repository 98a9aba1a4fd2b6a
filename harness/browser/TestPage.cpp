#include "harness/browser/TestPage.h"

#include <sstream>

namespace {

constexpr std::uint32_t BlockColours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00,
                                          0x00FFFF, 0xFF00FF, 0x000000, 0xFFFFFF};

}  // namespace

std::string TestDataFolder() { return RASTERLINE_BROWSER_TESTDATA; }

std::uint32_t ExpectedPixel(int X, int Y, int Ratio) {
  if (X >= 200 * Ratio || Y >= 120 * Ratio) return PageBackground;
  if (Y >= 100 * Ratio) return X % 2 ? 0xFFFFFF : 0x000000;
  const int block = 50 * Ratio;
  return BlockColours[Y / block * 4 + X / block];
}

std::string PictureDifference(const TRgbImage& Shown, int Ratio) {
  if (Shown.Width != PageWidth * Ratio || Shown.Height != PageHeight * Ratio) {
    std::ostringstream out;
    out << "the picture is " << Shown.Width << " x " << Shown.Height << ", not "
        << PageWidth * Ratio << " x " << PageHeight * Ratio;
    return out.str();
  }
  int wrong = 0;
  std::ostringstream first;
  for (int y = 0; y < Shown.Height; ++y)
    for (int x = 0; x < Shown.Width; ++x)
      if (Shown.At(x, y) != ExpectedPixel(x, y, Ratio) && wrong++ == 0)
        first << std::hex << "first at " << std::dec << x << ", " << y << ": 0x" << std::hex
              << Shown.At(x, y) << " instead of 0x" << ExpectedPixel(x, y, Ratio);
  if (wrong == 0) return "";
  return std::to_string(wrong) + " pixels differ, " + first.str();
}
