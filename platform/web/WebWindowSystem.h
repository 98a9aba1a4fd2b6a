#pragma once

#include <memory>

#include "platform/WindowSystem.h"

// The window system of a page in the browser, for a module built with Emscripten; this header is
// free of Emscripten, so that the program's entry can choose it without knowing it. It does: one
// form's window, the page's canvas covering the viewport, in CSS pixels at the device pixel
// ratio, the viewport as the work area; presses, releases and double-clicks of the mouse, touch
// and pen taps as left presses, the pointer capture and its loss; painting what changed, one
// putImageData a frame; the caption as the page's title; the browser's ButtonFace and
// CanvasText; ending, by saying on the page that the program stopped. A page cannot: place or
// size its browser window, show a second form, close itself, or run a loop of its own, so Run
// returns to the browser, never to its caller.
std::unique_ptr<TWindowSystem> CreateWebWindowSystem();
