// Tells and changes the program's window from beside it, in the same Wine prefix, as another
// program on the same desktop could:
//   window_tool window
//       prints where the window is: its rectangle, its client area's place and size, its state
//       (normal, zoomed or iconic), the work area of its monitor, and the points of the caption's
//       maximize (or restore) button, of the frame's bottom-right corner and of the caption
//       itself, as the window's own hit test finds them;
//   window_tool dpi DPI LEFT TOP RIGHT BOTTOM
//       sends the window WM_DPICHANGED, as the system does when the window is dragged onto a
//       monitor of DPI, with the rectangle it suggests there, and then prints the window as
//       above. The message carries a pointer to the rectangle, which must lie in the program's
//       own memory: it is written there first.
// Wine 8 has no monitors of their own resolution and sends no WM_DPICHANGED itself; this is the
// system's part in a move between two of them, played with the system's own message.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

HWND FindProgram() { return FindWindowW(L"rasterline.Form", nullptr); }

LRESULT HitTest(HWND Window, LONG X, LONG Y) {
  return SendMessageW(Window, WM_NCHITTEST, 0, MAKELPARAM(X, Y));
}

// The screen point whose hit test answers Part, looked for in Area from its middle row outward,
// each row from its right end where FromRight, else from its left: the middle of the part. Each
// look is a message to the program, so the search starts where the part is likely to be.
bool FindPart(HWND Window, const RECT& Area, LRESULT Part, bool FromRight, POINT& Found) {
  const LONG middle = (Area.top + Area.bottom) / 2, rows = Area.bottom - Area.top;
  for (LONG i = 0; i < rows; ++i) {
    const LONG y = middle + (i % 2 ? -(i + 1) / 2 : i / 2);
    if (y < Area.top || y >= Area.bottom) continue;
    for (LONG step = 0; step < Area.right - Area.left; ++step) {
      const LONG x = FromRight ? Area.right - 1 - step : Area.left + step;
      if (HitTest(Window, x, y) != Part) continue;
      // The part's extent along the row and down the column through its middle.
      LONG left = x, right = x, top = y, bottom = y;
      while (left > Area.left && HitTest(Window, left - 1, y) == Part) --left;
      while (right + 1 < Area.right && HitTest(Window, right + 1, y) == Part) ++right;
      const LONG column = (left + right) / 2;
      while (top > Area.top && HitTest(Window, column, top - 1) == Part) --top;
      while (bottom + 1 < Area.bottom && HitTest(Window, column, bottom + 1) == Part) ++bottom;
      Found = {column, (top + bottom) / 2};
      return true;
    }
  }
  return false;
}

int PrintWindow(HWND Window) {
  RECT bounds, client;
  POINT origin{0, 0};
  if (!GetWindowRect(Window, &bounds) || !GetClientRect(Window, &client) ||
      !ClientToScreen(Window, &origin))
    return 1;
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(Window, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  const char state = IsIconic(Window) ? 'I' : IsZoomed(Window) ? 'Z' : 'N';
  // The caption lies above the client area; the corner at the frame's bottom right.
  POINT maximize{-1, -1}, corner{-1, -1}, caption{-1, -1};
  const RECT captionRow = {bounds.left, bounds.top, bounds.right, origin.y};
  FindPart(Window, captionRow, HTMAXBUTTON, true, maximize);
  FindPart(Window, captionRow, HTCAPTION, false, caption);
  FindPart(Window, {bounds.right - 12, bounds.bottom - 12, bounds.right, bounds.bottom},
           HTBOTTOMRIGHT, true, corner);
  std::printf(
      "window %ld %ld %ld %ld client %ld %ld %ld %ld state %c work %ld %ld %ld %ld maximize %ld "
      "%ld corner %ld %ld caption %ld %ld\n",
      bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, origin.x,
      origin.y, client.right, client.bottom, state, work.left, work.top, work.right - work.left,
      work.bottom - work.top, maximize.x, maximize.y, corner.x, corner.y, caption.x, caption.y);
  std::fflush(stdout);
  return 0;
}

int SendDpiChange(HWND Window, UINT Dpi, const RECT& Suggested) {
  DWORD processId = 0;
  GetWindowThreadProcessId(Window, &processId);
  const HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId);
  if (!process) return 1;
  void* remote =
      VirtualAllocEx(process, nullptr, sizeof Suggested, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  SIZE_T written = 0;
  const bool ready = remote &&
                     WriteProcessMemory(process, remote, &Suggested, sizeof Suggested, &written) &&
                     written == sizeof Suggested;
  if (ready)
    SendMessageW(Window, WM_DPICHANGED, MAKEWPARAM(Dpi, Dpi), reinterpret_cast<LPARAM>(remote));
  if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  return ready ? PrintWindow(Window) : 1;
}

}  // namespace

int main(int ArgumentCount, char** Arguments) {
  if (!SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2))
    SetProcessDPIAware();
  const HWND window = FindProgram();
  if (!window) {
    std::fprintf(stderr, "window_tool: the program's window is not there\n");
    return 1;
  }
  if (ArgumentCount == 2 && std::strcmp(Arguments[1], "window") == 0) return PrintWindow(window);
  if (ArgumentCount == 7 && std::strcmp(Arguments[1], "dpi") == 0) {
    const auto number = [&](int Index) { return std::strtol(Arguments[Index], nullptr, 10); };
    const RECT suggested = {number(3), number(4), number(5), number(6)};
    return SendDpiChange(window, static_cast<UINT>(number(2)), suggested);
  }
  std::fprintf(stderr, "usage: window_tool window | dpi DPI LEFT TOP RIGHT BOTTOM\n");
  return 2;
}
