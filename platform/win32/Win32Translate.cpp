#include "platform/win32/Win32Translate.h"

#include "platform/Graphics.h"

std::optional<TMouseButton> ToMouseButton(UINT Message) {
  switch (Message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
      return mbLeft;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONUP:
      return mbRight;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_MBUTTONUP:
      return mbMiddle;
    default:
      return std::nullopt;
  }
}

bool IsButtonPress(UINT Message) {
  return Message == WM_LBUTTONDOWN || Message == WM_RBUTTONDOWN || Message == WM_MBUTTONDOWN;
}

bool IsButtonDoubleClick(UINT Message) {
  return Message == WM_LBUTTONDBLCLK || Message == WM_RBUTTONDBLCLK || Message == WM_MBUTTONDBLCLK;
}

bool IsButtonRelease(UINT Message) {
  return Message == WM_LBUTTONUP || Message == WM_RBUTTONUP || Message == WM_MBUTTONUP;
}

TShiftState ToShiftState(WPARAM Keys, bool AltDown) {
  TShiftState shift;
  if (Keys & MK_SHIFT) shift.Include(ssShift);
  if (Keys & MK_CONTROL) shift.Include(ssCtrl);
  if (AltDown) shift.Include(ssAlt);
  if (Keys & MK_LBUTTON) shift.Include(ssLeft);
  if (Keys & MK_RBUTTON) shift.Include(ssRight);
  if (Keys & MK_MBUTTON) shift.Include(ssMiddle);
  return shift;
}

TPoint ToDevicePosition(LPARAM Position) {
  // The low and high words are signed 16-bit coordinates (what GET_X_LPARAM and GET_Y_LPARAM
  // read); taken as unsigned, a position left of the window would come out near 65535.
  const auto bits = static_cast<std::uintptr_t>(Position);
  return {static_cast<std::int16_t>(static_cast<std::uint16_t>(bits & 0xFFFFu)),
          static_cast<std::int16_t>(static_cast<std::uint16_t>((bits >> 16) & 0xFFFFu))};
}

std::int32_t ToLogical(std::int32_t Device, UINT Dpi) {
  if (Dpi == 0 || Dpi == USER_DEFAULT_SCREEN_DPI) return Device;
  const std::int64_t scaled = std::int64_t{Device} * USER_DEFAULT_SCREEN_DPI;
  const std::int64_t dpi = Dpi;
  // Integer division truncates toward zero; a negative position needs the floor.
  std::int64_t logical = scaled / dpi;
  if (scaled % dpi != 0 && scaled < 0) --logical;
  return static_cast<std::int32_t>(logical);
}

std::int32_t ToDevice(std::int32_t Logical, UINT Dpi) {
  if (Dpi == 0 || Dpi == USER_DEFAULT_SCREEN_DPI) return Logical;
  // The first device pixel at or right of the logical edge: rounded up, so that a device pixel
  // belongs to the logical pixel that ToLogical finds under it, at fractional scales too.
  const std::int64_t scaled = std::int64_t{Logical} * Dpi;
  std::int64_t device = scaled / USER_DEFAULT_SCREEN_DPI;
  if (scaled % USER_DEFAULT_SCREEN_DPI != 0 && scaled > 0) ++device;
  return static_cast<std::int32_t>(device);
}

bool IsBareMenuKey(WPARAM Command, LPARAM Key) {
  return (Command & 0xFFF0) == SC_KEYMENU && Key == 0;
}

COLORREF ToColorRef(TColor Color) {
  const std::uint32_t rgb = ColorToRGB(Color);
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

TColor Win32SystemColor(TColor SystemColor) {
  // The library's system colours carry the system's colour index in their low byte.
  const COLORREF color = GetSysColor(static_cast<int>(SystemColor & 0xFFu));
  return static_cast<TColor>((std::uint32_t{GetRValue(color)} << 16) |
                             (std::uint32_t{GetGValue(color)} << 8) | GetBValue(color));
}

std::wstring ToWide(std::string_view Text) {
  if (Text.empty()) return {};
  const int size = static_cast<int>(Text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, Text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, Text.data(), size, wide.data(), length);
  return wide;
}
