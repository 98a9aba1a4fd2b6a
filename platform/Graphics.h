#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "platform/Classes.h"
#include "platform/Types.h"

enum TBrushStyle : std::uint8_t { bsSolid, bsClear };
enum TPenStyle : std::uint8_t { psSolid, psClear };
// The pen's colour replaces the pixels below; no other raster operation is offered.
enum TPenMode : std::uint8_t { pmCopy };

struct TBrush {
  TBrushStyle Style = bsSolid;
  TColor Color = clWhite;
};

struct TPen {
  TPenStyle Style = psSolid;
  TColor Color = clBlack;
  // The outline is drawn this many pixels thick, inside the rectangle; values below 1 mean 1.
  std::int32_t Width = 1;
  TPenMode Mode = pmCopy;
};

// Resolves a system colour to RGB; an RGB colour is returned as it is. The window system
// installs its own resolver; until then fixed neutral values stand in.
TColor ColorToRGB(TColor Color);
using TSystemColorResolver = TColor (*)(TColor SystemColor);
void SetSystemColorResolver(TSystemColorResolver Resolver);

// A font as the form description stores it. Nothing in the program draws text; the window
// keeps the font for what it may show.
class TFont : public TPersistent {
 public:
  std::string_view ClassName() const override { return "TFont"; }
  const TPropertyInfo* FindProperty(std::string_view Name) const override;

  TFontCharset Charset() const { return FCharset; }
  void SetCharset(TFontCharset Value) { FCharset = Value; }
  TColor Color() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  // Negative: the character height in pixels; positive: the cell height.
  std::int32_t Height() const { return FHeight; }
  void SetHeight(std::int32_t Value) { FHeight = Value; }
  const std::string& Name() const { return FName; }
  void SetName(std::string Value) { FName = std::move(Value); }
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles Value) { FStyle = Value; }

 private:
  TFontCharset FCharset = DEFAULT_CHARSET;
  TColor FColor = clWindowText;
  std::int32_t FHeight = -11;
  std::string FName = "Sans Serif";
  TFontStyles FStyle;
};

class TBitmap;

// Draws on the pixels of one bitmap.
class TCanvas {
 public:
  explicit TCanvas(TBitmap& ABitmap) : Bitmap(ABitmap) {}
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TBrush Brush;
  TPen Pen;
  // Called after every drawing operation, so that whoever shows the bitmap can show it again.
  std::function<void()> OnChange;

  // Outlines the rectangle X1..X2-1, Y1..Y2-1 with the pen and fills its inside with the
  // brush, clipped to the bitmap. Swapped corners are put in order; an empty rectangle draws
  // nothing.
  void Rectangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2);

 private:
  void RectangleClipped(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2);

  TBitmap& Bitmap;
};

// Owns Width x Height 32-bit pixels, row by row from the top, each 0xFFRRGGBB. A new bitmap
// is white.
class TBitmap {
 public:
  TBitmap(std::int32_t AWidth, std::int32_t AHeight);
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  std::int32_t Width() const { return FWidth; }
  std::int32_t Height() const { return FHeight; }
  TCanvas& Canvas() { return FCanvas; }
  // The RGB colour of one pixel; throws std::out_of_range off the bitmap.
  TColor Pixel(std::int32_t X, std::int32_t Y) const;

  // The pixel memory, FWidth pixels per row with no padding, for a window system to show.
  const std::uint32_t* Bits() const { return FPixels.get(); }
  std::uint32_t* ScanLine(std::int32_t Y) {
    return FPixels.get() + static_cast<std::ptrdiff_t>(Y) * FWidth;
  }

  static constexpr std::uint32_t ToPixel(TColor Color) { return 0xFF000000u | (Color & 0xFFFFFFu); }

 private:
  std::int32_t FWidth;
  std::int32_t FHeight;
  std::unique_ptr<std::uint32_t[]> FPixels;
  TCanvas FCanvas;
};

namespace GraphicsDetail {

// Four pixels to be stored at once.
struct TQuad {
  explicit TQuad(std::uint32_t Value) : Pixels{Value, Value, Value, Value} {}
  TQuad(std::uint32_t A, std::uint32_t B, std::uint32_t C, std::uint32_t D) : Pixels{A, B, C, D} {}
  void StoreAt(std::uint32_t* At) const { std::memcpy(At, Pixels, sizeof Pixels); }
  std::uint32_t Pixels[4];
};

// Fills a short run of pixels. Rectangles here are a few pixels wide, where the set-up of a
// general fill costs more than the stores: four pixels go at a time through a fixed-size copy,
// which every compiler turns into one vector store, and the last four may overlap the ones
// before so that no pixel-by-pixel tail is left.
inline void FillPixels(std::uint32_t* First, std::ptrdiff_t Count, const TQuad& Quad) {
  if (Count < 4) {
    for (std::ptrdiff_t i = 0; i < Count; ++i) First[i] = Quad.Pixels[0];
    return;
  }
  for (std::ptrdiff_t i = 0; i < Count - 4; i += 4) Quad.StoreAt(First + i);
  Quad.StoreAt(First + Count - 4);
}

// A whole rectangle at least 5 x 2 with a 1-pixel outline and a solid inside. An inner row
// starts with a quad holding the left outline pixel and ends with one holding the right, so a
// 10-pixel row takes three stores.
inline void PaintOutlined(std::uint32_t* At, std::ptrdiff_t Stride, std::ptrdiff_t Width,
                          std::ptrdiff_t Height, std::uint32_t Pen, std::uint32_t Brush) {
  const TQuad pen(Pen), brush(Brush), left(Pen, Brush, Brush, Brush),
      right(Brush, Brush, Brush, Pen);
  FillPixels(At, Width, pen);
  for (std::ptrdiff_t y = 2; y < Height; ++y) {
    At += Stride;
    left.StoreAt(At);
    for (std::ptrdiff_t i = 4; i < Width - 4; i += 4) brush.StoreAt(At + i);
    right.StoreAt(At + Width - 4);
  }
  FillPixels(At + Stride, Width, pen);
}

}  // namespace GraphicsDetail

// The common case is inline: a loop of equal cells, such as a grid's repaint, then gets it
// with the cell size known, and each row becomes a few straight stores.
inline void TCanvas::Rectangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2) {
  if (X1 >= 0 && Y1 >= 0 && X2 <= Bitmap.Width() && Y2 <= Bitmap.Height() && X2 - X1 >= 5 &&
      Y2 - Y1 >= 2 && Pen.Style == psSolid && Pen.Width <= 1 && Brush.Style == bsSolid &&
      !IsSystemColor(Pen.Color) && !IsSystemColor(Brush.Color)) {
    GraphicsDetail::PaintOutlined(Bitmap.ScanLine(Y1) + X1, Bitmap.Width(), X2 - X1, Y2 - Y1,
                                  TBitmap::ToPixel(Pen.Color), TBitmap::ToPixel(Brush.Color));
    if (OnChange) OnChange();
    return;
  }
  RectangleClipped(X1, Y1, X2, Y2);
}
