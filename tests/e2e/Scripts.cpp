#include "tests/e2e/Scripts.h"

#include <gtest/gtest.h>

#include <chrono>

#include "grid/Raster.h"
#include "linewalk/WalkLine.h"
#include "tests/e2e/XSession.h"

std::vector<TStep> At(int X, int Y) { return {{TStep::Move, X, Y}}; }
std::vector<TStep> Down(unsigned Button) { return {{TStep::Down, 0, 0, Button}}; }
std::vector<TStep> Up(unsigned Button) { return {{TStep::Up, 0, 0, Button}}; }
std::vector<TStep> Click(unsigned Button, int X, int Y) {
  return {{TStep::Move, X, Y}, {TStep::Down, 0, 0, Button}, {TStep::Up, 0, 0, Button}};
}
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

TCellSet Row(std::int32_t From, std::int32_t To, std::int32_t Y) {
  TCellSet cells;
  for (std::int32_t x = From; x <= To; ++x) cells.insert({x, Y});
  return cells;
}

void PrintTo(const TScript& Script, std::ostream* Out) { *Out << Script.Name; }

const TCellSet TypicalLine{{2, 0}, {7, 2}, {3, 0}, {4, 1}, {5, 1}, {6, 2}};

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

void Perform(TXClient& Client, const TScreenImage& Image, const std::vector<TStep>& Steps) {
  for (const TStep& step : Steps) {
    switch (step.Kind) {
      case TStep::Move: {
        const auto [x, y] = Image.ScreenPoint(step.X, step.Y);
        Client.MoveTo(x, y);
        break;
      }
      case TStep::Down:
      case TStep::Up:
        Client.Button(step.Button, step.Kind == TStep::Down);
        break;
      case TStep::KeyDown:
      case TStep::KeyUp:
        Client.Key(step.Key, step.Kind == TStep::KeyDown);
        break;
    }
  }
}

void ExpectScriptShown(TXClient& Client, TScreenImage& Image, const TScript& Script,
                       const std::function<std::string()>& Context) {
  Perform(Client, Image, Script.Steps);
  const TPoint marker{49, 0};
  Image.Click(495, 495, Left);

  TCellSet expected = Script.Marked;
  expected.insert({marker.X, marker.Y});
  if (Script.Open) {
    TRaster walk(50, 50);
    WalkLine(*Script.Open, marker, walk);
    expected.merge(MarkedCells(walk));
  }
  const std::vector<std::uint32_t> picture = GridPicture(expected);
  EXPECT_TRUE(Image.WaitFor(picture, std::chrono::seconds(10))) << Context();
  const std::vector<std::uint32_t> shown = Image.Shown();
  int wrong = 0;
  for (std::size_t i = 0; i < shown.size(); ++i)
    if (shown[i] != picture[i] && wrong++ < 5)
      ADD_FAILURE() << "image pixel (" << i % ImageSize << ", " << i / ImageSize << ")";
}

void TPressStorm::Press(int X, int Y, unsigned Button) {
  const auto [sx, sy] = FImage.ScreenPoint(X, Y);
  FClient.MoveTo(sx, sy);
  FClient.Button(Button, true);
  FClient.Button(Button, false);
  const TPoint cell{X / 10, 49 - Y / 10};
  FModel.SetCell(cell);
  if (FOpen) {
    WalkLine(*FOpen, cell, FModel);
    FOpen.reset();
  } else {
    FOpen = cell;
  }
}

std::vector<std::uint32_t> TPressStorm::Run() {
  for (int i = 0; i < 300; ++i) {
    // Rows 2 to 49 of the screen: the top two grid rows stay free for the last press.
    const int x = static_cast<int>(FRandom() % 500), y = 20 + static_cast<int>(FRandom() % 480);
    const auto button = static_cast<unsigned>(1 + FRandom() % 3);
    Press(x, y, button);
    if (FRandom() % 4 == 0) Press(x, y, button);  // The second press of a double-click.
  }
  // The last press lands on a cell no other press touches, so seeing it proves the rest.
  Press(495, 5, Left);
  FClient.Sync();
  return GridPicture(MarkedCells(FModel));
}
