#include "grid/Raster.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

std::size_t CheckedCellCount(std::int32_t Cols, std::int32_t Rows) {
  const std::int64_t count = std::int64_t{Cols} * Rows;
  if (Cols < 0 || Rows < 0 || count > std::numeric_limits<std::int32_t>::max())
    throw std::invalid_argument("TRaster: cannot make a grid of " + std::to_string(Cols) + " x " +
                                std::to_string(Rows) + " cells");
  return static_cast<std::size_t>(count);
}

}  // namespace

TRaster::TRaster(std::int32_t ACols, std::int32_t ARows)
    : FCols(ACols), FRows(ARows), FCells(new bool[CheckedCellCount(ACols, ARows)]()) {}

std::int32_t TRaster::CellIndex(std::int32_t X, std::int32_t Y) const {
  const auto index = static_cast<std::uint32_t>(X) +
                     static_cast<std::uint32_t>(Y) * static_cast<std::uint32_t>(FCols);
  return static_cast<std::int32_t>(index);
}

void TRaster::SetCell(TPoint P) {
  // Each axis is checked on its own: a column off the grid must not reach into the next row
  // through the flat index.
  if (P.X < 0 || P.X >= FCols || P.Y < 0 || P.Y >= FRows) return;
  FCells[static_cast<std::size_t>(CellIndex(P.X, P.Y))] = true;
}

TPoint TRaster::PixelToCell(std::int32_t X, std::int32_t Y) const {
  // The row is worked out in 64 bits and saturated, so a grid of any height maps any position.
  const std::int64_t row = std::int64_t{FRows} - 1 - Floor(static_cast<double>(Y) / CellSize);
  constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
  return {Floor(static_cast<double>(X) / CellSize),
          static_cast<std::int32_t>(std::clamp(row, lowest, highest))};
}

void TRaster::Draw(TCanvas& Canvas) const {
  for (std::int32_t c = 0; c < FCols; ++c) {
    for (std::int32_t r = 0; r < FRows; ++r) {
      Canvas.Brush.Style = bsSolid;
      const bool marked = FCells[static_cast<std::size_t>(CellIndex(c, FRows - 1 - r))];
      Canvas.Brush.Color = marked ? clBlack : clWhite;
      Canvas.Rectangle(c * CellSize, r * CellSize, c * CellSize + CellSize,
                       r * CellSize + CellSize);
    }
  }
}
