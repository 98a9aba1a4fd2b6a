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
    std::int32_t left = device.Left, right = device.Right;
    while (left < right && row[left] == pixel) ++left;
    if (left == right) continue;
    while (row[right - 1] == pixel) --right;
    std::fill(row + left, row + right, pixel);
    FChanged = Union(FChanged, {left, y, right, y + 1});
  }
}

namespace {

// Two pixels at once, as one little-endian 64-bit word: ToCanvasPixel moves bytes only within
// each half.
constexpr std::uint64_t ToCanvasPixels(std::uint64_t Pixels) {
  return 0xFF000000FF000000u | (Pixels & 0x0000FF000000FF00u) |
         ((Pixels >> 16) & 0x000000FF000000FFu) | ((Pixels << 16) & 0x00FF000000FF0000u);
}

}  // namespace

void TWebPainter::DrawBitmap(const TBitmap& Bitmap, TPoint Origin, const TRect& Area) {
  const TRect area =
      Intersect(Area, TRect::FromBounds(Origin.X, Origin.Y, Bitmap.Width(), Bitmap.Height()));
  const TRect device = DeviceRect(area);
  if (area.IsEmpty() || device.IsEmpty()) return;
  const double ratio = FScreen.Ratio;

  // Each device column shows the logical column whose edges it lies between.
  const auto width = static_cast<std::size_t>(device.Width());
  FColumns.resize(width);
  std::int32_t* const columns = FColumns.data();
  std::int32_t column = area.Left;
  for (std::int32_t x = device.Left; x < device.Right; ++x) {
    while (ToDevice(column + 1, ratio) <= x) ++column;
    columns[x - device.Left] = column - Origin.X;
  }
  // At one device pixel per logical pixel, as on most screens, the columns follow each other.
  const bool oneToOne = columns[width - 1] - columns[0] == static_cast<std::int32_t>(width - 1);

  // Each logical row is converted into its first device row, stored only where it changes. Both
  // primitives paint whole logical pixels, so the device rows of one logical row always hold
  // the same: what changed in the first is copied into the others, and nothing else.
  const std::uint32_t* source = Bitmap.Bits();
  for (std::int32_t row = area.Top; row < area.Bottom; ++row) {
    const std::int32_t top = std::max(ToDevice(row, ratio), device.Top);
    const std::int32_t bottom = std::min(ToDevice(row + 1, ratio), device.Bottom);
    if (top >= bottom) continue;
    const std::uint32_t* from =
        source + (std::ptrdiff_t{row} - Origin.Y) * std::ptrdiff_t{Bitmap.Width()};
    std::uint32_t* const first = FScreen.Pixels + std::ptrdiff_t{top} * FScreen.Width + device.Left;
    std::size_t changedFrom = width, changedTo = 0;
    std::size_t i = 0;
    if (oneToOne) {
      const std::uint32_t* const run = from + columns[0];
      for (; i + 2 <= width; i += 2) {
        std::uint64_t pixels, shown;
        std::memcpy(&pixels, run + i, sizeof pixels);
        std::memcpy(&shown, first + i, sizeof shown);
        pixels = ToCanvasPixels(pixels);
        const std::uint64_t changed = pixels ^ shown;
        if (!changed) continue;
        std::memcpy(first + i, &pixels, sizeof pixels);
        changedFrom = std::min(changedFrom, i + (changed & 0xFFFFFFFFu ? 0 : 1));
        changedTo = i + (changed >> 32 ? 2 : 1);
      }
    }
    for (; i < width; ++i) {
      const std::uint32_t pixel = ToCanvasPixel(from[columns[i]]);
      if (first[i] == pixel) continue;
      first[i] = pixel;
      changedFrom = std::min(changedFrom, i);
      changedTo = i + 1;
    }
    if (changedFrom >= changedTo) continue;
    for (std::int32_t y = top + 1; y < bottom; ++y)
      std::memcpy(FScreen.Pixels + std::ptrdiff_t{y} * FScreen.Width + device.Left + changedFrom,
                  first + changedFrom, (changedTo - changedFrom) * sizeof *first);
    FChanged = Union(FChanged, {device.Left + static_cast<std::int32_t>(changedFrom), top,
                                device.Left + static_cast<std::int32_t>(changedTo), bottom});
  }
}
