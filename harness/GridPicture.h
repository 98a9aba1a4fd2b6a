#pragma once

#include <cstdint>
#include <vector>

#include "harness/Cells.h"

// The picture of a 50 x 50 grid with these cells marked, worked out from the correspondence
// of cells and pixels alone: cell (c, y) covers the pixels X 10c to 10c + 9 and Y 10 (49 - y)
// to 10 (49 - y) + 9; its one-pixel rim is the pen's black, its inside black when marked and
// white when clear. 500 x 500 pixels, 0xRRGGBB, row by row.
inline std::vector<std::uint32_t> GridPicture(const TCellSet& Cells) {
  constexpr int size = 500, cell = 10;
  std::vector<std::uint32_t> pixels;
  pixels.reserve(size * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const int inX = x % cell, inY = y % cell;
      const bool rim = inX == 0 || inX == cell - 1 || inY == 0 || inY == cell - 1;
      const bool marked = Cells.contains({x / cell, 49 - y / cell});
      pixels.push_back(rim || marked ? 0x000000u : 0xFFFFFFu);
    }
  return pixels;
}
