// The Win32 backend's translations of messages into the library's terms, with no window.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/win32/Win32Api.h"
#include "platform/win32/Win32SystemValues.h"
#include "platform/win32/Win32Translate.h"
#include "tests/support/Printers.h"

namespace {

// The translation writes the system's values out itself, to build without the system's headers;
// here they are held to the headers, so that the two cannot drift apart.
static_assert(Win32::MouseMove == WM_MOUSEMOVE);
static_assert(Win32::LButtonDown == WM_LBUTTONDOWN && Win32::LButtonUp == WM_LBUTTONUP &&
              Win32::LButtonDblClk == WM_LBUTTONDBLCLK);
static_assert(Win32::RButtonDown == WM_RBUTTONDOWN && Win32::RButtonUp == WM_RBUTTONUP &&
              Win32::RButtonDblClk == WM_RBUTTONDBLCLK);
static_assert(Win32::MButtonDown == WM_MBUTTONDOWN && Win32::MButtonUp == WM_MBUTTONUP &&
              Win32::MButtonDblClk == WM_MBUTTONDBLCLK);
static_assert(Win32::XButtonDown == WM_XBUTTONDOWN);
static_assert(Win32::KeyLButton == MK_LBUTTON && Win32::KeyRButton == MK_RBUTTON &&
              Win32::KeyShift == MK_SHIFT && Win32::KeyControl == MK_CONTROL &&
              Win32::KeyMButton == MK_MBUTTON && Win32::KeyXButton1 == MK_XBUTTON1 &&
              Win32::KeyXButton2 == MK_XBUTTON2);
static_assert(Win32::CommandKeyMenu == SC_KEYMENU);
// The types the translation takes hold the system's without loss.
static_assert(sizeof(std::uintptr_t) == sizeof(WPARAM) && sizeof(std::intptr_t) == sizeof(LPARAM));
static_assert(std::is_unsigned_v<WPARAM> && std::is_signed_v<LPARAM>);

TEST(Win32Translate, EachButtonMessageNamesItsButton) {
  struct Case {
    UINT Message;
    std::optional<TMouseButton> Button;
    bool Double, Release;
  };
  for (const Case& c : {
           Case{WM_LBUTTONDOWN, mbLeft, false, false},
           Case{WM_RBUTTONDOWN, mbRight, false, false},
           Case{WM_MBUTTONDOWN, mbMiddle, false, false},
           Case{WM_LBUTTONDBLCLK, mbLeft, true, false},
           Case{WM_RBUTTONDBLCLK, mbRight, true, false},
           Case{WM_MBUTTONDBLCLK, mbMiddle, true, false},
           Case{WM_LBUTTONUP, mbLeft, false, true},
           Case{WM_RBUTTONUP, mbRight, false, true},
           Case{WM_MBUTTONUP, mbMiddle, false, true},
           Case{WM_XBUTTONDOWN, std::nullopt, false, false},
           Case{WM_MOUSEMOVE, std::nullopt, false, false},
           Case{WM_MOUSEWHEEL, std::nullopt, false, false},
       }) {
    EXPECT_EQ(ToMouseButton(c.Message), c.Button) << std::hex << c.Message;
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

// The whole message as the window hands it on: a double-click is a press with ssDouble, and a
// message that is no button's is none.
TEST(Win32Translate, AButtonMessageBecomesOnePressOrRelease) {
  struct Case {
    UINT Message;
    WPARAM Keys;
    LPARAM Position;
    bool Alt;
    std::optional<TMouseMessage> Mouse;
  };
  for (const Case& c : {
           Case{WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(16, 515), false,
                TMouseMessage{mbLeft, {ssLeft}, false, {16, 515}}},
           Case{WM_RBUTTONDBLCLK, MK_RBUTTON | MK_SHIFT, MAKELPARAM(-3, 40), true,
                TMouseMessage{mbRight, {ssRight, ssShift, ssAlt, ssDouble}, false, {-3, 40}}},
           Case{WM_MBUTTONUP, MK_LBUTTON, MAKELPARAM(700, -20), false,
                TMouseMessage{mbMiddle, {ssLeft}, true, {700, -20}}},
           Case{WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(1, 1), false, std::nullopt},
           Case{WM_XBUTTONDOWN, MK_XBUTTON1, MAKELPARAM(1, 1), false, std::nullopt},
       }) {
    const std::optional<TMouseMessage> mouse = ToMouseMessage(c.Message, c.Keys, c.Position, c.Alt);
    ASSERT_EQ(mouse.has_value(), c.Mouse.has_value()) << std::hex << c.Message;
    if (!mouse) continue;
    EXPECT_EQ(mouse->Button, c.Mouse->Button) << std::hex << c.Message;
    EXPECT_EQ(mouse->Shift, c.Mouse->Shift) << std::hex << c.Message;
    EXPECT_EQ(mouse->Release, c.Mouse->Release) << std::hex << c.Message;
    EXPECT_EQ(mouse->Position, c.Mouse->Position) << std::hex << c.Message;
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

// The library's system colours carry the system's own index; the colour comes back as RGB.
TEST(Win32Translate, SystemColoursAreTheSystemsOwn) {
  for (const auto& [color, index] :
       {std::pair{clBtnFace, COLOR_BTNFACE}, std::pair{clWindowText, COLOR_WINDOWTEXT}}) {
    const COLORREF system = GetSysColor(index);
    EXPECT_EQ(Win32SystemColor(color),
              static_cast<TColor>((GetRValue(system) << 16) | (GetGValue(system) << 8) |
                                  GetBValue(system)))
        << std::hex << color;
  }
}

}  // namespace
