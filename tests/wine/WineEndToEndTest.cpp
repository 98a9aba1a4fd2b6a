// The Windows program under Wine in a real X server: pointer and key events through XTest,
// pixels read back from the screen and compared with the picture the grid paints for the cells
// a case expects. Each case has its own Xvfb and its own copy of the run's Wine prefix, so its
// own Wine server: the cases share nothing and run in parallel.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/Png.h"
#include "tests/e2e/Process.h"
#include "tests/e2e/ScreenImage.h"
#include "tests/e2e/Scripts.h"
#include "tests/e2e/XSession.h"
#include "tests/wine/WinePrefix.h"

namespace {

using namespace std::chrono_literals;

// The program under test, the helper that reports Wine's client area and the prefix to copy:
// the 64-bit build's, or where RASTERLINE_WINE_ARCH is win32, as in the 32-bit program's run,
// the 32-bit build's, helper and prefix.
bool ThirtyTwoBit() {
  const char* arch = std::getenv("RASTERLINE_WINE_ARCH");
  return arch && std::string(arch) == "win32";
}
const std::string WindowsExe =
    ThirtyTwoBit() ? RASTERLINE_WINDOWS_EXE_I686 : RASTERLINE_WINDOWS_EXE;
const std::string ClientAreaExe =
    ThirtyTwoBit() ? RASTERLINE_CLIENT_AREA32_EXE : RASTERLINE_CLIENT_AREA_EXE;
const std::string WineTemplate =
    ThirtyTwoBit() ? RASTERLINE_WINE_TEMPLATE32 : RASTERLINE_WINE_TEMPLATE;

// The program in a copy of the run's prefix under its own X server, its window found and the
// empty grid painted. Where the image lies is read from the screen, not from frame metrics; a
// window that does not show all of its image on the screen is looked at by its frame alone.
class TWineSession {
 public:
  enum TLook { ImageShown, FrameOnly };

  explicit TWineSession(int Dpi = 96, int ScreenWidth = 1280, int ScreenHeight = 1024,
                        TLook Look = ImageShown)
      : FServer(ScreenWidth, ScreenHeight),
        FPrefix(TWinePrefix::CopyOf(WineTemplate)),
        FClient(FServer.Display()) {
    if (Dpi != 96) {
      FPrefix->SetUserValue("Control Panel\\Desktop", "LogPixels", "REG_DWORD", std::to_string(Dpi),
                            FServer.Display());
      // The dpi is read when Wine's desktop starts: the next server starts with the new value.
      FPrefix->StopServer();
    }
    FPrefix->StartServer(FServer.Display());
    FProgram = FPrefix->Start({WindowsExe}, FServer.Display());
    const std::optional<Window> window = FClient.WaitForWindow("Form1", 30s);
    if (!window) throw std::runtime_error("the window did not appear: " + FProgram->ErrorOutput());
    FWindow = *window;
    FFrame = FClient.Geometry(FWindow);
    if (Look == FrameOnly) return;
    const double scale = Dpi / 96.0;
    const std::vector<std::uint32_t> empty = GridPicture({});
    const auto find = [&] {
      if (Dpi % 96 == 0) return FindPicture(FClient, FFrame, empty, Dpi / 96);
      return FindSampledPicture(FClient, FFrame, empty, scale);
    };
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    std::optional<std::pair<int, int>> image;
    while (!(image = find()) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(20ms);
    if (!image)
      throw std::runtime_error("the empty grid was not painted: " + FProgram->ErrorOutput());
    FImage = TScreenImage(FClient, image->first, image->second, scale);
  }

  TXClient& Client() { return FClient; }
  TProcess& Program() { return *FProgram; }
  const TWinePrefix& Prefix() const { return *FPrefix; }
  const std::string& DisplayName() const { return FServer.Display(); }
  Window Handle() const { return FWindow; }
  TScreenRect Frame() const { return FFrame; }
  TScreenImage& Image() { return FImage; }
  std::function<std::string()> ErrorOutput() {
    return [this] { return FProgram->ErrorOutput(); };
  }

 private:
  // Declared in the order they are needed: the program goes first, then the Wine server, and
  // the X server they both talk to last.
  TXvfb FServer;
  std::unique_ptr<TWinePrefix> FPrefix;
  TXClient FClient;
  std::unique_ptr<TProcess> FProgram;
  Window FWindow = 0;
  TScreenRect FFrame;
  TScreenImage FImage{FClient, 0, 0, 1};
};

// Windows' own handling of a bare Alt tap puts a window with no menu bar into menu mode, and the
// next press would then only leave it; every press must still count.
std::vector<TScript> AltCases() {
  return {
      TScript{"AltRightThenPlainMiddle",
              Join({Holding("Alt_L", Click(Right, 25, 495)), Click(Middle, 75, 475)}), TypicalLine,
              std::nullopt},
      TScript{"AltMiddleThenPlainLeft",
              Join({Holding("Alt_L", Click(Middle, 25, 495)), Click(Left, 75, 475)}), TypicalLine,
              std::nullopt},
  };
}

std::vector<TScript> AllScripts() {
  std::vector<TScript> all = ScriptedCases();
  for (TScript& script : AltCases()) all.push_back(std::move(script));
  return all;
}

class WineScripted : public testing::TestWithParam<TScript> {};

TEST_P(WineScripted, ShowsExactlyTheExpectedCells) {
  TWineSession session;
  ExpectScriptShown(session.Client(), session.Image(), GetParam(), session.ErrorOutput());
}

INSTANTIATE_TEST_SUITE_P(Scripts, WineScripted, testing::ValuesIn(AllScripts()),
                         [](const testing::TestParamInfo<TScript>& p) { return p.param.Name; });

// Where Wine puts the client area of a window made as the form is made, and its face colour.
struct TClientArea {
  TScreenRect Area;
  std::uint32_t Face;
};

TClientArea ClientAreaOf(const TWineSession& Session) {
  std::istringstream line(Session.Prefix().Run({ClientAreaExe}, Session.DisplayName()));
  std::string word, face;
  TClientArea client{};
  while (line >> word && word != "client") {
  }
  line >> client.Area.X >> client.Area.Y >> client.Area.Width >> client.Area.Height >> word >> face;
  if (!line || word != "face") throw std::runtime_error("client_area.exe printed no area");
  client.Face = static_cast<std::uint32_t>(std::stoul(face, nullptr, 16));
  return client;
}

TEST(WineLayout, GeometryCaptionImagePlaceAndFace) {
  TWineSession session;
  EXPECT_EQ(session.Frame(), (TScreenRect{192, 112, 535, 559}));
  EXPECT_EQ(session.Client().Title(session.Handle()), "Form1");
  const TClientArea client = ClientAreaOf(session);
  const TScreenRect image = session.Image().Area();
  EXPECT_EQ(image.X - client.Area.X, 16);
  EXPECT_EQ(image.Y - client.Area.Y, 16);
  EXPECT_NE(client.Face, Black);
  EXPECT_NE(client.Face, White);
  // Every pixel of the client area outside the image is the face colour, and the image's edge
  // is the grid's own outline right to its last row and column: no unpainted strip.
  const std::vector<std::uint32_t> pixels = session.Client().Grab(client.Area);
  int wrong = 0;
  for (int y = 0; y < client.Area.Height; ++y)
    for (int x = 0; x < client.Area.Width; ++x) {
      const bool inImage = x >= 16 && x < 516 && y >= 16 && y < 516;
      if (!inImage && pixels[static_cast<std::size_t>(y * client.Area.Width + x)] != client.Face)
        ++wrong;
    }
  EXPECT_EQ(wrong, 0) << "pixels of the client area around the image not in the face colour";
  for (int i = 16; i < 516; ++i) {
    EXPECT_EQ(pixels[static_cast<std::size_t>(515 * client.Area.Width + i)], Black) << i;
    EXPECT_EQ(pixels[static_cast<std::size_t>(i * client.Area.Width + 515)], Black) << i;
  }
}

TEST(WineHighDpi, At192DpiEachCellIsACrispBlockAndPressesLand) {
  TWineSession session(192, 1600, 1400);
  EXPECT_EQ(session.Frame(), (TScreenRect{384, 224, 1070, 1118}));
  session.Image().Click(25, 495, Left);
  session.Image().Click(75, 475, Left);
  const std::vector<std::uint32_t> expected = GridPicture(TypicalLine);
  ASSERT_TRUE(session.Image().WaitFor(expected, 10s)) << session.Program().ErrorOutput();
  // Every device pixel, not just the middle of each block: 20 x 20 blocks, 2-pixel outlines.
  EXPECT_EQ(session.Image().WrongDevicePixels(expected), 0);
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
  TWineSession session(c.Dpi, c.ScreenWidth, c.ScreenHeight);
  EXPECT_EQ(session.Frame(), c.Frame);
  const TScreenRect image = session.Image().Area();
  EXPECT_LE(image.Y + image.Height, c.ScreenHeight);
  session.Image().Click(25, 495, Left);
  session.Image().Click(475, 495, Right);
  const std::vector<std::uint32_t> expected = GridPicture(Row(2, 47, 0));
  EXPECT_TRUE(session.Image().WaitFor(expected, 10s)) << session.Program().ErrorOutput();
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
// its largest tracking size, the screen and the frame, when it is made.
TEST(WineWorkAreaTooSmall, TheWindowStopsAtTheTopLeftCorner) {
  TWineSession session(120, 1024, 600, TWineSession::FrameOnly);
  EXPECT_EQ(session.Frame().X, 240);
  EXPECT_EQ(session.Frame().Y, 0);
  EXPECT_EQ(session.Frame().Width, 669);
}

// Checks that the program ends by itself with status 0 when its window is closed.
void ExpectCleanClose(TWineSession& Session) {
  Session.Client().Close(Session.Handle());
  const std::optional<int> status = Session.Program().Wait(30s);
  ASSERT_TRUE(status) << "the program did not end when its window was closed";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status << "\n"
                                                               << Session.Program().ErrorOutput();
  EXPECT_EQ(Session.Program().ErrorOutput().find("Unhandled"), std::string::npos)
      << Session.Program().ErrorOutput();
}

TEST(WineLifetime, ClosingTheWindowEndsTheProgramWithStatusZero) {
  TWineSession session;
  session.Image().Click(25, 495, Left);
  session.Image().Click(75, 475, Right);
  ASSERT_TRUE(session.Image().WaitFor(GridPicture(TypicalLine), 10s));
  ExpectCleanClose(session);
}

// Every press is a repaint, and a Windows program repaints only once its queue is empty, so a
// slow one shows nothing new until it has worked through the whole storm, which on a busy
// machine can take minutes. The waits last while the program keeps using processor time, and
// only a program that stops short of the expected image fails.
TEST(WineStorm, EveryPressCountsOnceAndMemoryStaysFlat) {
  TWineSession session;
  TPressStorm storm(session.Client(), session.Image());
  const auto working = [&] { return ProcessorTicks(session.Program().Pid()); };
  ASSERT_TRUE(session.Image().WaitWhileWorking(storm.Run(), 10s, working))
      << session.Program().ErrorOutput();
  // The process that runs the program: Wine's loader turns into it, keeping its process id.
  const long warm = ResidentKiB(session.Program().Pid());
  for (int round = 0; round < 3; ++round)
    ASSERT_TRUE(session.Image().WaitWhileWorking(storm.Run(), 10s, working)) << "round " << round;
  const long after = ResidentKiB(session.Program().Pid());
  EXPECT_GT(warm, 0);
  EXPECT_LE(after - warm, 512) << "resident memory grew from " << warm << " KiB to " << after
                               << " KiB";
  ExpectCleanClose(session);
}

// With RASTERLINE_SCREENSHOT set to a path, saves the window after the typical line there.
TEST(WineScreenshot, TheWindowAfterTheTypicalLine) {
  const char* path = std::getenv("RASTERLINE_SCREENSHOT");
  if (!path || !*path) GTEST_SKIP() << "RASTERLINE_SCREENSHOT is not set";
  TWineSession session;
  session.Image().Click(25, 495, Left);
  session.Image().Click(75, 475, Left);
  ASSERT_TRUE(session.Image().WaitFor(GridPicture(TypicalLine), 10s));
  const TScreenRect frame = session.Frame();
  WritePng(path, frame.Width, frame.Height, session.Client().Grab(frame));
}

}  // namespace
