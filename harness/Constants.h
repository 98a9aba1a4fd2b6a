#pragma once

#include <cstdint>

#include "harness/Driver.h"
#include "harness/PressScript.h"

// What every end-to-end suite knows of the program's window, in logical pixels: the form's
// outer rectangle and caption, and the image's place and size in the client area.
inline constexpr TScreenRect DesignedFrame{192, 112, 535, 559};
inline constexpr const char* Caption = "Form1";
inline constexpr int ImageLeft = 16, ImageTop = 16, ImageSize = 500;
inline constexpr std::uint32_t Black = 0x000000, White = 0xFFFFFF;
