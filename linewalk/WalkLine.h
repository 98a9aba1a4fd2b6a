#pragma once

#include "grid/Raster.h"
#include "platform/Types.h"

// Marks in Raster, through SetCell and in walk order, the cells strictly between two end cells
// along Bresenham's integer walk. The ends themselves are not marked, and the line is the same
// whichever end comes first.
void WalkLine(TPoint StartCell, TPoint EndCell, TRaster& Raster);
