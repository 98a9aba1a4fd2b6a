// The real program framed by a real window manager: openbox as the distribution configures it,
// in an Xvfb of its own. Where the frame goes, where presses through the manager land, what a
// resize through the manager does to the image, and what the window tells the desktop about
// the program.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "harness/Cases.h"
#include "harness/Cells.h"
#include "harness/Constants.h"
#include "harness/GridPicture.h"
#include "harness/LiveCases.h"
#include "harness/PressScript.h"
#include "harness/Process.h"
#include "harness/Suite.h"
#include "harness/WaitUntil.h"
#include "harness/x11/QtXDriver.h"

namespace {

using PressButton::Left, PressButton::Middle, PressButton::Right;

using namespace std::chrono_literals;

// The program under openbox in its own X server, its window framed and its grid painted.
class TManagedSession {
 public:
  TManagedSession()
      : FSession(std::make_unique<TQtXDriver>(
            RASTERLINE_BINARY, TQtXDriver::TOptions{.Screen = {}, .Managed = true})) {}

  TQtXDriver& Driver() { return FSession.Driver(); }
  TSession& Session() { return FSession.Session(); }
  TXClient& Client() { return Driver().Client(); }
  Window Handle() { return Driver().Handle(); }

  // The window's rectangle with its frame once it has stopped changing from Expected's point of
  // view: what it is when it matches, or what it is at the end of the wait.
  TScreenRect WaitForFrame(const TScreenRect& Expected, std::chrono::milliseconds Timeout) {
    TScreenRect frame;
    WaitUntil(
        [&] {
          frame = Client().FramedGeometry(Handle());
          return frame == Expected;
        },
        Timeout);
    return frame;
  }

  // Until the client area shows exactly the image with these cells, cut off where the client
  // area ends, on the face.
  bool WaitForPicture(const TCellSet& Cells, std::chrono::milliseconds Timeout) {
    const std::vector<std::uint32_t> picture = GridPicture(Cells);
    return WaitUntil([&] { return Session().WrongClientPixels(picture) == 0; }, Timeout);
  }

 private:
  TDriverSession<TQtXDriver> FSession;
};

TEST(WindowManager, FramesTheWindowAtItsDesignedPlaceAndSize) {
  RASTERLINE_SKIP_WHERE_MISSING();
  TManagedSession session;
  EXPECT_EQ(session.Driver().ManagerName(), "Openbox");
  const std::optional<TFrameExtents> extents = session.Client().FrameExtents(session.Handle());
  ASSERT_TRUE(extents);
  // A frame with a caption: otherwise this would prove nothing beyond the bare server.
  EXPECT_GT(extents->Top, extents->Bottom);
  ASSERT_EQ(session.WaitForFrame(DesignedFrame, 10s), DesignedFrame);
  const TScreenRect client = session.Client().Geometry(session.Handle());
  EXPECT_EQ(client, (TScreenRect{192 + extents->Left, 112 + extents->Top,
                                 535 - extents->Left - extents->Right,
                                 559 - extents->Top - extents->Bottom}));
  ExpectLayout(session.Session());
}

// The shared scripts, and one only a manager has: a press on the caption is the manager's, not
// the image's. Openbox binds the buttons with Alt held to moving, resizing and lowering the
// window, so the presses of ShiftCtrlAndAltHeld made with Alt are the manager's too, as they
// would be for a person using this desktop.
std::vector<TScript> ManagedScripts() {
  std::vector<TScript> scripts;
  for (TScript& script : ScriptedCases())
    if (std::string(script.Name) != "ShiftCtrlAndAltHeld") scripts.push_back(std::move(script));
  scripts.push_back(
      TScript{"PressOnTheCaption",
              Join({Click(Left, 250, -30), Click(Left, 25, 495), Click(Left, 75, 475)}),
              TypicalLine, std::nullopt});
  return scripts;
}

// Three ways a window is resized under a manager, each of them through it: the user dragging
// the frame's corner, a program asking for a size with a configure request, and a tool asking
// with the EWMH message. The manager decides each time; the frame's top-left corner stays, and
// the image stays at its place at its size, cut off by a smaller window.
struct TResize {
  const char* Name;
  void (*Apply)(TManagedSession& Session, int Width, int Height);
};

void PrintTo(const TResize& Resize, std::ostream* Out) { *Out << Resize.Name; }

void DragTheCorner(TManagedSession& Session, int Width, int Height) {
  TXClient& client = Session.Client();
  const TScreenRect frame = client.FramedGeometry(Session.Handle());
  const TScreenRect area = client.Geometry(Session.Handle());
  // Inside the frame's bottom-right corner, where openbox's resize grip is.
  const int fromX = frame.X + frame.Width - 3, fromY = frame.Y + frame.Height - 3;
  const int toX = fromX + Width - area.Width, toY = fromY + Height - area.Height;
  client.MoveTo(fromX, fromY);
  client.Button(Left, true);
  client.Sync();
  for (int step = 1; step <= 10; ++step) {
    client.MoveTo(fromX + (toX - fromX) * step / 10, fromY + (toY - fromY) * step / 10);
    client.Sync();
    std::this_thread::sleep_for(10ms);
  }
  client.Button(Left, false);
  client.Sync();
}

class ResizedThroughTheManager : public testing::TestWithParam<TResize> {};

TEST_P(ResizedThroughTheManager, KeepsTheImageInPlaceAndUnscaled) {
  RASTERLINE_SKIP_WHERE_MISSING();
  TManagedSession session;
  ASSERT_EQ(session.WaitForFrame(DesignedFrame, 10s), DesignedFrame);
  session.Session().Click(25, 495, Left);
  session.Session().Click(75, 475, Left);
  ASSERT_TRUE(session.WaitForPicture(TypicalLine, 10s));

  TCellSet marked = TypicalLine;
  for (const auto& [width, height] : {std::pair{300, 200}, std::pair{700, 650}}) {
    GetParam().Apply(session, width, height);
    const std::optional<TFrameExtents> extents = session.Client().FrameExtents(session.Handle());
    ASSERT_TRUE(extents);
    const TScreenRect expected{DesignedFrame.X, DesignedFrame.Y,
                               width + extents->Left + extents->Right,
                               height + extents->Top + extents->Bottom};
    EXPECT_EQ(session.WaitForFrame(expected, 10s), expected) << width << " x " << height;
    EXPECT_TRUE(session.WaitForPicture(marked, 10s))
        << width << " x " << height << ": "
        << session.Session().WrongClientPixels(GridPicture(marked)) << " pixels wrong";
    // Presses still land where the image is shown.
    session.Session().Click(5, 5, Right);
    session.Session().Click(35, 5, Right);
    marked.merge(Row(0, 3, 49));
    EXPECT_TRUE(session.WaitForPicture(marked, 10s)) << width << " x " << height;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ResizedThroughTheManager,
    testing::Values(TResize{"DraggingTheFramesCorner", &DragTheCorner},
                    TResize{"AConfigureRequest",
                            [](TManagedSession& Session, int Width, int Height) {
                              Session.Client().Resize(Session.Handle(), Width, Height);
                            }},
                    TResize{"NetMoveResizeWindow",
                            [](TManagedSession& Session, int Width, int Height) {
                              Session.Client().RequestSize(Session.Handle(), Width, Height);
                            }}),
    [](const testing::TestParamInfo<TResize>& p) { return p.param.Name; });

// Title bars, task bars and window switchers show the program's own icon: every picture square,
// at the sizes the program carries, and the 64-pixel one is the program's picture, not a
// generic one. Its class names the desktop entry, rasterline.desktop, that docks match it to.
TEST(Desktop, TheWindowCarriesTheProgramsIconAndClass) {
  RASTERLINE_SKIP_WHERE_MISSING();
  TManagedSession session;
  const std::vector<TIcon> icons = session.Client().Icons(session.Handle());
  std::set<int> sizes;
  const TIcon* large = nullptr;
  for (const TIcon& icon : icons) {
    EXPECT_EQ(icon.Width, icon.Height);
    EXPECT_EQ(icon.Pixels.size(), static_cast<std::size_t>(icon.Width * icon.Height));
    sizes.insert(icon.Width);
    if (icon.Width == 64) large = &icon;
  }
  EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 64, 128}));
  ASSERT_NE(large, nullptr);
  const auto pixel = [&](int X, int Y) {
    return large->Pixels[static_cast<std::size_t>(Y * 64 + X)];
  };
  // Transparent outside the rounded square; the grid's white cells, and the line's black cells
  // from the bottom-left corner to the top-right one.
  EXPECT_EQ(pixel(0, 0) >> 24, 0u);
  EXPECT_EQ(pixel(12, 12), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(51, 51), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(12, 51), 0xFF000000u);
  EXPECT_EQ(pixel(51, 12), 0xFF000000u);
  EXPECT_EQ(session.Client().Class(session.Handle()),
            (std::pair<std::string, std::string>{"rasterline", "rasterline"}));
}

// From a monitor of ratio 2 to one of ratio 1 and back, through the manager; the moves from
// ratio 1 are the shared cases'.
TEST(Live, MoveFromRatio2ToRatio1AndBack) {
  RASTERLINE_SKIP_WHERE_MISSING();
  TSession session(std::make_unique<TQtXDriver>(
      RASTERLINE_BINARY, TQtXDriver::TOptions{.Screen = {}, .Managed = true, .Monitors = {2, 1}}));
  ExpectMoveToRatioHolds(session, 1);
}

// A maximized window stays so: the frame openbox takes off a maximized window, and gives back on
// restoring it, is told to the form as the screen's new frame, and the form leaves the window
// where the manager put it.
TEST(Live, AMaximizedWindowStaysMaximized) {
  RASTERLINE_SKIP_WHERE_MISSING();
  TManagedSession session;
  ASSERT_EQ(session.WaitForFrame(DesignedFrame, 10s), DesignedFrame);
  const std::optional<TFrameExtents> before = session.Client().FrameExtents(session.Handle());
  ASSERT_TRUE(session.Driver().Maximize());
  // The whole screen but the caption's row, as openbox maximizes on a screen with no panel.
  const TScreenRect maximized = session.Client().FramedGeometry(session.Handle());
  EXPECT_EQ(maximized.X, 0);
  EXPECT_EQ(maximized.Y, 0);
  EXPECT_EQ(maximized.Width, 1280);
  EXPECT_EQ(maximized.Height, 1024);
  ASSERT_TRUE(session.Session().Follow(GridPicture({})));
  EXPECT_EQ(session.Session().WrongClientPixels(GridPicture({})), 0);
  // Long after, still maximized where the manager put it.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(session.Client().FramedGeometry(session.Handle()), maximized);
  ASSERT_TRUE(session.Driver().Restore());
  EXPECT_EQ(session.WaitForFrame(DesignedFrame, 10s), DesignedFrame);
  const std::optional<TFrameExtents> after = session.Client().FrameExtents(session.Handle());
  ASSERT_TRUE(before && after);
  EXPECT_EQ(after->Top, before->Top);
}

// Every device pixel of the client area is painted where its height times the ratio ends in a
// half, as 535 x 1.9 = 1016.5 does once openbox's frame is taken off the designed height.
TEST(HighDpi, EveryDevicePixelOfTheFramedClientAreaIsPainted) {
  RASTERLINE_SKIP_WHERE_MISSING();
  TDriverSession<TQtXDriver> session(std::make_unique<TQtXDriver>(
      RASTERLINE_BINARY,
      TQtXDriver::TOptions{.Scale = 1.9, .Screen = {1600, 1400}, .Managed = true}));
  EXPECT_EQ(session.Session().WrongClientPixels(GridPicture({})), 0);
}

}  // namespace

// The shared cases through the manager, but the storm and the doubled density, which go the same
// way as on the bare server once the window is framed. The running window is maximized and
// restored with the state messages a pager sends, resized with _NET_MOVERESIZE_WINDOW, and moved
// with it onto RandR monitors of other ratios. A change of the desktop's own scale is not made:
// Qt 6.4 follows none (see the bare server's suite).
int main(int ArgumentCount, char** Arguments) {
  const TSystemUnderTest openbox{
      .Name = "Openbox",
      .Make = [](double) -> std::unique_ptr<TDriver> {
        return std::make_unique<TQtXDriver>(RASTERLINE_BINARY,
                                            TQtXDriver::TOptions{.Screen = {}, .Managed = true});
      },
      .Missing = RASTERLINE_MISSING,
      .Scripts = ManagedScripts(),
      .WholeRatio = std::nullopt,
      .Storms = false,
      .Maximizes = true,
      .Resizes = true,
      .LiveRatios = {2, 1.5},
      .MakeLive = [](double Other) -> std::unique_ptr<TDriver> {
        return std::make_unique<TQtXDriver>(
            RASTERLINE_BINARY,
            TQtXDriver::TOptions{.Screen = {}, .Managed = true, .Monitors = {1, Other}});
      }};
  return RunSuite(ArgumentCount, Arguments, {openbox});
}
