#pragma once

#include <optional>
#include <random>
#include <vector>

#include "harness/Cells.h"
#include "harness/PressScript.h"
#include "platform/Types.h"

// The cells strictly between two end cells of a line, in the order they are marked: the
// integer walk, written here apart from the program from its rule. The ends are put in order
// along the major axis first, which is Y when the minor delta is as large as the major one;
// the decision value starts at twice the minor delta less the major delta, and the walk steps
// on the minor axis whenever it is zero or more.
std::vector<TPoint> ModelWalk(TPoint Start, TPoint End);

// The two-press rule, apart from the program: each press over the image marks its cell, and
// every second one also the walk from the cell of the press before. A cell off the grid marks
// nothing, on either axis.
class TPressModel {
 public:
  TPressModel() = default;
  // A model with a line already begun at Open.
  explicit TPressModel(std::optional<TPoint> Open) : FOpen(Open) {}

  // A press at an image pixel inside the image.
  void Press(int X, int Y);
  void PressCell(TPoint Cell);
  const TCellSet& Marked() const { return FMarked; }

 private:
  void Mark(TPoint Cell);

  TCellSet FMarked;
  std::optional<TPoint> FOpen;
};

// Count clicks at random cells of screen rows 2 to 49 with random buttons, a quarter of them
// double-clicks and, where HeldPresses, a quarter second presses made while the left button
// holds the capture; every press followed in Model. The top two rows stay free for a last
// press that proves the rest has been handled.
std::vector<TStep> RandomPresses(std::mt19937& Random, int Count, bool HeldPresses,
                                 TPressModel& Model);
