// The real program under a real headless Wayland compositor: pointer events through a VNC
// server's virtual pointer, the output read back with screenshots, and every pixel of the image
// compared with the picture the grid paints for the cells a case expects.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "grid/Raster.h"
#include "linewalk/WalkLine.h"
#include "tests/e2e/Png.h"
#include "tests/e2e/Process.h"
#include "tests/support/Cells.h"
#include "tests/support/GridPicture.h"
#include "tests/support/PressScript.h"
#include "tests/wayland/Sway.h"

namespace {

using namespace std::chrono_literals;

constexpr int ImageSize = 500, ImageLeft = 16, ImageTop = 16;
constexpr std::uint32_t Black = 0x000000, White = 0xFFFFFF;
constexpr std::uint8_t Left = TRfbInput::Left, Middle = TRfbInput::Middle, Right = TRfbInput::Right;
// Where the pointer waits while the screen is read: it is drawn into screenshots.
constexpr int ParkX = 4, ParkY = 4;

// Full stacks at the program's end, so that the built-in suppressions can tell Qt's leaks from
// the program's: with fast unwinding some of Qt's stacks are too short to match.
TProcess::TEnvironment LeakCheckEnvironment() {
  const char* given = std::getenv("LSAN_OPTIONS");
  const std::string options = given && *given ? std::string(given) + ":" : std::string();
  return {{"LSAN_OPTIONS", options + "fast_unwind_on_malloc=0"}};
}

// Every device pixel of a screenshot of the image against the picture in image pixels.
bool Shows(const TPixmap& Shot, const std::vector<std::uint32_t>& Picture, int Scale) {
  if (Shot.Width != ImageSize * Scale || Shot.Height != ImageSize * Scale) return false;
  for (int y = 0; y < Shot.Height; ++y)
    for (int x = 0; x < Shot.Width; ++x)
      if (Shot.At(x, y) != Picture[static_cast<std::size_t>((y / Scale) * ImageSize + x / Scale)])
        return false;
  return true;
}

// The program in its own compositor, its window found and its empty grid shown.
class TSession {
 public:
  enum TLeaks { LeaksUnchecked, LeaksChecked };

  explicit TSession(const std::string& ExtraConfig = "", TLeaks Leaks = LeaksUnchecked)
      : FSway(ExtraConfig) {
    TProcess::TEnvironment environment = ProgramEnvironment(FSway);
    if (Leaks == LeaksChecked) {
      const TProcess::TEnvironment leaks = LeakCheckEnvironment();
      environment.insert(environment.end(), leaks.begin(), leaks.end());
    }
    FProgram = std::make_unique<TProcess>(std::vector<std::string>{RASTERLINE_BINARY}, environment);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    std::optional<TBox> window;
    while (!(window = FSway.FindWindow("Form1"))) {
      if (FProgram->Wait(0ms) || std::chrono::steady_clock::now() >= deadline)
        throw std::runtime_error("the window did not appear:\n" + FProgram->ErrorOutput() +
                                 FSway.Log());
      std::this_thread::sleep_for(10ms);
    }
    FWindow = *window;
    if (!WaitForPicture(GridPicture({}), 20s))
      throw std::runtime_error("the empty grid was not shown:\n" + Mismatch(GridPicture({})) +
                               FProgram->ErrorOutput());
  }

  TSway& Sway() { return FSway; }
  TProcess& Program() { return *FProgram; }
  TBox Window() const { return FWindow; }
  TBox ImageArea() const {
    return {FWindow.X + ImageLeft, FWindow.Y + ImageTop, ImageSize, ImageSize};
  }

  // The pointer over an image pixel; positions off the image are fine.
  void MoveTo(int X, int Y) { FSway.MoveTo(FWindow.X + ImageLeft + X, FWindow.Y + ImageTop + Y); }
  void Click(int X, int Y, std::uint8_t Button) {
    MoveTo(X, Y);
    FSway.Press(Button);
    FSway.Release(Button);
  }

  // Waits until the screen shows exactly this picture, the pointer parked out of the way.
  bool WaitForPicture(const std::vector<std::uint32_t>& Picture,
                      std::chrono::milliseconds Timeout) {
    FSway.MoveTo(ParkX, ParkY);
    const auto deadline = std::chrono::steady_clock::now() + Timeout;
    for (;;) {
      FLastShot = FSway.Shot(ImageArea());
      if (Shows(FLastShot, Picture, FSway.Scale())) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(10ms);
    }
  }

  // Where the last screenshot differs from the picture; the screenshot is saved beside the
  // test for a look.
  std::string Mismatch(const std::vector<std::uint32_t>& Picture) const {
    const int scale = FSway.Scale();
    std::ostringstream text;
    if (FLastShot.Width != ImageSize * scale || FLastShot.Height != ImageSize * scale) {
      text << "the screenshot is " << FLastShot.Width << " x " << FLastShot.Height << "\n";
      return text.str();
    }
    int wrong = 0;
    for (int y = 0; y < FLastShot.Height; ++y) {
      for (int x = 0; x < FLastShot.Width; ++x) {
        const std::uint32_t want =
            Picture[static_cast<std::size_t>((y / scale) * ImageSize + x / scale)];
        if (FLastShot.At(x, y) != want && wrong++ < 5)
          text << "device pixel (" << x << ", " << y << ") of image pixel (" << x / scale << ", "
               << y / scale << ") is " << std::hex << FLastShot.At(x, y) << ", not " << want
               << std::dec << "\n";
      }
    }
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "start";
    for (char& c : name)
      if (c == '/') c = '.';
    const std::string path = "wayland-" + name + ".png";
    WritePng(path, FLastShot.Width, FLastShot.Height, FLastShot.Pixels);
    text << wrong << " device pixels differ; the screenshot is in " << path << "\n";
    return text.str();
  }

 private:
  TSway FSway;
  std::unique_ptr<TProcess> FProgram;
  TBox FWindow;
  TPixmap FLastShot;
};

std::string MissingPrograms() {
  std::string names;
  for (const std::string& name : TSway::MissingPrograms()) names += " " + name;
  return names;
}

// Without the compositor's packages the cases are skipped where someone runs them by hand, and
// fail in CI, where the test command has installed them.
#define SKIP_WITHOUT_SWAY()                                              \
  if (const std::string missing = MissingPrograms(); !missing.empty()) { \
    if (std::getenv("CI")) FAIL() << "not installed:" << missing;        \
    GTEST_SKIP() << "not installed:" << missing;                         \
  }

// The scripts' X button numbers and keysym names as the VNC server's pointer and keyboard take
// them.
std::uint8_t ButtonMask(unsigned XButton) { return static_cast<std::uint8_t>(1u << (XButton - 1)); }
std::uint32_t KeySym(const std::string& Name) {
  if (Name == "Shift_L") return 0xFFE1;
  if (Name == "Control_L") return 0xFFE3;
  if (Name == "Alt_L") return 0xFFE9;
  throw std::invalid_argument("no keysym known for " + Name);
}

void Play(TSession& Session, const std::vector<TStep>& Steps) {
  for (const TStep& step : Steps) {
    switch (step.Kind) {
      case TStep::Move:
        Session.MoveTo(step.X, step.Y);
        break;
      case TStep::Down:
        Session.Sway().Press(ButtonMask(step.Button));
        break;
      case TStep::Up:
        Session.Sway().Release(ButtonMask(step.Button));
        break;
      case TStep::KeyDown:
      case TStep::KeyUp:
        Session.Sway().Key(KeySym(step.Key), step.Kind == TStep::KeyDown);
        break;
    }
  }
}

class Scripted : public testing::TestWithParam<TScript> {};

// After the steps a last click at the bottom-right cell, which no script touches, proves that
// the program has handled everything before it: the compositor delivers pointer events in
// order, so once that cell shows, so has the rest.
TEST_P(Scripted, ShowsExactlyTheExpectedCells) {
  SKIP_WITHOUT_SWAY();
  const TScript& script = GetParam();
  TSession session;
  Play(session, script.Steps);
  session.Click(MarkerX, MarkerY, Left);
  const TCellSet expected = MarkedWithMarker(script);
  const std::vector<std::uint32_t> picture = GridPicture(expected);
  EXPECT_TRUE(session.WaitForPicture(picture, 10s))
      << session.Mismatch(picture) << session.Program().ErrorOutput();
}

// The compositor keeps sending the pointer's events to the window while a button is held, so in
// LeftHeldOffTheWindowThenRight the right press off the window reaches the image held by the
// left button: its cell lies off the grid and is ignored, and the walk towards it fills the row.
// It does so for a right button held too, but only the left one gives the image the capture:
// in RightHeldThenLeftOffTheImage the left press off the window is not the image's.
INSTANTIATE_TEST_SUITE_P(Scripts, Scripted, testing::ValuesIn(ScriptedCases()),
                         [](const testing::TestParamInfo<TScript>& p) { return p.param.Name; });

// The window keeps the size its form asks for, at the position the compositor's rule gives it,
// with no decorations of its own, and the image lies 16 pixels into it.
TEST(Layout, TheWindowKeepsItsSizeAndTheImageItsPlace) {
  SKIP_WITHOUT_SWAY();
  TSession session;
  EXPECT_EQ(session.Window(), (TBox{192, 112, 535, 559}));
  const TPixmap window = session.Sway().Shot(session.Window());
  ASSERT_EQ(window.Width, session.Window().Width);
  ASSERT_EQ(window.Height, session.Window().Height);
  const std::uint32_t face = window.At(0, 0);
  EXPECT_NE(face, Black);
  EXPECT_NE(face, White);
  const std::vector<std::uint32_t> grid = GridPicture({});
  int wrong = 0;
  for (int y = 0; y < window.Height; ++y) {
    for (int x = 0; x < window.Width; ++x) {
      const int ix = x - ImageLeft, iy = y - ImageTop;
      const bool inImage = ix >= 0 && ix < ImageSize && iy >= 0 && iy < ImageSize;
      const std::uint32_t want =
          inImage ? grid[static_cast<std::size_t>(iy * ImageSize + ix)] : face;
      if (window.At(x, y) != want) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Presses at random cells with random buttons, some of them double-clicks, some made while the
// left button holds the capture: the picture afterwards is the one the two-press rule gives
// for every press counted once. The seed is printed, and RASTERLINE_SEED replays one.
TEST(Random, EveryPressCountsOnce) {
  SKIP_WITHOUT_SWAY();
  const char* given = std::getenv("RASTERLINE_SEED");
  const auto seed = given && *given ? static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10))
                                    : std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  TSession session;
  TRaster model(50, 50);
  std::optional<TPoint> open;
  const auto count = [&](int x, int y) {
    const TPoint cell{x / 10, 49 - y / 10};
    model.SetCell(cell);
    if (open) {
      WalkLine(*open, cell, model);
      open.reset();
    } else {
      open = cell;
    }
  };
  const std::uint8_t buttons[] = {Left, Middle, Right};
  // Rows 2 to 49 of the screen: the top two grid rows stay free for the last press.
  const auto position = [&] {
    return std::pair{static_cast<int>(random() % 500), 20 + static_cast<int>(random() % 480)};
  };
  for (int i = 0; i < 60; ++i) {
    const auto [x, y] = position();
    const std::uint8_t button = buttons[random() % 3];
    switch (random() % 4) {
      case 0:  // A double-click.
        session.Click(x, y, button);
        count(x, y);
        session.Click(x, y, button);
        count(x, y);
        break;
      case 1: {  // A second press while the left button is held.
        const auto [x2, y2] = position();
        session.MoveTo(x, y);
        session.Sway().Press(Left);
        count(x, y);
        session.MoveTo(x2, y2);
        session.Sway().Press(button == Left ? Right : button);
        count(x2, y2);
        session.Sway().Release(button == Left ? Right : button);
        session.Sway().Release(Left);
        break;
      }
      default:
        session.Click(x, y, button);
        count(x, y);
    }
  }
  // The last press lands on a cell no other press reaches, so seeing it proves the rest.
  session.Click(495, 5, Left);
  count(495, 5);
  const std::vector<std::uint32_t> picture = GridPicture(MarkedCells(model));
  EXPECT_TRUE(session.WaitForPicture(picture, 20s))
      << session.Mismatch(picture) << session.Program().ErrorOutput();
}

constexpr const char* ScaleTwo = "output HEADLESS-1 mode 2560x2048 scale 2";

// At an output scale of 2 the window keeps its logical size and place, and each cell is a
// crisp 20 x 20 block with 2-pixel outlines, in every device pixel.
TEST(Scale, AtTwiceTheDensityEachCellIsACrispBlock) {
  SKIP_WITHOUT_SWAY();
  TSession session(ScaleTwo);
  ASSERT_EQ(session.Sway().Scale(), 2);
  EXPECT_EQ(session.Window(), (TBox{192, 112, 535, 559}));
  session.Click(25, 495, Left);
  session.Click(75, 475, Left);
  const std::vector<std::uint32_t> picture = GridPicture(TypicalLine);
  EXPECT_TRUE(session.WaitForPicture(picture, 10s))
      << session.Mismatch(picture) << session.Program().ErrorOutput();
}

// Each press here is on the bottom-right device pixel of an image pixel, half a logical pixel
// from the next one: image pixel (9, 9) is the last of cell (0, 49), (10, 10) the first of
// cell (1, 48). A position rounded to the nearest logical pixel lands in the next cell.
TEST(Scale, APressInTheLowerRightOfALogicalPixelBelongsToThatPixel) {
  SKIP_WITHOUT_SWAY();
  TSession session(ScaleTwo);
  ASSERT_EQ(session.Sway().Scale(), 2);
  session.Click(9, 9, Left);
  session.Click(10, 10, Left);
  const std::vector<std::uint32_t> picture = GridPicture({{0, 49}, {1, 48}});
  EXPECT_TRUE(session.WaitForPicture(picture, 10s))
      << session.Mismatch(picture) << session.Program().ErrorOutput();
}

// Closing the window through the compositor ends the program by itself, with success, and
// under the sanitizers with no error and no leak.
TEST(Lifetime, ClosingTheWindowEndsTheProgramCleanly) {
  SKIP_WITHOUT_SWAY();
  TSession session("", TSession::LeaksChecked);
  session.Click(25, 495, Left);
  session.Click(75, 475, Right);
  ASSERT_TRUE(session.WaitForPicture(GridPicture(TypicalLine), 10s))
      << session.Mismatch(GridPicture(TypicalLine));
  const TCommandResult closed = session.Sway().Message({"[title=\"Form1\"]", "kill"});
  ASSERT_TRUE(closed.Succeeded()) << closed.Describe();
  const std::optional<int> status = session.Program().Wait(30s);
  // Whether the window is gone tells a close never handled from an exit that hangs, and the
  // stacks tell where.
  ASSERT_TRUE(status) << "the program did not end when its window was closed; the window is "
                      << (session.Sway().FindWindow("Form1") ? "still shown" : "gone") << "\n"
                      << session.Program().ErrorOutput() << session.Sway().Log()
                      << Stacks(session.Program().Pid());
  const std::string output = session.Program().ErrorOutput();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status << "\n"
                                                               << output;
  EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
  EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

}  // namespace
