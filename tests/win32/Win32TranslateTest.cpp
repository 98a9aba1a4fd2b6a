// The Win32 backend's translations of messages into the library's terms, with no window.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Graphics.h"
#include "platform/win32/Win32Translate.h"
#include "tests/support/Printers.h"

namespace {

TEST(Win32Translate, EachButtonMessageNamesItsButton) {
  struct Case {
    UINT Message;
    std::optional<TMouseButton> Button;
    bool Press, Double, Release;
  };
  for (const Case& c : {
           Case{WM_LBUTTONDOWN, mbLeft, true, false, false},
           Case{WM_RBUTTONDOWN, mbRight, true, false, false},
           Case{WM_MBUTTONDOWN, mbMiddle, true, false, false},
           Case{WM_LBUTTONDBLCLK, mbLeft, false, true, false},
           Case{WM_RBUTTONDBLCLK, mbRight, false, true, false},
           Case{WM_MBUTTONDBLCLK, mbMiddle, false, true, false},
           Case{WM_LBUTTONUP, mbLeft, false, false, true},
           Case{WM_RBUTTONUP, mbRight, false, false, true},
           Case{WM_MBUTTONUP, mbMiddle, false, false, true},
           Case{WM_XBUTTONDOWN, std::nullopt, false, false, false},
           Case{WM_MOUSEMOVE, std::nullopt, false, false, false},
           Case{WM_MOUSEWHEEL, std::nullopt, false, false, false},
       }) {
    EXPECT_EQ(ToMouseButton(c.Message), c.Button) << std::hex << c.Message;
    EXPECT_EQ(IsButtonPress(c.Message), c.Press) << std::hex << c.Message;
    EXPECT_EQ(IsButtonDoubleClick(c.Message), c.Double) << std::hex << c.Message;
    EXPECT_EQ(IsButtonRelease(c.Message), c.Release) << std::hex << c.Message;
  }
}

TEST(Win32Translate, ShiftStateCarriesKeysButtonsAndAlt) {
  struct Case {
    WPARAM Keys;
    bool Alt;
    TShiftState Shift;
  };
  for (const Case& c : {
           Case{0, false, {}},
           Case{MK_LBUTTON, false, {ssLeft}},
           Case{MK_RBUTTON, false, {ssRight}},
           Case{MK_MBUTTON, false, {ssMiddle}},
           Case{MK_SHIFT | MK_RBUTTON, false, {ssShift, ssRight}},
           Case{MK_CONTROL | MK_MBUTTON, false, {ssCtrl, ssMiddle}},
           Case{MK_LBUTTON, true, {ssAlt, ssLeft}},
           Case{MK_SHIFT | MK_CONTROL | MK_LBUTTON | MK_RBUTTON | MK_MBUTTON,
                true,
                {ssShift, ssCtrl, ssAlt, ssLeft, ssRight, ssMiddle}},
           // The extra buttons have no place in the library's shift state.
           Case{MK_XBUTTON1 | MK_XBUTTON2, false, {}},
       }) {
    EXPECT_EQ(ToShiftState(c.Keys, c.Alt), c.Shift) << std::hex << c.Keys << " alt " << c.Alt;
  }
}

TEST(Win32Translate, PositionsAreSignedSixteenBitWords) {
  struct Case {
    LPARAM Position;
    TPoint Point;
  };
  for (const Case& c : {
           Case{MAKELPARAM(0, 0), {0, 0}},
           Case{MAKELPARAM(516, 516), {516, 516}},
           Case{MAKELPARAM(621, 271), {621, 271}},
           Case{MAKELPARAM(-1, -1), {-1, -1}},
           Case{MAKELPARAM(-250, 30), {-250, 30}},
           Case{MAKELPARAM(30, -32768), {30, -32768}},
           Case{MAKELPARAM(32767, 0), {32767, 0}},
           // A position may come sign-extended into the whole word; only the low 32 bits count.
           Case{static_cast<LPARAM>(static_cast<std::int32_t>(MAKELONG(-5, -3))), {-5, -3}},
       }) {
    EXPECT_EQ(ToDevicePosition(c.Position), c.Point) << std::hex << c.Position;
  }
}

TEST(Win32Translate, DevicePixelsMapToTheLogicalPixelUnderThem) {
  struct Case {
    std::int32_t Device;
    UINT Dpi;
    std::int32_t Logical;
  };
  for (const Case& c : {
           Case{0, 96, 0},
           Case{-1, 96, -1},
           Case{499, 96, 499},
           Case{0, 192, 0},
           Case{1, 192, 0},
           Case{2, 192, 1},
           Case{999, 192, 499},
           Case{-1, 192, -1},
           Case{-2, 192, -1},
           Case{-3, 192, -2},
           Case{1, 144, 0},
           Case{2, 144, 1},
           Case{3, 144, 2},
           Case{-1, 144, -1},
           Case{-2, 144, -2},
           Case{-3, 144, -2},
       }) {
    EXPECT_EQ(ToLogical(c.Device, c.Dpi), c.Logical) << c.Device << " at " << c.Dpi;
  }
}

TEST(Win32Translate, LogicalEdgesScaleToWholeDevicePixels) {
  struct Case {
    std::int32_t Logical;
    UINT Dpi;
    std::int32_t Device;
  };
  for (const Case& c : {
           Case{16, 96, 16},
           Case{535, 96, 535},
           Case{16, 192, 32},
           Case{516, 192, 1032},
           Case{535, 192, 1070},
           Case{559, 192, 1118},
           Case{16, 144, 24},
           Case{1, 144, 2},
           Case{-1, 144, -1},
           Case{535, 120, 669},
       }) {
    EXPECT_EQ(ToDevice(c.Logical, c.Dpi), c.Device) << c.Logical << " at " << c.Dpi;
  }
}

// What makes a press land on the cell painted under the pointer: every device pixel between the
// device edges of a logical pixel maps back to that logical pixel, at every resolution.
TEST(Win32Translate, PaintedPixelsAndPressesAgree) {
  for (UINT dpi : {96u, 120u, 144u, 168u, 192u, 240u, 288u}) {
    int wrong = 0;
    for (std::int32_t logical = -40; logical < 560; ++logical) {
      const std::int32_t first = ToDevice(logical, dpi), next = ToDevice(logical + 1, dpi);
      if (next <= first) ++wrong;
      for (std::int32_t device = first; device < next; ++device)
        if (ToLogical(device, dpi) != logical) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "at " << dpi << " dpi";
  }
}

TEST(Win32Translate, OnlyABareMenuKeyIsHeldBack) {
  struct Case {
    WPARAM Command;
    LPARAM Key;
    bool HeldBack;
  };
  for (const Case& c : {
           // Alt (or F10) pressed and let go on its own.
           Case{SC_KEYMENU, 0, true},
           // The low four bits of a system command are the system's own.
           Case{SC_KEYMENU | 0x3, 0, true},
           // Alt+Space opens the system menu; Alt with a letter looks for a menu's mnemonic.
           Case{SC_KEYMENU, ' ', false},
           Case{SC_KEYMENU, 'f', false},
           // Alt+F4, and the commands of the system menu and the caption buttons.
           Case{SC_CLOSE, 0, false},
           Case{SC_MINIMIZE, 0, false},
           Case{SC_MAXIMIZE, 0, false},
           Case{SC_RESTORE, 0, false},
           Case{SC_MOVE, 0, false},
           Case{SC_SIZE, 0, false},
           Case{SC_MOUSEMENU, 0, false},
           Case{SC_TASKLIST, 0, false},
       }) {
    EXPECT_EQ(IsBareMenuKey(c.Command, c.Key), c.HeldBack) << std::hex << c.Command << " " << c.Key;
  }
}

TEST(Win32Translate, TextBecomesWideFromUtf8) {
  EXPECT_EQ(ToWide(""), L"");
  EXPECT_EQ(ToWide("Form1"), L"Form1");
  EXPECT_EQ(ToWide("Gr\xC3\xBC\xC3\x9F"
                   "e \xE2\x86\x92 \xF0\x9F\x99\x82"),
            L"Gr\u00FC\u00DFe \u2192 \U0001F642");
  EXPECT_EQ(ToWide("a\xFF"), L"a\uFFFD");
}

TEST(Win32Translate, ColoursKeepTheirChannels) {
  EXPECT_EQ(ToColorRef(static_cast<TColor>(0x123456)), RGB(0x12, 0x34, 0x56));
  EXPECT_EQ(ToColorRef(clWhite), RGB(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(ToColorRef(clBlack), RGB(0, 0, 0));
  SetSystemColorResolver(&Win32SystemColor);
  EXPECT_EQ(ToColorRef(clBtnFace), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(ToColorRef(clWindowText), GetSysColor(COLOR_WINDOWTEXT));
  SetSystemColorResolver(nullptr);
}

}  // namespace
