#include "linewalk/WalkLine.h"

#include <cstdlib>
#include <utility>

namespace {

// Walks one axis: Major and Minor select which coordinate of a TPoint each axis is. The sums
// are kept in 64 bits: for cells up to 2^29 apart they equal the 32-bit walk, and past that
// they stay defined where 32-bit sums would overflow.
template <std::int32_t TPoint::*Major, std::int32_t TPoint::*Minor>
void Walk(TPoint From, TPoint To, TRaster& Raster) {
  if (From.*Major > To.*Major) std::swap(From, To);
  const std::int64_t majorDelta = std::int64_t{To.*Major} - From.*Major;
  const std::int64_t minorDelta = std::int64_t{To.*Minor} - From.*Minor;
  const std::int64_t e = minorDelta < 0 ? -minorDelta : minorDelta;
  const std::int32_t minorStep = minorDelta > 0 ? 1 : -1;
  // Ends that coincide or touch have no cell between them.
  if (majorDelta < 2) return;

  std::int64_t d = 2 * e - majorDelta;
  TPoint cell = From;
  cell.*Major += 1;
  while (cell.*Major < To.*Major) {
    if (d < 0) {
      d += 2 * e;
    } else {
      cell.*Minor += minorStep;
      d += 2 * e - 2 * majorDelta;
    }
    Raster.SetCell(cell);
    cell.*Major += 1;
  }
}

}  // namespace

void WalkLine(TPoint StartCell, TPoint EndCell, TRaster& Raster) {
  const std::int64_t dx = std::int64_t{EndCell.X} - StartCell.X;
  const std::int64_t dy = std::int64_t{EndCell.Y} - StartCell.Y;
  // |dy| >= |dx| is the real quotient |dy / dx| >= 1 without the division; dx = 0 lands here
  // too, so a 45-degree diagonal and two equal ends both walk along Y.
  if (std::llabs(dy) >= std::llabs(dx))
    Walk<&TPoint::Y, &TPoint::X>(StartCell, EndCell, Raster);
  else
    Walk<&TPoint::X, &TPoint::Y>(StartCell, EndCell, Raster);
}
