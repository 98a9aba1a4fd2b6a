#include "harness/Cases.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <random>
#include <set>

#include "harness/Constants.h"
#include "harness/GridPicture.h"
#include "harness/Picture.h"
#include "harness/PressModel.h"
#include "harness/Process.h"

namespace {

using PressButton::Left, PressButton::Middle, PressButton::Right;

using namespace std::chrono_literals;

// The window's place at a ratio: its corner at the edges of its logical place, its size the
// logical size scaled, rounded up to whole device pixels.
TScreenRect Scaled(const TScreenRect& Logical, double Ratio) {
  return {DeviceEdge(Logical.X, Ratio), DeviceEdge(Logical.Y, Ratio),
          DeviceEdge(Logical.Width, Ratio), DeviceEdge(Logical.Height, Ratio)};
}

void ClickTypicalLine(TSession& Session, unsigned SecondButton) {
  Session.Click(25, 495, Left);
  Session.Click(75, 475, SecondButton);
}

}  // namespace

testing::AssertionResult ShowsPicture(TSession& Session, const std::vector<std::uint32_t>& Picture,
                                      std::chrono::milliseconds Timeout) {
  if (Session.WaitForPicture(Picture, Timeout)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << Session.Mismatch(Picture) << Session.Log();
}

testing::AssertionResult ShowsPicture(TSession& Session, const TCellSet& Cells,
                                      std::chrono::milliseconds Timeout) {
  return ShowsPicture(Session, GridPicture(Cells), Timeout);
}

std::string ScriptName(const testing::TestParamInfo<TScript>& Info) { return Info.param.Name; }

void ExpectScriptShown(TSession& Session, const TScript& Script) {
  Session.Play(Script.Steps);
  Session.Click(MarkerX, MarkerY, Left);
  const std::vector<std::uint32_t> picture = GridPicture(MarkedWithMarker(Script));
  EXPECT_TRUE(ShowsPicture(Session, picture, 10s));
}

void ExpectLayout(TSession& Session) {
  TDriver& driver = Session.Driver();
  if (const std::optional<TScreenRect> frame = driver.Frame()) {
    EXPECT_EQ(*frame, Scaled(DesignedFrame, Session.Ratio()));
  }
  EXPECT_EQ(driver.Title(), Caption);
  const TScreenRect client = driver.ClientArea(), image = Session.ImageArea();
  EXPECT_EQ(image.X - client.X, ImageDeviceOrigin(Session.Ratio()));
  EXPECT_EQ(image.Y - client.Y, ImageDeviceOrigin(Session.Ratio()));
  // Every pixel of the client area outside the image is the face colour, and the image is the
  // grid's own picture right to its last row and column: no unpainted strip.
  EXPECT_EQ(Session.WrongClientPixels(GridPicture({})), 0)
      << "pixels of the client area not the empty grid on the face";
}

void ExpectCleanClose(TSession& Session) {
  TDriver& driver = Session.Driver();
  TProcess* program = driver.Program();
  ASSERT_NE(program, nullptr) << "the program has no process of its own to end";
  ASSERT_TRUE(driver.Close()) << "the window system has no way to close the window";
  const std::optional<int> status = program->Wait(30s);
  ASSERT_TRUE(status) << "the program did not end when its window was closed\n"
                      << Session.Log() << Stacks(program->Pid());
  const std::string output = program->ErrorOutput();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status) << "\n"
                                                               << output;
  for (const char* report : {"Sanitizer", "runtime error", "Unhandled"})
    EXPECT_EQ(output.find(report), std::string::npos) << output;
}

void ExpectTypicalLineThenCleanClose(TSession& Session) {
  ClickTypicalLine(Session, Right);
  ASSERT_TRUE(ShowsPicture(Session, TypicalLine, 10s));
  ExpectCleanClose(Session);
}

void ExpectCrispBlocks(TSession& Session) {
  if (const std::optional<TScreenRect> frame = Session.Driver().Frame()) {
    EXPECT_EQ(*frame, Scaled(DesignedFrame, Session.Ratio()));
  }
  ClickTypicalLine(Session, Left);
  const std::vector<std::uint32_t> picture = GridPicture(TypicalLine);
  ASSERT_TRUE(ShowsPicture(Session, picture, 10s));
  // Every device pixel, not just the middle of each block: at a ratio of 2, 20 x 20 blocks with
  // 2-pixel outlines.
  EXPECT_EQ(Session.WrongDevicePixels(picture), 0) << Session.Mismatch(picture);
}

void ExpectOnlyGridColoursAndFace(TSession& Session) {
  ClickTypicalLine(Session, Left);
  ASSERT_TRUE(ShowsPicture(Session, TypicalLine, 10s));
  const TRgbImage window = Session.Driver().Grab(Session.Driver().ClientArea());
  std::set<std::uint32_t> colours(window.Pixels.begin(), window.Pixels.end());
  colours.erase(window.At(0, 0));
  colours.erase(Black);
  colours.erase(White);
  EXPECT_TRUE(colours.empty()) << "ratio " << Session.Ratio() << ": " << colours.size()
                               << " other colours";
}

void ExpectStormCountsEveryPressOnce(TSession& Session) {
  std::mt19937 random(20261218);
  TPressModel model;
  TProcess* program = Session.Driver().Program();
  // What the program holds: as the window system tells it, or its process's resident memory.
  // AddressSanitizer keeps freed memory resident in its quarantine, so that figure says nothing
  // there; its leak check at the close looks at what the program leaves behind instead.
  const auto held = [&]() -> std::optional<long> {
    if (const std::optional<long> told = Session.Driver().MemoryKiB()) return told;
    if (program && !Session.Driver().Sanitized()) return ResidentKiB(program->Pid());
    return std::nullopt;
  };
  const auto storm = [&] {
    Session.Play(RandomPresses(random, 300, false, model));
    // The last press lands on a cell no other press touches, so seeing it proves the rest.
    Session.Click(495, 5, Left);
    model.Press(495, 5);
    return GridPicture(model.Marked());
  };
  // Every press is a repaint, and a Windows program repaints only once its queue is empty, so
  // a slow one shows nothing new until it has worked through the whole storm, which on a busy
  // machine can take minutes: the waits last while the program keeps working.
  const std::vector<std::uint32_t> first = storm();
  ASSERT_TRUE(Session.WaitWhileWorking(first, 10s)) << Session.Mismatch(first) << Session.Log();
  const std::optional<long> warm = held();
  for (int round = 0; round < 3; ++round) {
    const std::vector<std::uint32_t> picture = storm();
    ASSERT_TRUE(Session.WaitWhileWorking(picture, 10s))
        << "round " << round << "\n"
        << Session.Mismatch(picture) << Session.Log();
  }
  if (const std::optional<long> after = held(); warm && after) {
    EXPECT_GT(*warm, 0);
    EXPECT_LE(*after - *warm, 512)
        << "the program's memory grew from " << *warm << " KiB to " << *after << " KiB";
  }
  if (program) ExpectCleanClose(Session);
}

void ExpectRandomPressesCountOnce(TSession& Session) {
  const char* given = std::getenv("RASTERLINE_SEED");
  const auto seed = given && *given ? static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10))
                                    : std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  TPressModel model;
  Session.Play(RandomPresses(random, 60, true, model));
  // The last press lands on a cell no other press reaches, so seeing it proves the rest.
  Session.Click(495, 5, Left);
  model.Press(495, 5);
  const std::vector<std::uint32_t> picture = GridPicture(model.Marked());
  EXPECT_TRUE(ShowsPicture(Session, picture, 20s));
}

void ExpectPressesOnBordersLand(TSession& Session) {
  // Each place is pressed twice, which marks its cell alone: a press on the wrong side of a
  // border marks the neighbour instead, and the picture shows it.
  struct TPlace {
    int X, Y;
    bool Last;
  };
  std::vector<TPlace> places;
  // The last device pixel of one cell's rim and the first of the next, across and down, at the
  // grid's edges and in its middle.
  for (const int border : {10, 250, 490}) {
    places.push_back({border - 1, 255, true});
    places.push_back({border, 255, false});
    places.push_back({255, border - 1, true});
    places.push_back({255, border, false});
  }
  // The first device pixel of the bottom-left, bottom-right and top-right cells, and the last of
  // the top-left one, on the grid's one-pixel border.
  places.push_back({0, 490, false});
  places.push_back({490, 490, false});
  places.push_back({490, 0, false});
  places.push_back({9, 9, true});
  TCellSet expected;
  for (const TPlace& place : places) {
    const TScreenRect block = Session.ImagePixel(place.X, place.Y);
    ASSERT_GT(block.Width, 0) << "image pixel " << place.X << " has no device pixel";
    ASSERT_GT(block.Height, 0) << "image pixel " << place.Y << " has no device pixel";
    const TScreenPoint at =
        place.Last ? TScreenPoint{block.X + block.Width - 1, block.Y + block.Height - 1}
                   : TScreenPoint{block.X, block.Y};
    expected.insert({place.X / 10, 49 - place.Y / 10});
    for (int press = 0; press < 2; ++press) {
      Session.Driver().MoveTo(at);
      Session.Driver().Button(Right, true);
      Session.Driver().Button(Right, false);
    }
  }
  Session.Driver().Flush();
  EXPECT_TRUE(ShowsPicture(Session, expected, 10s));
}
