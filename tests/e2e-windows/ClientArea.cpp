// Prints what Wine gives a window made as the program's form is made, at the prefix's dpi and
// aware of it as the program is: a sizeable, captioned window with the system menu and minimise
// and maximise boxes, 535 x 559 outer at (192, 112). Wine's frame metrics are its own, so the
// tests take them from here rather than from Windows' figures: the window's rectangle, where
// its client area lies and how large it is, the work area of its monitor, and the button-face
// colour as 0xRRGGBB.
#include <windows.h>

#include <cstdio>

int main() {
  if (!SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2))
    SetProcessDPIAware();
  HWND window = CreateWindowExW(0, L"STATIC", L"Form1", WS_OVERLAPPEDWINDOW, 192, 112, 535, 559,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!window) return 1;
  RECT bounds, client;
  GetWindowRect(window, &bounds);
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  std::printf("window %ld %ld %ld %ld client %ld %ld %ld %ld work %ld %ld %ld %ld face %06lx\n",
              bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
              origin.x, origin.y, client.right, client.bottom, work.left, work.top,
              work.right - work.left, work.bottom - work.top,
              static_cast<unsigned long>(GetRValue(face)) << 16 |
                  static_cast<unsigned long>(GetGValue(face)) << 8 | GetBValue(face));
  std::fflush(stdout);
  DestroyWindow(window);
  return 0;
}
