#include "platform/win32/Win32WorkArea.h"

#include <algorithm>
#include <cstdint>

namespace {

// How far back one axis moves: as far as the far edge lies past the area's far edge, but no
// further than the near edge's room to the area's near edge, and never forward.
LONG Back(LONG Near, LONG Far, LONG AreaNear, LONG AreaFar) {
  const std::int64_t over = std::int64_t{Far} - AreaFar, room = std::int64_t{Near} - AreaNear;
  return static_cast<LONG>(std::max<std::int64_t>(0, std::min(over, room)));
}

}  // namespace

RECT FitToWorkArea(const RECT& Bounds, const RECT& WorkArea) {
  const LONG left = Back(Bounds.left, Bounds.right, WorkArea.left, WorkArea.right);
  const LONG up = Back(Bounds.top, Bounds.bottom, WorkArea.top, WorkArea.bottom);
  return {Bounds.left - left, Bounds.top - up, Bounds.right - left, Bounds.bottom - up};
}

void KeepInWorkArea(HWND Window) {
  RECT bounds;
  if (!GetWindowRect(Window, &bounds)) return;
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromRect(&bounds, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  const RECT fitted = FitToWorkArea(bounds, monitor.rcWork);
  if (fitted.left != bounds.left || fitted.top != bounds.top)
    SetWindowPos(Window, nullptr, fitted.left, fitted.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
