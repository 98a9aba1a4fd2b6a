#pragma once

#include "platform/win32/Win32Api.h"

// The screen resolution a window is shown at, and the one the system's screens have, in dots
// per inch. The functions that report them per window came with later systems than the
// oldest this program starts on; without them the system's own resolution stands.
UINT WindowDpi(HWND Window);
UINT SystemDpi();
