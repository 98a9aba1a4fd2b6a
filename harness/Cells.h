#pragma once

#include <cstdint>
#include <set>
#include <utility>

#include "grid/Raster.h"

using TCellSet = std::set<std::pair<std::int32_t, std::int32_t>>;

// The marked cells of a grid, read back cell by cell through its own indexing.
inline TCellSet MarkedCells(const TRaster& Grid) {
  TCellSet marked;
  for (std::int32_t y = 0; y < Grid.Rows(); ++y)
    for (std::int32_t x = 0; x < Grid.Cols(); ++x)
      if (Grid.Cells()[static_cast<std::size_t>(Grid.CellIndex(x, y))]) marked.insert({x, y});
  return marked;
}
