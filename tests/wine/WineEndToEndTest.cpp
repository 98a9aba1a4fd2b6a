// The Windows program under Wine in a real X server: the shared checks through the Wine
// driver, and the cases only Windows has. Each case has its own Xvfb and its own copy of the
// run's Wine prefix, so its own Wine server: the cases share nothing and run in parallel.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/harness/Cases.h"
#include "tests/harness/Constants.h"
#include "tests/harness/wine/WineDriver.h"

namespace {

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
  TWineSession wine({.Dpi = 192, .ScreenWidth = 1600, .ScreenHeight = 1400});
  ExpectCrispBlocks(wine.Session);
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
