#include "platform/win32/Win32Translate.h"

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

bool IsBareMenuKey(WPARAM Command, LPARAM Key) {
  return (Command & 0xFFF0) == SC_KEYMENU && Key == 0;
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
