#pragma once

#include <cstdint>
#include <optional>

#include "platform/Types.h"

// One translation per kind of browser value that crosses into the component library. None of
// them touches the page, so they can be checked without one.

// A pointer event's button number (0 the main button, 1 the auxiliary, 2 the secondary), or
// none for the others, such as back, forward and a pen's eraser.
std::optional<TMouseButton> ToMouseButton(int Button);

// The modifier keys and the buttons held, from a pointer event's flags and its buttons bits
// (1 the main button, 2 the secondary, 4 the auxiliary).
TShiftState ToShiftState(int Buttons, bool Shift, bool Ctrl, bool Alt);

// Whether a press is the second of a double-click, from the click count of its mousedown. A
// third quick press starts a new pair, as the desktop's window systems count them, so the
// fourth is a double-click again.
bool IsDoubleClick(int Clicks);

// Logical pixels are CSS pixels. A logical edge maps to the first device pixel at or right of
// it, so that every device pixel maps back by flooring its position to the logical pixel it
// shows; a product that misses a whole number only by rounding counts as that number.
std::int32_t ToDevice(std::int32_t Logical, double Ratio);

// A CSS length, which may be fractional at some zoom levels, as the whole logical pixels that
// cover it.
std::int32_t ToLogicalSize(double Css);
