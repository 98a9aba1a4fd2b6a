#include "harness/LiveCases.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <sstream>
#include <string>
#include <utility>

#include "harness/Cases.h"
#include "harness/Constants.h"
#include "harness/GridPicture.h"
#include "harness/Picture.h"
#include "harness/PressModel.h"
#include "harness/Process.h"
#include "harness/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using PressButton::Left, PressButton::Right;

// The face around the image, and the image where the client area has room for it.
void ExpectImageOnTheFace(TSession& Session, const TCellSet& Cells, const char* When) {
  const std::vector<std::uint32_t> picture = GridPicture(Cells);
  ASSERT_TRUE(Session.Follow(picture))
      << When << ": " << Session.Mismatch(picture) << Session.Log();
  const TScreenRect client = Session.Driver().ClientArea(), image = Session.ImageArea();
  EXPECT_EQ(image.X - client.X, ImageDeviceOrigin(Session.Ratio())) << When;
  EXPECT_EQ(image.Y - client.Y, ImageDeviceOrigin(Session.Ratio())) << When;
  EXPECT_EQ(Session.WrongClientPixels(picture), 0) << When << ": pixels of the client area not "
                                                   << "the grid on the face";
}

// Two presses on the image pixel (X, Y), after the typical line: its cell is marked beside it.
void ExpectACellMarkedBesideTheLine(TSession& Session, int X, int Y) {
  Session.Click(X, Y, Left);
  Session.Click(X, Y, Left);
  TCellSet cells = TypicalLine;
  cells.insert({X / 10, 49 - Y / 10});
  EXPECT_TRUE(ShowsPicture(Session, cells, 10s));
}

}  // namespace

void ExpectMaximizeAndRestoreHold(TSession& Session) {
  TDriver& driver = Session.Driver();
  const TScreenRect before = driver.ClientArea();
  Session.Click(25, 495, Left);
  ASSERT_TRUE(driver.Maximize());
  const TScreenRect maximized = driver.ClientArea();
  EXPECT_GT(maximized.Width * maximized.Height, before.Width * before.Height);
  ExpectImageOnTheFace(Session, {{2, 0}}, "maximized");
  Session.Click(75, 475, Right);
  ASSERT_TRUE(ShowsPicture(Session, TypicalLine, 10s));
  ASSERT_TRUE(driver.Restore());
  EXPECT_EQ(driver.ClientArea().Width, before.Width);
  EXPECT_EQ(driver.ClientArea().Height, before.Height);
  ExpectImageOnTheFace(Session, TypicalLine, "restored");
  ExpectACellMarkedBesideTheLine(Session, 5, 5);
}

void ExpectResizesHold(TSession& Session) {
  TDriver& driver = Session.Driver();
  const int side = ImageSide(Session.Ratio()), origin = ImageDeviceOrigin(Session.Ratio());
  // Larger than the design, with room for the face around the image.
  ASSERT_TRUE(driver.ResizeClient(origin + side + 200, origin + side + 120));
  ExpectImageOnTheFace(Session, {}, "larger");
  TPressModel model;
  for (const auto& [x, y] : {std::pair{495, 5}, std::pair{495, 5}}) {
    Session.Click(x, y, Left);
    model.Press(x, y);
  }
  ASSERT_TRUE(ShowsPicture(Session, model.Marked(), 10s));
  // Smaller than the image: cut off, and what shows still takes presses.
  ASSERT_TRUE(driver.ResizeClient(origin + side / 2, origin + side / 3));
  const TScreenRect client = driver.ClientArea();
  EXPECT_LT(client.Width, origin + side);
  Session.Click(5, 5, Left);
  Session.Click(95, 105, Right);
  model.Press(5, 5);
  model.Press(95, 105);
  const TCellSet cells = model.Marked();
  // Only the part the client area shows can be compared; the presses' marks lie inside it.
  const std::vector<std::uint32_t> picture = GridPicture(cells);
  EXPECT_TRUE(WaitUntil([&] { return Session.WrongClientPixels(picture) == 0; }, 10s))
      << Session.WrongClientPixels(picture) << " pixels of the client area are wrong";
  // Back to the design: the whole image again.
  ASSERT_TRUE(driver.ResizeClient(DeviceEdge(DesignedFrame.Width, Session.Ratio()),
                                  DeviceEdge(DesignedFrame.Height, Session.Ratio())));
  ExpectImageOnTheFace(Session, cells, "the design's size");
}

void ExpectMoveToRatioHolds(TSession& Session, double Ratio) {
  TDriver& driver = Session.Driver();
  const double start = driver.Ratio();
  Session.Click(25, 495, Left);
  ASSERT_TRUE(driver.MoveToRatio(Ratio)) << "to " << Ratio;
  EXPECT_EQ(driver.Ratio(), Ratio);
  ExpectImageOnTheFace(Session, {{2, 0}}, "on the other screen");
  if (driver.ExactPixels()) {
    EXPECT_EQ(Session.WrongDevicePixels(GridPicture({{2, 0}})), 0);
  }
  Session.Click(75, 475, Right);
  ASSERT_TRUE(ShowsPicture(Session, TypicalLine, 10s));
  ASSERT_TRUE(driver.MoveToRatio(start)) << "back to " << start;
  ExpectImageOnTheFace(Session, TypicalLine, "back on the first screen");
  ExpectACellMarkedBesideTheLine(Session, 495, 5);
}

void ExpectLostDisplayEndsWithOneLine(TSession& Session) {
  TDriver& driver = Session.Driver();
  TProcess* program = driver.Program();
  ASSERT_NE(program, nullptr) << "the program has no process of its own";
  Session.Click(25, 495, Left);
  ASSERT_TRUE(ShowsPicture(Session, TCellSet{{2, 0}}, 10s));
  ASSERT_TRUE(driver.LoseDisplay());
  const std::optional<int> status = program->Wait(30s);
  ASSERT_TRUE(status) << "the program did not end when its display went away\n"
                      << Stacks(program->Pid());
  const std::string output = program->ErrorOutput();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << DescribeStatus(*status) << "\n"
                                                               << output;
  int own = 0;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("rasterline:")) ++own;
  EXPECT_EQ(own, 1) << output;
  for (const char* report : {"Sanitizer", "runtime error"})
    EXPECT_EQ(output.find(report), std::string::npos) << output;
}
