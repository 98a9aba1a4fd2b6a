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
               const TRect& Bounds) {
  const auto Width = static_cast<std::ptrdiff_t>(Bounds.Width());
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
    std::uint32_t* const first =
        Pixels + std::ptrdiff_t{top - Bounds.Top} * Width + (Device.Left - Bounds.Left);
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
      std::memcpy(first + std::ptrdiff_t{y - top} * Width + changedFrom, first + changedFrom,
                  (changedTo - changedFrom) * sizeof *first);
    changed = Union(changed, {Device.Left + static_cast<std::int32_t>(changedFrom), top,
                              Device.Left + static_cast<std::int32_t>(changedTo), bottom});
  }
  return changed;
}

// How dark a pixel 0xRRGGBB looks: its luma, in whole numbers.
std::uint32_t Darkness(std::uint32_t Pixel) {
  return ~(299 * (Pixel >> 16 & 0xFFu) + 587 * (Pixel >> 8 & 0xFFu) + 114 * (Pixel & 0xFFu));
}

}  // namespace

TDevicePainter::TDevicePainter(std::uint32_t* APixels, const TRect& ABounds, TPixelOrder AOrder,
                               const TDeviceGeometry& AGeometry)
    : FPixels(APixels), FBounds(ABounds), FOrder(AOrder), FGeometry(AGeometry) {}

std::uint32_t* TDevicePainter::Row(std::int32_t Y) const {
  return FPixels + std::ptrdiff_t{Y - FBounds.Top} * FBounds.Width() - FBounds.Left;
}

TRect TDevicePainter::DeviceRect(const TRect& Area) const {
  return Intersect(FGeometry.DeviceRect(Area), FBounds);
}

void TDevicePainter::FillRect(const TRect& Area, TColor Color) {
  FillDevice(DeviceRect(Area), Color);
}

void TDevicePainter::FillDevice(const TRect& Device, TColor Color) {
  const TRect device = Intersect(Device, FBounds);
  const std::uint32_t rgb = TBitmap::ToPixel(ColorToRGB(Color));
  const std::uint32_t pixel = FOrder == TPixelOrder::Rgba ? ToRgba(rgb) : rgb;
  for (std::int32_t y = device.Top; y < device.Bottom; ++y) {
    std::uint32_t* row = Row(y);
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
  if (FGeometry.Ratio() < 1) return DrawCovering(Bitmap, Origin, area, device);
  // Each device column shows the logical column whose block holds it.
  FColumns.resize(static_cast<std::size_t>(device.Width()));
  for (std::int32_t x = device.Left; x < device.Right; ++x)
    FColumns[static_cast<std::size_t>(x - device.Left)] = FGeometry.PixelShown(x) - Origin.X;
  const TRect changed = FOrder == TPixelOrder::Rgba
                            ? DrawRows<TPixelOrder::Rgba>(Bitmap, Origin, area, device, FGeometry,
                                                          FColumns.data(), FPixels, FBounds)
                            : DrawRows<TPixelOrder::Bgra>(Bitmap, Origin, area, device, FGeometry,
                                                          FColumns.data(), FPixels, FBounds);
  FChanged = Union(FChanged, changed);
}

// Below a ratio of 1 a device pixel may cover several logical pixels, and shows the darkest of
// those of the area it covers: a 1-pixel line is never lost. Such pictures are small, so this
// goes pixel by pixel.
void TDevicePainter::DrawCovering(const TBitmap& Bitmap, TPoint Origin, const TRect& Area,
                                  const TRect& Device) {
  const auto columns = static_cast<std::size_t>(Device.Width());
  FColumns.resize(columns);
  FColumnEnds.resize(columns);
  for (std::size_t i = 0; i < columns; ++i) {
    const std::int32_t x = Device.Left + static_cast<std::int32_t>(i);
    FColumns[i] = std::max(FGeometry.PixelShown(x), Area.Left) - Origin.X;
    FColumnEnds[i] = std::min(FGeometry.CoveredEnd(x), Area.Right) - Origin.X;
  }
  const std::uint32_t* source = Bitmap.Bits();
  const std::ptrdiff_t stride = Bitmap.Width();
  for (std::int32_t y = Device.Top; y < Device.Bottom; ++y) {
    const std::int32_t top = std::max(FGeometry.PixelShown(y), Area.Top) - Origin.Y;
    const std::int32_t bottom = std::min(FGeometry.CoveredEnd(y), Area.Bottom) - Origin.Y;
    std::uint32_t* const row = Row(y);
    for (std::size_t i = 0; i < columns; ++i) {
      std::uint32_t darkest = 0, darkness = 0;
      bool any = false;
      for (std::int32_t ly = top; ly < bottom; ++ly)
        for (std::int32_t lx = FColumns[i]; lx < FColumnEnds[i]; ++lx) {
          const std::uint32_t pixel = source[ly * stride + lx] & 0xFFFFFFu;
          if (any && Darkness(pixel) <= darkness) continue;
          darkest = pixel, darkness = Darkness(pixel), any = true;
        }
      if (!any) continue;
      const std::uint32_t word =
          FOrder == TPixelOrder::Rgba ? ToRgba(darkest) : (darkest | 0xFF000000u);
      const std::int32_t x = Device.Left + static_cast<std::int32_t>(i);
      if (row[x] == word) continue;
      row[x] = word;
      FChanged = Union(FChanged, {x, y, x + 1, y + 1});
    }
  }
}
