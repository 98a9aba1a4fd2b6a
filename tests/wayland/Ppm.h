#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

struct TPixmap {
  int Width = 0, Height = 0;
  // 0xRRGGBB, row by row.
  std::vector<std::uint32_t> Pixels;

  std::uint32_t At(int X, int Y) const {
    return Pixels[static_cast<std::size_t>(Y) * static_cast<std::size_t>(Width) +
                  static_cast<std::size_t>(X)];
  }
};

// Reads a binary PPM (P6) of 8 bits per channel, header comments allowed. Throws
// std::runtime_error for anything else, and for data shorter or longer than the header says.
TPixmap ParsePpm(std::string_view Data);
