#include <gtest/gtest.h>

#include <vector>

#include "harness/Constants.h"
#include "harness/GridPicture.h"
#include "harness/Picture.h"

namespace {

// A screen of one colour with the picture at the ratio set into it at (Left, Top).
TRgbImage ScreenWith(const TRgbImage& Picture, int Left, int Top) {
  TRgbImage screen{Picture.Width + Left + 7, Picture.Height + Top + 5, {}};
  screen.Pixels.assign(static_cast<std::size_t>(screen.Width * screen.Height), 0xF0F0F0);
  for (int y = 0; y < Picture.Height; ++y)
    for (int x = 0; x < Picture.Width; ++x)
      screen.Pixels[static_cast<std::size_t>((Top + y) * screen.Width + Left + x)] =
          Picture.At(x, y);
  return screen;
}

TEST(Picture, EdgesFollowTheRule) {
  struct Case {
    int Logical;
    double Ratio;
    int Edge;
  };
  for (const Case c : {Case{16, 1.25, 20}, Case{17, 1.25, 22}, Case{5, 1.2, 6}, Case{16, 1.2, 20},
                       Case{26, 1.2, 32}, Case{3, 1.125, 4}, Case{8, 1.125, 9}, Case{-3, 1.5, -4},
                       Case{7, 0.5, 4}, Case{10, 2.19, 22}})
    EXPECT_EQ(DeviceEdge(c.Logical, c.Ratio), c.Edge) << c.Logical << " at " << c.Ratio;
  // Device column 32 lies between the edges of logical 26 and 27 at 1.2: it shows 26.
  EXPECT_EQ(LogicalShown(32, 1.2), 26);
  EXPECT_EQ(LogicalShown(31, 1.2), 25);
}

TEST(Picture, AtAWholeRatioEachImagePixelIsABlock) {
  const std::vector<std::uint32_t> picture = GridPicture({{0, 49}});
  const TRgbImage twice = ExpectedAtRatio(picture, 2);
  ASSERT_EQ(twice.Width, 1000);
  ASSERT_EQ(twice.Height, 1000);
  for (int y = 0; y < 1000; y += 37)
    for (int x = 0; x < 1000; x += 41)
      EXPECT_EQ(twice.At(x, y), picture[static_cast<std::size_t>((y / 2) * ImageSize + x / 2)])
          << x << ", " << y;
  EXPECT_EQ(SampleImage(twice, 2), picture);
}

TEST(Picture, AtAFractionalRatioEachImagePixelIsTheBlockBetweenItsEdges) {
  const std::vector<std::uint32_t> picture = GridPicture(TypicalLine);
  for (double ratio : {1.125, 1.2, 1.25, 1.5, 1.75}) {
    const TRgbImage scaled = ExpectedAtRatio(picture, ratio);
    EXPECT_EQ(scaled.Width, DeviceEdge(516, ratio) - DeviceEdge(16, ratio)) << ratio;
    EXPECT_EQ(SampleImage(scaled, ratio), picture) << ratio;
    // Image pixel 9, the right rim of cell 0, and 10, the left rim of cell 1, end and begin at
    // the edges of client pixels 25 and 26.
    const TScreenRect nine = ImagePixelArea(9, 0, ratio), ten = ImagePixelArea(10, 0, ratio);
    EXPECT_EQ(nine.X + nine.Width, ten.X) << ratio;
    EXPECT_EQ(ten.X, DeviceEdge(26, ratio) - DeviceEdge(16, ratio)) << ratio;
  }
}

TEST(Picture, FindsThePictureWhereItIsAndNowhereElse) {
  const std::vector<std::uint32_t> empty = GridPicture({}), marked = GridPicture({{3, 3}});
  for (double ratio : {1.0, 2.0, 1.25}) {
    const TRgbImage screen = ScreenWith(ExpectedAtRatio(empty, ratio), 19, 11);
    const std::optional<TScreenPoint> found = FindPicture(screen, empty, ratio);
    ASSERT_TRUE(found) << ratio;
    EXPECT_EQ(*found, (TScreenPoint{19, 11})) << ratio;
    EXPECT_FALSE(FindPicture(screen, marked, ratio)) << ratio;
  }
}

TEST(Picture, CountsEveryWrongPixelAndAnotherSizeAsAllWrong) {
  const TRgbImage expected = ExpectedAtRatio(GridPicture({}), 1);
  TRgbImage shown = expected;
  shown.Pixels[42] ^= 0xFFFFFF;
  shown.Pixels[4242] ^= 0xFFFFFF;
  EXPECT_EQ(WrongPixels(shown, expected), 2);
  EXPECT_EQ(WrongPixels(expected, expected), 0);
  EXPECT_EQ(WrongPixels(TRgbImage{10, 10, std::vector<std::uint32_t>(100)}, expected),
            ImageSize * ImageSize);
}

}  // namespace
