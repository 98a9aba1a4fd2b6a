// The canvas keeps what is drawn and paints it later, row by row; these cases hold that the
// pixels come out exactly as a plain painter, one rectangle at a time, makes them.
#include <gtest/gtest.h>

#include <random>

#include "platform/Graphics.h"
#include "platform/RectangleBatch.h"
#include "tests/support/CanvasScenario.h"

namespace {

TEST(CanvasDifferential, RandomSequencesMatchAPlainPainter) {
  for (std::uint32_t seed = 1; seed <= 2000; ++seed) {
    std::mt19937 random(seed);
    TCanvasScenario scenario([&] { return static_cast<std::uint32_t>(random()); });
    const std::string difference = scenario.Play(80);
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

// A grid's repaint of more cells than one batch holds, each column a stack of cells with colours
// of their own: the batch fills up in the middle of a column, and the rest of that column must
// still be painted, over what came before it.
TEST(CanvasDifferential, ColumnsOfCellsAcrossAFullBatch) {
  constexpr std::int32_t Cols = 300, Rows = 250, Cell = 2;
  TBitmap bitmap(Cols * Cell + 3, Rows * Cell + 3);
  TReferenceBitmap reference(Cols * Cell + 3, Rows * Cell + 3);
  TCanvas& canvas = bitmap.Canvas();
  std::mt19937 random(7);
  for (int repaint = 0; repaint < 2; ++repaint) {
    for (std::int32_t c = 0; c < Cols; ++c)
      for (std::int32_t r = 0; r < Rows; ++r) {
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = static_cast<TColor>(random() & 0xFFFFFF);
        const std::int32_t x = c * Cell + repaint, y = r * Cell + repaint;
        canvas.Rectangle(x, y, x + Cell + 1, y + Cell);
        reference.Rectangle(canvas.Pen, canvas.Brush, x, y, x + Cell + 1, y + Cell);
      }
    ASSERT_GT(static_cast<std::size_t>(Cols * Rows), TRectangleBatch::MaxMembers);
    ASSERT_GT(static_cast<std::size_t>(Cols * Rows) % TRectangleBatch::MaxMembers, 0u);
    const std::uint32_t* bits = bitmap.Bits();
    for (std::size_t i = 0; i < reference.Pixels.size(); ++i)
      ASSERT_EQ(bits[i], reference.Pixels[i])
          << "repaint " << repaint << ", pixel " << i % static_cast<std::size_t>(reference.Width)
          << ", " << i / static_cast<std::size_t>(reference.Width);
  }
}

// Pairs of rectangles, the second directly below the first, that differ in one thing the
// pixels depend on: they must not be kept as one column of equal members.
TEST(CanvasDifferential, RectanglesThatOnlyLookStacked) {
  struct TCase {
    const char* What;
    std::int32_t Left1, Top1, Right1, Bottom1;
    std::int32_t Width1;
    TPen Pen2;
    TBrushStyle Brush2;
    std::int32_t Left2, Right2, Bottom2;
  };
  const TPen thin, wide{psSolid, clBlack, 2, pmCopy}, clear{psClear, clBlack, 1, pmCopy},
      red{psSolid, static_cast<TColor>(0x0000FF), 1, pmCopy};
  const TCase cases[] = {
      {"the same", 3, 4, 13, 12, 1, thin, bsSolid, 3, 13, 20},
      {"a wider pen", 3, 4, 13, 12, 1, wide, bsSolid, 3, 13, 20},
      {"a clear pen of the same colour", 3, 4, 13, 12, 1, clear, bsSolid, 3, 13, 20},
      {"another pen colour", 3, 4, 13, 12, 1, red, bsSolid, 3, 13, 20},
      {"no fill", 3, 4, 13, 12, 1, thin, bsClear, 3, 13, 20},
      {"wider", 3, 4, 13, 12, 1, thin, bsSolid, 3, 14, 20},
      {"further left", 3, 4, 13, 12, 1, thin, bsSolid, 2, 13, 20},
      {"taller", 3, 4, 13, 12, 1, thin, bsSolid, 3, 13, 21},
      // Cut on three sides, the first has its outline only at the bottom; the second, as wide
      // and as tall once cut, with a clear pen, has none: alike in all but their inside rows.
      {"below one cut by the edges, with a clear pen", -5, -3, 20, 5, 2, clear, bsSolid, -5, 20,
       10},
  };
  for (const TCase& c : cases) {
    TBitmap bitmap(16, 24);
    TReferenceBitmap reference(16, 24);
    TCanvas& canvas = bitmap.Canvas();
    canvas.Pen.Width = c.Width1;
    canvas.Brush.Color = static_cast<TColor>(0x00FFFF);
    canvas.Rectangle(c.Left1, c.Top1, c.Right1, c.Bottom1);
    reference.Rectangle(canvas.Pen, canvas.Brush, c.Left1, c.Top1, c.Right1, c.Bottom1);
    canvas.Pen = c.Pen2;
    canvas.Brush.Style = c.Brush2;
    canvas.Brush.Color = static_cast<TColor>(0xFF0000);
    canvas.Rectangle(c.Left2, c.Bottom1, c.Right2, c.Bottom2);
    reference.Rectangle(canvas.Pen, canvas.Brush, c.Left2, c.Bottom1, c.Right2, c.Bottom2);
    const std::uint32_t* bits = bitmap.Bits();
    for (std::size_t i = 0; i < reference.Pixels.size(); ++i)
      ASSERT_EQ(bits[i], reference.Pixels[i]) << c.What << ": pixel " << i % 16 << ", " << i / 16;
  }
}

// Repaints of a grid in which a few cells change between reads, as the program's presses make
// them, with the pixels written by other hands, a rectangle over the grid or another pen now
// and then: every read matches the plain painter, and the box said to have changed holds
// every pixel that did.
TEST(CanvasDifferential, GridRepaintsWithFewCellsChanged) {
  constexpr std::int32_t Cols = 12, Rows = 9, Cell = 10;
  TBitmap bitmap(Cols * Cell + 4, Rows * Cell + 4);
  TReferenceBitmap reference(bitmap.Width(), bitmap.Height());
  TCanvas& canvas = bitmap.Canvas();
  std::mt19937 random(11);
  std::vector<std::uint32_t> brushes(Cols * Rows, 0xFFFFFF);
  std::vector<std::uint32_t> before(reference.Pixels);
  for (int repaint = 0; repaint < 300; ++repaint) {
    for (int change = static_cast<int>(random() % 3); change > 0; --change)
      brushes[random() % brushes.size()] = random() % 2 ? 0x000000 : (random() & 0xFFFFFF);
    const bool otherPen = random() % 17 == 0;
    canvas.Pen.Color = otherPen ? static_cast<TColor>(0x808080) : clBlack;
    for (std::int32_t c = 0; c < Cols; ++c)
      for (std::int32_t r = 0; r < Rows; ++r) {
        canvas.Brush.Color = static_cast<TColor>(brushes[static_cast<std::size_t>(c * Rows + r)]);
        canvas.Rectangle(c * Cell, r * Cell, c * Cell + Cell, r * Cell + Cell);
        reference.Rectangle(canvas.Pen, canvas.Brush, c * Cell, r * Cell, c * Cell + Cell,
                            r * Cell + Cell);
      }
    if (random() % 13 == 0) {
      canvas.Brush.Color = static_cast<TColor>(0x00FF00);
      canvas.Rectangle(5, 7, 37, 23);
      reference.Rectangle(canvas.Pen, canvas.Brush, 5, 7, 37, 23);
    }
    if (random() % 11 == 0) {
      const std::int32_t x = static_cast<std::int32_t>(random() % 100), y = 3;
      bitmap.ScanLine(y)[x] = 0xFF123456;
      reference.Pixels[static_cast<std::size_t>(y * reference.Width + x)] = 0xFF123456;
    }
    const TRect changed = bitmap.TakeChanged();
    const std::uint32_t* bits = bitmap.Bits();
    for (std::size_t i = 0; i < reference.Pixels.size(); ++i) {
      ASSERT_EQ(bits[i], reference.Pixels[i])
          << "repaint " << repaint << ", pixel " << i % static_cast<std::size_t>(reference.Width)
          << ", " << i / static_cast<std::size_t>(reference.Width);
      const auto x = static_cast<std::int32_t>(i % static_cast<std::size_t>(reference.Width));
      const auto y = static_cast<std::int32_t>(i / static_cast<std::size_t>(reference.Width));
      if (before[i] != reference.Pixels[i]) {
        ASSERT_TRUE(changed.Contains(x, y)) << "repaint " << repaint << ": " << x << ", " << y;
      }
    }
    before = reference.Pixels;
  }
}

TEST(CanvasDifferential, ARepaintWithOneCellChangedChangesOnlyItsInside) {
  TBitmap bitmap(100, 100);
  TCanvas& canvas = bitmap.Canvas();
  const auto repaint = [&](std::int32_t Black) {
    for (std::int32_t c = 0; c < 10; ++c)
      for (std::int32_t r = 0; r < 10; ++r) {
        canvas.Brush.Color = c * 10 + r == Black ? clBlack : clWhite;
        canvas.Rectangle(c * 10, r * 10, c * 10 + 10, r * 10 + 10);
      }
  };
  repaint(-1);
  EXPECT_EQ(bitmap.TakeChanged(), (TRect{0, 0, 100, 100}));
  repaint(34);
  EXPECT_EQ(bitmap.TakeChanged(), (TRect{31, 41, 39, 49}));
  repaint(34);
  EXPECT_EQ(bitmap.TakeChanged(), TRect{});
  EXPECT_EQ(bitmap.Pixel(35, 45), clBlack);
}

}  // namespace
