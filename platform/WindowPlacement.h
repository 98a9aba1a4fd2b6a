#pragma once

// Where a form's window goes on its screen, and the ratio the form works at there.

#include <optional>

#include "platform/Types.h"
#include "platform/WindowSystem.h"

// A form's window is placed against its screen's facts, in the window system's units, of which
// there are UnitRatio device pixels to a unit: 1, or the screen's ratio.

// The ratio a form works at: the screen's, or, where its window would not fit the work area at
// it, the largest smaller one at which it does. The frame keeps the size the window system
// gives it; the client area shrinks with the ratio, so that what the form shows keeps its
// proportions.
double WorkingRatio(const TRect& Bounds, const TScreenFacts& Screen, double UnitRatio);

// The window of a form with these outer bounds, in logical pixels, at a working ratio: at the
// bounds' place scaled, its outer size the scaled size where the ratio is the screen's, then
// moved into the work area as MoveIntoArea says.
TWindowPlacement PlaceWindow(const TRect& Bounds, const TScreenFacts& Screen, double UnitRatio,
                             double Ratio);

// A rectangle moved up and left just enough to end inside Area, never past Area's top-left
// corner, and never down or right: one that fits stays where it is, and its size never changes.
TRect MoveIntoArea(const TRect& Outer, const TRect& Area);
