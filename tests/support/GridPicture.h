#pragma once

#include <cstdint>
#include <vector>

#include "grid/Raster.h"
#include "platform/Graphics.h"
#include "tests/support/Cells.h"

// The picture of a 50 x 50 grid with these cells marked, as the grid itself paints it: 500 x
// 500 pixels, 0xRRGGBB, row by row.
inline std::vector<std::uint32_t> GridPicture(const TCellSet& Cells) {
  constexpr int size = 500;
  TRaster raster(50, 50);
  for (const auto& [x, y] : Cells) raster.SetCell({x, y});
  TBitmap bitmap(size, size);
  raster.Draw(bitmap.Canvas());
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) pixels.push_back(bitmap.Pixel(x, y));
  return pixels;
}
