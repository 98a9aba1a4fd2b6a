// The web backend's painter: logical pixels onto the device pixels of a canvas, in the byte
// order the canvas takes, checked pixel by pixel with no page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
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
  const std::vector<std::uint32_t>& Pixels() const { return FPixels; }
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

TEST(WebPainter, ChangedIsTheBoxOfThePixelsWhoseValueChanged) {
  TBitmap bitmap(6, 4);
  bitmap.Canvas().Brush.Color = clWhite;
  bitmap.Canvas().Pen.Color = clWhite;
  bitmap.Canvas().Rectangle(0, 0, 6, 4);
  struct Case {
    const char* What;
    double Ratio;
    // What is painted first, then once more after Change, and the box the second paint changed.
    void (*Change)(TBitmap&);
    TRect Expected;
  };
  for (const Case& c : {
           Case{"nothing", 1, [](TBitmap&) {}, {}},
           Case{"nothing", 2, [](TBitmap&) {}, {}},
           Case{"one pixel", 1, [](TBitmap& b) { b.ScanLine(2)[3] = 0xFF000000u; }, {4, 3, 5, 4}},
           // At 1.5 the pixel's edges 4 and 5 lie on device pixels 6 and 8, 3 and 4 on 5 and 6.
           Case{"one pixel", 1.5, [](TBitmap& b) { b.ScanLine(2)[3] = 0xFF000000u; }, {6, 5, 8, 6}},
           Case{"two far corners",
                2,
                [](TBitmap& b) {
                  b.ScanLine(0)[0] = 0xFF000000u;
                  b.ScanLine(3)[5] = 0xFF000000u;
                },
                {2, 2, 14, 10}},
           // Only its value counts: a pixel painted over with a colour it already shows is not
           // a change.
           Case{"the same colour again", 1, [](TBitmap& b) { b.ScanLine(1)[1] = 0xFFFFFFFFu; }, {}},
       }) {
    TScreen screen(ToDevice(8, c.Ratio), ToDevice(6, c.Ratio), c.Ratio);
    TWebPainter first(screen.Device());
    first.FillRect({0, 0, 8, 6}, clBtnFace);
    first.DrawBitmap(bitmap, {1, 1}, {1, 1, 7, 5});
    EXPECT_EQ(first.Changed(), (TRect{0, 0, screen.Device().Width, screen.Device().Height}));
    c.Change(bitmap);
    // The face beside the image is filled again, with the colour it shows.
    TWebPainter second(screen.Device());
    second.FillRect({0, 0, 8, 1}, clBtnFace);
    second.DrawBitmap(bitmap, {1, 1}, {1, 1, 7, 5});
    EXPECT_EQ(second.Changed(), c.Expected) << c.What << " at " << c.Ratio;
    bitmap.Canvas().Rectangle(0, 0, 6, 4);
  }
}

// The page is given only the box each paint changed. Over many paints of random fills and
// bitmaps at several ratios, the screen always shows what was painted last on each logical
// pixel, a copy that gets only those boxes stays the same as the screen, and the box of a paint
// of one step is tight: each of its four edges holds a pixel that changed. (A paint of several
// steps may change a pixel and change it back.)
TEST(WebPainter, CopyingOnlyTheChangedBoxesKeepsAWholeCopyOfTheScreen) {
  std::mt19937 random(20240611);
  const auto below = [&](std::int32_t N) {
    return static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(N));
  };
  const TColor colours[] = {clBlack, clWhite, clBtnFace};
  for (const double ratio : {1.0, 1.5, 2.0, 0.5, 2.25}) {
    const std::int32_t width = 13, height = 9;
    TScreen screen(ToDevice(width, ratio), ToDevice(height, ratio), ratio);
    const std::int32_t deviceWidth = screen.Device().Width;
    std::vector<std::uint32_t> copy = screen.Pixels();
    // What each logical pixel was painted last, as the canvas's pixel.
    std::vector<std::uint32_t> shown(static_cast<std::size_t>(width * height), TScreen::Blank);
    const auto show = [&](const TRect& Area, auto Pixel) {
      const TRect r = Intersect(Area, {0, 0, width, height});
      for (std::int32_t y = r.Top; y < r.Bottom; ++y)
        for (std::int32_t x = r.Left; x < r.Right; ++x)
          shown[static_cast<std::size_t>(y * width + x)] = Pixel(x, y);
    };
    TBitmap bitmap(7, 5);
    for (int paint = 0; paint < 300; ++paint) {
      std::vector<std::uint32_t> before = screen.Pixels();
      TWebPainter painter(screen.Device());
      const int steps = below(4) + 1;
      for (int step = 0; step < steps; ++step) {
        const std::int32_t x = below(width + 2) - 1, y = below(height + 2) - 1;
        const TRect area{x, y, x + below(6) + 1, y + below(6) + 1};
        if (below(2) == 0) {
          const TColor colour = colours[below(3)];
          painter.FillRect(area, colour);
          show(area, [&](std::int32_t, std::int32_t) {
            return TWebPainter::ToCanvasPixel(ColorToRGB(colour));
          });
        } else {
          for (int change = below(3); change > 0; --change)
            bitmap.ScanLine(below(5))[below(7)] = TBitmap::ToPixel(colours[below(2)]);
          const TPoint origin{below(width) - 2, below(height) - 2};
          const TRect drawn = Intersect(area, TRect::FromBounds(origin.X, origin.Y, 7, 5));
          painter.DrawBitmap(bitmap, origin, drawn);
          show(drawn, [&](std::int32_t X, std::int32_t Y) {
            return TWebPainter::ToCanvasPixel(bitmap.ScanLine(Y - origin.Y)[X - origin.X]);
          });
        }
      }
      for (std::int32_t y = 0; y < screen.Device().Height; ++y)
        for (std::int32_t x = 0; x < deviceWidth; ++x)
          ASSERT_EQ(screen.At(x, y),
                    shown[static_cast<std::size_t>(Floor(y / ratio) * width + Floor(x / ratio))])
              << "device (" << x << ", " << y << "), paint " << paint << " at " << ratio;
      const TRect box = painter.Changed();
      for (std::int32_t y = box.Top; y < box.Bottom; ++y)
        for (std::int32_t x = box.Left; x < box.Right; ++x) {
          const auto i = static_cast<std::size_t>(y * deviceWidth + x);
          copy[i] = screen.Pixels()[i];
        }
      ASSERT_EQ(copy, screen.Pixels()) << "paint " << paint << " at " << ratio;
      if (box.IsEmpty() || steps > 1) continue;
      const auto changedAt = [&](std::int32_t X, std::int32_t Y) {
        const auto i = static_cast<std::size_t>(Y * deviceWidth + X);
        return before[i] != screen.Pixels()[i];
      };
      bool top = false, bottom = false, left = false, right = false;
      for (std::int32_t x = box.Left; x < box.Right; ++x) {
        top = top || changedAt(x, box.Top);
        bottom = bottom || changedAt(x, box.Bottom - 1);
      }
      for (std::int32_t y = box.Top; y < box.Bottom; ++y) {
        left = left || changedAt(box.Left, y);
        right = right || changedAt(box.Right - 1, y);
      }
      ASSERT_TRUE(top && bottom && left && right) << "paint " << paint << " at " << ratio;
    }
    EXPECT_TRUE(screen.GuardIntact());
  }
}

TEST(WebPainter, DeviceRectIsTheScreensPartOfTheArea) {
  TScreen screen(30, 20, 1.5);
  const TWebPainter painter(screen.Device());
  EXPECT_EQ(painter.DeviceRect({1, 1, 3, 2}), (TRect{2, 2, 5, 3}));
  EXPECT_EQ(painter.DeviceRect({10, 10, 40, 40}), (TRect{15, 15, 30, 20}));
  EXPECT_TRUE(painter.DeviceRect({30, 0, 40, 5}).IsEmpty());
}

}  // namespace
