/*
 * Checks the scaling, sampling, searching and counting of pictures against each other, without a
 * real screen. Most cases build a shot with ExpectedAtRatio and then read it back or search it, so
 * the model and its readers must agree on rounding. ScreenWith supplies the larger shot that the
 * search needs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/harness/Constants.h"
#include "tests/harness/Picture.h"
#include "tests/support/GridPicture.h"

namespace {

// A screen of one colour with the picture at the ratio set into it at (Left, Top).
TRgbImage ScreenWith(const TRgbImage& Picture, int Left, int Top) {
  // The extra 7 columns and 5 rows leave background to the right and below as well, so the search
  // has places to reject on each side.
  TRgbImage screen{Picture.Width + Left + 7, Picture.Height + Top + 5, {}};
  screen.Pixels.assign(static_cast<std::size_t>(screen.Width * screen.Height), 0xF0F0F0);
  for (int y = 0; y < Picture.Height; ++y)
    for (int x = 0; x < Picture.Width; ++x)
      screen.Pixels[static_cast<std::size_t>((Top + y) * screen.Width + Left + x)] =
          Picture.At(x, y);
  return screen;
}

TEST(Picture, AtAWholeRatioEachImagePixelIsABlock) {
  const std::vector<std::uint32_t> picture = GridPicture({{0, 49}});
  const TRgbImage twice = ExpectedAtRatio(picture, 2);
  ASSERT_EQ(twice.Width, 1000);
  ASSERT_EQ(twice.Height, 1000);
  // Both steps are odd, so the samples fall on even and odd coordinates and reach each corner of
  // the 2 x 2 blocks. For example, (41, 37) must show image pixel (20, 18).
  for (int y = 0; y < 1000; y += 37)
    for (int x = 0; x < 1000; x += 41)
      EXPECT_EQ(twice.At(x, y), picture[static_cast<std::size_t>((y / 2) * ImageSize + x / 2)])
          << x << ", " << y;
  EXPECT_EQ(SampleImage(twice, 2), picture);
}

TEST(Picture, AtAFractionalRatioTheMiddlesReadBackThePicture) {
  const std::vector<std::uint32_t> picture = GridPicture(TypicalLine);
  for (double ratio : {1.25, 1.5, 1.75}) {
    const TRgbImage scaled = ExpectedAtRatio(picture, ratio);
    EXPECT_EQ(scaled.Width, DevicePixel(ImageSize, ratio)) << ratio;
    EXPECT_EQ(SampleImage(scaled, ratio), picture) << ratio;
  }
}

TEST(Picture, FindsThePictureWhereItIsAndNowhereElse) {
  const std::vector<std::uint32_t> empty = GridPicture({}), marked = GridPicture({{3, 3}});
  // The ratios 1 and 2 take the search that compares each device pixel, and 1.25 takes the one
  // that compares middles.
  for (double ratio : {1.0, 2.0, 1.25}) {
    const TRgbImage screen = ScreenWith(ExpectedAtRatio(empty, ratio), 19, 11);
    const std::optional<TScreenPoint> found = FindPicture(screen, empty, ratio);
    ASSERT_TRUE(found) << ratio;
    // At a whole ratio the place is exact; at a fractional one no further than a pixel off.
    if (ratio == 2.0 || ratio == 1.0) {
      EXPECT_EQ(*found, (TScreenPoint{19, 11})) << ratio;
    } else {
      EXPECT_LE(19 - found->X, 1);
      EXPECT_LE(11 - found->Y, 1);
    }
    EXPECT_FALSE(FindPicture(screen, marked, ratio)) << ratio;
  }
}

TEST(Picture, CountsEveryWrongPixelAndAnotherSizeAsAllWrong) {
  const TRgbImage expected = ExpectedAtRatio(GridPicture({}), 1);
  TRgbImage shown = expected;
  // Flipping the low 24 bits changes the pixel whatever colour it had.
  shown.Pixels[42] ^= 0xFFFFFF;
  shown.Pixels[4242] ^= 0xFFFFFF;
  EXPECT_EQ(WrongPixels(shown, expected), 2);
  EXPECT_EQ(WrongPixels(expected, expected), 0);
  // The sizes differ, so the larger area is the answer, not the 100 pixels of the small shot.
  EXPECT_EQ(WrongPixels(TRgbImage{10, 10, std::vector<std::uint32_t>(100)}, expected),
            ImageSize * ImageSize);
}

}  // namespace
