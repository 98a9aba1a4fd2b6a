#pragma once

// The checks of a running window that the user and the system change, written once on top of
// the driver for every window system that can make the change (TDriver's Maximize, Restore,
// ResizeClient, MoveToRatio and LoseDisplay).

#include "harness/Session.h"

// The first press of the typical line; the window maximized: the image whole at its place in
// the larger client area, the face around it, the second press landing; restored: the same in
// the client area of before.
void ExpectMaximizeAndRestoreHold(TSession& Session);

// The client area made larger, then smaller than the image, as by a drag of the window's edge:
// the image stays at its place at its size, the face shows around it, a smaller window cuts it
// off, and presses on what shows land.
void ExpectResizesHold(TSession& Session);

// The window moved to a screen of Ratio and back to the one it started on: each time the image
// whole at the new ratio, every device pixel exact where the window system shows them as they
// are, and presses landing on their cells.
void ExpectMoveToRatioHolds(TSession& Session, double Ratio);

// The display goes away under the program: it ends by itself with status 1, having printed one
// line of its own, "rasterline: ...", and no signal ended it.
void ExpectLostDisplayEndsWithOneLine(TSession& Session);
