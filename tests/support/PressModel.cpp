/*
 * Plays random mouse presses into both a script and a model. RandomPresses draws positions and
 * buttons, appends the steps that act them out, and tells the model of each press in the same
 * order, so that its marked cells can be compared with the program's. Between presses the model
 * remembers at most one open cell.
 */
#include "tests/support/PressModel.h"

#include "linewalk/WalkLine.h"

// Worked out here rather than by the grid's own mapping, which is what the cases check.
void TPressModel::Press(int X, int Y) { PressCell({X / 10, 49 - Y / 10}); }

// A third press begins a new line, since the second one emptied FOpen.
void TPressModel::PressCell(TPoint Cell) {
  FGrid.SetCell(Cell);
  if (FOpen) {
    WalkLine(*FOpen, Cell, FGrid);
    FOpen.reset();
  } else {
    FOpen = Cell;
  }
}

std::vector<TStep> RandomPresses(std::mt19937& Random, int Count, bool HeldPresses,
                                 TPressModel& Model) {
  using PressButton::Left, PressButton::Middle, PressButton::Right;
  const unsigned buttons[] = {Left, Middle, Right};
  const auto position = [&] {
    // y runs from 20 to 499, so the cell's Y is at most 47. Braces evaluate left to right, so a
    // given seed draws x before y.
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
          // Left is already down, so a draw of Left becomes Right to make the second press a new
          // one.
          const unsigned other = button == Left ? Right : button;
          add(Join({At(x, y), Down(Left), At(x2, y2), Down(other), Up(other), Up(Left)}));
          Model.Press(x, y);
          Model.Press(x2, y2);
          break;
        }
        [[fallthrough]];
      default:
        add(Click(button, x, y));
        Model.Press(x, y);
    }
  }
  return steps;
}
