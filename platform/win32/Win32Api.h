#pragma once

// The Win32 API as the backend includes it. The component library names the font character
// sets as the system does, and the system's macros of those names would replace the library's
// enumerators; the backend never needs the macros.
#include <windows.h>

#undef ANSI_CHARSET
#undef DEFAULT_CHARSET
#undef SYMBOL_CHARSET
#undef OEM_CHARSET
