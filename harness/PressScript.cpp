/*
 * Builds the input scripts and the cells each should leave marked. Small builders return lists of
 * steps, Join strings them together, and ScriptedCases pairs each script with its expected cells
 * and any line still open. MarkedWithMarker then extends that expectation by the marker click that
 * follows a script.
 */
#include "harness/PressScript.h"

#include "harness/PressModel.h"

namespace {
using PressButton::Left, PressButton::Middle, PressButton::Right;
}  // namespace

std::vector<TStep> At(int X, int Y) { return {{TStep::Move, X, Y}}; }
// Button steps carry no position of their own; the Move before them sets it.
std::vector<TStep> Down(unsigned Button) { return {{TStep::Down, 0, 0, Button}}; }
std::vector<TStep> Up(unsigned Button) { return {{TStep::Up, 0, 0, Button}}; }
std::vector<TStep> Click(unsigned Button, int X, int Y) {
  return {{TStep::Move, X, Y}, {TStep::Down, 0, 0, Button}, {TStep::Up, 0, 0, Button}};
}
// Only the pointer to Key is stored, so the text must outlive the steps, as a string literal does.
// The key goes down before the first step and comes up after the last.
std::vector<TStep> Holding(const char* Key, std::vector<TStep> Steps) {
  Steps.insert(Steps.begin(), {TStep::KeyDown, 0, 0, 0, Key});
  Steps.push_back({TStep::KeyUp, 0, 0, 0, Key});
  return Steps;
}
std::vector<TStep> Join(std::initializer_list<std::vector<TStep>> Parts) {
  std::vector<TStep> all;
  for (const auto& part : Parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Both ends are included; From beyond To gives an empty set.
TCellSet Row(std::int32_t From, std::int32_t To, std::int32_t Y) {
  TCellSet cells;
  for (std::int32_t x = From; x <= To; ++x) cells.insert({x, Y});
  return cells;
}

// GoogleTest finds this by overload and shows the script's name in place of its raw bytes.
void PrintTo(const TScript& Script, std::ostream* Out) { *Out << Script.Name; }

// The ends are the cells of pixels (25, 495) and (75, 475), and the other four are the walk
// between them. It is filled during static initialisation, so another file's static initialiser
// cannot count on it.
const TCellSet TypicalLine{{2, 0}, {7, 2}, {3, 0}, {4, 1}, {5, 1}, {6, 2}};

// Each entry gives the name, steps, marked cells and open cell. A press off the image counts only
// while the left button is held: x = 605 falls in column 60, so the line from column 40 is marked
// up to 49. With the right button held instead, that second press is not counted and the line
// stays open at (40, 24).
std::vector<TScript> ScriptedCases() {
  return {
      TScript{"TypicalLine", Join({Click(Left, 25, 495), Click(Left, 75, 475)}), TypicalLine,
              std::nullopt},
      TScript{
          "SameCellTwice", Join({Click(Left, 3, 3), Click(Left, 8, 8)}), {{0, 49}}, std::nullopt},
      TScript{"NeighboursSideways",
              Join({Click(Left, 255, 255), Click(Left, 265, 255)}),
              {{25, 24}, {26, 24}},
              std::nullopt},
      TScript{"NeighboursDiagonally",
              Join({Click(Left, 255, 255), Click(Left, 265, 245)}),
              {{25, 24}, {26, 25}},
              std::nullopt},
      TScript{"RightAndMiddleButtons", Join({Click(Right, 25, 495), Click(Middle, 75, 475)}),
              TypicalLine, std::nullopt},
      TScript{"ShiftCtrlAndAltHeld",
              Join({Holding("Shift_L", Click(Left, 25, 495)),
                    Holding("Control_L", Click(Right, 75, 475)),
                    Holding("Alt_L", Click(Middle, 255, 5))}),
              [] {
                // The first two presses complete the typical line; the third, at pixel (255, 5),
                // opens a new one at (25, 49).
                TCellSet cells = TypicalLine;
                cells.insert({25, 49});
                return cells;
              }(),
              TPoint{25, 49}},
      TScript{"DoubleClickAwaitingTheStart",
              Join({Click(Left, 255, 255), Click(Left, 255, 255)}),
              {{25, 24}},
              std::nullopt},
      TScript{"DoubleClickAwaitingTheEnd",
              Join({Click(Left, 5, 245), Click(Right, 45, 245), Click(Right, 45, 245)}),
              Row(0, 4, 25), TPoint{4, 25}},
      TScript{"LeftHeldOffTheWindowThenRight",
              Join({At(405, 255), Down(Left), At(605, 255), Down(Right), Up(Right), Up(Left)}),
              Row(40, 49, 24), std::nullopt},
      TScript{"RightHeldThenLeftOffTheImage",
              Join({At(405, 255), Down(Right), At(605, 255), Down(Left), Up(Left), Up(Right)}),
              {{40, 24}},
              TPoint{40, 24}},
      TScript{"PressBesideTheImage",
              Join({Click(Left, -8, 100), Click(Right, 505, 300), Click(Middle, 200, 508)}),
              {},
              std::nullopt}};
}

TCellSet MarkedWithMarker(const TScript& Script) {
  // The model starts with no marks, only the open cell, so its result has to be joined with the
  // script's own cells. With no line open, the press adds just the marker cell.
  TPressModel model(Script.Open);
  model.PressCell(MarkerCell);
  TCellSet marked = Script.Marked;
  marked.insert(model.Marked().begin(), model.Marked().end());
  return marked;
}
