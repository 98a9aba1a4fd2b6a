// Where a window opens against its monitor's work area, with no window.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/Win32WorkArea.h"

namespace {

struct TRectCase {
  const char* Name;
  RECT Bounds, WorkArea, Fitted;
};

bool Same(const RECT& A, const RECT& B) {
  return A.left == B.left && A.top == B.top && A.right == B.right && A.bottom == B.bottom;
}

std::string Text(const RECT& R) {
  return "(" + std::to_string(R.left) + ", " + std::to_string(R.top) + ") - (" +
         std::to_string(R.right) + ", " + std::to_string(R.bottom) + ")";
}

TEST(Win32WorkArea, AWindowMovesUpAndLeftJustEnoughAndKeepsItsSize) {
  for (const TRectCase& c : {
           // The designed place at 96 dpi on any usual screen.
           TRectCase{"fits", {192, 112, 727, 671}, {0, 0, 1280, 984}, {192, 112, 727, 671}},
           TRectCase{"touches the far edges",
                     {192, 112, 727, 671},
                     {0, 0, 727, 671},
                     {192, 112, 727, 671}},
           // 175 % on 1920 x 1080 with a 40-pixel task bar below.
           TRectCase{"below the task bar",
                     {336, 196, 1273, 1175},
                     {0, 0, 1920, 1040},
                     {336, 61, 1273, 1040}},
           // 125 % on 1366 x 768, the task bar on top.
           TRectCase{
               "task bar on top", {240, 140, 909, 839}, {0, 48, 1366, 768}, {240, 69, 909, 768}},
           TRectCase{"past both far edges",
                     {1000, 500, 1937, 1479},
                     {0, 0, 1920, 1080},
                     {983, 101, 1920, 1080}},
           // Taller than the work area: the top stops at the work area's top, the bottom is cut.
           TRectCase{"taller than the area",
                     {240, 140, 909, 839},
                     {0, 30, 1366, 630},
                     {240, 30, 909, 729}},
           TRectCase{"larger than the area",
                     {336, 196, 1273, 1175},
                     {10, 20, 810, 620},
                     {10, 20, 947, 999}},
           // A monitor left of and above the primary one has negative coordinates.
           TRectCase{"monitor at negative coordinates",
                     {-1200, -700, -531, 1},
                     {-1366, -768, 0, -40},
                     {-1200, -741, -531, -40}},
           // A near edge already outside the area: the window is not moved down or right, nor
           // further up or left.
           TRectCase{"above the area already",
                     {192, 20, 727, 800},
                     {0, 40, 1366, 768},
                     {192, 20, 727, 800}},
           TRectCase{"left of the area already",
                     {-5, 112, 1500, 671},
                     {0, 0, 1366, 768},
                     {-5, 112, 1500, 671}},
       }) {
    const RECT fitted = FitToWorkArea(c.Bounds, c.WorkArea);
    EXPECT_TRUE(Same(fitted, c.Fitted)) << c.Name << ": " << Text(fitted);
    EXPECT_EQ(fitted.right - fitted.left, c.Bounds.right - c.Bounds.left) << c.Name;
    EXPECT_EQ(fitted.bottom - fitted.top, c.Bounds.bottom - c.Bounds.top) << c.Name;
  }
}

}  // namespace
