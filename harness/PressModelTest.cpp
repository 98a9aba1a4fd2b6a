// The tests' own model of the walk and of the two presses, checked against the worked examples
// before any suite grades the program with it.
#include <gtest/gtest.h>

#include "harness/GridPicture.h"
#include "harness/PressModel.h"
#include "harness/WalkExamples.h"
#include "tests/support/Printers.h"

namespace {

TEST(ModelWalk, MarksTheWorkedExamplesInOrderWhicheverEndComesFirst) {
  for (const TWalkExample& e : WalkExamples()) {
    EXPECT_EQ(ModelWalk(e.From, e.To), e.Cells) << e.From.X << "," << e.From.Y;
    EXPECT_EQ(ModelWalk(e.To, e.From), e.Cells) << e.To.X << "," << e.To.Y;
  }
  std::vector<TPoint> diagonal;
  for (std::int32_t i = 1; i <= 48; ++i) diagonal.push_back({i, i});
  EXPECT_EQ(ModelWalk({0, 0}, {49, 49}), diagonal);
}

TEST(PressModel, TheTypicalLineAndAPressOffTheGrid) {
  TPressModel model;
  model.Press(25, 495);
  model.Press(75, 475);
  EXPECT_EQ(model.Marked(), (TCellSet{{2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 2}, {7, 2}}));
  // A line from (40, 24) to (60, 24) marks its cells on the grid and none past its edge.
  TPressModel off;
  off.PressCell({40, 24});
  off.PressCell({60, 24});
  TCellSet run;
  for (std::int32_t x = 40; x < 50; ++x) run.insert({x, 24});
  EXPECT_EQ(off.Marked(), run);
}

TEST(GridPicture, FollowsTheCorrespondenceOfCellsAndPixels) {
  const std::vector<std::uint32_t> picture = GridPicture({{0, 0}, {49, 49}});
  const auto at = [&](int X, int Y) { return picture[static_cast<std::size_t>(Y * 500 + X)]; };
  // Cell (0, 0) is the bottom-left square, cell (49, 49) the top-right one; rims are black.
  EXPECT_EQ(at(5, 495), 0x000000u);
  EXPECT_EQ(at(495, 5), 0x000000u);
  EXPECT_EQ(at(15, 495), 0xFFFFFFu);
  EXPECT_EQ(at(5, 485), 0xFFFFFFu);
  EXPECT_EQ(at(10, 495), 0x000000u);
  EXPECT_EQ(at(19, 495), 0x000000u);
  EXPECT_EQ(at(11, 491), 0xFFFFFFu);
}

}  // namespace
