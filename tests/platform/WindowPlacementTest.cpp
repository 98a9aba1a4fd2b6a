// Where a form's window goes on its screen, and the ratio it works at, with no window.
#include <gtest/gtest.h>

#include <string>

#include "platform/WindowPlacement.h"

namespace {

constexpr TRect Designed{192, 112, 192 + 535, 112 + 559};

std::string Text(const TRect& R) {
  return "(" + std::to_string(R.Left) + ", " + std::to_string(R.Top) + ") - (" +
         std::to_string(R.Right) + ", " + std::to_string(R.Bottom) + ")";
}

TEST(MoveIntoArea, MovesUpAndLeftJustEnoughAndKeepsTheSize) {
  struct Case {
    const char* Name;
    TRect Outer, Area, Moved;
  };
  for (const Case& c : {
           Case{"fits", {192, 112, 727, 671}, {0, 0, 1280, 984}, {192, 112, 727, 671}},
           Case{"touches the far edges",
                {192, 112, 727, 671},
                {0, 0, 727, 671},
                {192, 112, 727, 671}},
           // 175 % on 1920 x 1080 with a 40-pixel task bar below.
           Case{"below the task bar",
                {336, 196, 1273, 1175},
                {0, 0, 1920, 1040},
                {336, 61, 1273, 1040}},
           Case{"task bar on top", {240, 140, 909, 839}, {0, 48, 1366, 768}, {240, 69, 909, 768}},
           Case{"past both far edges",
                {1000, 500, 1937, 1479},
                {0, 0, 1920, 1080},
                {983, 101, 1920, 1080}},
           // Taller than the area: the top stops at the area's top, the bottom is cut.
           Case{"taller than the area",
                {240, 140, 909, 839},
                {0, 30, 1366, 630},
                {240, 30, 909, 729}},
           Case{"larger than the area",
                {336, 196, 1273, 1175},
                {10, 20, 810, 620},
                {10, 20, 947, 999}},
           Case{"monitor at negative coordinates",
                {-1200, -700, -531, 1},
                {-1366, -768, 0, -40},
                {-1200, -741, -531, -40}},
           // A near edge already outside the area: not moved down or right, nor further.
           Case{"above the area already",
                {192, 20, 727, 800},
                {0, 40, 1366, 768},
                {192, 20, 727, 800}},
           Case{"left of the area already",
                {-5, 112, 1500, 671},
                {0, 0, 1366, 768},
                {-5, 112, 1500, 671}},
       })
    EXPECT_EQ(MoveIntoArea(c.Outer, c.Area), c.Moved)
        << c.Name << ": " << Text(MoveIntoArea(c.Outer, c.Area));
}

TEST(WindowPlacement, WhereTheWindowFitsNothingChanges) {
  // 96 dpi on 1024 x 768, in device pixels with a frame.
  const TScreenFacts screen{1, TRect{0, 0, 1024, 768}, {8, 31, 8, 8}};
  const double screenUnits = 1;
  EXPECT_EQ(WorkingRatio(Designed, screen, screenUnits), 1);
  const TWindowPlacement placement = PlaceWindow(Designed, screen, screenUnits, 1);
  EXPECT_EQ(placement.Outer, Designed);
  EXPECT_EQ(placement.ClientWidth, 535 - 16);
  EXPECT_EQ(placement.ClientHeight, 559 - 39);
  // At a whole ratio, the bounds scaled; with no work area told, the screen's ratio.
  const TScreenFacts twice{2, std::nullopt, {16, 62, 16, 16}};
  const double twiceUnits = 1;
  EXPECT_EQ(WorkingRatio(Designed, twice, twiceUnits), 2);
  EXPECT_EQ(PlaceWindow(Designed, twice, twiceUnits, 2).Outer,
            (TRect{384, 224, 384 + 1070, 224 + 1118}));
}

TEST(WindowPlacement, AWindowInLogicalUnitsKeepsItsDesignedSize) {
  // Qt at 1.75 on 1920 x 1080: its units are logical, its screen 1097 x 617 of them. The
  // window fits once moved up.
  const TScreenFacts screen{1.75, TRect{0, 0, 1097, 617}, {1, 20, 1, 1}};
  const double screenUnits = 1.75;
  EXPECT_EQ(WorkingRatio(Designed, screen, screenUnits), 1.75);
  const TWindowPlacement placement = PlaceWindow(Designed, screen, screenUnits, 1.75);
  EXPECT_EQ(placement.Outer, (TRect{192, 617 - 559, 192 + 535, 617}));
  EXPECT_EQ(placement.ClientWidth, 533);
  EXPECT_EQ(placement.ClientHeight, 538);
}

TEST(WindowPlacement, AWindowTooLargeForTheScreenWorksAtTheLargestRatioThatFits) {
  // 144 dpi on 1366 x 768 with a 40-pixel task bar: the window would be 803 x 839.
  const TScreenFacts screen{1.5, TRect{0, 0, 1366, 728}, {12, 46, 12, 12}};
  const double screenUnits = 1;
  const double ratio = WorkingRatio(Designed, screen, screenUnits);
  // The client area's designed height, 559 less the frame taken at 144 dpi, fills what the
  // work area leaves beside the frame.
  EXPECT_NEAR(ratio, (728 - 58) / (559 - 58 / 1.5), 1e-9);
  const TWindowPlacement placement = PlaceWindow(Designed, screen, screenUnits, ratio);
  EXPECT_EQ(placement.ClientHeight, 728 - 58);
  EXPECT_EQ(placement.Outer.Top, 0);
  EXPECT_EQ(placement.Outer.Bottom, 728);
  EXPECT_LE(placement.Outer.Right, 1366);
}

TEST(WindowPlacement, APageFitsTheFormToItsViewport) {
  // A phone's 390 x 844 CSS pixels at 3 device pixels each: the form is 535 wide.
  const TScreenFacts phone{3, TRect{0, 0, 390, 844}, {}};
  const double phoneUnits = 3;
  EXPECT_NEAR(WorkingRatio(Designed, phone, phoneUnits), 3 * 390.0 / 535, 1e-9);
  // Landscape, 844 x 390: the height decides.
  const TScreenFacts landscape{3, TRect{0, 0, 844, 390}, {}};
  const double landscapeUnits = 3;
  EXPECT_NEAR(WorkingRatio(Designed, landscape, landscapeUnits), 3 * 390.0 / 559, 1e-9);
  // A large window shows the form at the screen's ratio.
  const TScreenFacts desktop{1, TRect{0, 0, 800, 600}, {}};
  const double desktopUnits = 1;
  EXPECT_EQ(WorkingRatio(Designed, desktop, desktopUnits), 1);
}

TEST(WindowPlacement, TheRatioIsTheLargestAtWhichTheWindowFits) {
  for (const double ratio : {1.0, 1.25, 1.5, 1.75, 2.0, 3.0})
    for (const TRect area : {TRect{0, 0, 1366, 728}, TRect{0, 40, 1024, 600}, TRect{0, 0, 640, 480},
                             TRect{0, 0, 1920, 1040}}) {
      const TScreenFacts screen{ratio, area, {8, 31, 8, 8}};
      const double screenUnits = 1;
      const double working = WorkingRatio(Designed, screen, screenUnits);
      const TRect outer = PlaceWindow(Designed, screen, screenUnits, working).Outer;
      EXPECT_LE(working, ratio);
      EXPECT_EQ(Intersect(outer, area), outer)
          << ratio << " in " << Text(area) << ": " << Text(outer);
      if (working < ratio) {
        const TRect larger = PlaceWindow(Designed, screen, screenUnits, working * 1.001).Outer;
        EXPECT_NE(Intersect(larger, area), larger) << ratio << " in " << Text(area);
      }
    }
}

}  // namespace
