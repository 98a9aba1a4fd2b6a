#include "platform/win32/Win32Painter.h"

#include <cstddef>

void TWin32Painter::ShowPixels(const TDevicePicture& Picture, const TRect& Area) {
  const TRect area = Intersect(Area, Picture.Bounds());
  if (area.IsEmpty()) return;
  const auto width = static_cast<DWORD>(area.Width()), height = static_cast<DWORD>(area.Height());
  // The area's rows alone, as a top-down bitmap as wide as the picture: the source rectangle
  // then spans the bitmap's whole height, which reads the same whichever way up the system
  // counts a bitmap's rows.
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = Picture.Width;
  info.bmiHeader.biHeight = -static_cast<LONG>(height);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  const std::uint32_t* rows = Picture.Pixels + static_cast<std::size_t>(area.Top - Picture.Top) *
                                                   static_cast<std::size_t>(Picture.Width);
  SetDIBitsToDevice(FTarget, area.Left, area.Top, width, height, area.Left - Picture.Left, 0, 0,
                    height, rows, &info, DIB_RGB_COLORS);
}

void TWin32Painter::FillPixels(const TRect& Area, TColor Color) {
  if (Area.IsEmpty()) return;
  const RECT area = {Area.Left, Area.Top, Area.Right, Area.Bottom};
  const COLORREF color = RGB(Color >> 16 & 0xFF, Color >> 8 & 0xFF, Color & 0xFF);
  if (const HBRUSH brush = CreateSolidBrush(color)) {
    FillRect(FTarget, &area, brush);
    DeleteObject(brush);
  }
}
