#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Graphics.h"

namespace {

constexpr TColor Red = static_cast<TColor>(0xFF0000);

// The bitmap as rows of characters: '#' black, '.' white, 'r' red, '?' anything else.
std::vector<std::string> Picture(const TBitmap& Bitmap) {
  std::vector<std::string> rows;
  for (std::int32_t y = 0; y < Bitmap.Height(); ++y) {
    std::string row;
    for (std::int32_t x = 0; x < Bitmap.Width(); ++x) {
      const TColor c = Bitmap.Pixel(x, y);
      row += c == clBlack ? '#' : c == clWhite ? '.' : c == Red ? 'r' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

struct RectangleCase {
  const char* Name;
  std::int32_t X1, Y1, X2, Y2;
  std::vector<std::string> Expected;
};

void PrintTo(const RectangleCase& Case, std::ostream* Out) { *Out << Case.Name; }

class RectangleCoverage : public testing::TestWithParam<RectangleCase> {};

TEST_P(RectangleCoverage, OutlinesWithThePenAndFillsWithTheBrush) {
  const RectangleCase& c = GetParam();
  TBitmap bitmap(6, 5);
  bitmap.Canvas().Brush.Color = Red;
  bitmap.Canvas().Rectangle(c.X1, c.Y1, c.X2, c.Y2);
  EXPECT_EQ(Picture(bitmap), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RectangleCoverage,
    testing::Values(
        RectangleCase{"RightAndBottomExclusive",
                      1,
                      1,
                      5,
                      5,
                      {"......", ".####.", ".#rr#.", ".#rr#.", ".####."}},
        RectangleCase{
            "WholeBitmap", 0, 0, 6, 5, {"######", "#rrrr#", "#rrrr#", "#rrrr#", "######"}},
        RectangleCase{
            "FiveWideThreeHigh", 1, 1, 6, 4, {"......", ".#####", ".#rrr#", ".#####", "......"}},
        RectangleCase{"SwappedCornersAreOrdered",
                      5,
                      5,
                      1,
                      1,
                      {"......", ".####.", ".#rr#.", ".#rr#.", ".####."}},
        RectangleCase{
            "TwoWideIsAllOutline", 0, 0, 2, 2, {"##....", "##....", "......", "......", "......"}},
        RectangleCase{
            "OneWideIsALine", 2, 0, 3, 5, {"..#...", "..#...", "..#...", "..#...", "..#..."}},
        RectangleCase{
            "EmptyDrawsNothing", 2, 2, 2, 4, {"......", "......", "......", "......", "......"}},
        RectangleCase{"ClippedKeepsTheInsideFilled",
                      -2,
                      -2,
                      3,
                      3,
                      {"rr#...", "rr#...", "###...", "......", "......"}},
        RectangleCase{
            "ClippedAtTheFarEdges", 4, 3, 9, 9, {"......", "......", "......", "....##", "....#r"}},
        RectangleCase{
            "WhollyOutside", 6, 0, 9, 5, {"......", "......", "......", "......", "......"}},
        RectangleCase{"ExtremeCorners",
                      INT32_MIN,
                      INT32_MIN,
                      INT32_MAX,
                      INT32_MAX,
                      {"rrrrrr", "rrrrrr", "rrrrrr", "rrrrrr", "rrrrrr"}}),
    [](const testing::TestParamInfo<RectangleCase>& p) { return p.param.Name; });

TEST(Canvas, PenAndBrushStylesAndWidth) {
  TBitmap bitmap(6, 5);
  TCanvas& canvas = bitmap.Canvas();
  EXPECT_EQ(canvas.Pen.Style, psSolid);
  EXPECT_EQ(canvas.Pen.Width, 1);
  EXPECT_EQ(canvas.Pen.Color, clBlack);
  EXPECT_EQ(canvas.Pen.Mode, pmCopy);

  canvas.Brush.Color = Red;
  canvas.Brush.Style = bsClear;
  canvas.Rectangle(0, 0, 4, 4);
  canvas.Pen.Style = psClear;
  canvas.Brush.Style = bsSolid;
  canvas.Rectangle(4, 0, 6, 2);
  EXPECT_EQ(Picture(bitmap),
            (std::vector<std::string>{"####rr", "#..#rr", "#..#..", "####..", "......"}));

  TBitmap thick(6, 5);
  thick.Canvas().Brush.Color = Red;
  thick.Canvas().Pen.Width = 2;
  thick.Canvas().Rectangle(0, 0, 6, 5);
  EXPECT_EQ(Picture(thick),
            (std::vector<std::string>{"######", "######", "##rr##", "######", "######"}));
}

TEST(Canvas, ReportsEachChange) {
  TBitmap bitmap(4, 4);
  int changes = 0;
  bitmap.Canvas().OnChange = [&] { ++changes; };
  bitmap.Canvas().Rectangle(0, 0, 2, 2);
  bitmap.Canvas().Rectangle(10, 10, 12, 12);  // Off the bitmap: nothing changed.
  EXPECT_EQ(changes, 1);
}

// A repaint's many rectangles reach whoever shows the bitmap as one report; each way of reading
// the pixels counts as showing them and lets the next change be reported again.
TEST(Canvas, ReportsOnceUntilThePixelsAreRead) {
  TBitmap bitmap(4, 4);
  TCanvas& canvas = bitmap.Canvas();
  int changes = 0;
  canvas.OnChange = [&] { ++changes; };
  canvas.Rectangle(0, 0, 2, 2);
  canvas.Rectangle(1, 1, 4, 4);
  EXPECT_EQ(changes, 1);

  const std::function<void()> reads[] = {[&] { (void)bitmap.Bits(); },
                                         [&] { (void)bitmap.Pixel(0, 0); },
                                         [&] { (void)bitmap.ScanLine(3); }};
  for (const auto& read : reads) {
    const int before = changes;
    read();
    EXPECT_EQ(changes, before);
    canvas.Rectangle(0, 0, 3, 3);
    canvas.Rectangle(0, 0, 1, 1);
    EXPECT_EQ(changes, before + 1);
  }

  // Nothing painted, nothing to report: off the bitmap, or with a clear pen and a clear brush.
  (void)bitmap.Bits();
  canvas.Rectangle(5, 5, 9, 9);
  canvas.Pen.Style = psClear;
  canvas.Brush.Style = bsClear;
  canvas.Rectangle(0, 0, 4, 4);
  EXPECT_EQ(changes, 4);
}

// A listener that shows the picture at once has seen the change, so the next one is reported.
TEST(Canvas, ReportsAgainAfterAListenerReadsAtOnce) {
  TBitmap bitmap(4, 4);
  std::vector<TColor> shown;
  bitmap.Canvas().OnChange = [&] { shown.push_back(bitmap.Pixel(1, 1)); };
  bitmap.Canvas().Brush.Color = Red;
  bitmap.Canvas().Rectangle(0, 0, 4, 4);
  bitmap.Canvas().Brush.Color = clBlack;
  bitmap.Canvas().Rectangle(0, 0, 4, 4);
  EXPECT_EQ(shown, (std::vector<TColor>{Red, clBlack}));
}

TEST(Canvas, ResolvesSystemColours) {
  TBitmap bitmap(3, 3);
  bitmap.Canvas().Brush.Color = clBtnFace;
  bitmap.Canvas().Rectangle(0, 0, 3, 3);
  EXPECT_EQ(bitmap.Pixel(1, 1), ColorToRGB(clBtnFace));
  EXPECT_FALSE(IsSystemColor(ColorToRGB(clBtnFace)));
}

TEST(Bitmap, StartsWhiteAndChecksItsBounds) {
  TBitmap bitmap(3, 2);
  EXPECT_EQ(Picture(bitmap), (std::vector<std::string>{"...", "..."}));
  EXPECT_THROW((void)bitmap.Pixel(3, 0), std::out_of_range);
  EXPECT_THROW((void)bitmap.Pixel(0, -1), std::out_of_range);
  EXPECT_THROW(TBitmap(-1, 4), std::invalid_argument);
  TBitmap empty(0, 0);
  empty.Canvas().Rectangle(0, 0, 5, 5);
  EXPECT_EQ(empty.Width(), 0);
}

}  // namespace
