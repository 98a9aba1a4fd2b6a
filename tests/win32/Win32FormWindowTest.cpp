// The Win32 window of the program's form, in this process: messages are sent to it as the
// system would send them, and its pixels are read back from the window. Needs a display: the
// Windows test stage runs Wine on an Xvfb of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "harness/Cells.h"
#include "harness/GridPicture.h"
#include "harness/Picture.h"
#include "harness/PressScript.h"
#include "platform/win32/Win32Api.h"

namespace {

// The image's top-left pixel in the client area, and the form's outer size, in logical pixels.
constexpr int ImageOrigin = 16;
constexpr int DesignedWidth = 535, DesignedHeight = 559;

const TCellSet TypicalLine = {{2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 2}, {7, 2}};

// The thread's window of the form's class: the system may give the thread windows of its own,
// such as the input method's, and other tests' windows share the screen.
BOOL CALLBACK TakeFormWindow(HWND Window, LPARAM Found) {
  wchar_t name[32] = {};
  GetClassNameW(Window, name, 32);
  if (std::wstring(name) != L"rasterline.Form") return TRUE;
  *reinterpret_cast<HWND*>(Found) = Window;
  return FALSE;
}

std::uint32_t Rgb(COLORREF Color) {
  return (std::uint32_t{GetRValue(Color)} << 16) | (std::uint32_t{GetGValue(Color)} << 8) |
         GetBValue(Color);
}

// A place to press on an image pixel: its first device pixel, or its last.
struct TPlace {
  int X, Y;
  bool Last;
};

class Win32FormWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::getenv("DISPLAY"))
        << "these tests need Wine on a display: run them through scripts/build-windows --test";
    App.SetTitle("rasterline");
    App.SetWindowSystem(CreateWindowSystem());
    App.Initialize();
    App.CreateForm(Form1);
    Form1->Show();
    EnumThreadWindows(GetCurrentThreadId(), &TakeFormWindow, reinterpret_cast<LPARAM>(&Window));
    ASSERT_NE(Window, nullptr);
  }
  void TearDown() override { Form1 = nullptr; }

  // A press or release at a client position in device pixels, as the system delivers it.
  void Send(UINT Message, WPARAM Keys, int X, int Y) {
    SendMessageW(Window, Message, Keys, MAKELPARAM(X, Y));
  }
  // The same on an image pixel, on its first device pixel (or its last) at the ratio the form
  // works at.
  void SendAtImage(UINT Message, WPARAM Keys, int X, int Y, bool Last = false) {
    const TScreenRect block = ImagePixelArea(X, Y, Ratio);
    const int origin = ImageDeviceOrigin(Ratio);
    Send(Message, Keys, origin + block.X + (Last ? block.Width - 1 : 0),
         origin + block.Y + (Last ? block.Height - 1 : 0));
  }
  void RightClickAtImage(const TPlace& Place) {
    SendAtImage(WM_RBUTTONDOWN, MK_RBUTTON, Place.X, Place.Y, Place.Last);
    SendAtImage(WM_RBUTTONUP, 0, Place.X, Place.Y, Place.Last);
  }

  // Tells the window that it now lies on a screen of Dpi, as the system does while the user
  // drags it there, with the rectangle the system suggests for it.
  void MoveToScreen(UINT Dpi, RECT Suggested) {
    SendMessageW(Window, WM_DPICHANGED, MAKEWPARAM(Dpi, Dpi), reinterpret_cast<LPARAM>(&Suggested));
  }

  RECT Bounds() const {
    RECT bounds;
    GetWindowRect(Window, &bounds);
    return bounds;
  }
  RECT WorkArea() const {
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(Window, MONITOR_DEFAULTTONEAREST), &monitor);
    return monitor.rcWork;
  }
  // The frame's thickness across and down: the window less its client area.
  SIZE Frame() const {
    RECT client;
    GetClientRect(Window, &client);
    const RECT bounds = Bounds();
    return {bounds.right - bounds.left - client.right, bounds.bottom - bounds.top - client.bottom};
  }

  // The client area as the window shows it, one 0xRRGGBB value per device pixel.
  TRgbImage Shot() {
    UpdateWindow(Window);
    RECT client;
    GetClientRect(Window, &client);
    TRgbImage shot{client.right, client.bottom, {}};
    const HDC screen = GetDC(Window);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = shot.Width;
    info.bmiHeader.biHeight = -shot.Height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ previous = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, shot.Width, shot.Height, screen, 0, 0, SRCCOPY);
    GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    for (int i = 0; i < shot.Width * shot.Height; ++i) shot.Pixels.push_back(pixels[i] & 0xFFFFFFu);
    SelectObject(memory, previous);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(Window, screen);
    return shot;
  }

  // The device pixels of the client area that are not the grid's picture of Cells, at the
  // ratio the form works at, where the image lies, and the face everywhere else. Unless the
  // client area may cut the image off, it must hold it whole.
  int WrongClientPixels(const TCellSet& Cells, bool CutOff = false) {
    const TRgbImage expected = ExpectedAtRatio(GridPicture(Cells), Ratio);
    const TRgbImage shot = Shot();
    const int origin = ImageDeviceOrigin(Ratio);
    const std::uint32_t face = Rgb(GetSysColor(COLOR_BTNFACE));
    if (!CutOff && (shot.Width < origin + expected.Width || shot.Height < origin + expected.Height))
      return expected.Width * expected.Height;
    int wrong = 0;
    for (int y = 0; y < shot.Height; ++y)
      for (int x = 0; x < shot.Width; ++x) {
        const int ix = x - origin, iy = y - origin;
        const bool image = ix >= 0 && iy >= 0 && ix < expected.Width && iy < expected.Height;
        if (shot.At(x, y) != (image ? expected.At(ix, iy) : face)) ++wrong;
      }
    return wrong;
  }

  TApplication App;
  HWND Window = nullptr;
  // Device pixels per logical pixel that the form is expected to work at.
  double Ratio = 1;
};

TEST_F(Win32FormWindowTest, OpensWhereAndAsTheFormSays) {
  const RECT bounds = Bounds();
  EXPECT_EQ(bounds.left, 192);
  EXPECT_EQ(bounds.top, 112);
  EXPECT_EQ(bounds.right - bounds.left, DesignedWidth);
  EXPECT_EQ(bounds.bottom - bounds.top, DesignedHeight);
  wchar_t caption[16] = {};
  GetWindowTextW(Window, caption, 16);
  EXPECT_EQ(std::wstring(caption), L"Form1");
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(Window, GWL_STYLE));
  for (DWORD part : {DWORD{WS_CAPTION}, DWORD{WS_SYSMENU}, DWORD{WS_THICKFRAME},
                     DWORD{WS_MINIMIZEBOX}, DWORD{WS_MAXIMIZEBOX}, DWORD{WS_VISIBLE}})
    EXPECT_EQ(style & part, part) << std::hex << part;
  EXPECT_FALSE(IsIconic(Window));
  EXPECT_FALSE(IsZoomed(Window));
  EXPECT_NE(GetClassLongPtrW(Window, GCL_STYLE) & CS_DBLCLKS, 0u);
  EXPECT_NE(GetClassLongPtrW(Window, GCLP_HICON), 0u);
  EXPECT_NE(GetClassLongPtrW(Window, GCLP_HICONSM), 0u);
}

TEST_F(Win32FormWindowTest, ShowsTheGridOnTheFace) { EXPECT_EQ(WrongClientPixels({}), 0); }

// The system's colours change while the window is open, as a new theme changes them: the face
// follows, the image stays.
TEST_F(Win32FormWindowTest, TheFaceFollowsTheSystemsColours) {
  const int element = COLOR_BTNFACE;
  const COLORREF before = GetSysColor(element), changed = RGB(0x12, 0x34, 0x56);
  ASSERT_TRUE(SetSysColors(1, &element, &changed));
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  const int wrong = WrongClientPixels({});
  const std::uint32_t corner = Shot().At(0, 0);
  SetSysColors(1, &element, &before);
  EXPECT_EQ(corner, 0x123456u);
  EXPECT_EQ(wrong, 0);
}

TEST_F(Win32FormWindowTest, PressesOfEveryButtonMarkTheCellsAndShowThem) {
  SendAtImage(WM_RBUTTONDOWN, MK_RBUTTON, 25, 495);
  SendAtImage(WM_RBUTTONUP, 0, 25, 495);
  SendAtImage(WM_MBUTTONDOWN, MK_MBUTTON | MK_SHIFT | MK_CONTROL, 75, 475);
  SendAtImage(WM_MBUTTONUP, 0, 75, 475);
  EXPECT_EQ(MarkedCells(*Raster), TypicalLine);
  EXPECT_EQ(ClickCount, 0);
  EXPECT_EQ(WrongClientPixels(TypicalLine), 0);
}

TEST_F(Win32FormWindowTest, TheSecondPressOfADoubleClickCounts) {
  SendAtImage(WM_LBUTTONDOWN, MK_LBUTTON, 255, 255);
  SendAtImage(WM_LBUTTONUP, 0, 255, 255);
  SendAtImage(WM_LBUTTONDBLCLK, MK_LBUTTON, 255, 255);
  SendAtImage(WM_LBUTTONUP, 0, 255, 255);
  EXPECT_EQ(MarkedCells(*Raster), (TCellSet{{25, 24}}));
  EXPECT_EQ(ClickCount, 0);
}

TEST_F(Win32FormWindowTest, ALeftPressHoldsTheCaptureUntilItsRelease) {
  SendAtImage(WM_LBUTTONDOWN, MK_LBUTTON, 25, 25);
  EXPECT_EQ(GetCapture(), Window);
  // Above and left of the window: the position is negative, not wrapped into large numbers.
  SendAtImage(WM_MBUTTONDOWN, MK_LBUTTON | MK_MBUTTON, -95, -95);
  EXPECT_EQ(MarkedCells(*Raster), (TCellSet{{2, 47}, {1, 48}, {0, 49}}));
  SendAtImage(WM_LBUTTONUP, MK_MBUTTON, -95, -95);
  EXPECT_EQ(GetCapture(), nullptr);
  // With the capture gone a press beside the image is the form's own.
  SendAtImage(WM_RBUTTONDOWN, MK_RBUTTON, -8, 250);
  EXPECT_EQ(ClickCount, 0);
}

TEST_F(Win32FormWindowTest, ACaptureTakenByAnotherWindowEnds) {
  SendAtImage(WM_LBUTTONDOWN, MK_LBUTTON, 405, 255);
  const HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP, 0, 0, 10, 10, nullptr,
                                     nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  SetCapture(other);
  // The left button is still held, but the press beside the image is no longer the image's.
  SendAtImage(WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, -8, 250);
  EXPECT_EQ(ClickCount, 1);
  EXPECT_EQ(MarkedCells(*Raster), (TCellSet{{40, 24}}));
  ReleaseCapture();
  DestroyWindow(other);
}

TEST_F(Win32FormWindowTest, ClosingTheWindowEndsTheLoopWithStatusZero) {
  PostMessageW(Window, WM_CLOSE, 0, 0);
  App.Run();
  EXPECT_EQ(App.ExitCode(), 0);
  EXPECT_FALSE(IsWindow(Window));
}

TEST_F(Win32FormWindowTest, TheLoopReturnsTheStatusItWasEndedWith) {
  PostQuitMessage(7);
  App.Run();
  EXPECT_EQ(App.ExitCode(), 7);
}

// An exception from a handler never reaches the system's code that called the window: the
// library tells it once and ends the loop with a failure.
TEST_F(Win32FormWindowTest, AHandlerThatThrowsEndsTheLoopWithAFailure) {
  int presses = 0;
  Form1->Image1->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, std::int32_t,
                                   std::int32_t) {
    ++presses;
    throw std::runtime_error("the handler failed");
  };
  testing::internal::CaptureStderr();
  SendAtImage(WM_RBUTTONDOWN, MK_RBUTTON, 50, 50);
  SendAtImage(WM_RBUTTONDOWN, MK_RBUTTON, 60, 60);
  App.Run();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "rasterline: the handler failed\n");
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(App.ExitCode(), EXIT_FAILURE);
}

// The window moved to a screen of another resolution stays where the system put it, takes the
// form's size there, and shows every logical pixel as a block of whole device pixels that
// presses anywhere on land on.
class Win32FormWindowAtDpi : public Win32FormWindowTest,
                             public testing::WithParamInterface<UINT> {};

TEST_P(Win32FormWindowAtDpi, PressesOnBothSidesOfCellBordersLandOnTheCellShown) {
  Ratio = GetParam() / 96.0;
  MoveToScreen(GetParam(), {40, 30, 40 + DeviceEdge(DesignedWidth, Ratio),
                            30 + DeviceEdge(DesignedHeight, Ratio)});
  // The designed size scaled: the frame keeps its size, and the client area is what is left.
  const RECT bounds = Bounds();
  EXPECT_EQ(bounds.left, 40);
  EXPECT_EQ(bounds.top, 30);
  EXPECT_EQ(bounds.right - bounds.left, DeviceEdge(DesignedWidth, Ratio));
  EXPECT_EQ(bounds.bottom - bounds.top, DeviceEdge(DesignedHeight, Ratio));
  EXPECT_EQ(WrongClientPixels({}), 0);

  // Each place is pressed twice, which marks its cell alone.
  std::vector<TPlace> places;
  for (const int border : {10, 250, 490})
    for (const TPlace& place : {TPlace{border - 1, 255, true}, TPlace{border, 255, false},
                                TPlace{255, border - 1, true}, TPlace{255, border, false}})
      places.push_back(place);
  for (const TPlace& place :
       {TPlace{0, 490, false}, TPlace{490, 490, false}, TPlace{490, 0, false}, TPlace{9, 9, true}})
    places.push_back(place);
  TCellSet expected;
  for (const TPlace& place : places) {
    expected.insert({place.X / 10, 49 - place.Y / 10});
    RightClickAtImage(place);
    RightClickAtImage(place);
  }
  EXPECT_EQ(MarkedCells(*Raster), expected);
  EXPECT_EQ(WrongClientPixels(expected), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, Win32FormWindowAtDpi, testing::Values(120u, 144u, 168u, 192u),
                         [](const testing::TestParamInfo<UINT>& p) {
                           return "Dpi" + std::to_string(p.param);
                         });

// On a screen where the window would not fit at the screen's ratio the form works at the
// largest that does, worked out here from the rule's words: the frame keeps the size the system
// gives it, and the designed client area, the outer size less that frame at the screen's
// ratio, scales to what the work area leaves.
TEST_F(Win32FormWindowTest, WhereTheWindowWouldNotFitItShrinksIntoTheWorkArea) {
  const RECT work = WorkArea();
  const SIZE frame = Frame();
  const double screen = 3;
  Ratio =
      std::min({screen, (work.right - work.left - frame.cx) / (DesignedWidth - frame.cx / screen),
                (work.bottom - work.top - frame.cy) / (DesignedHeight - frame.cy / screen)});
  ASSERT_LT(Ratio, screen) << "the test's screen is large enough for the window at 288 dpi";
  MoveToScreen(288, {work.left, work.top, work.left + DeviceEdge(DesignedWidth, screen),
                     work.top + DeviceEdge(DesignedHeight, screen)});
  const RECT bounds = Bounds();
  EXPECT_GE(bounds.left, work.left);
  EXPECT_GE(bounds.top, work.top);
  EXPECT_LE(bounds.right, work.right);
  EXPECT_LE(bounds.bottom, work.bottom);
  EXPECT_EQ(WrongClientPixels({}), 0);
  SendAtImage(WM_LBUTTONDOWN, MK_LBUTTON, 25, 495);
  SendAtImage(WM_LBUTTONUP, 0, 25, 495);
  SendAtImage(WM_RBUTTONDOWN, MK_RBUTTON, 475, 495, true);
  SendAtImage(WM_RBUTTONUP, 0, 475, 495, true);
  EXPECT_EQ(MarkedCells(*Raster), Row(2, 47, 0));
  EXPECT_EQ(WrongClientPixels(Row(2, 47, 0)), 0);
}

// What the user and the system make of the window while it is open stands: maximized, restored,
// sized by a drag of its edge, larger and smaller than the image, and moved. Each time the image
// lies whole at (16, 16) of the client area at its size, the face around it, or cut off where
// the client area ends; and a press on what shows lands.
TEST_F(Win32FormWindowTest, WhatTheUserMakesOfTheWindowStands) {
  const RECT designed = Bounds();
  const RECT work = WorkArea();
  const SIZE frame = Frame();
  // The end of a drag of the bottom-right corner, as the system's sizing loop sends it.
  const auto drag = [&](int ClientWidth, int ClientHeight) {
    const RECT from = Bounds();
    RECT to = {from.left, from.top, from.left + ClientWidth + frame.cx,
               from.top + ClientHeight + frame.cy};
    SendMessageW(Window, WM_ENTERSIZEMOVE, 0, 0);
    SendMessageW(Window, WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&to));
    SetWindowPos(Window, nullptr, to.left, to.top, to.right - to.left, to.bottom - to.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(Window, WM_EXITSIZEMOVE, 0, 0);
    return to;
  };
  struct Step {
    const char* Name;
    std::function<RECT()> Make;
    bool CutOff;
  };
  const std::vector<Step> steps = {
      {"maximized",
       [&] {
         SendMessageW(Window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
         return Bounds();
       },
       false},
      {"restored",
       [&] {
         SendMessageW(Window, WM_SYSCOMMAND, SC_RESTORE, 0);
         return designed;
       },
       false},
      {"dragged larger", [&] { return drag(900, 700); }, false},
      {"dragged smaller than the image", [&] { return drag(300, 200); }, true},
      {"moved",
       [&] {
         const RECT from = Bounds();
         SetWindowPos(Window, nullptr, 20, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
         return RECT{20, 10, 20 + from.right - from.left, 10 + from.bottom - from.top};
       },
       true},
      {"dragged back", [&] { return drag(535 - frame.cx, 559 - frame.cy); }, false},
  };
  TCellSet cells;
  int press = 0;
  for (const Step& step : steps) {
    const RECT expected = step.Make();
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    const RECT bounds = Bounds();
    EXPECT_EQ(bounds.left, expected.left) << step.Name;
    EXPECT_EQ(bounds.top, expected.top) << step.Name;
    EXPECT_EQ(bounds.right, expected.right) << step.Name;
    EXPECT_EQ(bounds.bottom, expected.bottom) << step.Name;
    EXPECT_EQ(IsZoomed(Window) != 0, std::string(step.Name) == "maximized") << step.Name;
    if (std::string(step.Name) == "maximized") {
      RECT client;
      GetClientRect(Window, &client);
      EXPECT_GE(client.right, work.right - work.left - frame.cx) << step.Name;
    }
    EXPECT_EQ(Form1->Window()->State,
              IsZoomed(Window) ? TWindowState::Maximized : TWindowState::Normal)
        << step.Name;
    EXPECT_EQ(WrongClientPixels(cells, step.CutOff), 0) << step.Name;
    // A press on a cell that shows, near the image's top-left corner, twice: it marks the cell.
    const TPlace place{15 + 20 * press, 15 + 10 * press, false};
    RightClickAtImage(place);
    RightClickAtImage(place);
    cells.insert({place.X / 10, 49 - place.Y / 10});
    ++press;
    EXPECT_EQ(MarkedCells(*Raster), cells) << step.Name;
    EXPECT_EQ(WrongClientPixels(cells, step.CutOff), 0) << step.Name;
  }
}

// A drag to a screen of another resolution and back: each time the window takes the rectangle
// the system suggests, where the system puts it, and shows the image at the new ratio, exact,
// with presses landing.
class Win32FormWindowThereAndBack : public Win32FormWindowTest,
                                    public testing::WithParamInterface<UINT> {};

TEST_P(Win32FormWindowThereAndBack, EachScreenShowsTheImageAtItsRatioAndTakesPresses) {
  SendAtImage(WM_RBUTTONDOWN, MK_RBUTTON, 25, 495);
  SendAtImage(WM_RBUTTONUP, 0, 25, 495);
  struct Step {
    UINT Dpi;
    int Left, Top;
  };
  TCellSet cells = {{2, 0}};
  for (const Step& step : {Step{GetParam(), 40, 30}, Step{96, 300, 200}}) {
    Ratio = step.Dpi / 96.0;
    const int width = DeviceEdge(DesignedWidth, Ratio), height = DeviceEdge(DesignedHeight, Ratio);
    MoveToScreen(step.Dpi, {step.Left, step.Top, step.Left + width, step.Top + height});
    const RECT bounds = Bounds();
    EXPECT_EQ(bounds.left, step.Left) << step.Dpi;
    EXPECT_EQ(bounds.top, step.Top) << step.Dpi;
    EXPECT_EQ(bounds.right - bounds.left, width) << step.Dpi;
    EXPECT_EQ(bounds.bottom - bounds.top, height) << step.Dpi;
    EXPECT_EQ(Form1->DeviceRatio(), Ratio);
    EXPECT_EQ(WrongClientPixels(cells), 0) << step.Dpi;
    // The second press of a line, then the first of the next, each on a cell's last device pixel.
    SendAtImage(WM_LBUTTONDOWN, MK_LBUTTON, step.Dpi == 96 ? 499 : 79, step.Dpi == 96 ? 0 : 479,
                true);
    SendAtImage(WM_LBUTTONUP, 0, 0, 0);
    cells = step.Dpi == 96 ? TCellSet{{2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 2}, {7, 2}, {49, 49}}
                           : TypicalLine;
    EXPECT_EQ(MarkedCells(*Raster), cells) << step.Dpi;
    EXPECT_EQ(WrongClientPixels(cells), 0) << step.Dpi;
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, Win32FormWindowThereAndBack, testing::Values(192u, 144u),
                         [](const testing::TestParamInfo<UINT>& p) {
                           return "Dpi" + std::to_string(p.param);
                         });

// The system suggests a rectangle that reaches past the work area, where the user let go of the
// window near the screen's corner: the form moves it in, at the size the design has there.
TEST_F(Win32FormWindowTest, ASuggestedRectanglePastTheWorkAreaIsMovedIn) {
  const RECT work = WorkArea();
  Ratio = 2;
  const int width = DeviceEdge(DesignedWidth, Ratio), height = DeviceEdge(DesignedHeight, Ratio);
  ASSERT_LE(width, work.right - work.left) << "the test's screen is too small for ratio 2";
  ASSERT_LE(height, work.bottom - work.top) << "the test's screen is too small for ratio 2";
  MoveToScreen(192, {work.right - width / 2, work.bottom - height / 3, work.right + width / 2,
                     work.bottom + 2 * height / 3});
  const RECT bounds = Bounds();
  EXPECT_GE(bounds.left, work.left);
  EXPECT_GE(bounds.top, work.top);
  EXPECT_LE(bounds.right, work.right);
  EXPECT_LE(bounds.bottom, work.bottom);
  EXPECT_EQ(bounds.right - bounds.left, width);
  EXPECT_EQ(bounds.bottom - bounds.top, height);
  EXPECT_EQ(WrongClientPixels({}), 0);
  SendAtImage(WM_LBUTTONDOWN, MK_LBUTTON, 25, 495);
  SendAtImage(WM_LBUTTONUP, 0, 25, 495);
  SendAtImage(WM_RBUTTONDOWN, MK_RBUTTON, 75, 475, true);
  SendAtImage(WM_RBUTTONUP, 0, 75, 475, true);
  EXPECT_EQ(MarkedCells(*Raster), TypicalLine);
}

}  // namespace
