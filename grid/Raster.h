#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/Graphics.h"
#include "platform/Types.h"

// Pixels per cell edge when the grid is painted.
inline constexpr std::int32_t CellSize = 10;

// A fixed rectangle of cells, each clear or marked; marks are never removed. Grid row 0 is
// painted at the bottom of the image.
class TRaster {
 public:
  // Every cell starts clear. Throws std::invalid_argument for a negative size or one whose
  // cell count does not fit a signed 32-bit index.
  TRaster(std::int32_t ACols, std::int32_t ARows);

  std::int32_t Cols() const { return FCols; }
  std::int32_t Rows() const { return FRows; }
  // One byte per cell; cell (X, Y) at X + Y * Cols.
  std::span<const bool> Cells() const { return {FCells.get(), CellCount()}; }

  // X + Y * Cols, unchecked, with the wrap-around of 32-bit arithmetic.
  std::int32_t CellIndex(std::int32_t X, std::int32_t Y) const;
  // Marks the cell when it lies on the grid; a cell off the grid on either axis changes nothing.
  void SetCell(TPoint P);
  // The cell painted under a pixel position of the image; positions off the image give cells
  // off the grid, never pulled back onto it.
  TPoint PixelToCell(std::int32_t X, std::int32_t Y) const;
  // Paints every cell as a CellSize square: outlined with the pen, black when marked, white
  // when clear.
  void Draw(TCanvas& Canvas) const;

 private:
  std::size_t CellCount() const {
    return static_cast<std::size_t>(FCols) * static_cast<std::size_t>(FRows);
  }

  std::int32_t FCols;
  std::int32_t FRows;
  std::unique_ptr<bool[]> FCells;
};
