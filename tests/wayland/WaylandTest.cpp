// The real program under a real headless Wayland compositor: the shared checks through the
// wayvnc and grim driver, and the cases only a compositor's output scale has.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness/Cases.h"
#include "tests/harness/Constants.h"
#include "tests/harness/wayland/WaylandDriver.h"
#include "tests/support/GridPicture.h"

namespace {

using PressButton::Left, PressButton::Middle, PressButton::Right;

using namespace std::chrono_literals;

std::unique_ptr<TDriver> Wayland(TWaylandDriver::TOptions Options = {}) {
  return std::make_unique<TWaylandDriver>(RASTERLINE_BINARY, std::move(Options));
}

// Without the compositor's packages the cases are skipped where someone runs them by hand, and
// fail in CI, where the test command has installed them.
#define SKIP_WITHOUT_SWAY()                                                                  \
  if (const std::vector<std::string> missing = TSway::MissingPrograms(); !missing.empty()) { \
    if (std::getenv("CI")) FAIL() << "not installed: " << missing.front();                   \
    GTEST_SKIP() << "not installed: " << missing.front();                                    \
  }

class Scripted : public testing::TestWithParam<TScript> {};

// The compositor keeps sending the pointer's events to the window while a button is held, so in
// LeftHeldOffTheWindowThenRight the right press off the window reaches the image held by the
// left button: its cell lies off the grid and is ignored, and the walk towards it fills the row.
// It does so for a right button held too, but only the left one gives the image the capture:
// in RightHeldThenLeftOffTheImage the left press off the window is not the image's.
TEST_P(Scripted, ShowsExactlyTheExpectedCells) {
  SKIP_WITHOUT_SWAY();
  TSession session(Wayland());
  ExpectScriptShown(session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Scripts, Scripted, testing::ValuesIn(ScriptedCases()), ScriptName);

// The window keeps the size its form asks for, at the position the compositor's rule gives it,
// with no decorations of its own, and the image lies 16 pixels into it.
TEST(Layout, TheWindowKeepsItsSizeAndTheImageItsPlace) {
  SKIP_WITHOUT_SWAY();
  TSession session(Wayland());
  ExpectLayout(session);
}

TEST(Random, EveryPressCountsOnce) {
  SKIP_WITHOUT_SWAY();
  TSession session(Wayland());
  ExpectRandomPressesCountOnce(session);
}

constexpr const char* ScaleTwo = "output HEADLESS-1 mode 2560x2048 scale 2";

// At an output scale of 2 the window keeps its logical size and place, and each cell is a
// crisp 20 x 20 block with 2-pixel outlines, in every device pixel.
TEST(Scale, AtTwiceTheDensityEachCellIsACrispBlock) {
  SKIP_WITHOUT_SWAY();
  TSession session(Wayland({.ExtraConfig = ScaleTwo}));
  ASSERT_EQ(session.Ratio(), 2);
  ExpectCrispBlocks(session);
}

// Each press here is on the bottom-right device pixel of an image pixel, half a logical pixel
// from the next one: image pixel (9, 9) is the last of cell (0, 49), (10, 10) the first of
// cell (1, 48). A position rounded to the nearest logical pixel lands in the next cell.
TEST(Scale, APressInTheLowerRightOfALogicalPixelBelongsToThatPixel) {
  SKIP_WITHOUT_SWAY();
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

// Presses on both sides of cell borders at a whole output scale and at 1.5. Sway 1.7 has no
// fractional scale for a client: at 1.5 the program draws at scale 2 and sway shrinks the
// picture. On a mode whose size divided by the scale is whole, as 1920 x 1536 is at 1.5, every
// device pixel still shows what the harness's rule puts there, and each is compared.
struct TOutput {
  const char* Name;
  const char* Config;
};

void PrintTo(const TOutput& Output, std::ostream* Out) { *Out << Output.Name; }

class AtAnOutputScale : public testing::TestWithParam<TOutput> {};

TEST_P(AtAnOutputScale, PressesOnBothSidesOfCellBordersLand) {
  SKIP_WITHOUT_SWAY();
  TSession session(Wayland({.ExtraConfig = GetParam().Config}));
  ExpectPressesOnBordersLand(session);
}

INSTANTIATE_TEST_SUITE_P(Outputs, AtAnOutputScale,
                         testing::Values(TOutput{"Scale2", ScaleTwo},
                                         TOutput{"Scale1_5",
                                                 "output HEADLESS-1 mode 1920x1536 scale 1.5"}),
                         [](const testing::TestParamInfo<TOutput>& p) { return p.param.Name; });

// Closing the window through the compositor ends the program by itself, with success, and
// under the sanitizers with no error and no leak.
TEST(Lifetime, ClosingTheWindowEndsTheProgramCleanly) {
  SKIP_WITHOUT_SWAY();
  TSession session(Wayland({.ExtraConfig = "", .FullLeakStacks = true}));
  ExpectTypicalLineThenCleanClose(session);
}

}  // namespace
