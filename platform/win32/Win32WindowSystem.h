#pragma once

#include <memory>

#include "platform/WindowSystem.h"

// The window system on the Win32 API and GDI. This header is free of <windows.h>, so that the
// program's entry can choose it without knowing Win32.
std::unique_ptr<TWindowSystem> CreateWin32WindowSystem();
