#pragma once

#include "platform/win32/Win32Api.h"

// A window's device bounds moved up and left just enough to end inside the work area (the
// monitor less its task bar), never past the work area's top-left corner, and never down or
// right: a window that fits stays where it is, and its size never changes. At a high
// resolution the designed place scaled up can reach below a small screen's task bar.
RECT FitToWorkArea(const RECT& Bounds, const RECT& WorkArea);

// Moves a window that reaches past the work area of the monitor it lies on most into it, as
// FitToWorkArea says.
void KeepInWorkArea(HWND Window);
