// The Windows program under Wine in a real X server, the 64-bit or the 32-bit one as the build
// says: the shared checks through the Wine driver, and the cases only Windows has. Each case has
// its own Xvfb and its own copy of the run's Wine prefix, so its own Wine server: the cases share
// nothing and run in parallel.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "harness/Cases.h"
#include "harness/Constants.h"
#include "harness/GridPicture.h"
#include "harness/Process.h"
#include "harness/Suite.h"
#include "harness/wine/WineDriver.h"

namespace {

using PressButton::Left, PressButton::Middle, PressButton::Right;

using namespace std::chrono_literals;

// The ratio the program must work at on the driver's screen, worked out from the rule's words:
// the screen's, or, where its window would not fit the work area at it, the largest smaller one
// at which it does. The frame keeps the size Wine gives it; the client area, the designed outer
// size less that frame at the screen's ratio, shrinks with the ratio.
double ExpectedRatio(TWineDriver& Driver) {
  const double screen = Driver.Ratio();
  const TScreenRect work = Driver.WorkArea();
  const double frameWidth = Driver.FrameWidth(), frameHeight = Driver.FrameHeight();
  const double across = (work.Width - frameWidth) / (DesignedFrame.Width - frameWidth / screen);
  const double down = (work.Height - frameHeight) / (DesignedFrame.Height - frameHeight / screen);
  return std::min({screen, across, down});
}

// The driver is started before the session, so that the suite sees the screen the program
// opened on before it tells the session the ratio to find the program's picture at.
std::unique_ptr<TWineDriver> StartedDriver(TWineDriver::TOptions Options) {
  Options.WindowToolExe = RASTERLINE_WINDOW_TOOL_EXE;
  auto driver = std::make_unique<TWineDriver>(RASTERLINE_WINDOWS_EXE, RASTERLINE_WINE_TEMPLATE,
                                              RASTERLINE_CLIENT_AREA_EXE, Options);
  driver->Start();
  return driver;
}

TDriverSession<TWineDriver> Wine(TWineDriver::TOptions Options = {}) {
  std::unique_ptr<TWineDriver> driver = StartedDriver(Options);
  const double ratio = ExpectedRatio(*driver);
  return TDriverSession<TWineDriver>(std::move(driver), ratio);
}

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

// The face is the system's button face.
TEST(WineFace, TheFaceIsTheSystemsButtonFace) {
  RASTERLINE_SKIP_WHERE_MISSING();
  auto wine = Wine();
  const std::uint32_t face = wine.Driver().SystemFace();
  EXPECT_NE(face, Black);
  EXPECT_NE(face, White);
  EXPECT_EQ(wine.Driver().Grab(wine.Driver().ClientArea()).At(0, 0), face);
}

// Where the window opens at a resolution and on a screen of a laptop, a netbook or a monitor.
// Under Wine with no window manager the work area is the whole screen.
struct TWorkAreaCase {
  const char* Name;
  int Dpi, ScreenWidth, ScreenHeight;
  // Where the window fits at the screen's ratio: the window's rectangle. Where it does not, none:
  // the program then works at a smaller ratio.
  std::optional<TScreenRect> Frame;
};

void PrintTo(const TWorkAreaCase& Case, std::ostream* Stream) { *Stream << Case.Name; }

class WineWorkArea : public testing::TestWithParam<TWorkAreaCase> {};

// The designed place scaled to the resolution, moved up and left just enough to fit the work
// area, its scaled size unchanged; where it fits, exactly the designed place; where even then
// it would not fit, the whole window at the ratio at which it does. Every cell can then be
// pressed, those of the bottom row among them.
TEST_P(WineWorkArea, TheWholeWindowLiesInTheWorkAreaAndTheBottomRowTakesPresses) {
  RASTERLINE_SKIP_WHERE_MISSING();
  const TWorkAreaCase& c = GetParam();
  auto wine = Wine({.Dpi = c.Dpi, .Screen = {c.ScreenWidth, c.ScreenHeight}});
  EXPECT_EQ(wine.Session().Ratio() < wine.Driver().Ratio(), !c.Frame)
      << "ratio " << wine.Session().Ratio();
  const std::optional<TScreenRect> frame = wine.Driver().Frame();
  ASSERT_TRUE(frame);
  if (c.Frame) {
    EXPECT_EQ(*frame, *c.Frame);
  }
  const TScreenRect work = wine.Driver().WorkArea();
  EXPECT_GE(frame->X, work.X);
  EXPECT_GE(frame->Y, work.Y);
  EXPECT_LE(frame->X + frame->Width, work.X + work.Width);
  EXPECT_LE(frame->Y + frame->Height, work.Y + work.Height);
  const TScreenRect image = wine.Session().ImageArea();
  EXPECT_LE(image.Y + image.Height, c.ScreenHeight);
  wine.Session().Click(25, 495, Left);
  wine.Session().Click(475, 495, Right);
  EXPECT_TRUE(ShowsPicture(wine.Session(), Row(2, 47, 0), 10s));
}

// The scaled sizes: each edge of the designed bounds (192, 112) - (727, 671) scaled on its own.
INSTANTIATE_TEST_SUITE_P(
    Screens, WineWorkArea,
    testing::Values(
        // 175 % on a 1920 x 1080 laptop: 937 x 979 at (336, 196) would end 95 pixels below.
        TWorkAreaCase{"Dpi168On1920x1080", 168, 1920, 1080, TScreenRect{336, 101, 937, 979}},
        // 125 % on 1366 x 768: 669 x 699 at (240, 140) would end 71 pixels below.
        TWorkAreaCase{"Dpi120On1366x768", 120, 1366, 768, TScreenRect{240, 69, 669, 699}},
        // The same laptop's screen turned upright: 193 pixels too far right.
        TWorkAreaCase{"Dpi168On1080x1920", 168, 1080, 1920, TScreenRect{143, 196, 937, 979}},
        // 96 dpi fits even a small screen, at exactly the designed place and size.
        TWorkAreaCase{"Dpi96On1024x768", 96, 1024, 768, TScreenRect{192, 112, 535, 559}},
        // 150 % on 1366 x 768: the window, 839 pixels tall, is taller than the screen.
        TWorkAreaCase{"Dpi144On1366x768", 144, 1366, 768, std::nullopt},
        // 125 % on a 1024 x 600 netbook: 699 pixels tall.
        TWorkAreaCase{"Dpi120On1024x600", 120, 1024, 600, std::nullopt}),
    [](const testing::TestParamInfo<TWorkAreaCase>& p) { return std::string(p.param.Name); });

// The caption dragged, as a person moves the window: it stays where it was let go, the image at
// (16, 16) of its client area, and a press lands on the cell under it.
TEST(WineLive, ADragOfTheCaptionMovesTheWindowAndPressesLand) {
  RASTERLINE_SKIP_WHERE_MISSING();
  auto wine = Wine();
  TSession& session = wine.Session();
  session.Click(25, 495, Left);
  ASSERT_TRUE(ShowsPicture(session, TCellSet{{2, 0}}, 10s));
  ASSERT_TRUE(wine.Driver().DragCaption(-150, 90));
  ASSERT_TRUE(session.Follow(GridPicture({{2, 0}}))) << session.Log();
  const TScreenRect client = wine.Driver().ClientArea(), image = session.ImageArea();
  EXPECT_EQ(image.X - client.X, 16);
  EXPECT_EQ(image.Y - client.Y, 16);
  EXPECT_EQ(session.WrongClientPixels(GridPicture({{2, 0}})), 0);
  session.Click(75, 475, Right);
  EXPECT_TRUE(ShowsPicture(session, TypicalLine, 10s));
}

// The X server goes away under the running program. Wine's X11 driver leaves a lost connection
// to Xlib's own handler, which prints its line and ends the process with exit(1) from inside the
// driver: no code of the program runs again, so the program cannot add a line of its own, and
// the shared case that expects one does not run here. What Wine does is held instead: status 1,
// no signal, Xlib's one line, and no crash report from Wine.
TEST(WineLifetime, LosingTheDisplayEndsTheProgramWithStatusOneThroughXlib) {
  RASTERLINE_SKIP_WHERE_MISSING();
  auto wine = Wine();
  TProcess* program = wine.Driver().Program();
  wine.Session().Click(25, 495, Left);
  ASSERT_TRUE(ShowsPicture(wine.Session(), TCellSet{{2, 0}}, 10s));
  ASSERT_TRUE(wine.Driver().LoseDisplay());
  const std::optional<int> status = program->Wait(30s);
  ASSERT_TRUE(status) << "the program did not end when its display went away";
  const std::string output = program->ErrorOutput();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << DescribeStatus(*status) << "\n"
                                                               << output;
  int lines = 0, own = 0, xlib = 0;
  std::istringstream text(output);
  for (std::string line; std::getline(text, line);) {
    ++lines;
    if (line.starts_with("rasterline:")) ++own;
    if (line.starts_with("X connection to ") && line.find(" broken ") != std::string::npos) ++xlib;
  }
  EXPECT_EQ(xlib, 1) << output;
  EXPECT_EQ(own, 0) << output;
  EXPECT_EQ(lines, 1) << output;
}

}  // namespace

// The shared cases, the scripts with Alt among them, at 96 dpi and, for presses on both sides of
// cell borders, at the fractional resolutions where rounding shows; and the running window
// changed: maximized and restored with the caption's button, sized by a drag of the frame's
// corner, and moved to monitors of 192 and 144 dpi and back, the system's message played by the
// window tool, since Wine 8 has no monitors of their own resolution. The display lost is Wine's
// own case above: Wine ends the program itself.
int main(int ArgumentCount, char** Arguments) {
  const TSystemUnderTest windows{
      .Name = RASTERLINE_SYSTEM_NAME,
      .Make = [](double Ratio) -> std::unique_ptr<TDriver> {
        return StartedDriver({.Dpi = static_cast<int>(Ratio * 96 + 0.5), .Screen = {1600, 1400}});
      },
      .Missing = RASTERLINE_MISSING,
      .Scripts = WineScripts(),
      .BorderRatios = {1.25, 1.5, 1.75},
      .Maximizes = true,
      .Resizes = true,
      .LiveRatios = {2, 1.5}};
  return RunSuite(ArgumentCount, Arguments, {windows});
}
