// The library's painter: logical pixels onto a picture of device pixels, in either order of a
// word's bytes, checked pixel by pixel. Which logical pixel a device pixel shows is the
// geometry's to say, and its own tests hold it to its rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/DevicePainter.h"
#include "platform/Graphics.h"

namespace {

// A colour as a word of the order, from the order's own words: Bgra is 0xAARRGGBB, Rgba the
// bytes red, green, blue and alpha. Every pixel the painter writes is opaque.
std::uint32_t Word(std::uint32_t Rgb, TPixelOrder Order) {
  if (Order == TPixelOrder::Bgra) return 0xFF000000u | (Rgb & 0xFFFFFFu);
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(Rgb >> 16),
                                 static_cast<std::uint8_t>(Rgb >> 8),
                                 static_cast<std::uint8_t>(Rgb), 0xFF};
  std::uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// A picture with a guard band of sentinel pixels after it, so that a write past its end shows.
class TPicture {
 public:
  TPicture(std::int32_t AWidth, std::int32_t AHeight, double ARatio, TPixelOrder AOrder)
      : FWidth(AWidth),
        FHeight(AHeight),
        FOrder(AOrder),
        FGeometry(ARatio),
        FPixels(static_cast<std::size_t>(AWidth * AHeight) + Guard, Sentinel) {
    std::fill(FPixels.begin(), FPixels.end() - Guard, Blank);
  }

  TDevicePainter Painter() {
    return TDevicePainter(FPixels.data(), {0, 0, FWidth, FHeight}, FOrder, FGeometry);
  }
  std::int32_t Width() const { return FWidth; }
  std::int32_t Height() const { return FHeight; }
  const TDeviceGeometry& Geometry() const { return FGeometry; }
  std::vector<std::uint32_t> Pixels() const { return {FPixels.begin(), FPixels.end() - Guard}; }
  std::uint32_t At(std::int32_t X, std::int32_t Y) const {
    return FPixels[static_cast<std::size_t>(Y * FWidth + X)];
  }
  std::uint32_t Shown(std::uint32_t Rgb) const { return Word(Rgb, FOrder); }
  bool GuardIntact() const {
    return std::all_of(FPixels.end() - Guard, FPixels.end(),
                       [](std::uint32_t P) { return P == Sentinel; });
  }
  // Rows of characters: '.' untouched, '#' black, 'w' white, '?' anything else.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (std::int32_t y = 0; y < FHeight; ++y) {
      std::string row;
      for (std::int32_t x = 0; x < FWidth; ++x) {
        const std::uint32_t p = At(x, y);
        row += p == Blank ? '.' : p == Shown(0x000000) ? '#' : p == Shown(0xFFFFFF) ? 'w' : '?';
      }
      rows.push_back(row);
    }
    return rows;
  }

  static constexpr std::uint32_t Blank = 0x12345678;

 private:
  static constexpr std::size_t Guard = 64;
  static constexpr std::uint32_t Sentinel = 0xDEADBEEF;
  std::int32_t FWidth, FHeight;
  TPixelOrder FOrder;
  TDeviceGeometry FGeometry;
  std::vector<std::uint32_t> FPixels;
};

class DevicePainter : public testing::TestWithParam<TPixelOrder> {};

INSTANTIATE_TEST_SUITE_P(Orders, DevicePainter,
                         testing::Values(TPixelOrder::Bgra, TPixelOrder::Rgba),
                         [](const testing::TestParamInfo<TPixelOrder>& p) {
                           return p.param == TPixelOrder::Bgra ? "Bgra" : "Rgba";
                         });

TEST_P(DevicePainter, AColourBecomesTheOrdersOpaqueWord) {
  for (const std::uint32_t rgb : {0x123456u, 0xFF0000u, 0x0000FFu, 0x000000u}) {
    TPicture picture(1, 1, 1, GetParam());
    picture.Painter().FillRect({0, 0, 1, 1}, static_cast<TColor>(rgb));
    EXPECT_EQ(picture.At(0, 0), Word(rgb, GetParam())) << std::hex << rgb;
    // The bitmap's top byte is not an alpha: the picture's pixel is opaque whatever it holds.
    TBitmap bitmap(1, 1);
    bitmap.ScanLine(0)[0] = rgb;
    TPicture drawn(1, 1, 1, GetParam());
    drawn.Painter().DrawBitmap(bitmap, {0, 0}, {0, 0, 1, 1});
    EXPECT_EQ(drawn.At(0, 0), Word(rgb, GetParam())) << std::hex << rgb;
  }
}

TEST_P(DevicePainter, FillCoversTheDevicePixelsBetweenTheEdges) {
  struct Case {
    double Ratio;
    TRect Area;
    std::vector<std::string> Expected;
  };
  for (const Case& c : {
           Case{1, {1, 1, 3, 2}, {"......", ".##...", "......", "......"}},
           Case{2, {1, 0, 2, 1}, {"..##..", "..##..", "......", "......"}},
           // At 1.5 the edges 1 and 3 fall on device edges 2 and 5.
           Case{1.5, {1, 1, 3, 2}, {"......", "......", "..###.", "......"}},
           // Clipped at the picture's edges, and nothing past its end.
           Case{2, {2, 1, 9, 9}, {"......", "......", "....##", "....##"}},
           Case{1, {-3, -3, 1, 1}, {"#.....", "......", "......", "......"}},
           Case{2, {4, 4, 5, 5}, {"......", "......", "......", "......"}},
       }) {
    TPicture picture(6, 4, c.Ratio, GetParam());
    picture.Painter().FillRect(c.Area, clBlack);
    EXPECT_EQ(picture.Rows(), c.Expected) << "ratio " << c.Ratio;
    EXPECT_TRUE(picture.GuardIntact());
  }
}

TEST_P(DevicePainter, FillResolvesSystemColours) {
  TPicture picture(2, 2, 1, GetParam());
  picture.Painter().FillRect({0, 0, 2, 2}, clBtnFace);
  EXPECT_EQ(picture.At(1, 1), picture.Shown(ColorToRGB(clBtnFace)));
}

// Gives every pixel of a bitmap a colour of its own, so that a device pixel tells which pixel
// of the bitmap it shows.
void Number(TBitmap& Bitmap) {
  for (std::int32_t y = 0; y < Bitmap.Height(); ++y)
    for (std::int32_t x = 0; x < Bitmap.Width(); ++x)
      Bitmap.ScanLine(y)[x] =
          TBitmap::ToPixel(static_cast<TColor>(0x010000 * x + 0x000100 * y + 7));
}

TEST_P(DevicePainter, BitmapPixelsBecomeWholeBlocksAtAnyRatio) {
  TBitmap bitmap(7, 5);
  Number(bitmap);
  const TPoint origin{3, 2};
  const TRect placed{3, 2, 10, 7};
  for (const double ratio : {1.0, 1.25, 1.5, 1.75, 2.0, 2.1875, 3.0, 0.73 * 3}) {
    const TDeviceGeometry geometry(ratio);
    TPicture picture(geometry.Edge(12), geometry.Edge(9), ratio, GetParam());
    picture.Painter().DrawBitmap(bitmap, origin, placed);
    std::set<std::uint32_t> shown;
    for (std::int32_t y = 0; y < picture.Height(); ++y) {
      for (std::int32_t x = 0; x < picture.Width(); ++x) {
        const std::int32_t lx = geometry.PixelShown(x), ly = geometry.PixelShown(y);
        const std::uint32_t expected =
            placed.Contains(lx, ly) ? picture.Shown(bitmap.ScanLine(ly - origin.Y)[lx - origin.X])
                                    : TPicture::Blank;
        ASSERT_EQ(picture.At(x, y), expected) << "device (" << x << ", " << y << ") at " << ratio;
        shown.insert(picture.At(x, y));
      }
    }
    // Every pixel of the bitmap shows, and no colour other than theirs: none is blended.
    EXPECT_EQ(shown.size(), std::size_t{7 * 5 + 1}) << "at " << ratio;
    EXPECT_TRUE(picture.GuardIntact());
  }
}

TEST_P(DevicePainter, BitmapIsDrawnOnlyInsideTheAreaAndThePicture) {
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
           // Placed partly off the picture, above and to the left.
           Case{{-2, -3}, {-5, -5, 5, 5}, {"##....", "......", "......", "......"}},
       }) {
    TPicture picture(6, 4, 1, GetParam());
    picture.Painter().DrawBitmap(bitmap, c.Origin, c.Area);
    EXPECT_EQ(picture.Rows(), c.Expected);
    EXPECT_TRUE(picture.GuardIntact());
  }
}

// Below one device pixel per logical pixel a device pixel covers several logical pixels, and
// shows the darkest of them by their luma (0.299 R + 0.587 G + 0.114 B), the first of them in
// reading order where two are as dark; which logical pixels a device pixel covers is the
// geometry's to say.
TEST_P(DevicePainter, BelowOneEachDevicePixelShowsTheDarkestOfThoseItCovers) {
  TBitmap bitmap(13, 11);
  std::mt19937 random(7);
  for (std::int32_t y = 0; y < bitmap.Height(); ++y)
    for (std::int32_t x = 0; x < bitmap.Width(); ++x)
      bitmap.ScanLine(y)[x] = TBitmap::ToPixel(static_cast<TColor>(random() & 0xFFFFFFu));
  const auto luma = [](std::uint32_t Rgb) {
    return 299 * (Rgb >> 16 & 0xFF) + 587 * (Rgb >> 8 & 0xFF) + 114 * (Rgb & 0xFF);
  };
  for (const double ratio : {0.5, 179.0 / 250, 0.8, 1.0 / 3}) {
    const TDeviceGeometry geometry(ratio);
    TPicture picture(geometry.Edge(13), geometry.Edge(11), ratio, GetParam());
    picture.Painter().DrawBitmap(bitmap, {0, 0}, {0, 0, 13, 11});
    for (std::int32_t y = 0; y < picture.Height(); ++y)
      for (std::int32_t x = 0; x < picture.Width(); ++x) {
        std::uint32_t darkest = 0;
        bool any = false;
        for (std::int32_t ly = 0; ly < 11; ++ly)
          for (std::int32_t lx = 0; lx < 13; ++lx) {
            if (geometry.DevicePixel(lx) != x || geometry.DevicePixel(ly) != y) continue;
            const std::uint32_t rgb = bitmap.ScanLine(ly)[lx] & 0xFFFFFFu;
            if (!any || luma(rgb) < luma(darkest)) darkest = rgb;
            any = true;
          }
        ASSERT_TRUE(any) << x << ", " << y << " at " << ratio;
        EXPECT_EQ(picture.At(x, y), picture.Shown(darkest)) << x << ", " << y << " at " << ratio;
      }
    EXPECT_TRUE(picture.GuardIntact());
  }
}

// The point of the rule: a grid of 1-pixel black lines on white keeps every line, down to half
// a device pixel per logical pixel, and is only black and white.
TEST_P(DevicePainter, BelowOneNoOnePixelLineIsLost) {
  TBitmap bitmap(100, 100);
  for (std::int32_t y = 0; y < 100; ++y)
    for (std::int32_t x = 0; x < 100; ++x)
      bitmap.ScanLine(y)[x] = TBitmap::ToPixel(
          x % 10 == 0 || x % 10 == 9 || y % 10 == 0 || y % 10 == 9 ? clBlack : clWhite);
  for (double ratio = 0.5; ratio < 1; ratio += 0.05) {
    const TDeviceGeometry geometry(ratio);
    TPicture picture(geometry.Edge(100), geometry.Edge(100), ratio, GetParam());
    picture.Painter().DrawBitmap(bitmap, {0, 0}, {0, 0, 100, 100});
    for (std::int32_t line = 0; line < 100; ++line) {
      if (line % 10 != 0 && line % 10 != 9) continue;
      for (std::int32_t along = 0; along < picture.Height(); ++along) {
        EXPECT_EQ(picture.At(geometry.DevicePixel(line), along), picture.Shown(0))
            << "column " << line << " at " << ratio;
        EXPECT_EQ(picture.At(along, geometry.DevicePixel(line)), picture.Shown(0))
            << "row " << line << " at " << ratio;
      }
    }
    for (const std::string& row : picture.Rows())
      EXPECT_EQ(row.find_first_not_of("#w"), std::string::npos) << row << " at " << ratio;
  }
}

TEST_P(DevicePainter, ChangedIsTheBoxOfThePixelsWhoseValueChanged) {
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
           // At 1.5 the pixel's edges 4 and 5 lie on device edges 6 and 8, 3 and 4 on 5 and 6.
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
    const TDeviceGeometry geometry(c.Ratio);
    TPicture picture(geometry.Edge(8), geometry.Edge(6), c.Ratio, GetParam());
    TDevicePainter first = picture.Painter();
    first.FillRect({0, 0, 8, 6}, clBtnFace);
    first.DrawBitmap(bitmap, {1, 1}, {1, 1, 7, 5});
    EXPECT_EQ(first.Changed(), (TRect{0, 0, picture.Width(), picture.Height()}));
    c.Change(bitmap);
    // The face beside the image is filled again, with the colour it shows.
    TDevicePainter second = picture.Painter();
    second.FillRect({0, 0, 8, 1}, clBtnFace);
    second.DrawBitmap(bitmap, {1, 1}, {1, 1, 7, 5});
    EXPECT_EQ(second.Changed(), c.Expected) << c.What << " at " << c.Ratio;
    bitmap.Canvas().Rectangle(0, 0, 6, 4);
  }
}

// A window that keeps its pixels is shown only the box each paint changed. Over many paints of
// random fills and bitmaps at several ratios, the picture always shows what was painted last on
// each logical pixel, a copy that gets only those boxes stays the same as the picture, and the
// box of a paint of one step is tight: each of its four edges holds a pixel that changed. (A
// paint of several steps may change a pixel and change it back.)
TEST_P(DevicePainter, CopyingOnlyTheChangedBoxesKeepsAWholeCopyOfThePicture) {
  std::mt19937 random(20240611);
  const auto below = [&](std::int32_t N) {
    return static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(N));
  };
  const TColor colours[] = {clBlack, clWhite, clBtnFace};
  // Below a ratio of 1 a device pixel shows the darkest of several, which the test above holds.
  for (const double ratio : {1.0, 1.5, 2.0, 2.25}) {
    const std::int32_t width = 13, height = 9;
    const TDeviceGeometry geometry(ratio);
    TPicture picture(geometry.Edge(width), geometry.Edge(height), ratio, GetParam());
    const std::int32_t deviceWidth = picture.Width();
    std::vector<std::uint32_t> copy = picture.Pixels();
    // What each logical pixel was painted last, as the picture's word.
    std::vector<std::uint32_t> shown(static_cast<std::size_t>(width * height), TPicture::Blank);
    const auto show = [&](const TRect& Area, auto Pixel) {
      const TRect r = Intersect(Area, {0, 0, width, height});
      for (std::int32_t y = r.Top; y < r.Bottom; ++y)
        for (std::int32_t x = r.Left; x < r.Right; ++x)
          shown[static_cast<std::size_t>(y * width + x)] = Pixel(x, y);
    };
    TBitmap bitmap(7, 5);
    for (int paint = 0; paint < 300; ++paint) {
      const std::vector<std::uint32_t> before = picture.Pixels();
      TDevicePainter painter = picture.Painter();
      const int steps = below(4) + 1;
      for (int step = 0; step < steps; ++step) {
        const std::int32_t x = below(width + 2) - 1, y = below(height + 2) - 1;
        const TRect area{x, y, x + below(6) + 1, y + below(6) + 1};
        if (below(2) == 0) {
          const TColor colour = colours[below(3)];
          painter.FillRect(area, colour);
          show(area, [&](std::int32_t, std::int32_t) { return picture.Shown(ColorToRGB(colour)); });
        } else {
          for (int change = below(3); change > 0; --change)
            bitmap.ScanLine(below(5))[below(7)] = TBitmap::ToPixel(colours[below(2)]);
          const TPoint origin{below(width) - 2, below(height) - 2};
          const TRect drawn = Intersect(area, TRect::FromBounds(origin.X, origin.Y, 7, 5));
          painter.DrawBitmap(bitmap, origin, drawn);
          show(drawn, [&](std::int32_t X, std::int32_t Y) {
            return picture.Shown(bitmap.ScanLine(Y - origin.Y)[X - origin.X]);
          });
        }
      }
      const std::vector<std::uint32_t> now = picture.Pixels();
      for (std::int32_t y = 0; y < picture.Height(); ++y)
        for (std::int32_t x = 0; x < deviceWidth; ++x)
          ASSERT_EQ(picture.At(x, y), shown[static_cast<std::size_t>(
                                          geometry.PixelShown(y) * width + geometry.PixelShown(x))])
              << "device (" << x << ", " << y << "), paint " << paint << " at " << ratio;
      const TRect box = painter.Changed();
      for (std::int32_t y = box.Top; y < box.Bottom; ++y)
        for (std::int32_t x = box.Left; x < box.Right; ++x) {
          const auto i = static_cast<std::size_t>(y * deviceWidth + x);
          copy[i] = now[i];
        }
      ASSERT_EQ(copy, now) << "paint " << paint << " at " << ratio;
      if (box.IsEmpty() || steps > 1) continue;
      const auto changedAt = [&](std::int32_t X, std::int32_t Y) {
        const auto i = static_cast<std::size_t>(Y * deviceWidth + X);
        return before[i] != now[i];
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
    EXPECT_TRUE(picture.GuardIntact());
  }
}

TEST_P(DevicePainter, DeviceRectIsThePicturesPartOfTheArea) {
  TPicture picture(30, 20, 1.5, GetParam());
  const TDevicePainter painter = picture.Painter();
  EXPECT_EQ(painter.DeviceRect({1, 1, 3, 2}), (TRect{2, 2, 5, 3}));
  EXPECT_EQ(painter.DeviceRect({10, 10, 40, 40}), (TRect{15, 15, 30, 20}));
  EXPECT_TRUE(painter.DeviceRect({30, 0, 40, 5}).IsEmpty());
}

}  // namespace
