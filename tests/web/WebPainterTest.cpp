// The web backend's painter: logical pixels onto the device pixels of a canvas, in the byte
// order the canvas takes, checked pixel by pixel with no page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "platform/web/WebPainter.h"
#include "platform/web/WebTranslate.h"

namespace {

// A device screen with a guard band of sentinel pixels after it, so that a write past its end
// shows.
class TScreen {
 public:
  TScreen(std::int32_t Width, std::int32_t Height, double Ratio)
      : FPixels(static_cast<std::size_t>(Width * Height) + Guard, Sentinel),
        FScreen{FPixels.data(), Width, Height, Ratio} {
    std::fill(FPixels.begin(), FPixels.end() - Guard, Blank);
  }

  const TDeviceScreen& Device() const { return FScreen; }
  std::uint32_t At(std::int32_t X, std::int32_t Y) const {
    return FPixels[static_cast<std::size_t>(Y * FScreen.Width + X)];
  }
  bool GuardIntact() const {
    return std::all_of(FPixels.end() - Guard, FPixels.end(),
                       [](std::uint32_t P) { return P == Sentinel; });
  }
  // Rows of characters: '.' untouched, '#' black, 'w' white, '?' anything else.
  std::vector<std::string> Picture() const {
    std::vector<std::string> rows;
    for (std::int32_t y = 0; y < FScreen.Height; ++y) {
      std::string row;
      for (std::int32_t x = 0; x < FScreen.Width; ++x) {
        const std::uint32_t p = At(x, y);
        row += p == Blank                                 ? '.'
               : p == TWebPainter::ToCanvasPixel(clBlack) ? '#'
               : p == TWebPainter::ToCanvasPixel(clWhite) ? 'w'
                                                          : '?';
      }
      rows.push_back(row);
    }
    return rows;
  }

  static constexpr std::uint32_t Blank = 0x12345678;

 private:
  static constexpr std::size_t Guard = 64;
  static constexpr std::uint32_t Sentinel = 0xDEADBEEF;
  std::vector<std::uint32_t> FPixels;
  TDeviceScreen FScreen;
};

std::uint32_t Bytes(std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t A) {
  const std::uint8_t bytes[4] = {R, G, B, A};
  std::uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

TEST(WebPainter, PixelsBecomeRedGreenBlueAndOpaqueAlphaBytes) {
  EXPECT_EQ(TWebPainter::ToCanvasPixel(0xFF123456u), Bytes(0x12, 0x34, 0x56, 0xFF));
  // The bitmap's top byte is not an alpha: the canvas's pixel is opaque whatever it holds.
  EXPECT_EQ(TWebPainter::ToCanvasPixel(0x00123456u), Bytes(0x12, 0x34, 0x56, 0xFF));
  EXPECT_EQ(TWebPainter::ToCanvasPixel(0xFFFF0000u), Bytes(0xFF, 0x00, 0x00, 0xFF));
  EXPECT_EQ(TWebPainter::ToCanvasPixel(0xFF0000FFu), Bytes(0x00, 0x00, 0xFF, 0xFF));
}

TEST(WebPainter, FillCoversTheDevicePixelsBetweenTheEdges) {
  struct Case {
    double Ratio;
    TRect Area;
    std::vector<std::string> Expected;
  };
  for (const Case& c : {
           Case{1, {1, 1, 3, 2}, {"......", ".##...", "......", "......"}},
           Case{2, {1, 0, 2, 1}, {"..##..", "..##..", "......", "......"}},
           // At 1.5 the edges 1 and 3 fall on device pixels 2 and 5.
           Case{1.5, {1, 1, 3, 2}, {"......", "......", "..###.", "......"}},
           // Clipped at the screen's edges, and nothing past its end.
           Case{2, {2, 1, 9, 9}, {"......", "......", "....##", "....##"}},
           Case{1, {-3, -3, 1, 1}, {"#.....", "......", "......", "......"}},
           Case{2, {4, 4, 5, 5}, {"......", "......", "......", "......"}},
       }) {
    TScreen screen(6, 4, c.Ratio);
    TWebPainter(screen.Device()).FillRect(c.Area, clBlack);
    EXPECT_EQ(screen.Picture(), c.Expected) << "ratio " << c.Ratio;
    EXPECT_TRUE(screen.GuardIntact());
  }
}

TEST(WebPainter, FillResolvesSystemColours) {
  TScreen screen(2, 2, 1);
  TWebPainter(screen.Device()).FillRect({0, 0, 2, 2}, clBtnFace);
  EXPECT_EQ(screen.At(1, 1), TWebPainter::ToCanvasPixel(ColorToRGB(clBtnFace)));
}

// Gives every pixel of a bitmap a colour of its own, so that a device pixel tells which pixel
// of the bitmap it shows.
void Number(TBitmap& Bitmap) {
  for (std::int32_t y = 0; y < Bitmap.Height(); ++y)
    for (std::int32_t x = 0; x < Bitmap.Width(); ++x)
      Bitmap.ScanLine(y)[x] =
          TBitmap::ToPixel(static_cast<TColor>(0x010000 * x + 0x000100 * y + 7));
}

TEST(WebPainter, BitmapPixelsBecomeWholeBlocksAtAnyRatio) {
  TBitmap bitmap(7, 5);
  Number(bitmap);
  const TPoint origin{3, 2};
  for (const double ratio : {1.0, 1.25, 1.5, 1.75, 2.0, 2.1875, 3.0}) {
    const TRect placed{3, 2, 10, 7};
    TScreen screen(ToDevice(12, ratio), ToDevice(9, ratio), ratio);
    TWebPainter(screen.Device()).DrawBitmap(bitmap, origin, placed);
    std::set<std::uint32_t> shown;
    for (std::int32_t y = 0; y < screen.Device().Height; ++y) {
      for (std::int32_t x = 0; x < screen.Device().Width; ++x) {
        const std::int32_t lx = Floor(x / ratio), ly = Floor(y / ratio);
        const std::uint32_t expected =
            placed.Contains(lx, ly)
                ? TWebPainter::ToCanvasPixel(bitmap.ScanLine(ly - origin.Y)[lx - origin.X])
                : TScreen::Blank;
        ASSERT_EQ(screen.At(x, y), expected) << "device (" << x << ", " << y << ") at " << ratio;
        shown.insert(screen.At(x, y));
      }
    }
    // Every pixel of the bitmap shows, and no colour other than theirs: none is blended.
    EXPECT_EQ(shown.size(), std::size_t{7 * 5 + 1}) << "at " << ratio;
    EXPECT_TRUE(screen.GuardIntact());
  }
}

TEST(WebPainter, BitmapIsDrawnOnlyInsideTheAreaAndTheScreen) {
  TBitmap bitmap(4, 4);
  bitmap.Canvas().Brush.Color = clBlack;
  bitmap.Canvas().Rectangle(0, 0, 4, 4);
  struct Case {
    TPoint Origin;
    TRect Area;
    std::vector<std::string> Expected;
  };
  for (const Case& c : {
           Case{{0, 0}, {1, 1, 3, 2}, {"......", ".##...", "......", "......"}},
           // The area reaches past the bitmap: only the bitmap's part is drawn.
           Case{{3, 1}, {0, 0, 6, 4}, {"......", "...###", "...###", "...###"}},
           // Placed partly off the screen, above and to the left.
           Case{{-2, -3}, {-5, -5, 5, 5}, {"##....", "......", "......", "......"}},
       }) {
    TScreen screen(6, 4, 1);
    TWebPainter(screen.Device()).DrawBitmap(bitmap, c.Origin, c.Area);
    EXPECT_EQ(screen.Picture(), c.Expected);
    EXPECT_TRUE(screen.GuardIntact());
  }
}

TEST(WebPainter, BelowOneDevicePixelPerLogicalPixelEachDevicePixelShowsOne) {
  TBitmap bitmap(8, 8);
  Number(bitmap);
  TScreen screen(4, 4, 0.5);
  TWebPainter(screen.Device()).DrawBitmap(bitmap, {0, 0}, {0, 0, 8, 8});
  for (std::int32_t y = 0; y < 4; ++y)
    for (std::int32_t x = 0; x < 4; ++x)
      EXPECT_EQ(screen.At(x, y), TWebPainter::ToCanvasPixel(bitmap.ScanLine(2 * y)[2 * x]))
          << x << ", " << y;
}

TEST(WebPainter, DeviceRectIsTheScreensPartOfTheArea) {
  TScreen screen(30, 20, 1.5);
  const TWebPainter painter(screen.Device());
  EXPECT_EQ(painter.DeviceRect({1, 1, 3, 2}), (TRect{2, 2, 5, 3}));
  EXPECT_EQ(painter.DeviceRect({10, 10, 40, 40}), (TRect{15, 15, 30, 20}));
  EXPECT_TRUE(painter.DeviceRect({30, 0, 40, 5}).IsEmpty());
}

}  // namespace
