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

#include "grid/Raster.h"
#include "linewalk/WalkLine.h"
#include "tests/e2e/Process.h"
#include "tests/e2e/XSession.h"
#include "tests/support/Cells.h"
#include "tests/support/GridPicture.h"
#include "tests/support/PressScript.h"

namespace {

using namespace std::chrono_literals;

constexpr int ImageSize = 500, ImageLeft = 16, ImageTop = 16;
constexpr std::uint32_t Black = 0x000000, White = 0xFFFFFF;
constexpr unsigned Left = 1, Middle = 2, Right = 3;
// The window's outer rectangle as the form describes it, frame and caption included.
const TScreenRect DesignedFrame{192, 112, 535, 559};

template <typename TCondition>
bool WaitUntil(TCondition Condition, std::chrono::milliseconds Timeout) {
  const auto deadline = std::chrono::steady_clock::now() + Timeout;
  do {
    if (Condition()) return true;
    std::this_thread::sleep_for(10ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

// Openbox takes each press on a window first, to focus and raise it, and then hands it on. An
// XTest motion that comes before it has done so carries the press along to the new position
// (xev sees the same), so presses through the manager come no faster than a person's.
void AtAPersonsPace() { std::this_thread::sleep_for(30ms); }

// The program under openbox in its own X server, its window framed and its grid painted.
class TManagedSession {
 public:
  TManagedSession()
      : FServer(1280, 1024),
        FClient(FServer.Display()),
        FManager(FServer.Display(), FClient),
        FManagerName(FClient.WaitForWindowManager(1s).value_or("")) {
    FProgram = std::make_unique<TProcess>(std::vector<std::string>{RASTERLINE_BINARY},
                                          IsolatedQtEnvironment(FServer.Display()));
    const std::optional<Window> window = FClient.WaitForManagedWindow("Form1", 20s);
    if (!window) throw std::runtime_error("the window was not framed: " + FProgram->ErrorOutput());
    FWindow = *window;
    if (!WaitUntil([&] { return WrongPixels(GridPicture({})) == 0; }, 20s))
      throw std::runtime_error("the empty grid was not painted: " + FProgram->ErrorOutput());
  }

  TXClient& Client() { return FClient; }
  TProcess& Program() { return *FProgram; }
  Window Handle() const { return FWindow; }
  const std::string& ManagerName() const { return FManagerName; }

  // The window's rectangle with its frame once it has stopped changing from Expected's point of
  // view: what it is when it matches, or what it is at the end of the wait.
  TScreenRect WaitForFrame(const TScreenRect& Expected, std::chrono::milliseconds Timeout) {
    TScreenRect frame;
    WaitUntil(
        [&] {
          frame = FClient.FramedGeometry(FWindow);
          return frame == Expected;
        },
        Timeout);
    return frame;
  }

  // The screen position of an image pixel, from where the client area is now.
  std::pair<int, int> ScreenPoint(int X, int Y) {
    const TScreenRect client = FClient.Geometry(FWindow);
    return {client.X + ImageLeft + X, client.Y + ImageTop + Y};
  }

  void Click(int X, int Y, unsigned Button) {
    const auto [sx, sy] = ScreenPoint(X, Y);
    FClient.MoveTo(sx, sy);
    FClient.Button(Button, true);
    FClient.Button(Button, false);
    FClient.Sync();
    AtAPersonsPace();
  }

  // The pixels of the client area that are not what they should be: the image unscaled at
  // (16, 16), cut off where the client area ends, and the form's face everywhere else.
  int WrongPixels(const std::vector<std::uint32_t>& Picture) {
    const TScreenRect client = FClient.Geometry(FWindow);
    const std::vector<std::uint32_t> shown = FClient.Grab(client);
    const std::uint32_t face = shown[0];
    if (face == Black || face == White) return client.Width * client.Height;
    int wrong = 0;
    for (int y = 0; y < client.Height; ++y) {
      for (int x = 0; x < client.Width; ++x) {
        const int ix = x - ImageLeft, iy = y - ImageTop;
        const bool inImage = ix >= 0 && ix < ImageSize && iy >= 0 && iy < ImageSize;
        const std::uint32_t expected =
            inImage ? Picture[static_cast<std::size_t>(iy * ImageSize + ix)] : face;
        if (shown[static_cast<std::size_t>(y * client.Width + x)] != expected) ++wrong;
      }
    }
    return wrong;
  }

  bool WaitForPicture(const TCellSet& Cells, std::chrono::milliseconds Timeout) {
    const std::vector<std::uint32_t> picture = GridPicture(Cells);
    return WaitUntil([&] { return WrongPixels(picture) == 0; }, Timeout);
  }

 private:
  TXvfb FServer;
  TXClient FClient;
  TOpenbox FManager;
  std::string FManagerName;
  std::unique_ptr<TProcess> FProgram;
  Window FWindow = 0;
};

#define SKIP_WITHOUT_OPENBOX()                                     \
  if (FindOnPath("Xvfb").empty() || FindOnPath("openbox").empty()) \
  GTEST_SKIP() << "Xvfb or openbox is not installed"

TEST(WindowManager, FramesTheWindowAtItsDesignedPlaceAndSize) {
  SKIP_WITHOUT_OPENBOX();
  TManagedSession session;
  EXPECT_EQ(session.ManagerName(), "Openbox");
  const std::optional<TFrameExtents> extents = session.Client().FrameExtents(session.Handle());
  ASSERT_TRUE(extents);
  // A frame with a caption: otherwise this would prove nothing beyond the bare server.
  EXPECT_GT(extents->Top, extents->Bottom);
  EXPECT_EQ(session.WaitForFrame(DesignedFrame, 10s), DesignedFrame);
  const TScreenRect client = session.Client().Geometry(session.Handle());
  EXPECT_EQ(client,
            (TScreenRect{192 + extents->Left, 112 + extents->Top, 535 - extents->Left - extents->Right,
                   559 - extents->Top - extents->Bottom}));
  EXPECT_EQ(session.Client().Title(session.Handle()), "Form1");
  EXPECT_EQ(session.WrongPixels(GridPicture({})), 0);
}

class ThroughTheManager : public testing::TestWithParam<TScript> {};

// The last click, at the bottom-right cell, proves that everything before it has been handled.
TEST_P(ThroughTheManager, PressesLandOnTheRightCells) {
  SKIP_WITHOUT_OPENBOX();
  const TScript& script = GetParam();
  TManagedSession session;
  ASSERT_EQ(session.WaitForFrame(DesignedFrame, 10s), DesignedFrame);
  for (const TStep& step : script.Steps) {
    switch (step.Kind) {
      case TStep::Move: {
        const auto [x, y] = session.ScreenPoint(step.X, step.Y);
        session.Client().MoveTo(x, y);
        break;
      }
      case TStep::Down:
      case TStep::Up:
        session.Client().Button(step.Button, step.Kind == TStep::Down);
        session.Client().Sync();
        AtAPersonsPace();
        break;
      case TStep::KeyDown:
      case TStep::KeyUp:
        session.Client().Key(step.Key, step.Kind == TStep::KeyDown);
        break;
    }
  }
  session.Click(MarkerX, MarkerY, Left);
  const TCellSet expected = MarkedWithMarker(script);
  EXPECT_TRUE(session.WaitForPicture(expected, 10s))
      << session.WrongPixels(GridPicture(expected)) << " pixels wrong\n"
      << session.Program().ErrorOutput();
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ThroughTheManager,
    testing::Values(
        TScript{"TypicalLine", Join({Click(Left, 25, 495), Click(Left, 75, 475)}), TypicalLine,
                std::nullopt},
        TScript{"RightAndMiddleButtons", Join({Click(Right, 25, 495), Click(Middle, 75, 475)}),
                TypicalLine, std::nullopt},
        TScript{"DoubleClickAwaitingTheStart",
                Join({Click(Left, 255, 255), Click(Left, 255, 255)}),
                {{25, 24}},
                std::nullopt},
        // The right press lies beyond the frame's right edge, over the bare root window.
        TScript{"LeftHeldOffTheWindowThenRight",
                Join({At(405, 255), Down(Left), At(605, 255), Down(Right), Up(Right), Up(Left)}),
                Row(40, 49, 24), std::nullopt},
        // A press on the caption is the manager's, not the image's.
        TScript{"PressOnTheCaption",
                Join({Click(Left, 250, -30), Click(Left, 25, 495), Click(Left, 75, 475)}),
                TypicalLine, std::nullopt}),
    [](const testing::TestParamInfo<TScript>& p) { return p.param.Name; });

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
  SKIP_WITHOUT_OPENBOX();
  TManagedSession session;
  ASSERT_EQ(session.WaitForFrame(DesignedFrame, 10s), DesignedFrame);
  session.Click(25, 495, Left);
  session.Click(75, 475, Left);
  ASSERT_TRUE(session.WaitForPicture(TypicalLine, 10s));

  TCellSet marked = TypicalLine;
  for (const auto& [width, height] : {std::pair{300, 200}, std::pair{700, 650}}) {
    GetParam().Apply(session, width, height);
    const std::optional<TFrameExtents> extents = session.Client().FrameExtents(session.Handle());
    ASSERT_TRUE(extents);
    const TScreenRect expected{DesignedFrame.X, DesignedFrame.Y, width + extents->Left + extents->Right,
                         height + extents->Top + extents->Bottom};
    EXPECT_EQ(session.WaitForFrame(expected, 10s), expected) << width << " x " << height;
    EXPECT_TRUE(session.WaitForPicture(marked, 10s))
        << width << " x " << height << ": " << session.WrongPixels(GridPicture(marked))
        << " pixels wrong";
    // Presses still land where the image is shown.
    session.Click(5, 5, Right);
    session.Click(35, 5, Right);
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
  SKIP_WITHOUT_OPENBOX();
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

}  // namespace
