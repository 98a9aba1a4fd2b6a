// The site in real browsers, served from this machine: the shared checks through the Chromium
// driver, and the cases only a page has; the shared scripts and the doubled density again in
// Firefox. Each case starts its own browser and its own server and stops them, so the cases
// share nothing and run in parallel.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/harness/Cases.h"
#include "tests/harness/Constants.h"
#include "tests/harness/Picture.h"
#include "tests/harness/WaitUntil.h"
#include "tests/harness/browser/Until.h"
#include "tests/harness/web/ChromiumDriver.h"
#include "tests/harness/web/FirefoxDriver.h"
#include "tests/harness/web/Probes.h"
#include "tests/support/GridPicture.h"
#include "tests/support/PressModel.h"

namespace {

using PressButton::Left, PressButton::Middle, PressButton::Right;

using namespace std::chrono_literals;
using nlohmann::json;

struct TChromiumSession {
  explicit TChromiumSession(TChromiumDriver::TOptions Options = {})
      : Driver(new TChromiumDriver(RASTERLINE_WEB_SITE, Options)),
        Session(std::unique_ptr<TDriver>(Driver)) {}
  TChromiumDriver* Driver;
  TSession Session;
  TCdpSession& Page() { return Driver->Page(); }
};

struct TFirefoxSession {
  explicit TFirefoxSession(TFirefoxDriver::TOptions Options = {})
      : Driver(new TFirefoxDriver(RASTERLINE_WEB_SITE, Options)),
        Session(std::unique_ptr<TDriver>(Driver)) {}
  TFirefoxDriver* Driver;
  TSession Session;
};

// The page's picture of the whole viewport at a ratio: the face, and the image at (16, 16),
// each logical pixel the block of whole device pixels between its edges, an edge at the first
// device pixel at or right of it. At a whole ratio this is the harness's own picture; at a
// fractional one it tells, unlike a device pixel's middle, which side an edge that falls in
// the middle of a device pixel takes.
TRgbImage PagePicture(const std::vector<std::uint32_t>& Image, double Ratio, int Width, int Height,
                      std::uint32_t Face) {
  const auto logical = [&](int Device) {
    int l = static_cast<int>(std::floor(Device / Ratio)) + 1;
    while (std::ceil(l * Ratio - 1e-6) > Device) --l;
    return l;
  };
  std::vector<int> columns(static_cast<std::size_t>(std::max(Width, Height)));
  for (int d = 0; d < static_cast<int>(columns.size()); ++d)
    columns[static_cast<std::size_t>(d)] = logical(d);
  TRgbImage picture{Width, Height, {}};
  picture.Pixels.reserve(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height));
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      const int ix = columns[static_cast<std::size_t>(x)] - ImageLeft;
      const int iy = columns[static_cast<std::size_t>(y)] - ImageTop;
      const bool inImage = ix >= 0 && ix < ImageSize && iy >= 0 && iy < ImageSize;
      picture.Pixels.push_back(inImage ? Image[static_cast<std::size_t>(iy * ImageSize + ix)]
                                       : Face);
    }
  return picture;
}

// The button face the browser's own system colours give.
std::uint32_t BrowserFace(TPageDriver& Driver) {
  return Driver.Evaluate(std::string(ButtonFaceScript));
}

// Device pixels of the viewport that are not the page's picture of these marks at the ratio
// the driver measures now, every one of them compared; the shot is saved when any differ.
int WrongViewportPixels(TPageDriver& Driver, const TCellSet& Cells) {
  const TScreenRect client = Driver.ClientArea();
  const TRgbImage shown = Driver.Grab(client);
  const TRgbImage expected = PagePicture(GridPicture(Cells), Driver.Ratio(), client.Width,
                                         client.Height, BrowserFace(Driver));
  const int wrong = WrongPixels(shown, expected);
  if (wrong) SaveTestShot(shown, ".viewport");
  return wrong;
}

bool WaitForViewport(TPageDriver& Driver, const TCellSet& Cells) {
  return WaitUntil([&] { return WrongViewportPixels(Driver, Cells) == 0; }, 10s);
}

// Clicks an image pixel through the driver at the ratio it measures now.
void ClickImage(TPageDriver& Driver, int X, int Y, unsigned Button) {
  const TScreenPoint origin = *Driver.ImageOrigin();
  Driver.MoveTo({origin.X + DevicePixel(X + 0.5, Driver.Ratio()),
                 origin.Y + DevicePixel(Y + 0.5, Driver.Ratio())});
  Driver.Button(Button, true);
  Driver.Button(Button, false);
}

class ChromiumScripted : public testing::TestWithParam<TScript> {};

TEST_P(ChromiumScripted, ShowsExactlyTheExpectedCells) {
  TChromiumSession c;
  ExpectScriptShown(c.Session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Scripts, ChromiumScripted, testing::ValuesIn(ScriptedCases()), ScriptName);

// Chorded presses over the image: a button pressed while another is held comes to the page as
// a pointermove, and so does one let go while another is held, which must not count.
TEST(ChromiumChords, APressWhileAnotherButtonIsHeldCountsAndItsReleaseDoesNot) {
  TChromiumSession c;
  TPressModel model;
  const auto press = [&](int X, int Y) {
    model.Press(X, Y);
    return At(X, Y);
  };
  c.Session.Play(
      Join({press(25, 495), Down(Left), press(75, 475), Down(Right), Up(Right), press(255, 255),
            Down(Middle), Up(Middle), Up(Left),
            // Right first, then left over it; the left let go first.
            press(305, 205), Down(Right), press(355, 105), Down(Left), Up(Left), Up(Right),
            // Three held at once, let go in the order they were pressed.
            press(105, 305), Down(Middle), press(145, 345), Down(Left), press(195, 395),
            Down(Right), Up(Middle), Up(Left), Up(Right)}));
  c.Session.Click(495, 5, Left);
  model.Press(495, 5);
  const std::vector<std::uint32_t> picture = GridPicture(model.Marked());
  EXPECT_TRUE(ShowsPicture(c.Session, picture, 10s));
}

// While the left button holds the capture, presses of the other buttons off the canvas, past
// every edge of the viewport, and on the face beside the image are the image's, with their
// positions outside 0 ... 499: each ends the line its left press began.
TEST(ChromiumCapture, PressesOutsideTheViewportWhileLeftIsHeldReachTheImage) {
  TChromiumSession c;
  c.Session.Play(
      Join({// Right of the viewport: (90, 24) is off the grid, and the walk fills the row to it.
            At(405, 255), Down(Left), At(900, 255), Down(Right), Up(Right), Up(Left),
            // Below it: the end cell's row is -21, and the walk runs down the column.
            At(255, 405), Down(Left), At(255, 700), Down(Right), Up(Right), Up(Left),
            // Left of it, with the middle button.
            At(95, 205), Down(Left), At(-100, 205), Down(Middle), Up(Middle), Up(Left),
            // Above it.
            At(255, 95), Down(Left), At(255, -100), Down(Right), Up(Right), Up(Left),
            // On the face beside the image, inside the viewport.
            At(5, 5), Down(Left), At(-8, 5), Down(Right), Up(Right), Up(Left)}));
  c.Session.Click(MarkerX, MarkerY, Left);
  TCellSet cells = Row(40, 49, 24);
  cells.merge(Row(0, 9, 29));
  for (int y = 0; y <= 9; ++y) cells.insert({25, y});
  for (int y = 40; y <= 49; ++y) cells.insert({25, y});
  cells.insert({0, 49});
  cells.insert({MarkerCell.X, MarkerCell.Y});
  EXPECT_TRUE(ShowsPicture(c.Session, cells, 10s));
}

// A capture taken away from the canvas while the left button is still down ends it: the
// right press that follows off the image is no longer the image's, and the next press over the
// image ends the line the left press began. Chromium drops a capture silently on a move that
// names no button, so the loss is a real one, made by the page.
TEST(ChromiumCapture, ALostCaptureEndsIt) {
  TChromiumSession c;
  c.Driver->Evaluate(
      "document.querySelector('canvas').addEventListener('gotpointercapture', "
      "(e) => { window.capturedPointer = e.pointerId; })");
  // The capture the press asks for is taken with the next pointer event, the move.
  c.Session.Play(Join({At(405, 255), Down(Left), At(406, 256)}));
  ASSERT_TRUE(ShowsPicture(c.Session, TCellSet{{40, 24}}, 10s));
  ASSERT_TRUE(c.Driver->Evaluate("window.capturedPointer").is_number());
  EXPECT_EQ(c.Driver->Evaluate("(() => { const canvas = document.querySelector('canvas');"
                               "  canvas.releasePointerCapture(window.capturedPointer);"
                               "  return canvas.hasPointerCapture(window.capturedPointer); })()"),
            false);
  c.Session.Play(Join(
      {At(605, 255), Down(Right), Up(Right), At(900, 255), Down(Middle), Up(Middle), Up(Left)}));
  c.Session.Click(455, 255, Left);
  c.Session.Click(MarkerX, MarkerY, Left);
  TCellSet cells = Row(40, 45, 24);
  cells.insert({MarkerCell.X, MarkerCell.Y});
  EXPECT_TRUE(ShowsPicture(c.Session, cells, 10s));
}

// The second press of a double-click counts once, as does the third of a triple click, which
// starts a new pair: the page sees the click counts the clicks carry.
TEST(ChromiumClicks, EachPressOfADoubleAndATripleClickCountsOnce) {
  TChromiumSession c;
  c.Driver->Evaluate(
      "window.clickCounts = []; addEventListener('mousedown', "
      "(e) => clickCounts.push(e.detail))");
  TPressModel model;
  const auto clicks = [&](int X, int Y, unsigned Button, int Count) {
    const auto [x, y] = c.Driver->CssPoint(c.Session.ScreenPoint(X, Y));
    const TBrowserButton button = Button == Left    ? TBrowserButton::Left
                                  : Button == Right ? TBrowserButton::Right
                                                    : TBrowserButton::Middle;
    for (int i = 1; i <= Count; ++i) {
      c.Page().Click(x, y, button, 0, i);
      model.Press(X, Y);
    }
  };
  clicks(255, 255, Left, 2);    // A whole pair on one cell.
  clicks(105, 55, Right, 1);    // A line begun ...
  clicks(205, 155, Left, 2);    // ... ended by the first press, and a new one begun by the second.
  clicks(405, 455, Middle, 3);  // Ends it, then a pair on one cell.
  c.Session.Click(495, 5, Left);
  model.Press(495, 5);
  const std::vector<std::uint32_t> picture = GridPicture(model.Marked());
  EXPECT_TRUE(ShowsPicture(c.Session, picture, 10s));
  EXPECT_EQ(c.Driver->Evaluate("clickCounts"), json({1, 2, 1, 1, 2, 1, 2, 3, 1}));
}

// Neither the context menu nor the middle button's autoscroll gets its way: the page
// takes the default of every right and middle press, over the image and beside it, and each
// press still counts. The check listens after the page's own listeners, so it sees what the
// page did.
TEST(ChromiumDefaults, NoContextMenuAndNoAutoscroll) {
  TChromiumSession c;
  c.Driver->Evaluate(R"js((() => {
    window.seen = [];
    const note = (e) => seen.push([e.type, e.button, e.defaultPrevented]);
    for (const type of ['contextmenu', 'mousedown']) addEventListener(type, note);
  })())js");
  c.Session.Play(Join({Click(Right, 25, 495), Click(Middle, 75, 475), Click(Right, 520, 300),
                       Click(Middle, 520, 400), At(255, 255), Down(Middle), At(255, 600),
                       At(255, -10), Up(Middle)}));
  c.Session.Click(MarkerX, MarkerY, Left);
  // The presses beside the image are not its own; the last middle press begins a line at
  // (25, 24), which the marker ends.
  TCellSet cells = TypicalLine;
  cells.insert({25, 24});
  const TScript script{"", {}, cells, TPoint{25, 24}};
  const std::vector<std::uint32_t> picture = GridPicture(MarkedWithMarker(script));
  EXPECT_TRUE(ShowsPicture(c.Session, picture, 10s));
  const json seen = c.Driver->Evaluate("seen");
  int menus = 0, middles = 0;
  for (const json& event : seen) {
    EXPECT_TRUE(event[2].get<bool>()) << "not prevented: " << event.dump();
    if (event[0] == "contextmenu") ++menus;
    if (event[0] == "mousedown" && event[1] == 1) ++middles;
  }
  EXPECT_EQ(menus, 2) << seen.dump();
  EXPECT_EQ(middles, 3) << seen.dump();
  EXPECT_EQ(c.Driver->Evaluate("[scrollX, scrollY, getSelection().toString()]"), json({0, 0, ""}));
}

// A touch is a left press; a second finger down while the first is does nothing, and no
// mouse press is made up after a tap to count it twice.
TEST(ChromiumTouch, ATapIsALeftPressAndASecondFingerIsNone) {
  TChromiumSession c;
  const auto css = [&](int X, int Y) { return c.Driver->CssPoint(c.Session.ScreenPoint(X, Y)); };
  const auto [x1, y1] = css(25, 495);
  const auto [x2, y2] = css(75, 475);
  const auto [x3, y3] = css(255, 255);
  c.Page().Tap(x1, y1);
  c.Page().DispatchTouchEvent("touchStart", {{x2, y2, 0}});
  c.Page().DispatchTouchEvent("touchStart", {{x2, y2, 0}, {x3, y3, 1}});
  c.Page().DispatchTouchEvent("touchEnd", {});
  const auto [x4, y4] = css(MarkerX, MarkerY);
  c.Page().Tap(x4, y4);
  TCellSet cells = TypicalLine;
  cells.insert({MarkerCell.X, MarkerCell.Y});
  EXPECT_TRUE(ShowsPicture(c.Session, cells, 10s));
}

// The canvas covers the viewport from its top-left corner; the image lies 16 pixels into it, in
// the browser's own button face, and the caption is the page's title.
TEST(ChromiumLayout, TheImageAt16OnTheBrowsersFaceAndTheCaptionAsTitle) {
  TChromiumSession c;
  EXPECT_EQ(c.Driver->ClientArea(), (TScreenRect{0, 0, 800, 600}));
  ExpectLayout(c.Session);
  EXPECT_EQ(c.Driver->Grab(c.Driver->ClientArea()).At(799, 599), BrowserFace(*c.Driver));
  EXPECT_EQ(WrongViewportPixels(*c.Driver, {}), 0);
}

class ChromiumRatio : public testing::TestWithParam<double> {};

// Every device pixel of the viewport, the face and the image, is the page's picture: at a whole
// ratio each cell a crisp block, at 1.5 blocks of one or two device pixels a logical pixel with
// no blended colour.
TEST_P(ChromiumRatio, EveryDevicePixelIsExactAndPressesLand) {
  const double ratio = GetParam();
  TChromiumSession c({.Ratio = ratio});
  ASSERT_EQ(c.Session.Ratio(), ratio);
  if (ratio == std::floor(ratio))
    ExpectCrispBlocks(c.Session);
  else
    ExpectOnlyGridColoursAndFace(c.Session);
  EXPECT_EQ(WrongViewportPixels(*c.Driver, TypicalLine), 0);
}

INSTANTIATE_TEST_SUITE_P(Ratios, ChromiumRatio, testing::Values(1.0, 1.5, 2.0),
                         [](const testing::TestParamInfo<double>& p) {
                           return "Ratio" + std::to_string(static_cast<int>(p.param * 100));
                         });

// Each press here is on the bottom-right device pixel of an image pixel, half a logical pixel
// from the next one: image pixel (9, 9) is the last of cell (0, 49), (10, 10) the first of
// cell (1, 48). A position rounded to the nearest logical pixel lands in the next cell.
// Chromium keeps the fraction of a CSS pixel in its events, so the page must floor it.
TEST(ChromiumRatioFloor, APressInTheLowerRightOfALogicalPixelBelongsToThatPixel) {
  TChromiumSession c({.Ratio = 2});
  ASSERT_EQ(c.Session.ScreenPoint(9, 9).X - c.Session.ImageArea().X, 19);
  c.Session.Click(9, 9, Left);
  c.Session.Click(10, 10, Left);
  const std::vector<std::uint32_t> picture = GridPicture({{0, 49}, {1, 48}});
  EXPECT_TRUE(ShowsPicture(c.Session, picture, 10s));
}

// A zoom or a move to a screen of another density while marks are shown: they stay, the canvas
// takes the new ratio's device pixels, the picture is exact at it, and presses land. Each ratio
// but one is fractional, so that the old picture scaled to the new ratio is never its own. The
// change comes through Chromium's device emulation, which changes no CSS size and no device
// pixel box of the canvas, and which reports no change of the resolution media query when it
// goes back to a ratio of 1, so a ratio of 1 is not among them; a real zoom changes the CSS
// sizes, and a real move to another screen the canvas's device pixel box.
TEST(ChromiumRatioChange, TheMarksStayAndThePictureIsExactAtTheNewRatio) {
  TChromiumSession c({.Ratio = 1.5});
  c.Session.Click(25, 495, Left);
  c.Session.Click(75, 475, Left);
  ASSERT_TRUE(ShowsPicture(c.Session, TypicalLine, 10s));
  TPressModel model;
  model.Press(25, 495);
  model.Press(75, 475);
  int x = 5;
  for (double ratio : {2.0, 1.25, 1.75}) {
    SCOPED_TRACE("ratio " + std::to_string(ratio));
    c.Page().SetDeviceMetrics(800, 600, ratio);
    c.Driver->Measure();
    ASSERT_EQ(c.Driver->Ratio(), ratio);
    EXPECT_TRUE(WaitForViewport(*c.Driver, model.Marked())) << c.Session.Log();
    const TScreenRect client = c.Driver->ClientArea();
    EXPECT_EQ(c.Driver->Evaluate("[document.querySelector('canvas').width, "
                                 "document.querySelector('canvas').height]"),
              json({client.Width, client.Height}));
    ClickImage(*c.Driver, x, 5, Left);
    ClickImage(*c.Driver, x + 100, 5, Right);
    model.Press(x, 5);
    model.Press(x + 100, 5);
    x += 150;
    EXPECT_TRUE(WaitForViewport(*c.Driver, model.Marked())) << c.Session.Log();
  }
}

// A phone's viewport, narrower than the form: the page is zoomed out to show the form whole
// across, at the fractional ratio that gives, and taps land on the cells under them, those in
// the corners too.
TEST(ChromiumPhone, TheWholeImageShowsAndTapsLandOnTheirCells) {
  TChromiumSession c({.Width = 390, .Height = 844, .Ratio = 3, .Mobile = true});
  EXPECT_NEAR(c.Session.Ratio(), 390.0 * 3 / DesignedFrame.Width, 1e-3);
  const TScreenRect image = c.Session.ImageArea(), client = c.Driver->ClientArea();
  EXPECT_LE(image.X + image.Width, client.Width);
  EXPECT_EQ(client.Width, 390 * 3);
  TPressModel model;
  for (const auto& [x, y] :
       {std::pair{25, 495}, {75, 475}, {0, 0}, {499, 499}, {499, 0}, {0, 499}, {255, 255}}) {
    const auto [cssX, cssY] = c.Driver->CssPoint(c.Session.ScreenPoint(x, y));
    c.Page().Tap(cssX, cssY);
    model.Press(x, y);
  }
  const std::vector<std::uint32_t> picture = GridPicture(model.Marked());
  EXPECT_TRUE(ShowsPicture(c.Session, picture, 10s));
  EXPECT_EQ(WrongViewportPixels(*c.Driver, model.Marked()), 0);
}

// Storms of presses as fast as the browser takes them: each counts once, and the page's memory,
// its JavaScript heap, the browser's objects behind it, array buffers and the module's own
// memory, stays where it was after the first.
TEST(ChromiumStorm, EveryPressCountsOnceAndThePagesMemoryStaysFlat) {
  TChromiumSession c;
  ASSERT_TRUE(c.Driver->MemoryKiB());
  ExpectStormCountsEveryPressOnce(c.Session);
}

// Once the program has run, the site is kept: a reload with no network, and one with the
// server gone, start it from the service worker's cache, asking the server for nothing, and
// it works.
TEST(ChromiumOffline, AReloadWithTheNetworkCutStartsFromTheCacheAndWorks) {
  TChromiumSession c;
  ASSERT_EQ(c.Driver->Evaluate(Until("navigator.serviceWorker.controller !== null")), true);
  const std::size_t served = c.Driver->Server().RequestCount();
  const auto reloadAndPress = [&] {
    c.Page().Reload();
    c.Driver->WaitUntilReady();
    ASSERT_TRUE(ShowsPicture(c.Session, TCellSet{}, 10s));
    c.Session.Click(25, 495, Left);
    c.Session.Click(75, 475, Right);
    EXPECT_TRUE(ShowsPicture(c.Session, TypicalLine, 10s));
  };
  c.Page().SetOffline(true);
  reloadAndPress();
  EXPECT_EQ(c.Driver->Server().RequestCount(), served);
  c.Page().SetOffline(false);
  c.Driver->Server().Stop();
  reloadAndPress();
}

class FirefoxScripted : public testing::TestWithParam<TScript> {};

TEST_P(FirefoxScripted, ShowsExactlyTheExpectedCells) {
  TFirefoxSession f;
  ExpectScriptShown(f.Session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Scripts, FirefoxScripted, testing::ValuesIn(ScriptedCases()), ScriptName);

TEST(FirefoxRatio, AtTwiceTheDensityEachCellIsACrispBlockAndPressesLand) {
  TFirefoxSession f({.Ratio = 2});
  ASSERT_EQ(f.Session.Ratio(), 2);
  ExpectCrispBlocks(f.Session);
  EXPECT_EQ(WrongViewportPixels(*f.Driver, TypicalLine), 0);
}

}  // namespace
