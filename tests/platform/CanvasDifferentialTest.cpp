// The canvas keeps what is drawn and paints it later, row by row; these cases hold that the
// pixels come out exactly as a plain painter, one rectangle at a time, makes them.
#include <gtest/gtest.h>

#include <random>

#include "platform/Graphics.h"
#include "tests/support/CanvasScenario.h"

namespace {

TEST(CanvasDifferential, RandomSequencesMatchAPlainPainter) {
  for (std::uint32_t seed = 1; seed <= 2000; ++seed) {
    std::mt19937 random(seed);
    TCanvasScenario scenario([&] { return static_cast<std::uint32_t>(random()); });
    const std::string difference = scenario.Run(80);
    ASSERT_EQ(difference, "") << "seed " << seed;
  }
}

// Overlapping cells of a grid repaint, each one pixel over its neighbours, with reads between
// repaints: the later cell must win in every row, including the rows that are copied.
TEST(CanvasDifferential, OverlappingCellsComeOutInDrawingOrder) {
  TBitmap bitmap(64, 48);
  TReferenceBitmap reference(64, 48);
  TCanvas& canvas = bitmap.Canvas();
  for (int repaint = 0; repaint < 3; ++repaint) {
    for (std::int32_t c = 0; c < 7; ++c)
      for (std::int32_t r = 0; r < 5; ++r) {
        canvas.Brush.Color = static_cast<TColor>(0x010203 * (c * 5 + r + repaint));
        canvas.Pen.Width = 1 + (c + r + repaint) % 3;
        const std::int32_t x = c * 9 - 2, y = r * 9 + repaint;
        canvas.Rectangle(x, y, x + 11, y + 11);
        reference.Rectangle(canvas.Pen, canvas.Brush, x, y, x + 11, y + 11);
      }
    const std::uint32_t* bits = bitmap.Bits();
    for (std::size_t i = 0; i < reference.Pixels.size(); ++i)
      ASSERT_EQ(bits[i], reference.Pixels[i]) << "pixel " << i % 64 << ", " << i / 64;
  }
}

// More rectangles than one batch holds, overlapping, without a read between them: the ones
// painted early must be painted over by the later ones.
TEST(CanvasDifferential, MoreRectanglesThanABatchHolds) {
  TBitmap bitmap(202, 102);
  TReferenceBitmap reference(202, 102);
  TCanvas& canvas = bitmap.Canvas();
  std::size_t drawn = 0;
  for (std::int32_t c = 0; c < 200; ++c)
    for (std::int32_t r = 0; r < 100; ++r, ++drawn) {
      canvas.Brush.Color = static_cast<TColor>((c * 131 + r * 17) & 0xFFFFFF);
      canvas.Pen.Color = (c + r) % 3 ? clBlack : clWhite;
      canvas.Rectangle(c, r, c + 3, r + 3);
      reference.Rectangle(canvas.Pen, canvas.Brush, c, r, c + 3, r + 3);
    }
  ASSERT_GT(drawn, TRectangleBatch::MaxRectangles);
  const std::uint32_t* bits = bitmap.Bits();
  for (std::size_t i = 0; i < reference.Pixels.size(); ++i)
    ASSERT_EQ(bits[i], reference.Pixels[i]) << "pixel " << i % 202 << ", " << i / 202;
}

}  // namespace
