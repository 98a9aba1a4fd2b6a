#include "platform/web/WebPainter.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/Graphics.h"
#include "platform/web/WebTranslate.h"

// WebAssembly is little-endian, and so are the machines the tests run on: a word written here
// is the canvas's red, green, blue and alpha bytes in that order.
static_assert(std::endian::native == std::endian::little);

TRect TWebPainter::DeviceRect(const TRect& Area) const {
  const TRect device = {ToDevice(Area.Left, FScreen.Ratio), ToDevice(Area.Top, FScreen.Ratio),
                        ToDevice(Area.Right, FScreen.Ratio), ToDevice(Area.Bottom, FScreen.Ratio)};
  return Intersect(device, {0, 0, FScreen.Width, FScreen.Height});
}

void TWebPainter::FillRect(const TRect& Area, TColor Color) {
  const TRect device = DeviceRect(Area);
  const std::uint32_t pixel = ToCanvasPixel(ColorToRGB(Color));
  for (std::int32_t y = device.Top; y < device.Bottom; ++y) {
    std::uint32_t* row = FScreen.Pixels + std::ptrdiff_t{y} * FScreen.Width;
    std::fill(row + device.Left, row + device.Right, pixel);
  }
}

void TWebPainter::DrawBitmap(const TBitmap& Bitmap, TPoint Origin, const TRect& Area) {
  const TRect area =
      Intersect(Area, TRect::FromBounds(Origin.X, Origin.Y, Bitmap.Width(), Bitmap.Height()));
  const TRect device = DeviceRect(area);
  if (area.IsEmpty() || device.IsEmpty()) return;
  const double ratio = FScreen.Ratio;

  // Each device column shows the logical column whose edges it lies between.
  FColumns.resize(static_cast<std::size_t>(device.Width()));
  std::int32_t column = area.Left;
  for (std::int32_t x = device.Left; x < device.Right; ++x) {
    while (ToDevice(column + 1, ratio) <= x) ++column;
    FColumns[static_cast<std::size_t>(x - device.Left)] = column - Origin.X;
  }

  // Each logical row is converted once, into its first device row, and copied to the others.
  const std::uint32_t* source = Bitmap.Bits();
  const auto width = static_cast<std::size_t>(device.Width());
  for (std::int32_t row = area.Top; row < area.Bottom; ++row) {
    const std::int32_t top = std::max(ToDevice(row, ratio), device.Top);
    const std::int32_t bottom = std::min(ToDevice(row + 1, ratio), device.Bottom);
    if (top >= bottom) continue;
    const std::uint32_t* from =
        source + (std::ptrdiff_t{row} - Origin.Y) * std::ptrdiff_t{Bitmap.Width()};
    std::uint32_t* first = FScreen.Pixels + std::ptrdiff_t{top} * FScreen.Width + device.Left;
    for (std::size_t i = 0; i < width; ++i) first[i] = ToCanvasPixel(from[FColumns[i]]);
    for (std::int32_t y = top + 1; y < bottom; ++y)
      std::memcpy(FScreen.Pixels + std::ptrdiff_t{y} * FScreen.Width + device.Left, first,
                  width * sizeof *first);
  }
}
