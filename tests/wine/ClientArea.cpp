// Prints where Wine puts the client area of a window made as the program's form is made: a
// sizeable, captioned window with the system menu and minimise and maximise boxes, 535 x 559
// outer at (192, 112). Wine's frame metrics are its own, so the layout test takes them from
// here rather than from Windows' figures. Also prints the button-face colour as 0xRRGGBB.
#include <windows.h>

#include <cstdio>

int main() {
  HWND window = CreateWindowExW(0, L"STATIC", L"Form1", WS_OVERLAPPEDWINDOW, 192, 112, 535, 559,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!window) return 1;
  RECT client;
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  std::printf("client %ld %ld %ld %ld face %06lx\n", origin.x, origin.y, client.right,
              client.bottom,
              static_cast<unsigned long>(GetRValue(face)) << 16 |
                  static_cast<unsigned long>(GetGValue(face)) << 8 | GetBValue(face));
  std::fflush(stdout);
  DestroyWindow(window);
  return 0;
}
