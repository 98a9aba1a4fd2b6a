#pragma once

#include <optional>
#include <random>
#include <vector>

#include "grid/Raster.h"
#include "platform/Types.h"
#include "tests/support/Cells.h"
#include "tests/support/PressScript.h"

// The two-press rule, apart from the program: each press over the image marks its cell, and
// every second one the walk from the cell of the press before.
class TPressModel {
 public:
  TPressModel() = default;
  // A model with a line already begun at Open.
  explicit TPressModel(std::optional<TPoint> Open) : FOpen(Open) {}

  // A press at an image pixel inside the image.
  void Press(int X, int Y);
  void PressCell(TPoint Cell);
  TCellSet Marked() const { return MarkedCells(FGrid); }

 private:
  TRaster FGrid{50, 50};
  std::optional<TPoint> FOpen;
};

// Count clicks at random cells of screen rows 2 to 49 with random buttons, a quarter of them
// double-clicks and, where HeldPresses, a quarter second presses made while the left button
// holds the capture; every press followed in Model. The top two rows stay free for a last
// press that proves the rest has been handled.
std::vector<TStep> RandomPresses(std::mt19937& Random, int Count, bool HeldPresses,
                                 TPressModel& Model);
