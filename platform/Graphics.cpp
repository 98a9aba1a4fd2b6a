#include "platform/Graphics.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/RectangleBatch.h"

namespace {

std::size_t PixelCount(std::int32_t Width, std::int32_t Height) {
  if (Width < 0 || Height < 0)
    throw std::invalid_argument("TBitmap: width and height must not be negative, got " +
                                std::to_string(Width) + " x " + std::to_string(Height));
  return static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height);
}

}  // namespace

const TPropertyInfo* TFont::FindProperty(std::string_view Name) const {
  static constexpr TPropertyInfo Properties[] = {
      Property<&TFont::SetCharset>("Charset"), Property<&TFont::SetColor>("Color"),
      Property<&TFont::SetHeight>("Height"),   Property<&TFont::SetName>("Name"),
      Property<&TFont::SetStyle>("Style"),
  };
  return FindIn(Properties, Name);
}

TColor ColorToRGB(TColor Color) {
  if (!IsSystemColor(Color)) return Color;
  return Color == clBtnFace ? static_cast<TColor>(0xF0F0F0) : clBlack;
}

TBitmap::TBitmap(std::int32_t AWidth, std::int32_t AHeight)
    : FWidth(AWidth),
      FHeight(AHeight),
      FPixels(new std::uint32_t[PixelCount(AWidth, AHeight)]),
      FBatch(std::make_unique<TRectangleBatch>(FPixels.get(), AWidth, AHeight)),
      FCanvas(*this) {
  std::fill_n(FPixels.get(), PixelCount(AWidth, AHeight), ToPixel(clWhite));
  FChanged = {0, 0, AWidth, AHeight};
}

TBitmap::~TBitmap() = default;

void TBitmap::Flush() const {
  FChanged = Union(FChanged, FBatch->Flush());
  FChangeReported = false;
}

std::uint32_t* TBitmap::ScanLine(std::int32_t Y) {
  Flush();
  // What is written through the pointer is not the canvas's to know.
  FBatch->PixelsWritten();
  FChanged = {0, 0, FWidth, FHeight};
  return FPixels.get() + static_cast<std::ptrdiff_t>(Y) * FWidth;
}

TRect TBitmap::TakeChanged() {
  Flush();
  return std::exchange(FChanged, TRect{});
}

TColor TBitmap::Pixel(std::int32_t X, std::int32_t Y) const {
  if (X < 0 || X >= FWidth || Y < 0 || Y >= FHeight)
    throw std::out_of_range("TBitmap::Pixel: (" + std::to_string(X) + ", " + std::to_string(Y) +
                            ") lies outside the " + std::to_string(FWidth) + " x " +
                            std::to_string(FHeight) + " bitmap");
  Flush();
  return static_cast<TColor>(
      FPixels[static_cast<std::size_t>(Y) * static_cast<std::size_t>(FWidth) +
              static_cast<std::size_t>(X)] &
      0xFFFFFFu);
}

void TCanvas::Changed() {
  if (Bitmap.FChangeReported || !OnChange) return;
  // Set first: a listener that reads the pixels at once has then seen this change.
  Bitmap.FChangeReported = true;
  OnChange();
}

void TCanvas::Rectangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2) {
  // The common case, a loop of equal cells such as a grid's repaint, records each cell below
  // the one before as its brush alone. The sizes in 64 bits: corners far apart must not
  // overflow.
  if (X1 >= 0 && Y1 >= 0 && X2 <= Bitmap.Width() && Y2 <= Bitmap.Height() &&
      std::int64_t{X2} - X1 >= 2 && std::int64_t{Y2} - Y1 >= 2 && Pen.Style == psSolid &&
      Pen.Width <= 1 && Brush.Style == bsSolid && !IsSystemColor(Pen.Color) &&
      !IsSystemColor(Brush.Color)) [[likely]] {
    Bitmap.FBatch->AddCell(X1, Y1, X2, Y2, TBitmap::ToPixel(Pen.Color),
                           TBitmap::ToPixel(Brush.Color));
    Changed();
    return;
  }
  RectangleClipped(X1, Y1, X2, Y2);
}

void TCanvas::RectangleClipped(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2) {
  // 64-bit edges keep the thickness arithmetic below free of overflow for any corners.
  const std::int64_t left = std::min(X1, X2), right = std::max(X1, X2);
  const std::int64_t top = std::min(Y1, Y2), bottom = std::max(Y1, Y2);
  const std::int64_t clipLeft = std::max<std::int64_t>(left, 0);
  const std::int64_t clipRight = std::min<std::int64_t>(right, Bitmap.Width());
  const std::int64_t clipTop = std::max<std::int64_t>(top, 0);
  const std::int64_t clipBottom = std::min<std::int64_t>(bottom, Bitmap.Height());
  if (clipLeft >= clipRight || clipTop >= clipBottom) return;

  const std::int64_t thickness = Pen.Style == psClear ? 0 : std::max(Pen.Width, 1);
  const bool fill = Brush.Style == bsSolid;
  // A clear pen with a clear brush paints nothing.
  if (thickness == 0 && !fill) return;

  // The inside, clipped; the outline is what lies between it and the clipped edges.
  const std::int64_t innerLeft = std::clamp(left + thickness, clipLeft, clipRight);
  const std::int64_t innerRight = std::clamp(right - thickness, innerLeft, clipRight);
  const std::int64_t innerTop = std::clamp(top + thickness, clipTop, clipBottom);
  const std::int64_t innerBottom = std::clamp(bottom - thickness, innerTop, clipBottom);

  const auto edge = [](std::int64_t Value) { return static_cast<std::int32_t>(Value); };
  TRectangleBatch::TRectangle rectangle{edge(clipLeft),
                                        edge(clipTop),
                                        edge(clipRight),
                                        edge(clipBottom),
                                        edge(innerLeft),
                                        edge(innerTop),
                                        edge(innerRight),
                                        edge(innerBottom),
                                        TBitmap::ToPixel(ColorToRGB(Pen.Color)),
                                        TBitmap::ToPixel(ColorToRGB(Brush.Color)),
                                        fill,
                                        false};
  rectangle.Framed = TRectangleBatch::IsFramed(rectangle);
  Bitmap.FBatch->Add(rectangle);
  Changed();
}
