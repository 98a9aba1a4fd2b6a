#include "platform/DevicePainter.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/Graphics.h"

// The pictures' words are read and written as little-endian words, as every machine the
// program runs on, WebAssembly included, keeps them.
static_assert(std::endian::native == std::endian::little);

namespace {

// A bitmap's pixel, 0xFFRRGGBB, in a picture's order.
constexpr std::uint32_t ToRgba(std::uint32_t Pixel) {
  return 0xFF000000u | (Pixel & 0x0000FF00u) | ((Pixel >> 16) & 0xFFu) | ((Pixel & 0xFFu) << 16);
}

// Two pixels at once, as one little-endian 64-bit word: ToRgba moves bytes only within each
// half.
constexpr std::uint64_t ToRgba(std::uint64_t Pixels) {
  return 0xFF000000FF000000u | (Pixels & 0x0000FF000000FF00u) |
         ((Pixels >> 16) & 0x000000FF000000FFu) | ((Pixels << 16) & 0x00FF000000FF0000u);
}

template <TPixelOrder Order, class TWord>
constexpr TWord InOrder(TWord Pixels) {
  if constexpr (Order == TPixelOrder::Rgba)
    return ToRgba(Pixels);
  else
    return Pixels | static_cast<TWord>(0xFF000000FF000000u);
}

// Each logical row is converted into its first device row, stored only where it changes.
// Both primitives paint whole logical pixels, so the device rows of one logical row always
// hold the same: what changed in the first is copied into the others, and nothing else.
template <TPixelOrder Order>
TRect DrawRows(const TBitmap& Bitmap, TPoint Origin, const TRect& Area, const TRect& Device,
               const TDeviceGeometry& Geometry, const std::int32_t* Columns, std::uint32_t* Pixels,
               std::int32_t Width) {
  const auto width = static_cast<std::size_t>(Device.Width());
  // At one device pixel per logical pixel, as on most screens, the columns follow each other.
  const bool oneToOne = Columns[width - 1] - Columns[0] == static_cast<std::int32_t>(width - 1);
  const std::uint32_t* source = Bitmap.Bits();
  TRect changed;
  for (std::int32_t row = Area.Top; row < Area.Bottom; ++row) {
    const std::int32_t top = std::max(Geometry.Edge(row), Device.Top);
    const std::int32_t bottom = std::min(Geometry.Edge(row + 1), Device.Bottom);
    if (top >= bottom) continue;
    const std::uint32_t* from =
        source + (std::ptrdiff_t{row} - Origin.Y) * std::ptrdiff_t{Bitmap.Width()};
    std::uint32_t* const first = Pixels + std::ptrdiff_t{top} * Width + Device.Left;
    std::size_t changedFrom = width, changedTo = 0;
    std::size_t i = 0;
    if (oneToOne) {
      const std::uint32_t* const run = from + Columns[0];
      for (; i + 2 <= width; i += 2) {
        std::uint64_t pixels, shown;
        std::memcpy(&pixels, run + i, sizeof pixels);
        std::memcpy(&shown, first + i, sizeof shown);
        pixels = InOrder<Order>(pixels);
        const std::uint64_t difference = pixels ^ shown;
        if (!difference) continue;
        std::memcpy(first + i, &pixels, sizeof pixels);
        changedFrom = std::min(changedFrom, i + (difference & 0xFFFFFFFFu ? 0 : 1));
        changedTo = i + (difference >> 32 ? 2 : 1);
      }
    }
    for (; i < width; ++i) {
      const std::uint32_t pixel = InOrder<Order>(from[Columns[i]]);
      if (first[i] == pixel) continue;
      first[i] = pixel;
      changedFrom = std::min(changedFrom, i);
      changedTo = i + 1;
    }
    if (changedFrom >= changedTo) continue;
    for (std::int32_t y = top + 1; y < bottom; ++y)
      std::memcpy(Pixels + std::ptrdiff_t{y} * Width + Device.Left + changedFrom,
                  first + changedFrom, (changedTo - changedFrom) * sizeof *first);
    changed = Union(changed, {Device.Left + static_cast<std::int32_t>(changedFrom), top,
                              Device.Left + static_cast<std::int32_t>(changedTo), bottom});
  }
  return changed;
}

}  // namespace

TDevicePainter::TDevicePainter(std::uint32_t* APixels, std::int32_t AWidth, std::int32_t AHeight,
                               TPixelOrder AOrder, const TDeviceGeometry& AGeometry)
    : FPixels(APixels), FWidth(AWidth), FHeight(AHeight), FOrder(AOrder), FGeometry(AGeometry) {}

TRect TDevicePainter::DeviceRect(const TRect& Area) const {
  return Intersect(FGeometry.DeviceRect(Area), {0, 0, FWidth, FHeight});
}

void TDevicePainter::FillRect(const TRect& Area, TColor Color) {
  const TRect device = DeviceRect(Area);
  const std::uint32_t rgb = TBitmap::ToPixel(ColorToRGB(Color));
  const std::uint32_t pixel = FOrder == TPixelOrder::Rgba ? ToRgba(rgb) : rgb;
  for (std::int32_t y = device.Top; y < device.Bottom; ++y) {
    std::uint32_t* row = FPixels + std::ptrdiff_t{y} * FWidth;
    std::int32_t left = device.Left, right = device.Right;
    while (left < right && row[left] == pixel) ++left;
    if (left == right) continue;
    while (row[right - 1] == pixel) --right;
    std::fill(row + left, row + right, pixel);
    FChanged = Union(FChanged, {left, y, right, y + 1});
  }
}

void TDevicePainter::DrawBitmap(const TBitmap& Bitmap, TPoint Origin, const TRect& Area) {
  const TRect area =
      Intersect(Area, TRect::FromBounds(Origin.X, Origin.Y, Bitmap.Width(), Bitmap.Height()));
  const TRect device = DeviceRect(area);
  if (area.IsEmpty() || device.IsEmpty()) return;
  // Each device column shows the logical column whose block holds it.
  FColumns.resize(static_cast<std::size_t>(device.Width()));
  for (std::int32_t x = device.Left; x < device.Right; ++x)
    FColumns[static_cast<std::size_t>(x - device.Left)] = FGeometry.PixelShown(x) - Origin.X;
  const TRect changed = FOrder == TPixelOrder::Rgba
                            ? DrawRows<TPixelOrder::Rgba>(Bitmap, Origin, area, device, FGeometry,
                                                          FColumns.data(), FPixels, FWidth)
                            : DrawRows<TPixelOrder::Bgra>(Bitmap, Origin, area, device, FGeometry,
                                                          FColumns.data(), FPixels, FWidth);
  FChanged = Union(FChanged, changed);
}
