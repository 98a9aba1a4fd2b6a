#include "platform/win32/Win32SystemValues.h"

#include <climits>
#include <cstdint>
#include <stdexcept>

#include "platform/win32/Win32Api.h"

TColor Win32SystemColor(TColor SystemColor) {
  // The library's system colours carry the system's colour index in their low byte.
  const COLORREF color = GetSysColor(static_cast<int>(SystemColor & 0xFFu));
  return static_cast<TColor>((std::uint32_t{GetRValue(color)} << 16) |
                             (std::uint32_t{GetGValue(color)} << 8) | GetBValue(color));
}

std::wstring ToWide(std::string_view Text) {
  if (Text.empty()) return {};
  // The system counts text in an int.
  if (Text.size() > static_cast<std::size_t>(INT_MAX))
    throw std::length_error("a text too long for the system to take");
  const int size = static_cast<int>(Text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, Text.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, Text.data(), size, wide.data(), length);
  return wide;
}
