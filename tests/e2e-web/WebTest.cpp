// The site in real browsers, served from this machine: the shared checks through the Chromium
// driver, and the cases only a page has; the shared scripts, the doubled density and two screens
// again in Firefox. The page works at the ratio its driver works out from the fit's words, the
// expected pictures follow the harness's rule at it. Each case starts its own browser and its
// own server and stops them, so the cases share nothing and run in parallel.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "harness/Cases.h"
#include "harness/Constants.h"
#include "harness/GridPicture.h"
#include "harness/Picture.h"
#include "harness/PressModel.h"
#include "harness/Suite.h"
#include "harness/WaitUntil.h"
#include "harness/browser/Until.h"
#include "harness/web/ChromiumDriver.h"
#include "harness/web/FirefoxDriver.h"
#include "harness/web/Probes.h"

namespace {

using PressButton::Left, PressButton::Middle, PressButton::Right;

using namespace std::chrono_literals;
using nlohmann::json;

TDriverSession<TChromiumDriver> Chromium(TChromiumDriver::TOptions Options = {}) {
  return TDriverSession<TChromiumDriver>(
      std::make_unique<TChromiumDriver>(RASTERLINE_WEB_SITE, Options));
}

TDriverSession<TFirefoxDriver> Firefox(TFirefoxDriver::TOptions Options = {}) {
  return TDriverSession<TFirefoxDriver>(
      std::make_unique<TFirefoxDriver>(RASTERLINE_WEB_SITE, Options));
}

// The page's picture of its whole client area at the ratio it works at: the image at (16, 16)
// on the face, as the harness's rule shows it.
TRgbImage PagePicture(const std::vector<std::uint32_t>& Image, double Ratio, int Width, int Height,
                      std::uint32_t Face) {
  TRgbImage picture{Width, Height,
                    std::vector<std::uint32_t>(
                        static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height), Face)};
  const TRgbImage image = ExpectedAtRatio(Image, Ratio);
  const int origin = ImageDeviceOrigin(Ratio);
  for (int y = 0; y < image.Height && origin + y < Height; ++y)
    for (int x = 0; x < image.Width && origin + x < Width; ++x)
      picture.Pixels[static_cast<std::size_t>((origin + y) * Width + origin + x)] = image.At(x, y);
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
  const TScreenRect block = ImagePixelArea(X, Y, Driver.Ratio());
  Driver.MoveTo(
      {origin.X + block.X + (block.Width - 1) / 2, origin.Y + block.Y + (block.Height - 1) / 2});
  Driver.Button(Button, true);
  Driver.Button(Button, false);
}

// Chorded presses over the image: a button pressed while another is held comes to the page as
// a pointermove, and so does one let go while another is held, which must not count.
TEST(ChromiumChords, APressWhileAnotherButtonIsHeldCountsAndItsReleaseDoesNot) {
  RASTERLINE_SKIP_WHERE_MISSING();
  auto c = Chromium();
  TPressModel model;
  const auto press = [&](int X, int Y) {
    model.Press(X, Y);
    return At(X, Y);
  };
  c.Session().Play(
      Join({press(25, 495), Down(Left), press(75, 475), Down(Right), Up(Right), press(255, 255),
            Down(Middle), Up(Middle), Up(Left),
            // Right first, then left over it; the left let go first.
            press(305, 205), Down(Right), press(355, 105), Down(Left), Up(Left), Up(Right),
            // Three held at once, let go in the order they were pressed.
            press(105, 305), Down(Middle), press(145, 345), Down(Left), press(195, 395),
            Down(Right), Up(Middle), Up(Left), Up(Right)}));
  c.Session().Click(495, 5, Left);
  model.Press(495, 5);
  const std::vector<std::uint32_t> picture = GridPicture(model.Marked());
  EXPECT_TRUE(ShowsPicture(c.Session(), picture, 10s));
}

// While the left button holds the capture, presses of the other buttons off the canvas, past
// every edge of the viewport, and on the face beside the image are the image's, with their
// positions outside 0 ... 499: each ends the line its left press began.
TEST(ChromiumCapture, PressesOutsideTheViewportWhileLeftIsHeldReachTheImage) {
  RASTERLINE_SKIP_WHERE_MISSING();
  auto c = Chromium();
  c.Session().Play(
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
  c.Session().Click(MarkerX, MarkerY, Left);
  TCellSet cells = Row(40, 49, 24);
  cells.merge(Row(0, 9, 29));
  for (int y = 0; y <= 9; ++y) cells.insert({25, y});
  for (int y = 40; y <= 49; ++y) cells.insert({25, y});
  cells.insert({0, 49});
  cells.insert({MarkerCell.X, MarkerCell.Y});
  EXPECT_TRUE(ShowsPicture(c.Session(), cells, 10s));
}

// A capture taken away from the canvas while the left button is still down ends it: the
// right press that follows off the image is no longer the image's, and the next press over the
// image ends the line the left press began. Chromium drops a capture silently on a move that
// names no button, so the loss is a real one, made by the page.
TEST(ChromiumCapture, ALostCaptureEndsIt) {
  RASTERLINE_SKIP_WHERE_MISSING();
  auto c = Chromium();
  // The client area, the element the canvas lies on, takes the capture.
  c.Driver().Evaluate(
      "document.querySelector('canvas').parentElement.addEventListener('gotpointercapture', "
      "(e) => { window.capturedPointer = e.pointerId; })");
  // The capture the press asks for is taken with the next pointer event, the move.
  c.Session().Play(Join({At(405, 255), Down(Left), At(406, 256)}));
  ASSERT_TRUE(ShowsPicture(c.Session(), TCellSet{{40, 24}}, 10s));
  ASSERT_TRUE(c.Driver().Evaluate("window.capturedPointer").is_number());
  EXPECT_EQ(
      c.Driver().Evaluate("(() => { const client = document.querySelector('canvas').parentElement;"
                          "  client.releasePointerCapture(window.capturedPointer);"
                          "  return client.hasPointerCapture(window.capturedPointer); })()"),
      false);
  c.Session().Play(Join(
      {At(605, 255), Down(Right), Up(Right), At(900, 255), Down(Middle), Up(Middle), Up(Left)}));
  c.Session().Click(455, 255, Left);
  c.Session().Click(MarkerX, MarkerY, Left);
  TCellSet cells = Row(40, 45, 24);
  cells.insert({MarkerCell.X, MarkerCell.Y});
  EXPECT_TRUE(ShowsPicture(c.Session(), cells, 10s));
}

// The second press of a double-click counts once, as does the third of a triple click, which
// starts a new pair: the page sees the click counts the clicks carry.
TEST(ChromiumClicks, EachPressOfADoubleAndATripleClickCountsOnce) {
  RASTERLINE_SKIP_WHERE_MISSING();
  auto c = Chromium();
  c.Driver().Evaluate(
      "window.clickCounts = []; addEventListener('mousedown', "
      "(e) => clickCounts.push(e.detail))");
  TPressModel model;
  const auto clicks = [&](int X, int Y, unsigned Button, int Count) {
    const auto [x, y] = c.Driver().CssPoint(c.Session().ScreenPoint(X, Y));
    const TBrowserButton button = Button == Left    ? TBrowserButton::Left
                                  : Button == Right ? TBrowserButton::Right
                                                    : TBrowserButton::Middle;
    for (int i = 1; i <= Count; ++i) {
      c.Driver().Page().Click(x, y, button, 0, i);
      model.Press(X, Y);
    }
  };
  clicks(255, 255, Left, 2);    // A whole pair on one cell.
  clicks(105, 55, Right, 1);    // A line begun ...
  clicks(205, 155, Left, 2);    // ... ended by the first press, and a new one begun by the second.
  clicks(405, 455, Middle, 3);  // Ends it, then a pair on one cell.
  c.Session().Click(495, 5, Left);
  model.Press(495, 5);
  const std::vector<std::uint32_t> picture = GridPicture(model.Marked());
  EXPECT_TRUE(ShowsPicture(c.Session(), picture, 10s));
  EXPECT_EQ(c.Driver().Evaluate("clickCounts"), json({1, 2, 1, 1, 2, 1, 2, 3, 1}));
}

// Neither the context menu nor the middle button's autoscroll gets its way: the page
// takes the default of every right and middle press, over the image and beside it, and each
// press still counts. The check listens after the page's own listeners, so it sees what the
// page did.
TEST(ChromiumDefaults, NoContextMenuAndNoAutoscroll) {
  RASTERLINE_SKIP_WHERE_MISSING();
  auto c = Chromium();
  c.Driver().Evaluate(R"js((() => {
    window.seen = [];
    const note = (e) => seen.push([e.type, e.button, e.defaultPrevented]);
    for (const type of ['contextmenu', 'mousedown']) addEventListener(type, note);
  })())js");
  c.Session().Play(Join({Click(Right, 25, 495), Click(Middle, 75, 475), Click(Right, 520, 300),
                         Click(Middle, 520, 400), At(255, 255), Down(Middle), At(255, 600),
                         At(255, -10), Up(Middle)}));
  c.Session().Click(MarkerX, MarkerY, Left);
  // The presses beside the image are not its own; the last middle press begins a line at
  // (25, 24), which the marker ends.
  TCellSet cells = TypicalLine;
  cells.insert({25, 24});
  const TScript script{"", {}, cells, TPoint{25, 24}};
  const std::vector<std::uint32_t> picture = GridPicture(MarkedWithMarker(script));
  EXPECT_TRUE(ShowsPicture(c.Session(), picture, 10s));
  const json seen = c.Driver().Evaluate("seen");
  int menus = 0, middles = 0;
  for (const json& event : seen) {
    EXPECT_TRUE(event[2].get<bool>()) << "not prevented: " << event.dump();
    if (event[0] == "contextmenu") ++menus;
    if (event[0] == "mousedown" && event[1] == 1) ++middles;
  }
  EXPECT_EQ(menus, 2) << seen.dump();
  EXPECT_EQ(middles, 3) << seen.dump();
  EXPECT_EQ(c.Driver().Evaluate("[scrollX, scrollY, getSelection().toString()]"), json({0, 0, ""}));
}

// One finger moving from where it touches, in steps, and resting before it lifts where it ends,
// so that the browser flings nothing after it.
void Drag(TCdpSession& Page, double X, double Y, double Dx, double Dy) {
  Page.DispatchTouchEvent("touchStart", {{X, Y, 0}});
  for (int step = 1; step <= 20; ++step) {
    const double f = std::min(step, 10) / 10.0;
    Page.DispatchTouchEvent("touchMove", {{X + Dx * f, Y + Dy * f, 0}});
    std::this_thread::sleep_for(16ms);
  }
  Page.DispatchTouchEvent("touchEnd", {});
}

// A tap is a left press; a gesture presses nothing: two fingers tapping together, a finger that
// moves past the slop before it lifts. No mouse press is made up after a tap to count it twice.
TEST(ChromiumTouch, ATapIsALeftPressAndAGestureIsNone) {
  RASTERLINE_SKIP_WHERE_MISSING();
  auto c = Chromium();
  const auto css = [&](int X, int Y) { return c.Driver().CssPoint(c.Session().ScreenPoint(X, Y)); };
  const auto [x1, y1] = css(25, 495);
  const auto [x2, y2] = css(75, 475);
  const auto [x3, y3] = css(255, 255);
  c.Driver().Page().Tap(x1, y1);
  c.Driver().Page().DispatchTouchEvent("touchStart", {{x2, y2, 0}});
  c.Driver().Page().DispatchTouchEvent("touchStart", {{x2, y2, 0}, {x3, y3, 1}});
  c.Driver().Page().DispatchTouchEvent("touchEnd", {});
  Drag(c.Driver().Page(), x3, y3, 30, 0);
  c.Driver().Page().Tap(x2, y2);
  const auto [x4, y4] = css(MarkerX, MarkerY);
  c.Driver().Page().Tap(x4, y4);
  TCellSet cells = TypicalLine;
  cells.insert({MarkerCell.X, MarkerCell.Y});
  EXPECT_TRUE(ShowsPicture(c.Session(), cells, 10s));
}

// The appearance changes while the page is open, as Chromium applies it, through its emulated
// media features: the face is repainted at once in the button face the browser gives now, and
// the image keeps its own black and white, marks and all. The page declares that it follows the
// light and dark schemes.
TEST(ChromiumAppearance, AChangeOfSchemeOrForcedColoursRepaintsTheFaceAtOnce) {
  RASTERLINE_SKIP_WHERE_MISSING();
  auto c = Chromium();
  c.Session().Click(25, 495, Left);
  c.Session().Click(75, 475, Left);
  ASSERT_TRUE(ShowsPicture(c.Session(), TypicalLine, 10s));
  const std::uint32_t light = BrowserFace(c.Driver());
  std::vector<std::uint32_t> faces{light};
  const auto emulate = [&](const char* Name, const char* Value) {
    c.Driver().Page().Send("Emulation.setEmulatedMedia",
                           {{"features", json::array({{{"name", Name}, {"value", Value}}})}});
  };
  for (const auto& [name, value] : {std::pair{"prefers-color-scheme", "dark"},
                                    {"forced-colors", "active"},
                                    {"prefers-color-scheme", "light"}}) {
    SCOPED_TRACE(std::string(name) + ": " + value);
    emulate(name, value);
    const std::uint32_t face = BrowserFace(c.Driver());
    faces.push_back(face);
    EXPECT_TRUE(WaitForViewport(c.Driver(), TypicalLine)) << c.Session().Log();
  }
  // The dark scheme and forced colours each gave another face, and light gave the first again.
  EXPECT_NE(faces[1], light);
  EXPECT_NE(faces[2], faces[1]);
  EXPECT_EQ(faces[3], light);
}

// The canvas covers the viewport from its top-left corner; the image lies 16 pixels into it, in
// the browser's own button face, and the caption is the page's title.
TEST(ChromiumLayout, TheImageAt16OnTheBrowsersFaceAndTheCaptionAsTitle) {
  RASTERLINE_SKIP_WHERE_MISSING();
  auto c = Chromium();
  EXPECT_EQ(c.Driver().ClientArea(), (TScreenRect{0, 0, 800, 600}));
  EXPECT_EQ(c.Driver().Grab(c.Driver().ClientArea()).At(799, 599), BrowserFace(c.Driver()));
  EXPECT_EQ(WrongViewportPixels(c.Driver(), {}), 0);
}

class ChromiumRatio : public testing::TestWithParam<double> {};

// Every device pixel of the viewport, the face and the image, is the page's picture, after the
// typical line: at a whole ratio each cell a crisp block, at 1.5 blocks of one or two device
// pixels a logical pixel with no blended colour.
TEST_P(ChromiumRatio, EveryDevicePixelOfTheViewportIsExact) {
  RASTERLINE_SKIP_WHERE_MISSING();
  const double ratio = GetParam();
  auto c = Chromium({.Ratio = ratio});
  ASSERT_EQ(c.Session().Ratio(), ratio);
  c.Session().Click(25, 495, Left);
  c.Session().Click(75, 475, Left);
  ASSERT_TRUE(ShowsPicture(c.Session(), TypicalLine, 10s));
  EXPECT_EQ(WrongViewportPixels(c.Driver(), TypicalLine), 0);
}

INSTANTIATE_TEST_SUITE_P(Ratios, ChromiumRatio, testing::Values(1.0, 1.5, 2.0),
                         [](const testing::TestParamInfo<double>& p) {
                           return "Ratio" + std::to_string(static_cast<int>(p.param * 100));
                         });

// Below a ratio of 1 no line of the grid is lost: at a browser's ratio of 0.8, which Chromium
// keeps as 0.800000012, in a viewport of 400 x 300 CSS pixels, where the form works at 0.43, the
// device column and row under each outline of the cells are black across the whole image.
TEST(ChromiumRatioBelowOne, EveryLineOfTheGridShows) {
  RASTERLINE_SKIP_WHERE_MISSING();
  auto c = Chromium({.Width = 400, .Height = 300, .Ratio = 0.8});
  ASSERT_EQ(c.Driver().Evaluate("devicePixelRatio"), 0.800000011920929);
  const double ratio = c.Session().Ratio();
  ASSERT_LT(ratio, 0.5);
  const TScreenRect image = c.Session().ImageArea();
  const TRgbImage shot = c.Driver().Grab(image);
  // The outlines: each cell's first and last pixel, across and down.
  std::vector<int> lines;
  for (int cell = 0; cell < 50; ++cell) lines.insert(lines.end(), {10 * cell, 10 * cell + 9});
  const int origin = ImageDeviceOrigin(ratio);
  for (const int line : lines) {
    const int device = CoveringPixel(ImageLeft + line, ratio) - origin;
    int lightAcross = 0, lightDown = 0;
    for (int along = 0; along < image.Height; ++along) {
      lightAcross += shot.At(device, along) != 0;
      lightDown += shot.At(along, device) != 0;
    }
    EXPECT_EQ(lightAcross, 0) << "the column of line " << line << ", device column " << device;
    EXPECT_EQ(lightDown, 0) << "the row of line " << line << ", device row " << device;
  }
  EXPECT_EQ(WrongViewportPixels(c.Driver(), {}), 0);
}

// Each press here is on the bottom-right device pixel of an image pixel, half a logical pixel
// from the next one: image pixel (9, 9) is the last of cell (0, 49), (10, 10) the first of
// cell (1, 48). A position rounded to the nearest logical pixel lands in the next cell.
// Chromium keeps the fraction of a CSS pixel in its events, which the library maps.
TEST(ChromiumRatioFloor, APressInTheLowerRightOfALogicalPixelBelongsToThatPixel) {
  RASTERLINE_SKIP_WHERE_MISSING();
  auto c = Chromium({.Ratio = 2});
  for (const int pixel : {9, 10}) {
    const TScreenRect block = c.Session().ImagePixel(pixel, pixel);
    ASSERT_EQ(block.Width, 2);
    c.Driver().MoveTo({block.X + 1, block.Y + 1});
    c.Driver().Button(Left, true);
    c.Driver().Button(Left, false);
  }
  const std::vector<std::uint32_t> picture = GridPicture({{0, 49}, {1, 48}});
  EXPECT_TRUE(ShowsPicture(c.Session(), picture, 10s));
}

// A zoom or a move to a screen of another density while marks are shown: they stay, the canvas
// takes the image's device pixels at the new ratio and no more than it needs, the picture is exact
// at it, and presses land. Each ratio but one is fractional, so that the old picture scaled to the
// new ratio is never its own. The change comes through Chromium's device emulation, which changes
// no CSS size and no device pixel box of the canvas, and which reports no change of the resolution
// media query when it goes back to a ratio of 1, so a ratio of 1 is not among them; a real zoom
// changes the CSS sizes, and a real move to another screen the canvas's device pixel box.
TEST(ChromiumRatioChange, TheMarksStayAndThePictureIsExactAtTheNewRatio) {
  RASTERLINE_SKIP_WHERE_MISSING();
  auto c = Chromium({.Ratio = 1.5});
  c.Session().Click(25, 495, Left);
  c.Session().Click(75, 475, Left);
  ASSERT_TRUE(ShowsPicture(c.Session(), TypicalLine, 10s));
  TPressModel model;
  model.Press(25, 495);
  model.Press(75, 475);
  int x = 5;
  for (double ratio : {2.0, 1.25, 1.75}) {
    SCOPED_TRACE("ratio " + std::to_string(ratio));
    c.Driver().Page().SetDeviceMetrics(800, 600, ratio);
    c.Driver().Measure();
    ASSERT_EQ(c.Driver().Ratio(), ratio);
    EXPECT_TRUE(WaitForViewport(c.Driver(), model.Marked())) << c.Session().Log();
    // The canvas holds the image's device pixels and the face above and left of it, not the
    // whole client area's.
    const json canvas = c.Driver().Evaluate(
        "[document.querySelector('canvas').width, "
        "document.querySelector('canvas').height]");
    const TScreenRect client = c.Driver().ClientArea();
    const int edge = ImageDeviceOrigin(ratio) + ImageSide(ratio);
    EXPECT_GE(canvas[0].get<int>(), edge);
    EXPECT_GE(canvas[1].get<int>(), edge);
    EXPECT_LT(canvas[0].get<int>() * canvas[1].get<int>(), client.Width * client.Height);
    ClickImage(c.Driver(), x, 5, Left);
    ClickImage(c.Driver(), x + 100, 5, Right);
    model.Press(x, 5);
    model.Press(x + 100, 5);
    x += 150;
    EXPECT_TRUE(WaitForViewport(c.Driver(), model.Marked())) << c.Session().Log();
  }
}

// The ratio the page must work at on a viewport, from the fit's words: the device pixel ratio
// times the largest scale up to 1 at which the form's designed 535 x 559 fit the viewport.
double FitRatio(double DeviceRatio, double ViewportWidth, double ViewportHeight) {
  return DeviceRatio * std::min({1.0, ViewportWidth / DesignedFrame.Width,
                                 ViewportHeight / DesignedFrame.Height});
}

// Whether the session's whole image lies on the screen, inside the client area.
testing::AssertionResult ImageOnScreen(TSession& Session) {
  const TScreenRect image = Session.ImageArea(), client = Session.Driver().ClientArea();
  if (image.X >= client.X && image.Y >= client.Y &&
      image.X + image.Width <= client.X + client.Width &&
      image.Y + image.Height <= client.Y + client.Height)
    return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "the image " << image.X << ", " << image.Y << ", " << image.Width << " x "
         << image.Height << " is not inside the client area " << client.X << ", " << client.Y
         << ", " << client.Width << " x " << client.Height;
}

// The kinds of pointer that press on the page from now on, as the page sees them.
constexpr const char* NotePointerKinds =
    "window.kinds = new Set(); addEventListener('pointerdown', (e) => kinds.add(e.pointerType))";
constexpr const char* PointerKinds = "[...kinds]";

// The screens a person meets, each with the viewport the page gets on it in CSS pixels.
struct TScreenCase {
  const char* Name;
  TChromiumDriver::TOptions Options;
  double ViewportWidth, ViewportHeight;
};

// A browser window zoomed to 175 %: Chromium's protocol has no page zoom, so its effect on the
// page is emulated, the device pixel ratio 1.75 and the whole CSS pixels that an 800 x 600
// window's device pixels hold at it.
const TScreenCase ScreenCases[] = {
    {"Landscape844x390", {.Width = 844, .Height = 390, .Ratio = 3, .Mobile = true}, 844, 390},
    {"Landscape740x360", {.Width = 740, .Height = 360, .Ratio = 3, .Mobile = true}, 740, 360},
    {"Tablet1024x768", {.Width = 1024, .Height = 768, .Ratio = 2, .Mobile = true}, 1024, 768},
    {"Phone390x844", {.Width = 390, .Height = 844, .Ratio = 3, .Mobile = true}, 390, 844},
    {"Window600x400", {.Width = 600, .Height = 400}, 600, 400},
    {"Zoom175", {.Width = 457, .Height = 342, .Ratio = 1.75}, 457, 342},
    {"Frame400x400OnAnotherOrigin", {.Frame = 400}, 400, 400},
    // Chromium gives the ratio as 0.800000012, a float; the form works below a ratio of 1.
    {"Ratio0_8Window400x300", {.Width = 400, .Height = 300, .Ratio = 0.8}, 400, 300},
};

void PrintTo(const TScreenCase& Screen, std::ostream* Out) { *Out << Screen.Name; }

class ChromiumScreen : public testing::TestWithParam<TScreenCase> {};

// Presses, with Press, the four corner cells twice each and then the typical line's ends, and
// expects the model, the picture and every pixel of the viewport to show those cells marked, and
// the page to have heard only presses of the kind Pointer.
void ExpectCornersAndTypicalLine(TSession& Session, TPageDriver& Driver,
                                 const std::function<void(int X, int Y)>& Press,
                                 const std::string& Pointer) {
  Driver.Evaluate(NotePointerKinds);
  TPressModel model;
  const std::pair<int, int> presses[] = {{5, 5},   {5, 5},     {494, 5},   {494, 5},  {5, 494},
                                         {5, 494}, {494, 494}, {494, 494}, {25, 495}, {75, 475}};
  for (const auto& [x, y] : presses) {
    Press(x, y);
    model.Press(x, y);
  }
  TCellSet expected = TypicalLine;
  expected.insert({{0, 49}, {49, 49}, {0, 0}, {49, 0}});
  ASSERT_EQ(model.Marked(), expected);
  EXPECT_TRUE(ShowsPicture(Session, expected, 10s));
  EXPECT_EQ(WrongViewportPixels(Driver, expected), 0);
  EXPECT_EQ(Driver.Evaluate(PointerKinds), json({Pointer}));
}

// The whole image is on the screen, crisp, on the face, at the fitted ratio, and presses (taps
// on a phone or a tablet) on the four corner cells and along the typical line mark exactly
// those cells.
TEST_P(ChromiumScreen, TheWholeFormShowsAndPressesLandOnTheirCells) {
  RASTERLINE_SKIP_WHERE_MISSING();
  const TScreenCase& screen = GetParam();
  auto c = Chromium(screen.Options);
  EXPECT_DOUBLE_EQ(c.Session().Ratio(),
                   FitRatio(screen.Options.Ratio, screen.ViewportWidth, screen.ViewportHeight));
  EXPECT_TRUE(ImageOnScreen(c.Session()));
  EXPECT_EQ(WrongViewportPixels(c.Driver(), {}), 0);
  ExpectCornersAndTypicalLine(
      c.Session(), c.Driver(),
      [&](int X, int Y) {
        if (screen.Options.Mobile) {
          const auto [cssX, cssY] = c.Driver().CssPoint(c.Session().ScreenPoint(X, Y));
          c.Driver().Page().Tap(cssX, cssY);
        } else {
          c.Session().Click(X, Y, Left);
        }
      },
      screen.Options.Mobile ? "touch" : "mouse");
}

INSTANTIATE_TEST_SUITE_P(Screens, ChromiumScreen, testing::ValuesIn(ScreenCases),
                         [](const testing::TestParamInfo<TScreenCase>& p) { return p.param.Name; });

// Two fingers moving apart or together, in steps, from where they first touch.
void Pinch(TCdpSession& Page, TTouchPoint From1, TTouchPoint From2, double Dx, double Dy) {
  From1.Id = 0;
  From2.Id = 1;
  Page.DispatchTouchEvent("touchStart", {From1});
  Page.DispatchTouchEvent("touchStart", {From1, From2});
  for (int step = 1; step <= 20; ++step) {
    const double f = step / 20.0;
    Page.DispatchTouchEvent("touchMove", {{From1.X - Dx * f, From1.Y - Dy * f, 0},
                                          {From2.X + Dx * f, From2.Y + Dy * f, 1}});
    std::this_thread::sleep_for(16ms);
  }
  Page.DispatchTouchEvent("touchEnd", {});
}

// The pinch zoom's scale, and the part of the page it shows in CSS pixels: left, top, width and
// height.
constexpr const char* ViewScript =
    "[visualViewport.scale, visualViewport.offsetLeft, visualViewport.offsetTop, "
    "visualViewport.width, visualViewport.height]";

// A phone, the page fitted to it: two fingers zoom in, the page stays as it is, neither finger
// presses; one finger then pans the page and two tapping together do nothing; and taps on both
// sides of a cell border, which the zoom makes wide enough for a finger, mark the cells under
// them. Zoomed out again, the picture shows exactly those.
TEST(ChromiumPhone, APinchZoomsInAndTapsThenLandOnTheCellsUnderThem) {
  RASTERLINE_SKIP_WHERE_MISSING();
  auto c = Chromium({.Width = 390, .Height = 844, .Ratio = 3, .Mobile = true});
  const json canvas = c.Driver().Evaluate(
      "[document.querySelector('canvas').width, "
      "document.querySelector('canvas').height]");
  Pinch(c.Driver().Page(), {90, 350}, {110, 350}, 100, 100);
  json view = c.Driver().Evaluate(ViewScript);
  ASSERT_GT(view[0].get<double>(), 2) << view.dump();
  EXPECT_EQ(c.Driver().Evaluate("[document.querySelector('canvas').width, "
                                "document.querySelector('canvas').height]"),
            canvas);
  // Zoomed in, one finger pans the page and two tapping together do nothing: neither presses,
  // which the picture at the end shows.
  Drag(c.Driver().Page(), 200, 500, -60, -120);
  const json panned = c.Driver().Evaluate(ViewScript);
  EXPECT_GT(panned[1].get<double>(), view[1].get<double>() + 10) << view.dump() << panned.dump();
  EXPECT_GT(panned[2].get<double>(), view[2].get<double>() + 20) << view.dump() << panned.dump();
  c.Driver().Page().DispatchTouchEvent("touchStart", {{150, 400, 0}});
  c.Driver().Page().DispatchTouchEvent("touchStart", {{150, 400, 0}, {250, 450, 1}});
  c.Driver().Page().DispatchTouchEvent("touchEnd", {});
  Drag(c.Driver().Page(), 200, 380, 60, 120);
  // The view once it rests.
  for (json last; (view = c.Driver().Evaluate(ViewScript)) != last;) {
    last = view;
    std::this_thread::sleep_for(100ms);
  }
  // The last device pixel of image pixel 49 and the first of 50, on row 105: cells (4, 39) and
  // (5, 39). A touch is placed in CSS pixels from the zoomed view's corner.
  const double left = view[1], top = view[2], width = view[3], height = view[4];
  TCellSet expected;
  for (const auto& [x, last] : {std::pair{49, true}, {50, false}}) {
    const TScreenRect block = c.Session().ImagePixel(x, 105);
    const TScreenPoint at{last ? block.X + block.Width - 1 : block.X, block.Y};
    const auto [cssX, cssY] = c.Driver().CssPoint(at);
    ASSERT_TRUE(cssX > left && cssX < left + width && cssY > top && cssY < top + height)
        << cssX << ", " << cssY << " is not in the view " << view.dump();
    for (int tap = 0; tap < 2; ++tap) c.Driver().Page().Tap(cssX - left, cssY - top);
    expected.insert({x / 10, 49 - 105 / 10});
  }
  Pinch(c.Driver().Page(), {10, 10}, {10 + width * 0.8, 10 + height * 0.8}, -width * 0.35,
        -height * 0.35);
  ASSERT_EQ(c.Driver().Evaluate("visualViewport.scale"), 1);
  c.Driver().Measure();
  EXPECT_TRUE(ShowsPicture(c.Session(), expected, 10s));
}

// When the program fails, here because its memory cannot grow for the larger picture a new
// screen needs, the library's rule holds on a page too: the program says what failed, and the
// page shows that in place of the window and forwards nothing more.
TEST(ChromiumFailure, WhenTheProgramFailsThePageSaysItStopped) {
  RASTERLINE_SKIP_WHERE_MISSING();
  auto c = Chromium();
  c.Driver().Evaluate(
      "WebAssembly.Memory.prototype.grow = () => { throw new RangeError('out of memory'); }");
  c.Driver().Page().SetDeviceMetrics(1600, 1200, 2);
  EXPECT_TRUE(WaitUntil(
      [&] { return c.Driver().Evaluate("document.documentElement.dataset.ready") == "false"; },
      10s));
  EXPECT_EQ(c.Driver().Evaluate("document.querySelector('canvas') === null"), true);
  EXPECT_EQ(c.Driver().Evaluate("document.body.textContent"), "rasterline: out of memory");
  // Nothing listens any more, and nothing the page does throws.
  c.Driver().Page().Click(100, 100);
  c.Driver().Page().SetDeviceMetrics(800, 600, 1);
  EXPECT_EQ(c.Driver().Evaluate("document.body.textContent"), "rasterline: out of memory");
  EXPECT_EQ(c.Driver().Log().find("uncaught"), std::string::npos) << c.Driver().Log();
}

// Once the program has run, the site is kept: a reload with no network, and one with the
// server gone, start it from the service worker's cache, asking the server for nothing, and
// it works.
TEST(ChromiumOffline, AReloadWithTheNetworkCutStartsFromTheCacheAndWorks) {
  RASTERLINE_SKIP_WHERE_MISSING();
  auto c = Chromium();
  ASSERT_EQ(c.Driver().Evaluate(Until("navigator.serviceWorker.controller !== null")), true);
  const std::size_t served = c.Driver().Server().RequestCount();
  const auto reloadAndPress = [&] {
    c.Driver().Page().Reload();
    c.Driver().WaitUntilReady();
    ASSERT_TRUE(ShowsPicture(c.Session(), TCellSet{}, 10s));
    c.Session().Click(25, 495, Left);
    c.Session().Click(75, 475, Right);
    EXPECT_TRUE(ShowsPicture(c.Session(), TypicalLine, 10s));
  };
  c.Driver().Page().SetOffline(true);
  reloadAndPress();
  EXPECT_EQ(c.Driver().Server().RequestCount(), served);
  c.Driver().Page().SetOffline(false);
  c.Driver().Server().Stop();
  reloadAndPress();
}

TEST(FirefoxRatio, AtTwiceTheDensityEveryDevicePixelOfTheViewportIsExact) {
  RASTERLINE_SKIP_WHERE_MISSING();
  auto f = Firefox({.Ratio = 2});
  ASSERT_EQ(f.Session().Ratio(), 2);
  f.Session().Click(25, 495, Left);
  f.Session().Click(75, 475, Left);
  ASSERT_TRUE(ShowsPicture(f.Session(), TypicalLine, 10s));
  EXPECT_EQ(WrongViewportPixels(f.Driver(), TypicalLine), 0);
}

// The gestures Firefox's BiDi makes, one touch pointer at a time: a tap presses, a finger that
// moves past the slop presses nothing. A second touch pointer in the same actions reaches the
// page as no event at all, so a two-finger tap is Chromium's case alone.
TEST(FirefoxTouch, ATapIsALeftPressAndAGestureIsNone) {
  RASTERLINE_SKIP_WHERE_MISSING();
  auto f = Firefox();
  // Firefox takes whole CSS pixels; the one at or left of a point is in its logical pixel.
  const auto css = [&](int X, int Y) {
    const auto [x, y] = f.Driver().CssPoint(f.Session().ScreenPoint(X, Y));
    return std::pair{static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
  };
  const auto finger = [](const char* Id, std::pair<int, int> From, std::pair<int, int> To) {
    return json{{"type", "pointer"},
                {"id", Id},
                {"parameters", {{"pointerType", "touch"}}},
                {"actions",
                 {{{"type", "pointerMove"}, {"x", From.first}, {"y", From.second}},
                  {{"type", "pointerDown"}, {"button", 0}},
                  {{"type", "pointerMove"},
                   {"x", To.first},
                   {"y", To.second},
                   {"duration", 100},
                   {"origin", "viewport"}},
                  {{"type", "pointerUp"}, {"button", 0}}}}};
  };
  const auto tap = [&](int X, int Y) {
    f.Driver().Tab().PerformActions(json::array({finger("finger", css(X, Y), css(X, Y))}));
  };
  tap(25, 495);
  f.Driver().Tab().PerformActions(json::array({finger("finger", css(255, 255), css(305, 255))}));
  tap(75, 475);
  tap(MarkerX, MarkerY);
  TCellSet cells = TypicalLine;
  cells.insert({MarkerCell.X, MarkerCell.Y});
  EXPECT_TRUE(ShowsPicture(f.Session(), cells, 10s));
}

// Firefox's BiDi has no emulated media features yet; its own setting of the websites' appearance
// (light, dark or the system's), changed while the page is open, is what its user changes.
TEST(FirefoxAppearance, AChangeOfTheWebsitesAppearanceRepaintsTheFaceAtOnce) {
  RASTERLINE_SKIP_WHERE_MISSING();
  auto f = Firefox({.Settings = true});
  f.Session().Click(25, 495, Left);
  f.Session().Click(75, 475, Left);
  ASSERT_TRUE(ShowsPicture(f.Session(), TypicalLine, 10s));
  const std::uint32_t light = BrowserFace(f.Driver());
  // 0 dark, 1 light.
  f.Driver().SetPreference("layout.css.prefers-color-scheme.content-override", 0);
  ASSERT_TRUE(WaitUntil([&] { return BrowserFace(f.Driver()) != light; }, 10s));
  EXPECT_TRUE(WaitForViewport(f.Driver(), TypicalLine)) << f.Session().Log();
  f.Driver().SetPreference("layout.css.prefers-color-scheme.content-override", 1);
  ASSERT_TRUE(WaitUntil([&] { return BrowserFace(f.Driver()) == light; }, 10s));
  EXPECT_TRUE(WaitForViewport(f.Driver(), TypicalLine)) << f.Session().Log();
}

// The screens as far as WebDriver BiDi sets them: a viewport and its device pixel ratio, but no
// phone's layout, no page zoom, and here no frame; taps are touches of BiDi's touch pointer. A
// phone whose height decides the fit and a window smaller than the form stand for the rest,
// which Chromium covers, as Firefox is slow to take shots of a phone's three device pixels a
// CSS pixel.
const TScreenCase FirefoxScreenCases[] = {
    {"Landscape844x390", {.Width = 844, .Height = 390, .Ratio = 3, .Mobile = true}, 844, 390},
    {"Window600x400", {.Width = 600, .Height = 400}, 600, 400},
};

class FirefoxScreen : public testing::TestWithParam<TScreenCase> {};

TEST_P(FirefoxScreen, TheWholeFormShowsAndPressesLandOnTheirCells) {
  RASTERLINE_SKIP_WHERE_MISSING();
  const TScreenCase& screen = GetParam();
  const TChromiumDriver::TOptions& options = screen.Options;
  auto f = Firefox({.Width = options.Width, .Height = options.Height, .Ratio = options.Ratio});
  EXPECT_DOUBLE_EQ(f.Session().Ratio(),
                   FitRatio(options.Ratio, screen.ViewportWidth, screen.ViewportHeight));
  EXPECT_TRUE(ImageOnScreen(f.Session()));
  EXPECT_EQ(WrongViewportPixels(f.Driver(), {}), 0);
  ExpectCornersAndTypicalLine(
      f.Session(), f.Driver(),
      [&](int X, int Y) {
        if (options.Mobile) {
          // Firefox takes whole CSS pixels; the one at or left of a point is in its logical
          // pixel.
          const auto [cssX, cssY] = f.Driver().CssPoint(f.Session().ScreenPoint(X, Y));
          f.Driver().Tab().PerformPointer({TPointerStep::Move(std::floor(cssX), std::floor(cssY)),
                                           TPointerStep::Down(), TPointerStep::Up()},
                                          0, "touch");
        } else {
          f.Session().Click(X, Y, Left);
        }
      },
      options.Mobile ? "touch" : "mouse");
}

INSTANTIATE_TEST_SUITE_P(Screens, FirefoxScreen, testing::ValuesIn(FirefoxScreenCases),
                         [](const testing::TestParamInfo<TScreenCase>& p) { return p.param.Name; });

}  // namespace

// The shared cases in both browsers. Chromium also presses on both sides of cell borders at
// fractional ratios and storms the page; Firefox takes positions only in whole CSS pixels, so
// a device pixel between them cannot be pressed, and its shots are slow for a storm. A page has
// no close button and no process of its own.
int main(int ArgumentCount, char** Arguments) {
  const TSystemUnderTest chromium{.Name = "Chromium",
                                  .Make = [](double Ratio) -> std::unique_ptr<TDriver> {
                                    return std::make_unique<TChromiumDriver>(
                                        RASTERLINE_WEB_SITE,
                                        TChromiumDriver::TOptions{.Ratio = Ratio});
                                  },
                                  .Missing = RASTERLINE_MISSING,
                                  .BorderRatios = {1.25, 1.5},
                                  .Closes = false};
  const TSystemUnderTest firefox{.Name = "Firefox",
                                 .Make = [](double Ratio) -> std::unique_ptr<TDriver> {
                                   return std::make_unique<TFirefoxDriver>(
                                       RASTERLINE_WEB_SITE,
                                       TFirefoxDriver::TOptions{.Ratio = Ratio});
                                 },
                                 .Missing = RASTERLINE_MISSING,
                                 .Closes = false,
                                 .Storms = false};
  return RunSuite(ArgumentCount, Arguments, {chromium, firefox});
}
