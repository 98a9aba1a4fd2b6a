#include "platform/BitmapPainter.h"

#include <algorithm>
#include <cstring>

#include "platform/Graphics.h"

namespace {

TRect Whole(const TBitmap& Bitmap) { return {0, 0, Bitmap.Width(), Bitmap.Height()}; }

}  // namespace

void TBitmapPainter::FillRect(const TRect& Area, TColor Color) {
  const TRect area = Intersect(Area, Whole(FTarget));
  const std::uint32_t pixel = TBitmap::ToPixel(ColorToRGB(Color));
  for (std::int32_t y = area.Top; y < area.Bottom; ++y)
    std::fill(FTarget.ScanLine(y) + area.Left, FTarget.ScanLine(y) + area.Right, pixel);
}

void TBitmapPainter::DrawBitmap(const TBitmap& Bitmap, TPoint Origin, const TRect& Area) {
  const TRect placed = TRect::FromBounds(Origin.X, Origin.Y, Bitmap.Width(), Bitmap.Height());
  const TRect area = Intersect(Intersect(Area, placed), Whole(FTarget));
  if (area.IsEmpty()) return;
  const std::uint32_t* source = Bitmap.Bits();
  const auto width = static_cast<std::size_t>(area.Width());
  for (std::int32_t y = area.Top; y < area.Bottom; ++y) {
    const std::int64_t row = std::int64_t{y} - Origin.Y,
                       column = std::int64_t{area.Left} - Origin.X;
    std::memcpy(FTarget.ScanLine(y) + area.Left, source + row * Bitmap.Width() + column,
                width * sizeof *source);
  }
}
