#pragma once

#include <memory>

#include "platform/WindowSystem.h"

// The window system on Qt Widgets, X11 and Wayland; the header is free of Qt, so that the entry
// can choose it without knowing Qt. In Qt's logical pixels it reports, unrounded, presses and
// releases, the client size, the window's ratio and its screen's available geometry (when shown
// and on a screen change) and the frame once a window manager tells it; it places the window
// and shows the form's device pixels as one image. What Qt cannot: on Wayland a window has no
// position and no work area but its whole output; no event tells that another client took the
// pointer away; no public call gives the client's exact size in device pixels.
std::unique_ptr<TWindowSystem> CreateQtWindowSystem();
