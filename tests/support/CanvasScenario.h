#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/Graphics.h"

// Pixels painted the plain way, one rectangle at a time, straight from the rule the canvas
// documents: a rectangle covers left..right-1 and top..bottom-1 with its corners put in order;
// a pixel of it within Width pixels of an edge takes the pen (a clear pen: none, so the brush
// covers the whole rectangle), any other the brush when it is solid; off the bitmap nothing.
class TReferenceBitmap {
 public:
  TReferenceBitmap(std::int32_t AWidth, std::int32_t AHeight)
      : Width(AWidth),
        Height(AHeight),
        Pixels(static_cast<std::size_t>(AWidth) * static_cast<std::size_t>(AHeight),
               TBitmap::ToPixel(clWhite)) {}

  void Rectangle(const TPen& Pen, const TBrush& Brush, std::int32_t X1, std::int32_t Y1,
                 std::int32_t X2, std::int32_t Y2) {
    const std::int64_t left = std::min(X1, X2), right = std::max(X1, X2);
    const std::int64_t top = std::min(Y1, Y2), bottom = std::max(Y1, Y2);
    const std::int64_t width = Pen.Style == psClear ? 0 : std::max(Pen.Width, 1);
    for (std::int64_t y = std::max<std::int64_t>(top, 0);
         y < std::min<std::int64_t>(bottom, Height); ++y)
      for (std::int64_t x = std::max<std::int64_t>(left, 0);
           x < std::min<std::int64_t>(right, Width); ++x) {
        const bool outline =
            x < left + width || x >= right - width || y < top + width || y >= bottom - width;
        if (outline)
          At(x, y) = TBitmap::ToPixel(ColorToRGB(Pen.Color));
        else if (Brush.Style == bsSolid)
          At(x, y) = TBitmap::ToPixel(ColorToRGB(Brush.Color));
      }
  }

  std::uint32_t& At(std::int64_t X, std::int64_t Y) {
    return Pixels[static_cast<std::size_t>(Y * Width + X)];
  }

  std::int32_t Width, Height;
  std::vector<std::uint32_t> Pixels;
};

// A sequence of drawing and reading, taken from a source of numbers, played on a bitmap and on
// the reference side by side: rectangles with any corners, on and off the bitmap, empty and
// swapped, cells drawn column by column as a grid's repaint draws them, every pen and brush
// style, pen widths from below 1 to huge, RGB and system colours, and reads through Bits,
// ScanLine and Pixel in between, with writes through ScanLine. Returns what first differed, or
// nothing when every read and the final picture agree.
class TCanvasScenario {
 public:
  explicit TCanvasScenario(std::function<std::uint32_t()> ANext) : Next(std::move(ANext)) {}

  std::string Play(std::size_t MaxSteps) {
    static constexpr std::int32_t Sizes[][2] = {{0, 0},   {1, 1},   {1, 37},  {37, 1},   {6, 5},
                                                {16, 16}, {33, 21}, {64, 64}, {250, 180}};
    const auto& size = Sizes[Next() % std::size(Sizes)];
    TBitmap bitmap(size[0], size[1]);
    TReferenceBitmap reference(size[0], size[1]);
    TCanvas& canvas = bitmap.Canvas();
    const std::size_t steps = Next() % (MaxSteps + 1);
    for (std::size_t step = 0; step < steps; ++step) {
      const std::uint32_t kind = Next() % 16;
      if (kind < 7) {
        AnyRectangle(canvas, reference, size[0], size[1]);
      } else if (kind < 9) {
        Cells(canvas, reference);
      } else if (kind == 9) {
        canvas.Pen.Style = Next() % 4 == 0 ? psClear : psSolid;
        static constexpr std::int32_t Widths[] = {INT32_MIN, -3, 0, 1,    1,        1,
                                                  2,         3,  7, 1000, INT32_MAX};
        canvas.Pen.Width = Widths[Next() % std::size(Widths)];
        canvas.Pen.Color = Colour();
      } else if (kind == 10) {
        canvas.Brush.Style = Next() % 4 == 0 ? bsClear : bsSolid;
        canvas.Brush.Color = Colour();
      } else if (kind == 11) {
        const std::uint32_t* bits = bitmap.Bits();
        for (std::size_t i = 0; i < reference.Pixels.size(); ++i)
          if (bits[i] != reference.Pixels[i])
            return Differs("Bits", static_cast<std::int32_t>(i % static_cast<std::size_t>(size[0])),
                           static_cast<std::int32_t>(i / static_cast<std::size_t>(size[0])),
                           bits[i], reference.Pixels[i]);
      } else if (kind == 12 && size[0] > 0 && size[1] > 0) {
        const auto x = static_cast<std::int32_t>(Next() % static_cast<std::uint32_t>(size[0]));
        const auto y = static_cast<std::int32_t>(Next() % static_cast<std::uint32_t>(size[1]));
        const std::uint32_t got = TBitmap::ToPixel(bitmap.Pixel(x, y));
        if (got != reference.At(x, y)) return Differs("Pixel", x, y, got, reference.At(x, y));
      } else if (kind == 13 && size[0] > 0 && size[1] > 0) {
        const auto y = static_cast<std::int32_t>(Next() % static_cast<std::uint32_t>(size[1]));
        std::uint32_t* line = bitmap.ScanLine(y);
        for (std::int32_t x = 0; x < size[0]; ++x)
          if (line[x] != reference.At(x, y))
            return Differs("ScanLine", x, y, line[x], reference.At(x, y));
        // What is written through the line stays until a rectangle covers it.
        const auto x = static_cast<std::int32_t>(Next() % static_cast<std::uint32_t>(size[0]));
        line[x] = reference.At(x, y) = TBitmap::ToPixel(static_cast<TColor>(Next()));
      } else if (kind == 14) {
        const std::string difference = Stacks(bitmap, reference);
        if (!difference.empty()) return difference;
      }
    }
    for (std::int32_t y = 0; y < size[1]; ++y)
      for (std::int32_t x = 0; x < size[0]; ++x) {
        const std::uint32_t got = TBitmap::ToPixel(bitmap.Pixel(x, y));
        if (got != reference.At(x, y))
          return Differs("the final picture", x, y, got, reference.At(x, y));
      }
    return {};
  }

 private:
  // Mostly on or just around the bitmap, where the edges and the clipping are; sometimes
  // anywhere at all.
  std::int32_t Coordinate(std::int32_t Extent) {
    const std::uint32_t v = Next();
    switch (v % 8) {
      case 0:
        return static_cast<std::int32_t>(v);
      case 1: {
        static constexpr std::int32_t Extremes[] = {INT32_MIN, INT32_MIN + 1, -1000000,
                                                    1000000,   INT32_MAX - 1, INT32_MAX};
        return Extremes[(v >> 3) % std::size(Extremes)];
      }
      default:
        return static_cast<std::int32_t>((v >> 3) % static_cast<std::uint32_t>(Extent + 9)) - 4;
    }
  }

  void AnyRectangle(TCanvas& Canvas, TReferenceBitmap& Reference, std::int32_t Width,
                    std::int32_t Height) {
    const std::int32_t x1 = Coordinate(Width), y1 = Coordinate(Height), x2 = Coordinate(Width),
                       y2 = Coordinate(Height);
    Canvas.Rectangle(x1, y1, x2, y2);
    Reference.Rectangle(Canvas.Pen, Canvas.Brush, x1, y1, x2, y2);
  }

  static std::string Compare(const TBitmap& Bitmap, const TReferenceBitmap& Reference,
                             const char* Where) {
    const std::uint32_t* bits = Bitmap.Bits();
    for (std::size_t i = 0; i < Reference.Pixels.size(); ++i)
      if (bits[i] != Reference.Pixels[i]) {
        const auto width = static_cast<std::size_t>(Reference.Width);
        return Differs(Where, static_cast<std::int32_t>(i % width),
                       static_cast<std::int32_t>(i / width), bits[i], Reference.Pixels[i]);
      }
    return {};
  }

  // Columns of equal rectangles, each stacked directly below the one before, every one with a
  // brush colour of its own: what the canvas keeps as one column of brushes. The columns may
  // overlap, leave the bitmap, have no fill or a pen of any width, be broken by another
  // rectangle or a change of pen, and be read in the middle.
  std::string Stacks(TBitmap& Bitmap, TReferenceBitmap& Reference) {
    TCanvas& canvas = Bitmap.Canvas();
    // Many small ones only where they fit: on a large bitmap, more than the canvas keeps at once.
    const bool many = Next() % 16 == 0 && Reference.Pixels.size() >= 40000;
    const std::int32_t width = static_cast<std::int32_t>(Next() % (many ? 2 : 12)) + 1;
    const std::int32_t height = static_cast<std::int32_t>(Next() % (many ? 2 : 12)) + 1;
    const std::int32_t cols = many ? static_cast<std::int32_t>(Next() % 128) + 128
                                   : static_cast<std::int32_t>(Next() % 24) + 1;
    const std::int32_t rows = many ? static_cast<std::int32_t>(Next() % 128) + 128
                                   : static_cast<std::int32_t>(Next() % 48) + 1;
    // Side by side, one pixel over the neighbour, or apart.
    const std::int32_t step = width + static_cast<std::int32_t>(Next() % 3) - 1;
    const std::int32_t originX = static_cast<std::int32_t>(Next() % 32) - 8;
    const std::int32_t originY = static_cast<std::int32_t>(Next() % 32) - 8;
    const bool cellPen = Next() % 2 == 0;
    if (cellPen) canvas.Pen = TPen();
    canvas.Brush.Style = Next() % 4 == 0 ? bsClear : bsSolid;
    const std::uint32_t colours = Next() % 4;
    // Many small ones come in layers, one over the other.
    const std::int32_t layers = many ? static_cast<std::int32_t>(Next() % 3) + 2 : 1;
    for (std::int32_t c = 0; c < cols * layers; ++c)
      for (std::int32_t r = 0; r < rows; ++r) {
        if (!many) {
          const std::uint32_t what = Next() % 64;
          if (what == 0) AnyRectangle(canvas, Reference, Reference.Width, Reference.Height);
          if (what == 1) canvas.Pen.Color = Colour();
          if (what == 2) {
            const std::string difference = Compare(Bitmap, Reference, "Bits within a column");
            if (!difference.empty()) return difference;
          }
        }
        canvas.Brush.Color = colours == 0   ? Colour()
                             : colours == 1 ? (Next() & 1 ? clBlack : clWhite)
                                            : static_cast<TColor>(Next() & 0xFFFFFF);
        const std::int32_t x = originX + c % cols * step + c / cols, y = originY + r * height;
        canvas.Rectangle(x, y, x + width, y + height);
        Reference.Rectangle(canvas.Pen, canvas.Brush, x, y, x + width, y + height);
      }
    return {};
  }

  TColor Colour() {
    const std::uint32_t v = Next();
    if (v % 4 == 0) return static_cast<TColor>(SystemColorFlag | ((v >> 2) % 32));
    if (v % 4 == 1) return v & 2 ? clBlack : clWhite;
    return static_cast<TColor>(v >> 2);
  }

  // Equal cells in columns, each column top to bottom, solid brush, colour by cell: what a
  // grid's repaint draws, here with a random cell size, origin and pen.
  void Cells(TCanvas& Canvas, TReferenceBitmap& Reference) {
    const std::int32_t cell = static_cast<std::int32_t>(Next() % 12) + 1;
    const std::int32_t cols = static_cast<std::int32_t>(Next() % 200) + 1;
    const std::int32_t rows = static_cast<std::int32_t>(Next() % 100) + 1;
    const std::int32_t originX = static_cast<std::int32_t>(Next() % 9) - 4;
    const std::int32_t originY = static_cast<std::int32_t>(Next() % 9) - 4;
    const std::uint32_t pattern = Next();
    for (std::int32_t c = 0; c < cols; ++c)
      for (std::int32_t r = 0; r < rows; ++r) {
        Canvas.Brush.Style = bsSolid;
        Canvas.Brush.Color = (pattern >> ((c * 7 + r * 3) % 32)) & 1 ? clBlack : clWhite;
        const std::int32_t x = originX + c * cell, y = originY + r * cell;
        Canvas.Rectangle(x, y, x + cell, y + cell);
        Reference.Rectangle(Canvas.Pen, Canvas.Brush, x, y, x + cell, y + cell);
      }
  }

  static std::string Differs(const char* Where, std::int32_t X, std::int32_t Y, std::uint32_t Got,
                             std::uint32_t Expected) {
    char text[160];
    std::snprintf(text, sizeof text, "%s differs at (%d, %d): 0x%08X, expected 0x%08X", Where, X, Y,
                  Got, Expected);
    return text;
  }

  std::function<std::uint32_t()> Next;
};
