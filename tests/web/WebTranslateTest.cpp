// The web backend's translations of what browser events carry into the library's terms, with
// no page.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "platform/web/WebTranslate.h"
#include "tests/support/Printers.h"

namespace {

TEST(WebTranslate, EachButtonNumberNamesItsButton) {
  struct Case {
    int Button;
    std::optional<TMouseButton> Expected;
  };
  for (const Case& c : {
           Case{0, mbLeft},
           Case{1, mbMiddle},
           Case{2, mbRight},
           // Back, forward and a pen's eraser have no place in the library.
           Case{3, std::nullopt},
           Case{4, std::nullopt},
           Case{5, std::nullopt},
           // A pointermove that changed no button.
           Case{-1, std::nullopt},
       })
    EXPECT_EQ(ToMouseButton(c.Button), c.Expected) << "button " << c.Button;
}

TEST(WebTranslate, ShiftStateCarriesModifiersAndTheButtonsBits) {
  struct Case {
    int Buttons;
    bool Shift, Ctrl, Alt;
    TShiftState Expected;
  };
  for (const Case& c : {
           Case{0, false, false, false, {}},
           Case{1, false, false, false, {ssLeft}},
           // The buttons bits are not in the order of the button numbers: 2 is the secondary.
           Case{2, false, false, false, {ssRight}},
           Case{4, false, false, false, {ssMiddle}},
           Case{3, true, false, false, {ssShift, ssLeft, ssRight}},
           Case{5, false, true, false, {ssCtrl, ssLeft, ssMiddle}},
           Case{0, false, false, true, {ssAlt}},
           Case{7, true, true, true, {ssShift, ssCtrl, ssAlt, ssLeft, ssRight, ssMiddle}},
           // Back and forward are held without showing.
           Case{8 | 16, false, false, false, {}},
       })
    EXPECT_EQ(ToShiftState(c.Buttons, c.Shift, c.Ctrl, c.Alt), c.Expected)
        << "buttons " << c.Buttons << " shift " << c.Shift << " ctrl " << c.Ctrl << " alt "
        << c.Alt;
}

TEST(WebTranslate, EverySecondQuickPressIsADoubleClick) {
  struct Case {
    int Clicks;
    bool Double;
  };
  // Chromium gives 0 for a press whose count it does not keep.
  for (const Case& c : {Case{0, false}, Case{1, false}, Case{2, true}, Case{3, false},
                        Case{4, true}, Case{5, false}})
    EXPECT_EQ(IsDoubleClick(c.Clicks), c.Double) << "clicks " << c.Clicks;
}

TEST(WebTranslate, LogicalEdgesRoundUpToDevicePixels) {
  struct Case {
    std::int32_t Logical;
    double Ratio;
    std::int32_t Device;
  };
  for (const Case& c : {
           Case{0, 1, 0},
           Case{516, 1, 516},
           Case{-84, 1, -84},
           Case{16, 2, 32},
           Case{16, 1.25, 20},
           Case{1, 1.25, 2},
           Case{3, 1.5, 5},
           Case{-1, 1.5, -1},
           Case{516, 1.75, 903},
           // 10 times 1.1 comes out a little above 11 in binary, which is still 11.
           Case{10, 1.1, 11},
           Case{535, 390.0 * 3 / 535, 1170},
           Case{3, 0.5, 2},
       })
    EXPECT_EQ(ToDevice(c.Logical, c.Ratio), c.Device) << c.Logical << " at " << c.Ratio;
}

// At each ratio a browser reports, a device pixel's position in CSS pixels, floored, is the
// logical pixel whose edges it lies between: a press lands on the cell that pixel shows.
TEST(WebTranslate, EachDevicePixelFloorsBackToTheLogicalPixelItShows) {
  for (const double ratio : {1.0, 1.25, 1.5, 1.75, 2.0, 2.1875, 3.0}) {
    for (std::int32_t logical = -20; logical < 600; ++logical) {
      const std::int32_t from = ToDevice(logical, ratio), to = ToDevice(logical + 1, ratio);
      ASSERT_LT(from, to) << "logical pixel " << logical << " shows nowhere at " << ratio;
      for (std::int32_t device = from; device < to; ++device)
        ASSERT_EQ(Floor(device / ratio), logical) << "device pixel " << device << " at " << ratio;
    }
  }
}

TEST(WebTranslate, CssSizesBecomeTheWholePixelsThatCoverThem) {
  struct Case {
    double Css;
    std::int32_t Logical;
  };
  for (const Case& c : {Case{0, 0}, Case{800, 800}, Case{513.328125, 514}, Case{800.0000001, 800},
                        Case{799.5, 800}})
    EXPECT_EQ(ToLogicalSize(c.Css), c.Logical) << c.Css;
}

}  // namespace
