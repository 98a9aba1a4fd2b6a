/*
 * Computes which cells a series of presses should mark, for comparison with the program. Press
 * turns a pixel into a cell, and PressCell either opens a line there or closes the open one by
 * marking the cells that ModelWalk returns. RandomPresses builds input steps and feeds the same
 * presses to a model as it goes, so the steps and the expected cells stay in agreement.
 */
#include "harness/PressModel.h"

#include <cstdlib>
#include <utility>

std::vector<TPoint> ModelWalk(TPoint Start, TPoint End) {
  const int dx = End.X - Start.X, dy = End.Y - Start.Y;
  const bool alongY = std::abs(dy) >= std::abs(dx);
  // Along Y the same walk with the axes exchanged.
  const auto swap = [&](TPoint P) { return alongY ? TPoint{P.Y, P.X} : P; };
  TPoint from = swap(Start), to = swap(End);
  // With the ends in order, both directions give the same cells in the same order.
  if (from.X > to.X) std::swap(from, to);
  const int major = to.X - from.X, minor = to.Y - from.Y, e = std::abs(minor);
  const int step = minor > 0 ? 1 : -1;
  std::vector<TPoint> cells;
  // From (2, 0) to (7, 2) major is 5 and e is 2, so d starts at -1 and then runs 3, -3, 1, giving
  // (3, 0), (4, 1), (5, 1), (6, 2). Equal ends give no cells.
  int d = 2 * e - major, y = from.Y;
  for (int x = from.X + 1; x < to.X; ++x) {
    if (d < 0) {
      d += 2 * e;
    } else {
      y += step;
      d += 2 * e - 2 * major;
    }
    cells.push_back(swap({x, y}));
  }
  return cells;
}

// Worked out here rather than by the grid's own mapping, which is what the cases check.
void TPressModel::Press(int X, int Y) { PressCell({X / 10, 49 - Y / 10}); }

void TPressModel::Mark(TPoint Cell) {
  if (Cell.X >= 0 && Cell.X < 50 && Cell.Y >= 0 && Cell.Y < 50) FMarked.insert({Cell.X, Cell.Y});
}

void TPressModel::PressCell(TPoint Cell) {
  Mark(Cell);
  if (FOpen) {
    for (const TPoint between : ModelWalk(*FOpen, Cell)) Mark(between);
    FOpen.reset();
  } else {
    // A cell off the grid still opens a line, though Mark drops it.
    FOpen = Cell;
  }
}

std::vector<TStep> RandomPresses(std::mt19937& Random, int Count, bool HeldPresses,
                                 TPressModel& Model) {
  using PressButton::Left, PressButton::Middle, PressButton::Right;
  const unsigned buttons[] = {Left, Middle, Right};
  const auto position = [&] {
    return std::pair{static_cast<int>(Random() % 500), 20 + static_cast<int>(Random() % 480)};
  };
  std::vector<TStep> steps;
  const auto add = [&](std::vector<TStep> Part) {
    steps.insert(steps.end(), Part.begin(), Part.end());
  };
  for (int i = 0; i < Count; ++i) {
    const auto [x, y] = position();
    const unsigned button = buttons[Random() % 3];
    switch (Random() % 4) {
      case 0:  // A double-click: both presses count.
        add(Join({Click(button, x, y), Click(button, x, y)}));
        Model.Press(x, y);
        Model.Press(x, y);
        break;
      case 1:
        if (HeldPresses) {  // A second press while the left button is held.
          const auto [x2, y2] = position();
          // Left is already down and cannot be pressed again, so Right takes its place.
          const unsigned other = button == Left ? Right : button;
          add(Join({At(x, y), Down(Left), At(x2, y2), Down(other), Up(other), Up(Left)}));
          Model.Press(x, y);
          Model.Press(x2, y2);
          break;
        }
        // Without held presses this draw becomes a plain click.
        [[fallthrough]];
      default:
        add(Click(button, x, y));
        Model.Press(x, y);
    }
  }
  return steps;
}
