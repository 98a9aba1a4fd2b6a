#include "platform/win32/Win32Painter.h"

#include <algorithm>
#include <cstring>

#include "platform/Graphics.h"
#include "platform/win32/Win32Translate.h"

namespace {

// A 32-bit top-down picture of this size, as bitmaps keep their rows.
BITMAPINFO TopDown(LONG Width, LONG Height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = Width;
  info.bmiHeader.biHeight = -Height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace

TWin32Painter::TWin32Painter(HDC ATarget, UINT ADpi, std::vector<std::uint32_t>& AScaled)
    : FTarget(ATarget), FDpi(ADpi), FScaled(AScaled), FSaved(SaveDC(ATarget)) {
  SetStretchBltMode(FTarget, COLORONCOLOR);
  SelectObject(FTarget, GetStockObject(DC_BRUSH));
}

TWin32Painter::~TWin32Painter() { RestoreDC(FTarget, FSaved); }

RECT TWin32Painter::Device(const TRect& Logical) const {
  return {ToDevice(Logical.Left, FDpi), ToDevice(Logical.Top, FDpi), ToDevice(Logical.Right, FDpi),
          ToDevice(Logical.Bottom, FDpi)};
}

void TWin32Painter::FillRect(const TRect& Area, TColor Color) {
  const RECT area = Device(Area);
  SetDCBrushColor(FTarget, ToColorRef(Color));
  PatBlt(FTarget, area.left, area.top, area.right - area.left, area.bottom - area.top, PATCOPY);
}

// At a whole multiple of the system's resolution the system's own stretch gives every pixel
// the same block. At any other it spreads its rounding over the picture as a whole, so that
// where a pixel's block falls would depend on the picture's size and place: the pixels are
// scaled here instead.
void TWin32Painter::DrawBitmap(const TBitmap& Bitmap, TPoint Origin, const TRect& Area) {
  const RECT area = Device(Area);
  if (area.right <= area.left || area.bottom <= area.top) return;
  if (FDpi % USER_DEFAULT_SCREEN_DPI == 0)
    Stretch(Bitmap, Origin, area);
  else
    Scale(Bitmap, Origin, Area, area);
}

void TWin32Painter::Stretch(const TBitmap& Bitmap, TPoint Origin, const RECT& Area) {
  const RECT placed =
      Device(TRect::FromBounds(Origin.X, Origin.Y, Bitmap.Width(), Bitmap.Height()));
  const BITMAPINFO info = TopDown(Bitmap.Width(), Bitmap.Height());
  const int saved = SaveDC(FTarget);
  IntersectClipRect(FTarget, Area.left, Area.top, Area.right, Area.bottom);
  StretchDIBits(FTarget, placed.left, placed.top, placed.right - placed.left,
                placed.bottom - placed.top, 0, 0, Bitmap.Width(), Bitmap.Height(), Bitmap.Bits(),
                &info, DIB_RGB_COLORS, SRCCOPY);
  RestoreDC(FTarget, saved);
}

// Each device pixel shows the logical pixel under its centre, the nearest neighbour, which
// depends on the device pixel alone.
void TWin32Painter::Scale(const TBitmap& Bitmap, TPoint Origin, const TRect& Logical,
                          const RECT& Area) {
  const auto under = [&](LONG Device, std::int32_t First, std::int32_t Last) {
    const std::int64_t centre =
        (std::int64_t{2} * Device + 1) * USER_DEFAULT_SCREEN_DPI / (std::int64_t{2} * FDpi);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(centre, First, Last));
  };
  const LONG width = Area.right - Area.left, height = Area.bottom - Area.top;
  FScaled.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  FColumns.resize(static_cast<std::size_t>(width));
  for (LONG x = 0; x < width; ++x)
    FColumns[static_cast<std::size_t>(x)] =
        under(Area.left + x, Logical.Left, Logical.Right - 1) - Origin.X;
  const std::uint32_t* source = Bitmap.Bits();
  std::uint32_t* row = FScaled.data();
  std::int32_t previous = -1;
  for (LONG y = 0; y < height; ++y, row += width) {
    const std::int32_t sourceRow = under(Area.top + y, Logical.Top, Logical.Bottom - 1) - Origin.Y;
    if (sourceRow == previous) {
      std::memcpy(row, row - width, static_cast<std::size_t>(width) * sizeof *row);
      continue;
    }
    previous = sourceRow;
    const std::uint32_t* from = source + static_cast<std::ptrdiff_t>(sourceRow) * Bitmap.Width();
    for (LONG x = 0; x < width; ++x) row[x] = from[FColumns[static_cast<std::size_t>(x)]];
  }
  const BITMAPINFO info = TopDown(width, height);
  SetDIBitsToDevice(FTarget, Area.left, Area.top, static_cast<DWORD>(width),
                    static_cast<DWORD>(height), 0, 0, 0, static_cast<UINT>(height), FScaled.data(),
                    &info, DIB_RGB_COLORS);
}
