#pragma once

#include <cstdint>

// What the module asks of the page it runs in. The page's half is WebPage.mjs, which the
// module reaches as Module.page; the page reports back through the exports in
// WebFormWindow.cpp. The names are the module's imports, unmangled.
extern "C" {

// Puts the window's canvas on the page and starts listening; reports the canvas's size at once.
void PageShow();
void PageSetTitle(const char* Text);
// The width that the layout of a small screen is zoomed to fit.
void PageSetWidth(std::int32_t Width);
// Calls the module's WebPaint before the page next shows a frame.
void PageRequestPaint();
// Shows the part X, Y, W, H of the picture at Pixels, Width x Height canvas pixels.
void PagePresent(const std::uint32_t* Pixels, std::int32_t Width, std::int32_t Height,
                 std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H);
// Keeps the pointer of the press being delivered on the canvas, wherever it goes.
void PageSetCapture();
void PageReleaseCapture();
// A CSS colour, such as the system colour ButtonFace, as 0xRRGGBB.
std::uint32_t PageColor(const char* Name);

}  // extern "C"
