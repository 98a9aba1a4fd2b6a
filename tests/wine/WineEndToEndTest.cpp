// The Windows program under Wine in a real X server, the 64-bit or the 32-bit one as the build
// says: the shared checks through the Wine driver, and the cases only Windows has. Each case has
// its own Xvfb and its own copy of the run's Wine prefix, so its own Wine server: the cases share
// nothing and run in parallel.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/harness/Cases.h"
#include "tests/harness/Constants.h"
#include "tests/harness/wine/WineDriver.h"

namespace {

using PressButton::Left, PressButton::Middle, PressButton::Right;

using namespace std::chrono_literals;

struct TWineSession {
  explicit TWineSession(TWineDriver::TOptions Options = {})
      : Driver(new TWineDriver(RASTERLINE_WINDOWS_EXE, RASTERLINE_WINE_TEMPLATE,
                               RASTERLINE_CLIENT_AREA_EXE, Options)),
        Session(std::unique_ptr<TDriver>(Driver)) {}
  TWineDriver* Driver;
  TSession Session;
};

// Windows' own handling of a bare Alt tap puts a window with no menu bar into menu mode, and the
// next press would then only leave it; every press must still count.
std::vector<TScript> WineScripts() {
  std::vector<TScript> all = ScriptedCases();
  all.push_back(TScript{"AltRightThenPlainMiddle",
                        Join({Holding("Alt_L", Click(Right, 25, 495)), Click(Middle, 75, 475)}),
                        TypicalLine, std::nullopt});
  all.push_back(TScript{"AltMiddleThenPlainLeft",
                        Join({Holding("Alt_L", Click(Middle, 25, 495)), Click(Left, 75, 475)}),
                        TypicalLine, std::nullopt});
  return all;
}

class WineScripted : public testing::TestWithParam<TScript> {};

TEST_P(WineScripted, ShowsExactlyTheExpectedCells) {
  TWineSession wine;
  ExpectScriptShown(wine.Session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Scripts, WineScripted, testing::ValuesIn(WineScripts()), ScriptName);

// Where the image lies is read from the screen, and where the client area lies from Wine's own
// frame metrics; the face is the system's button face.
TEST(WineLayout, GeometryCaptionImagePlaceAndFace) {
  TWineSession wine;
  ExpectLayout(wine.Session);
  const std::uint32_t face = wine.Driver->SystemFace();
  EXPECT_NE(face, Black);
  EXPECT_NE(face, White);
  EXPECT_EQ(wine.Driver->Grab(wine.Driver->ClientArea()).At(0, 0), face);
}

TEST(WineHighDpi, At192DpiEachCellIsACrispBlockAndPressesLand) {
  TWineSession wine({.Dpi = 192, .Screen = {1600, 1400}});
  ExpectCrispBlocks(wine.Session);
}

// Where the window opens at a resolution and on a screen of a laptop or monitor. Under Wine with
// no window manager the work area is the whole screen.
struct TWorkAreaCase {
  const char* Name;
  int Dpi, ScreenWidth, ScreenHeight;
  TScreenRect Frame;
};

void PrintTo(const TWorkAreaCase& Case, std::ostream* Stream) { *Stream << Case.Name; }

class WineWorkArea : public testing::TestWithParam<TWorkAreaCase> {};

// The designed place scaled to the resolution, moved up and left just enough to fit the work
// area, its scaled size unchanged; where it fits, exactly the designed place. Every cell can then
// be pressed, those of the bottom row among them.
TEST_P(WineWorkArea, TheWindowFitsItsScreenAndTheBottomRowTakesPresses) {
  const TWorkAreaCase& c = GetParam();
  TWineSession wine({.Dpi = c.Dpi, .Screen = {c.ScreenWidth, c.ScreenHeight}});
  EXPECT_EQ(wine.Driver->Frame(), c.Frame);
  const TScreenRect image = wine.Session.ImageArea();
  EXPECT_LE(image.Y + image.Height, c.ScreenHeight);
  wine.Session.Click(25, 495, Left);
  wine.Session.Click(475, 495, Right);
  EXPECT_TRUE(ShowsPicture(wine.Session, Row(2, 47, 0), 10s));
}

// The scaled sizes: each edge of the designed bounds (192, 112) - (727, 671) scaled on its own.
INSTANTIATE_TEST_SUITE_P(
    Screens, WineWorkArea,
    testing::Values(
        // 175 % on a 1920 x 1080 laptop: 937 x 979 at (336, 196) would end 95 pixels below.
        TWorkAreaCase{"Dpi168On1920x1080", 168, 1920, 1080, {336, 101, 937, 979}},
        // 125 % on 1366 x 768: 669 x 699 at (240, 140) would end 71 pixels below.
        TWorkAreaCase{"Dpi120On1366x768", 120, 1366, 768, {240, 69, 669, 699}},
        // The same laptop's screen turned upright: 193 pixels too far right.
        TWorkAreaCase{"Dpi168On1080x1920", 168, 1080, 1920, {143, 196, 937, 979}},
        // 96 dpi fits even a small screen, at exactly the designed place and size.
        TWorkAreaCase{"Dpi96On1024x768", 96, 1024, 768, {192, 112, 535, 559}}),
    [](const testing::TestParamInfo<TWorkAreaCase>& p) { return std::string(p.param.Name); });

// A window taller than the screen goes up no further than the screen's top, on a 1024 x 600
// netbook at 125 %. Its height is not the program's to keep here: the system cuts any window to
// its largest tracking size, the screen and the frame, when it is made. The image does not show
// whole, so only the driver is started: no session looks for it.
TEST(WineWorkAreaTooSmall, TheWindowStopsAtTheTopLeftCorner) {
  TWineDriver driver(RASTERLINE_WINDOWS_EXE, RASTERLINE_WINE_TEMPLATE, RASTERLINE_CLIENT_AREA_EXE,
                     {.Dpi = 120, .Screen = {1024, 600}});
  driver.Start();
  const std::optional<TScreenRect> frame = driver.Frame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->X, 240);
  EXPECT_EQ(frame->Y, 0);
  EXPECT_EQ(frame->Width, 669);
}

TEST(WineLifetime, ClosingTheWindowEndsTheProgramWithStatusZero) {
  TWineSession wine;
  ExpectTypicalLineThenCleanClose(wine.Session);
}

TEST(WineStorm, EveryPressCountsOnceAndMemoryStaysFlat) {
  TWineSession wine;
  ExpectStormCountsEveryPressOnce(wine.Session);
}

}  // namespace
