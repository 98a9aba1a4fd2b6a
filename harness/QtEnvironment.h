#pragma once

#include "harness/Process.h"

// What a Qt program under test is started with on any window system: nothing of the caller's
// desktop that would change Qt's theme, scaling, decorations or the display it opens. A
// driver adds its own display's variables after these.
TEnvironment QtProgramEnvironment();
