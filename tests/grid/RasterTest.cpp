/*
 * Tests the grid's cell storage, its coordinate conversions and its painting, all in memory
 * without a window. The helpers compute cell indexes and expected pixels themselves instead of
 * calling CellIndex or PixelToCell, so an error in those cannot hide itself. ExpectPaintedExactly
 * compares a whole bitmap with ExpectedPixel, while the small-grid test spells its picture out by
 * hand as a second, independent check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "grid/Raster.h"
#include "tests/support/Printers.h"

namespace {

// Neither black nor white, so a pixel that Draw left alone can be told from any it should paint.
constexpr TColor Red = static_cast<TColor>(0xFF0000);

// Lists cells in storage order, row 0 first and left to right within a row. Tests that index into
// the result depend on this.
std::vector<TPoint> MarkedCells(const TRaster& Raster) {
  std::vector<TPoint> marked;
  for (std::int32_t y = 0; y < Raster.Rows(); ++y)
    for (std::int32_t x = 0; x < Raster.Cols(); ++x)
      if (Raster.Cells()[static_cast<std::size_t>(x + y * Raster.Cols())]) marked.push_back({x, y});
  return marked;
}

// What a pixel of the painted grid must be, worked out from the cell it falls in: a 1-pixel
// black outline round each 10 x 10 square, the inside black for a marked cell, white for a
// clear one, and grid row 0 at the bottom.
TColor ExpectedPixel(const TRaster& Raster, std::int32_t X, std::int32_t Y) {
  // In a 50-row grid, pixel (5, 495) is at (5, 5) within its square, so it is not outline; its
  // column is 0 and its row 49 - 49 = 0.
  const std::int32_t inX = X % 10, inY = Y % 10;
  if (inX == 0 || inX == 9 || inY == 0 || inY == 9) return clBlack;
  const std::int32_t col = X / 10, row = Raster.Rows() - 1 - Y / 10;
  return Raster.Cells()[static_cast<std::size_t>(col + row * Raster.Cols())] ? clBlack : clWhite;
}

// Paints Raster onto a red bitmap 7 pixels larger each way and checks every pixel: the grid
// where it belongs, red untouched everywhere else.
void ExpectPaintedExactly(const TRaster& Raster) {
  const std::int32_t width = Raster.Cols() * 10, height = Raster.Rows() * 10;
  // The margin catches painting that runs over the right or bottom edge.
  TBitmap bitmap(width + 7, height + 7);
  bitmap.Canvas().Pen.Style = psClear;
  bitmap.Canvas().Brush.Color = Red;
  bitmap.Canvas().Rectangle(0, 0, width + 7, height + 7);
  // Only the pen is put back. The brush stays red, so a Draw that filled cells with whatever brush
  // it found would fail the check.
  bitmap.Canvas().Pen.Style = psSolid;
  Raster.Draw(bitmap.Canvas());
  std::int64_t wrong = 0;
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
      const TColor expected = x < width && y < height ? ExpectedPixel(Raster, x, y) : Red;
      if (bitmap.Pixel(x, y) != expected && wrong++ < 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(Raster, StartsClear) {
  TRaster raster(50, 50);
  EXPECT_EQ(raster.Cols(), 50);
  EXPECT_EQ(raster.Rows(), 50);
  ASSERT_EQ(raster.Cells().size(), 2500u);
  EXPECT_TRUE(std::none_of(raster.Cells().begin(), raster.Cells().end(), [](bool c) { return c; }));
  ExpectPaintedExactly(raster);
}

// 65536 x 65536 is 2^32 cells, a product that wraps to 0 in 32 bits, so a size check made on the
// wrapped product would let it through. An empty grid, by contrast, is valid.
TEST(Raster, RejectsImpossibleSizes) {
  EXPECT_THROW(TRaster(-1, 5), std::invalid_argument);
  EXPECT_THROW(TRaster(5, -1), std::invalid_argument);
  EXPECT_THROW(TRaster(65536, 65536), std::invalid_argument);
  EXPECT_EQ(TRaster(0, 0).Cells().size(), 0u);
}

TEST(Raster, DrawsASmallGridPixelForPixel) {
  TRaster raster(2, 2);
  raster.SetCell({0, 0});
  TBitmap bitmap(20, 20);
  raster.Draw(bitmap.Canvas());
  const std::string outline = "####################";
  const std::string clearClear = "#........##........#";
  const std::string markedClear = "###########........#";
  std::vector<std::string> expected;
  // Screen row 0 shows grid row 1, both clear; screen row 1 shows grid row 0, whose left cell
  // is marked.
  for (const std::string* inside : {&clearClear, &markedClear}) {
    // Each grid row is one outline line, eight inside lines and another outline line, so two rows
    // make the 20 lines of the bitmap. Neighbouring squares do not share an outline, hence the
    // double # in the middle.
    expected.push_back(outline);
    for (int i = 0; i < 8; ++i) expected.push_back(*inside);
    expected.push_back(outline);
  }
  std::vector<std::string> actual;
  for (std::int32_t y = 0; y < 20; ++y) {
    std::string row;
    for (std::int32_t x = 0; x < 20; ++x) row += bitmap.Pixel(x, y) == clBlack ? '#' : '.';
    actual.push_back(row);
  }
  EXPECT_EQ(actual, expected);
}

// Ties the two ends of the cell array to opposite corners of the picture: (0, 0) is index 0 and
// (49, 49) is index 2499. A picture flipped on one axis would swap the black and white corners.
TEST(Raster, CornersLandAtTheCornersOfTheImage) {
  TRaster raster(50, 50);
  raster.SetCell({0, 0});
  raster.SetCell({49, 49});
  EXPECT_TRUE(raster.Cells().front());
  EXPECT_TRUE(raster.Cells().back());
  EXPECT_EQ(MarkedCells(raster).size(), 2u);
  ExpectPaintedExactly(raster);
  TBitmap bitmap(500, 500);
  raster.Draw(bitmap.Canvas());
  EXPECT_EQ(bitmap.Pixel(5, 495), clBlack);    // Inside (0, 0): bottom left.
  EXPECT_EQ(bitmap.Pixel(495, 5), clBlack);    // Inside (49, 49): top right.
  EXPECT_EQ(bitmap.Pixel(5, 5), clWhite);      // Inside (0, 49): top left, clear.
  EXPECT_EQ(bitmap.Pixel(495, 495), clWhite);  // Inside (49, 0): bottom right, clear.
}

TEST(Raster, SetCellIgnoresCellsOffTheGridOnEitherAxis) {
  constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
  // Several of these points have an index inside the array: (50, 3) gives 200, which is cell (0,
  // 4), and (-1, 5) gives 249, which is cell (49, 4). Checking the index alone would mark those
  // cells, so each axis needs its own check.
  for (TPoint p :
       {TPoint{0, 50}, TPoint{0, -1}, TPoint{50, 3}, TPoint{-1, 5}, TPoint{50, 0}, TPoint{-1, 0},
        TPoint{49, 50}, TPoint{Min, Min}, TPoint{Max, Max}, TPoint{Max, 0}, TPoint{0, Min}}) {
    // A fresh grid for each point, so a stray mark is blamed on the point that made it.
    TRaster raster(50, 50);
    raster.SetCell(p);
    EXPECT_TRUE(MarkedCells(raster).empty()) << "(" << p.X << ", " << p.Y << ")";
  }
}

TEST(Raster, SetCellMarksOnceAndKeepsTheMark) {
  TRaster raster(50, 50);
  raster.SetCell({7, 2});
  raster.SetCell({7, 2});
  raster.SetCell({49, 0});
  ASSERT_EQ(MarkedCells(raster).size(), 2u);
  // Index 49 comes before index 107 (7 + 2 * 50), so the cell set last is listed first.
  EXPECT_EQ(MarkedCells(raster)[0], (TPoint{49, 0}));
  EXPECT_EQ(MarkedCells(raster)[1], (TPoint{7, 2}));
}

// The index is x + y * 50 with no range check, so callers must check the cell first. In the last
// case the maximum plus 50 passes the 32-bit limit and comes out at the minimum plus 49.
TEST(Raster, CellIndexIsUncheckedAndWraps) {
  TRaster raster(50, 50);
  EXPECT_EQ(raster.CellIndex(0, 0), 0);
  EXPECT_EQ(raster.CellIndex(49, 49), 2499);
  EXPECT_EQ(raster.CellIndex(50, 3), 200);
  EXPECT_EQ(raster.CellIndex(-1, 5), 249);
  EXPECT_EQ(raster.CellIndex(0, -1), -50);
  EXPECT_EQ(raster.CellIndex(0, 50), 2500);
  EXPECT_EQ(raster.CellIndex(std::numeric_limits<std::int32_t>::max(), 1),
            std::numeric_limits<std::int32_t>::min() + 49);
}

TEST(Raster, PixelToCellFloorsAcrossEdgesAndOffTheImage) {
  struct Case {
    std::int32_t X, Y;
    TPoint Cell;
  };
  constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
  TRaster raster(50, 50);
  // Division must round down, not towards zero: pixel -1 belongs to column -1, whereas truncation
  // would give column 0, a cell on the grid. Rows are 49 minus the rounded quotient, so y = -11
  // gives 49 + 2 = 51. The extreme values show that the arithmetic does not overflow.
  for (Case c :
       {Case{0, 0, {0, 49}}, Case{9, 9, {0, 49}}, Case{10, 10, {1, 48}}, Case{255, 250, {25, 24}},
        Case{499, 499, {49, 0}}, Case{490, 490, {49, 0}}, Case{489, 489, {48, 1}},
        Case{-1, -1, {-1, 50}}, Case{-10, -10, {-1, 50}}, Case{-11, -11, {-2, 51}},
        Case{500, 500, {50, -1}}, Case{605, 255, {60, 24}}, Case{Min, Min, {-214748365, 214748414}},
        Case{Max, Max, {214748364, -214748315}}}) {
    EXPECT_EQ(raster.PixelToCell(c.X, c.Y), c.Cell) << "(" << c.X << ", " << c.Y << ")";
  }
}

TEST(Raster, PixelToCellInvertsThePainting) {
  TRaster raster(50, 50);
  for (std::int32_t y = 0; y < 500; ++y) {
    for (std::int32_t x = 0; x < 500; ++x) {
      const TPoint cell = raster.PixelToCell(x, y);
      // Plain division is enough here because no coordinate is negative. ASSERT stops at the first
      // mismatch, where EXPECT could report up to 250,000.
      ASSERT_EQ(cell, (TPoint{x / 10, 49 - y / 10})) << "(" << x << ", " << y << ")";
    }
  }
}

}  // namespace
