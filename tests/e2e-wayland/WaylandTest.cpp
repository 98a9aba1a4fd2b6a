// The real program under a real headless Wayland compositor: the shared cases through the
// wayvnc and grim driver, and the cases only a compositor's output scale has.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "harness/Cases.h"
#include "harness/Constants.h"
#include "harness/GridPicture.h"
#include "harness/Suite.h"
#include "harness/wayland/WaylandDriver.h"

namespace {

using PressButton::Left, PressButton::Middle, PressButton::Right;

using namespace std::chrono_literals;

std::unique_ptr<TDriver> Wayland(TWaylandDriver::TOptions Options = {}) {
  return std::make_unique<TWaylandDriver>(RASTERLINE_BINARY, std::move(Options));
}

constexpr const char* ScaleTwo = "output HEADLESS-1 mode 2560x2048 scale 2";

// Each press here is on the bottom-right device pixel of an image pixel, half a logical pixel
// from the next one: image pixel (9, 9) is the last of cell (0, 49), (10, 10) the first of
// cell (1, 48). A position rounded to the nearest logical pixel lands in the next cell.
TEST(Scale, APressInTheLowerRightOfALogicalPixelBelongsToThatPixel) {
  RASTERLINE_SKIP_WHERE_MISSING();
  TSession session(Wayland({.ExtraConfig = ScaleTwo}));
  ASSERT_EQ(session.Ratio(), 2);
  for (const auto& [x, y] : {std::pair{9, 9}, std::pair{10, 10}}) {
    const TScreenRect block = session.ImagePixel(x, y);
    ASSERT_EQ(block.Width, 2);
    session.Driver().MoveTo({block.X + 1, block.Y + 1});
    session.Driver().Button(Left, true);
    session.Driver().Button(Left, false);
  }
  const std::vector<std::uint32_t> picture = GridPicture({{0, 49}, {1, 48}});
  EXPECT_TRUE(ShowsPicture(session, picture, 10s));
}

}  // namespace

// The shared cases at output scales 1 and 2, and presses on both sides of cell borders at 1.5
// too. Sway 1.7 has no fractional scale for a client: at 1.5 the program draws at scale 2 and
// sway shrinks the picture. On a mode whose size divided by the scale is whole, as 1920 x 1536
// is at 1.5, every device pixel still shows what the harness's rule puts there, and each is
// compared. The compositor keeps sending the pointer's events to the window while a button is
// held, so in LeftHeldOffTheWindowThenRight the right press off the window reaches the image
// held by the left button: its cell lies off the grid and is ignored, and the walk towards it
// fills the row. It does so for a right button held too, but only the left one gives the image
// the capture: in RightHeldThenLeftOffTheImage the left press off the window is not the image's.
// The running window is resized with `resize set`; sway has no maximize for a floating window
// (it takes a client's request for one for nothing), so its full screen stands for it; and the
// output's scale is changed under it, from 1 to 2 and 1.5, on a mode whose logical size stays
// whole at both. A move between two outputs of other scales is not made: wayvnc, whose virtual
// pointer the harness presses with, drives the pointer on one output only.
int main(int ArgumentCount, char** Arguments) {
  const TSystemUnderTest wayland{
      .Name = "Wayland",
      .Make = [](double Ratio) -> std::unique_ptr<TDriver> {
        std::string output;
        if (Ratio == 2)
          output = ScaleTwo;
        else if (Ratio == 1.5)
          output = "output HEADLESS-1 mode 1920x1536 scale 1.5";
        else if (Ratio != 1)
          throw std::invalid_argument("no output of this suite has scale " + std::to_string(Ratio));
        // Full stacks let the leak check at the program's end tell Qt's leaks from ours.
        return Wayland({.ExtraConfig = output, .FullLeakStacks = true});
      },
      .Missing = RASTERLINE_MISSING,
      .BorderRatios = {1.5, 2},
      .Storms = false,
      .Maximizes = true,
      .Resizes = true,
      .LiveRatios = {2, 1.5},
      .MakeLive = [](double) -> std::unique_ptr<TDriver> {
        return Wayland(
            {.ExtraConfig = "output HEADLESS-1 mode 1920x1536 scale 1", .FullLeakStacks = true});
      }};
  return RunSuite(ArgumentCount, Arguments, {wayland});
}
