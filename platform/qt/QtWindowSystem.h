#pragma once

#include <memory>

#include "platform/WindowSystem.h"

// The window system on Qt Widgets, on X11 and Wayland. This header is free of Qt, so that the
// program's entry can choose it without knowing Qt.
//
// It counts in Qt's logical pixels and reports, unrounded: presses and releases at the window's
// own pointer positions, the client size, devicePixelRatioF() and the screen's available
// geometry when shown and on a screen change, and the frame once a window manager tells it. It
// places the window where the form says and shows the form's device pixels through one image at
// the widget's ratio. What Qt cannot do: on Wayland a window has no position, so nothing moves
// it into the work area, and Qt gives no work area but the whole output; Qt sends no event when
// another client takes the pointer away (the library drops a stale capture on the next press);
// and it never tells a window's exact size in device pixels.
std::unique_ptr<TWindowSystem> CreateQtWindowSystem();
