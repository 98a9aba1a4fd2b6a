#pragma once

// Pixels in memory: pens, brushes and fonts, the bitmap, and the canvas that draws on it.

#include <cstddef>
#include <cstdint>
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

// A colour in RGB: an RGB colour as it is, a system colour as fixed neutral values. A canvas
// has no window to ask; a form asks its window system for the system's own colours.
TColor ColorToRGB(TColor Color);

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
class TRectangleBatch;

// Draws on the pixels of one bitmap.
class TCanvas {
 public:
  explicit TCanvas(TBitmap& ABitmap) : Bitmap(ABitmap) {}
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TBrush Brush;
  TPen Pen;
  // Called on the first drawing operation that changes pixels after they were last read
  // (Bits, ScanLine, Pixel), and not again until they are read: whoever shows the bitmap
  // hears once per picture, and again after it has read the pixels to show them.
  std::function<void()> OnChange;

  // Outlines the rectangle X1..X2-1, Y1..Y2-1 with the pen and fills its inside with the
  // brush, clipped to the bitmap. Swapped corners are put in order; an empty rectangle draws
  // nothing. A clear pen draws no outline, and the fill then covers the whole rectangle.
  void Rectangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2);

 private:
  void RectangleClipped(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2);
  void Changed();

  TBitmap& Bitmap;
};

// Owns Width x Height 32-bit pixels, row by row from the top, each 0xFFRRGGBB. A new bitmap
// is white. Every read of the pixels (Pixel, Bits, ScanLine) sees everything drawn on the
// canvas before it; a pointer from Bits or ScanLine stays valid until the next drawing, after
// which it is asked for again. A bitmap is used from one thread at a time, reading included.
class TBitmap {
 public:
  TBitmap(std::int32_t AWidth, std::int32_t AHeight);
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  std::int32_t Width() const { return FWidth; }
  std::int32_t Height() const { return FHeight; }
  TCanvas& Canvas() { return FCanvas; }
  // The RGB colour of one pixel; throws std::out_of_range off the bitmap.
  TColor Pixel(std::int32_t X, std::int32_t Y) const;

  // The pixel memory, FWidth pixels per row with no padding, for a window system to show.
  const std::uint32_t* Bits() const {
    Flush();
    return FPixels.get();
  }
  std::uint32_t* ScanLine(std::int32_t Y);
  // The box of pixels that may have changed since this was last asked, every drawing before
  // it painted; empty when none did. Whoever shows the bitmap asks it to show no more than
  // that again.
  TRect TakeChanged();

  static constexpr std::uint32_t ToPixel(TColor Color) { return 0xFF000000u | (Color & 0xFFFFFFu); }

 private:
  friend class TCanvas;

  // The canvas keeps what is drawn and paints it all at once when the pixels are next read;
  // this paints it, and lets the next change be reported.
  void Flush() const;

  std::int32_t FWidth;
  std::int32_t FHeight;
  std::unique_ptr<std::uint32_t[]> FPixels;
  std::unique_ptr<TRectangleBatch> FBatch;
  mutable bool FChangeReported = false;
  mutable TRect FChanged;
  TCanvas FCanvas;
};
