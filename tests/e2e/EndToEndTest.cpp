// The real program in a real X server: pointer events through XTest, pixels read back from the
// screen and compared with the picture the grid paints for the cells a case expects.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/e2e/Png.h"
#include "tests/e2e/Process.h"
#include "tests/e2e/ScreenImage.h"
#include "tests/e2e/Scripts.h"
#include "tests/e2e/XSession.h"
#include "tests/support/Cells.h"
#include "tests/support/GridPicture.h"

namespace {

using namespace std::chrono_literals;

// The program under its own X server, its window found and its grid painted.
class TSession {
 public:
  explicit TSession(double Scale = 1, int ScreenWidth = 1280, int ScreenHeight = 1024)
      : FScale(Scale), FServer(ScreenWidth, ScreenHeight), FClient(FServer.Display()) {
    TProcess::TEnvironment environment = IsolatedQtEnvironment(FServer.Display());
    if (Scale != 1) environment.push_back({"QT_SCALE_FACTOR", std::to_string(Scale)});
    FProgram = std::make_unique<TProcess>(std::vector<std::string>{RASTERLINE_BINARY}, environment);
    const std::optional<Window> window = FClient.WaitForWindow("Form1", 20s);
    if (!window) throw std::runtime_error("the window did not appear: " + FProgram->ErrorOutput());
    FWindow = *window;
    FFrame = FClient.Geometry(FWindow);
    FImage = TScreenImage(FClient, FFrame.X + static_cast<int>(16 * FScale),
                          FFrame.Y + static_cast<int>(16 * FScale), FScale);
    if (!WaitForPicture(GridPicture({}), 20s))
      throw std::runtime_error("the empty grid was not painted: " + FProgram->ErrorOutput());
  }

  TXClient& Client() { return FClient; }
  TProcess& Program() { return *FProgram; }
  Window Handle() const { return FWindow; }
  TScreenRect Frame() const { return FFrame; }
  TScreenImage& Image() { return FImage; }
  std::pair<int, int> ScreenPoint(int X, int Y) const { return FImage.ScreenPoint(X, Y); }
  TScreenRect ImageArea() const { return FImage.Area(); }
  bool WaitForPicture(const std::vector<std::uint32_t>& Expected,
                      std::chrono::milliseconds Timeout) {
    return FImage.WaitFor(Expected, Timeout);
  }
  void Click(int X, int Y, unsigned Button) { FImage.Click(X, Y, Button); }

 private:
  double FScale;
  TXvfb FServer;
  TXClient FClient;
  std::unique_ptr<TProcess> FProgram;
  Window FWindow = 0;
  TScreenRect FFrame;
  TScreenImage FImage{FClient, 0, 0, 1};
};

#define SKIP_WITHOUT_XVFB() \
  if (FindOnPath("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed"

class Scripted : public testing::TestWithParam<TScript> {};

TEST_P(Scripted, ShowsExactlyTheExpectedCells) {
  SKIP_WITHOUT_XVFB();
  TSession session;
  ExpectScriptShown(session.Client(), session.Image(), GetParam(),
                    [&] { return session.Program().ErrorOutput(); });
}

INSTANTIATE_TEST_SUITE_P(Scripts, Scripted, testing::ValuesIn(ScriptedCases()),
                         [](const testing::TestParamInfo<TScript>& p) { return p.param.Name; });

TEST(Layout, GeometryCaptionAndFace) {
  SKIP_WITHOUT_XVFB();
  TSession session;
  EXPECT_EQ(session.Frame(), (TScreenRect{192, 112, 535, 559}));
  EXPECT_EQ(session.Client().Title(session.Handle()), "Form1");
  const TScreenRect frame = session.Frame();
  const std::vector<std::uint32_t> window = session.Client().Grab(frame);
  const std::uint32_t face = window[0];
  EXPECT_NE(face, Black);
  EXPECT_NE(face, White);
  // Every pixel outside the image is the face colour, and the image's edge is the grid's own
  // outline right to its last row and column: no unpainted strip.
  int wrong = 0;
  for (int y = 0; y < frame.Height; ++y) {
    for (int x = 0; x < frame.Width; ++x) {
      const bool inImage = x >= 16 && x < 516 && y >= 16 && y < 516;
      const std::uint32_t pixel = window[static_cast<std::size_t>(y * frame.Width + x)];
      if (!inImage && pixel != face) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
  for (int i = 16; i < 516; ++i) {
    EXPECT_EQ(window[static_cast<std::size_t>(515 * frame.Width + i)], Black) << i;
    EXPECT_EQ(window[static_cast<std::size_t>(i * frame.Width + 515)], Black) << i;
  }
}

TEST(Layout, AShrunkWindowCutsTheImageOffAndStillMapsPresses) {
  SKIP_WITHOUT_XVFB();
  TSession session;
  session.Client().Resize(session.Handle(), 300, 200);
  session.Click(5, 5, Left);
  session.Click(35, 5, Left);
  const TScreenRect visible{192, 112, 300, 200};
  const std::vector<std::uint32_t> expected = GridPicture(Row(0, 3, 49));
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  bool shown = false;
  while (!shown && std::chrono::steady_clock::now() < deadline) {
    const std::vector<std::uint32_t> window = session.Client().Grab(visible);
    shown = true;
    for (int y = 16; y < 200 && shown; ++y)
      for (int x = 16; x < 300 && shown; ++x)
        shown = window[static_cast<std::size_t>(y * 300 + x)] ==
                expected[static_cast<std::size_t>((y - 16) * ImageSize + x - 16)];
    if (!shown) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(shown);
  EXPECT_EQ(session.Client().Geometry(session.Handle()), (TScreenRect{192, 112, 300, 200}));

  session.Client().Resize(session.Handle(), 535, 559);
  EXPECT_TRUE(session.WaitForPicture(expected, 10s));
}

// A left release that never reaches the window: while the left button holds the pointer over
// the image, another client takes the window off the screen, which ends the window's grab, and
// the button goes up while it is away. Back on the screen, a left press beside the image is not
// the image's, and the line begun before is ended by the next press over the image alone.
TEST(Capture, ALeftReleaseThatNeverArrivesLeavesNoCaptureBehind) {
  SKIP_WITHOUT_XVFB();
  TSession session;
  TXClient& client = session.Client();
  const auto [startX, startY] = session.ScreenPoint(405, 255);
  client.MoveTo(startX, startY);
  client.Button(Left, true);
  client.Sync();
  ASSERT_TRUE(session.WaitForPicture(GridPicture({{40, 24}}), 10s));
  client.Unmap(session.Handle());
  client.Button(Left, false);
  client.Map(session.Handle());
  ASSERT_TRUE(session.WaitForPicture(GridPicture({{40, 24}}), 10s));
  const auto [besideX, besideY] = session.ScreenPoint(-11, 100);
  client.MoveTo(besideX, besideY);
  client.Button(Left, true);
  client.Button(Left, false);
  session.Click(MarkerX, MarkerY, Left);
  const TScript script{"LeftReleaseLost", {}, {{40, 24}}, TPoint{40, 24}};
  EXPECT_TRUE(session.WaitForPicture(GridPicture(MarkedWithMarker(script)), 10s))
      << session.Program().ErrorOutput();
}

TEST(HighDpi, AtTwiceTheDensityEachCellIsACrispBlockAndPressesLand) {
  SKIP_WITHOUT_XVFB();
  TSession session(2, 1600, 1400);
  EXPECT_EQ(session.Frame(), (TScreenRect{384, 224, 1070, 1118}));
  session.Click(25, 495, Left);
  session.Click(75, 475, Left);
  const std::vector<std::uint32_t> expected = GridPicture(TypicalLine);
  ASSERT_TRUE(session.WaitForPicture(expected, 10s));
  // Every device pixel, not just the middle of each block: 20 x 20 blocks, 2-pixel outlines.
  EXPECT_EQ(session.Image().WrongDevicePixels(expected), 0);
}

TEST(HighDpi, AtFractionalDensitiesOnlyTheGridsColoursAndTheFaceAppear) {
  SKIP_WITHOUT_XVFB();
  for (double scale : {1.25, 1.5, 1.75}) {
    TSession session(scale, 1600, 1400);
    session.Click(25, 495, Left);
    session.Click(75, 475, Left);
    ASSERT_TRUE(session.WaitForPicture(GridPicture(TypicalLine), 10s)) << scale;
    const TScreenRect frame = session.Frame();
    const std::vector<std::uint32_t> window = session.Client().Grab(frame);
    const std::uint32_t face = window[0];
    std::set<std::uint32_t> colours(window.begin(), window.end());
    colours.erase(face);
    colours.erase(Black);
    colours.erase(White);
    EXPECT_TRUE(colours.empty()) << "scale " << scale << ": " << colours.size() << " other colours";
  }
}

TEST(NoDisplay, SaysSoInOneLineAndFails) {
  struct TCase {
    const char* Name;
    TProcess::TEnvironment Environment;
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
    EXPECT_TRUE(WIFEXITED(*status)) << c.Name << ": ended by signal " << WTERMSIG(*status);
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

// Checks that the program ends by itself with success when its window is closed, and that it
// reported nothing on the way: under the sanitizers, no error and no leak.
void ExpectCleanClose(TSession& Session) {
  Session.Client().Close(Session.Handle());
  const std::optional<int> status = Session.Program().Wait(30s);
  ASSERT_TRUE(status) << "the program did not end when its window was closed";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status << "\n"
                                                               << Session.Program().ErrorOutput();
  const std::string output = Session.Program().ErrorOutput();
  EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
  EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

TEST(Lifetime, ClosingTheWindowEndsTheProgramCleanly) {
  SKIP_WITHOUT_XVFB();
  TSession session;
  session.Click(25, 495, Left);
  session.Click(75, 475, Right);
  ASSERT_TRUE(session.WaitForPicture(GridPicture(TypicalLine), 10s));
  ExpectCleanClose(session);
}

// Hundreds of presses as fast as the X server takes them, double-clicks among them: the picture
// afterwards is exactly the one the two-press rule gives for every press counted once, and the
// program's resident memory does not grow from one storm to the next.
TEST(Storm, EveryPressCountsOnceAndMemoryStaysFlat) {
  SKIP_WITHOUT_XVFB();
  TSession session;
  TPressStorm storm(session.Client(), session.Image());
  ASSERT_TRUE(session.WaitForPicture(storm.Run(), 60s)) << session.Program().ErrorOutput();
  const long warm = ResidentKiB(session.Program().Pid());
  for (int round = 0; round < 3; ++round)
    ASSERT_TRUE(session.WaitForPicture(storm.Run(), 60s)) << "round " << round;
  const long after = ResidentKiB(session.Program().Pid());
#ifndef RASTERLINE_SANITIZED
  EXPECT_LE(after - warm, 512) << "resident memory grew from " << warm << " KiB to " << after
                               << " KiB";
#else
  // AddressSanitizer keeps freed memory resident in its quarantine, so the figure says nothing
  // here; LeakSanitizer checks what the program leaves behind when it closes instead.
  (void)after;
  (void)warm;
#endif
  ExpectCleanClose(session);
}

// With RASTERLINE_SCREENSHOT set to a path, saves the window after the typical line there.
TEST(Screenshot, TheWindowAfterTheTypicalLine) {
  SKIP_WITHOUT_XVFB();
  const char* path = std::getenv("RASTERLINE_SCREENSHOT");
  if (!path || !*path) GTEST_SKIP() << "RASTERLINE_SCREENSHOT is not set";
  TSession session;
  session.Click(25, 495, Left);
  session.Click(75, 475, Left);
  ASSERT_TRUE(session.WaitForPicture(GridPicture(TypicalLine), 10s));
  const TScreenRect frame = session.Frame();
  WritePng(path, frame.Width, frame.Height, session.Client().Grab(frame));
}

}  // namespace
