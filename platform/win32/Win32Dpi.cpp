#include "platform/win32/Win32Dpi.h"

namespace {

template <class TFunction>
TFunction User32Function(const char* Name) {
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  const FARPROC function = user32 ? GetProcAddress(user32, Name) : nullptr;
  // Through the generic function type, which the compiler accepts as a cast to any other.
  return reinterpret_cast<TFunction>(reinterpret_cast<void (*)()>(function));
}

using TGetDpiForWindow = UINT(WINAPI*)(HWND);
using TGetDpiForSystem = UINT(WINAPI*)();

UINT ScreenDpi() {
  const HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

}  // namespace

UINT WindowDpi(HWND Window) {
  static const auto getDpiForWindow = User32Function<TGetDpiForWindow>("GetDpiForWindow");
  const UINT dpi = getDpiForWindow && Window ? getDpiForWindow(Window) : 0;
  return dpi ? dpi : SystemDpi();
}

UINT SystemDpi() {
  static const auto getDpiForSystem = User32Function<TGetDpiForSystem>("GetDpiForSystem");
  const UINT dpi = getDpiForSystem ? getDpiForSystem() : 0;
  return dpi ? dpi : ScreenDpi();
}
