/*
 * Plays scripted and random input into the running program and works out what it must then show.
 * Perform replays steps in order; ExpectScriptShown adds the marker click and compares the image
 * with a computed picture. TPressStorm applies each press it sends to its own model as well, so
 * the picture Run returns comes from the model, not from the screen.
 */
#include "tests/e2e/Scripts.h"

#include <gtest/gtest.h>

#include <chrono>

#include "grid/Raster.h"
#include "linewalk/WalkLine.h"
#include "tests/e2e/XSession.h"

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
  Image.Click(MarkerX, MarkerY, Left);
  const TCellSet expected = MarkedWithMarker(Script);
  const std::vector<std::uint32_t> picture = GridPicture(expected);
  EXPECT_TRUE(Image.WaitFor(picture, std::chrono::seconds(10))) << Context();
  // Read again after the wait, so that a mismatch can be reported by pixel; only the first five
  // are named.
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
  // Screen y grows downwards and grid rows upwards: a press at (495, 5) gives cell (49, 49).
  const TPoint cell{X / 10, 49 - Y / 10};
  FModel.SetCell(cell);
  // A press with no start waiting becomes the start; the next one draws the line and clears it.
  // FOpen and FModel outlive Run, so a start left waiting is closed by the next Run's first press.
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
