#pragma once

#include <memory>

#include "platform/WindowSystem.h"

// The window system on the Win32 API and GDI. This header is free of <windows.h>, so that the
// program's entry can choose it without knowing Win32.
//
// It gives each form a top-level window that counts in device pixels, and reports to the form
// the presses, double-clicks and releases of the left, right and middle buttons at the
// messages' signed client positions, the capture's loss, the client size, the screen's ratio
// (the window's dpi / 96), its monitor's work area and its frame (when the window is made and
// when it moves to a screen of another dpi), and the window's end. It shows the form's pixels
// one to one with SetDIBitsToDevice, takes the system's colours from GetSysColor, and ends
// its loop with PostQuitMessage.
//
// What it cannot do: tell a position finer than a whole device pixel, which is all a mouse
// message carries; tell one screen's dpi from another's before Windows 10, where the system's
// dpi stands for every screen; report a change of the work area or of the system's colours
// while the window is open, which the form has no report for: they count from the next window.
std::unique_ptr<TWindowSystem> CreateWin32WindowSystem();
