// The real program in a real X server with no window manager: the shared cases through the
// XTest driver, and the cases only a bare X server has.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/Cases.h"
#include "harness/Constants.h"
#include "harness/GridPicture.h"
#include "harness/LiveCases.h"
#include "harness/Picture.h"
#include "harness/Process.h"
#include "harness/Suite.h"
#include "harness/WaitUntil.h"
#include "harness/x11/QtXDriver.h"

namespace {

using PressButton::Left, PressButton::Middle, PressButton::Right;

using namespace std::chrono_literals;

// The program on its own X server, its window found and its grid painted; with the driver
// at hand for the cases that speak to the X server themselves.
TDriverSession<TQtXDriver> X(TQtXDriver::TOptions Options = {}) {
  return TDriverSession<TQtXDriver>(std::make_unique<TQtXDriver>(RASTERLINE_BINARY, Options),
                                    Options.Working);
}

TEST(Layout, AShrunkWindowCutsTheImageOffAndStillMapsPresses) {
  RASTERLINE_SKIP_WHERE_MISSING();
  auto x = X();
  x.Driver().Client().Resize(x.Driver().Handle(), 300, 200);
  x.Session().Click(5, 5, Left);
  x.Session().Click(35, 5, Left);
  const std::vector<std::uint32_t> expected = GridPicture(Row(0, 3, 49));
  WaitUntil([&] { return x.Session().WrongClientPixels(expected) == 0; }, 10s);
  EXPECT_EQ(x.Session().WrongClientPixels(expected), 0);
  EXPECT_EQ(x.Driver().ClientArea(), (TScreenRect{192, 112, 300, 200}));

  x.Driver().Client().Resize(x.Driver().Handle(), 535, 559);
  EXPECT_TRUE(x.Session().WaitForPicture(expected, 10s));
}

// A left release that never reaches the window: while the left button holds the pointer over
// the image, another client takes the window off the screen, which ends the window's grab, and
// the button goes up while it is away. Back on the screen, a left press beside the image is not
// the image's, and the line begun before is ended by the next press over the image alone.
TEST(Capture, ALeftReleaseThatNeverArrivesLeavesNoCaptureBehind) {
  RASTERLINE_SKIP_WHERE_MISSING();
  auto x = X();
  TXClient& client = x.Driver().Client();
  x.Session().Play(Join({At(405, 255), Down(Left)}));
  ASSERT_TRUE(x.Session().WaitForPicture(TCellSet{{40, 24}}, 10s));
  client.Unmap(x.Driver().Handle());
  client.Button(Left, false);
  client.Map(x.Driver().Handle());
  ASSERT_TRUE(x.Session().WaitForPicture(TCellSet{{40, 24}}, 10s));
  x.Session().Click(-11, 100, Left);
  x.Session().Click(MarkerX, MarkerY, Left);
  const TScript script{"LeftReleaseLost", {}, {{40, 24}}, TPoint{40, 24}};
  EXPECT_TRUE(ShowsPicture(x.Session(), MarkedWithMarker(script), 10s));
}

TEST(HighDpi, AtFractionalDensitiesOnlyTheGridsColoursAndTheFaceAppear) {
  RASTERLINE_SKIP_WHERE_MISSING();
  for (double scale : {1.25, 1.5, 1.75}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    auto x = X({.Scale = scale, .Screen = {1600, 1400}});
    ExpectOnlyGridColoursAndFace(x.Session());
  }
}

// Where the client area's width or height times the ratio ends in a half (535 x 1.1 = 588.5), Qt
// gives the window that half pixel whole, and paints a widget only up to the ratio it keeps in
// 1/65536, rounded down: every device pixel of the client area, the last column and row among
// them, shows the face or the image.
TEST(HighDpi, EveryDevicePixelOfTheClientAreaIsPaintedAtRatiosThatEndInAHalf) {
  RASTERLINE_SKIP_WHERE_MISSING();
  for (double scale : {1.1, 1.3, 1.7, 1.9, 2.1}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    auto x = X({.Scale = scale, .Screen = {1800, 1600}});
    const TScreenRect client = x.Driver().ClientArea();
    // The client area is the design's at the ratio, rounded as Qt rounds a size.
    EXPECT_EQ(client.Width, static_cast<int>(535 * scale + 0.5));
    EXPECT_EQ(client.Height, static_cast<int>(559 * scale + 0.5));
    EXPECT_EQ(x.Session().WrongClientPixels(GridPicture({})), 0);
  }
}

// From a monitor of ratio 2 to one of ratio 1 and back; the moves from ratio 1 are the shared
// cases'.
TEST(Live, MoveFromRatio2ToRatio1AndBack) {
  RASTERLINE_SKIP_WHERE_MISSING();
  TSession session(std::make_unique<TQtXDriver>(
      RASTERLINE_BINARY, TQtXDriver::TOptions{.Screen = {}, .Monitors = {2, 1}}));
  ExpectMoveToRatioHolds(session, 1);
}

struct TDensity {
  const char* Name;
  TQtXDriver::TOptions Options;
};

void PrintTo(const TDensity& Density, std::ostream* Out) { *Out << Density.Name; }

// The ratio the program must work at, from the rule's words: the screen's, unless the whole
// designed window cannot fit the screen at it even once moved (a bare server draws no frame),
// then the largest at which it does.
double WorkingRatio(double Ratio, TXTestDriver::TScreenSize Screen) {
  return std::min({Ratio, static_cast<double>(Screen.Width) / DesignedFrame.Width,
                   static_cast<double>(Screen.Height) / DesignedFrame.Height});
}

// Screens too small for the window where its form puts it: it moves into the screen, and where
// it cannot fit even then, it works at a smaller ratio. Either way the whole window is on the
// screen, and every cell of the bottom row takes a press.
class OnASmallScreen : public testing::TestWithParam<TDensity> {};

TEST_P(OnASmallScreen, TheWholeWindowIsOnTheScreenAndTheBottomRowTakesPresses) {
  RASTERLINE_SKIP_WHERE_MISSING();
  TQtXDriver::TOptions options = GetParam().Options;
  options.Working = WorkingRatio(options.Scale, options.Screen);
  auto x = X(options);
  const TScreenRect frame = x.Driver().Frame().value_or(x.Driver().ClientArea());
  EXPECT_GE(frame.X, 0);
  EXPECT_GE(frame.Y, 0);
  EXPECT_LE(frame.X + frame.Width, options.Screen.Width);
  EXPECT_LE(frame.Y + frame.Height, options.Screen.Height);
  for (int column = 0; column < 50; ++column) x.Session().Click(column * 10 + 5, 495, Left);
  EXPECT_TRUE(ShowsPicture(x.Session(), Row(0, 49, 0), 10s));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, OnASmallScreen,
    testing::Values(TDensity{"Scale1_75On1920x1080", {.Scale = 1.75, .Screen = {1920, 1080}}},
                    TDensity{"Scale1_25On1366x768", {.Scale = 1.25, .Screen = {1366, 768}}},
                    TDensity{"Scale2On1280x1024", {.Scale = 2, .Screen = {1280, 1024}}}),
    [](const testing::TestParamInfo<TDensity>& p) { return p.param.Name; });

TEST(NoDisplay, SaysSoInOneLineAndFails) {
  struct TCase {
    const char* Name;
    TEnvironment Environment;
  };
  // A display number nobody serves: no socket for it exists.
  int unused = 90;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(unused))) ++unused;
  const std::string silent = ":" + std::to_string(unused);
  for (const TCase& c : {TCase{"no DISPLAY",
                               {{"DISPLAY", std::nullopt},
                                {"WAYLAND_DISPLAY", std::nullopt},
                                {"QT_QPA_PLATFORM", std::nullopt}}},
                         TCase{"a DISPLAY that does not answer",
                               {{"DISPLAY", silent},
                                {"WAYLAND_DISPLAY", std::nullopt},
                                {"QT_QPA_PLATFORM", std::nullopt}}},
                         TCase{"xcb named, no DISPLAY",
                               {{"DISPLAY", std::nullopt},
                                {"WAYLAND_DISPLAY", std::nullopt},
                                {"QT_QPA_PLATFORM", "xcb"}}}}) {
    TProcess program({RASTERLINE_BINARY}, c.Environment);
    const std::optional<int> status = program.Wait(20s);
    ASSERT_TRUE(status) << c.Name;
    EXPECT_TRUE(WIFEXITED(*status)) << c.Name << ": " << DescribeStatus(*status);
    EXPECT_EQ(WEXITSTATUS(*status), EXIT_FAILURE) << c.Name;
    std::string output = program.ErrorOutput();
    // Qt's own notes about the runtime folder are not ours to count.
    std::string ours;
    std::size_t start = 0;
    while (start < output.size()) {
      const std::size_t end = output.find('\n', start);
      const std::string line = output.substr(start, end - start);
      if (line.rfind("QStandardPaths:", 0) != 0) ours += line + "\n";
      start = end == std::string::npos ? output.size() : end + 1;
    }
    EXPECT_EQ(std::count(ours.begin(), ours.end(), '\n'), 1) << c.Name << ":\n" << output;
    EXPECT_EQ(ours.rfind("rasterline: cannot open a window", 0), 0u) << c.Name << ":\n" << output;
  }
}

}  // namespace

// The shared cases at the densities whose arithmetic does not line up with the grid's, as 1.2
// and 1.125 do not, and at those that do. Qt takes a density from QT_SCALE_FACTOR, and from
// the X server's Xft.dpi resource too: 1.125 is reached that way, as a desktop set to 108 dpi
// would. A running window is resized as a client resizes it, and moved onto RandR monitors of
// other ratios beside the first (QT_SCREEN_SCALE_FACTORS gives each its ratio). With no window
// manager there is no maximize, so that case is not run here. A change of the desktop's own
// scale while the program runs (XSETTINGS' Xft/DPI) is not either: Qt 6.4 takes the new ratio
// but sends the window no event of it and keeps its logical size over the unchanged native
// window, so neither the program nor any other Qt window can follow it.
int main(int ArgumentCount, char** Arguments) {
  const TSystemUnderTest x11{.Name = "X11",
                             .Make = [](double Ratio) -> std::unique_ptr<TDriver> {
                               TQtXDriver::TOptions options{.Screen = {1600, 1400}};
                               if (Ratio == 1.125)
                                 options.Dpi = 108;
                               else
                                 options.Scale = Ratio;
                               return std::make_unique<TQtXDriver>(RASTERLINE_BINARY, options);
                             },
                             .Missing = RASTERLINE_MISSING,
                             .BorderRatios = {1.125, 1.2, 1.25, 1.5, 1.75},
                             .Resizes = true,
                             .LiveRatios = {2, 1.5},
                             .MakeLive = [](double Other) -> std::unique_ptr<TDriver> {
                               return std::make_unique<TQtXDriver>(
                                   RASTERLINE_BINARY,
                                   TQtXDriver::TOptions{.Screen = {}, .Monitors = {1, Other}});
                             }};
  return RunSuite(ArgumentCount, Arguments, {x11});
}
