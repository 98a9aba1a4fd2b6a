// The Win32 window of the program's form, in this process: messages are sent to it as the
// system would send them, and its pixels are read back from the window. Needs a display: the
// Windows test stage runs Wine on an Xvfb of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "platform/win32/Win32Api.h"
#include "platform/win32/Win32WindowSystem.h"
#include "tests/support/Cells.h"

namespace {

// The image's top-left pixel in the client area, in logical pixels.
constexpr int ImageOrigin = 16;

// The client area as the window shows it, one 0xRRGGBB value per pixel, row by row.
struct TRgbImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;
  std::uint32_t At(int X, int Y) const {
    return Pixels[static_cast<std::size_t>(Y) * static_cast<std::size_t>(Width) +
                  static_cast<std::size_t>(X)] &
           0xFFFFFFu;
  }
};

BOOL CALLBACK TakeWindow(HWND Window, LPARAM Found) {
  *reinterpret_cast<HWND*>(Found) = Window;
  return FALSE;
}

std::uint32_t Rgb(COLORREF Color) {
  return (std::uint32_t{GetRValue(Color)} << 16) | (std::uint32_t{GetGValue(Color)} << 8) |
         GetBValue(Color);
}

class Win32FormWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::getenv("DISPLAY"))
        << "these tests need Wine on a display: run them through scripts/build-windows --test";
    App.SetWindowSystem(CreateWin32WindowSystem());
    App.Initialize();
    App.CreateForm(Form1);
    Form1->Show();
    EnumThreadWindows(GetCurrentThreadId(), &TakeWindow, reinterpret_cast<LPARAM>(&Window));
    ASSERT_NE(Window, nullptr);
  }
  void TearDown() override { Form1 = nullptr; }

  // A press or release at a client position in device pixels, as the system delivers it.
  void Send(UINT Message, WPARAM Keys, int X, int Y) {
    SendMessageW(Window, Message, Keys, MAKELPARAM(X, Y));
  }
  // The same at an image position in logical pixels, at 96 dpi.
  void SendAtImage(UINT Message, WPARAM Keys, int X, int Y) {
    Send(Message, Keys, ImageOrigin + X, ImageOrigin + Y);
  }

  TRgbImage Shot() {
    UpdateWindow(Window);
    RECT client;
    GetClientRect(Window, &client);
    TRgbImage shot;
    shot.Width = client.right;
    shot.Height = client.bottom;
    shot.Pixels.resize(static_cast<std::size_t>(shot.Width) *
                       static_cast<std::size_t>(shot.Height));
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
    shot.Pixels.assign(pixels, pixels + shot.Pixels.size());
    SelectObject(memory, previous);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(Window, screen);
    return shot;
  }

  // The pixels of the image that differ from the picture the grid paints, each logical pixel
  // a Scale x Scale block of device pixels.
  int WrongImagePixels(int Scale) {
    TBitmap expected(ImageSize, ImageSize);
    Raster->Draw(expected.Canvas());
    const TRgbImage shot = Shot();
    int wrong = 0;
    for (int y = 0; y < ImageSize * Scale; ++y)
      for (int x = 0; x < ImageSize * Scale; ++x)
        if (shot.At(ImageOrigin * Scale + x, ImageOrigin * Scale + y) !=
            expected.Pixel(x / Scale, y / Scale))
          ++wrong;
    return wrong;
  }

  TApplication App;
  HWND Window = nullptr;
};

TEST_F(Win32FormWindowTest, OpensWhereAndAsTheFormSays) {
  RECT bounds;
  GetWindowRect(Window, &bounds);
  EXPECT_EQ(bounds.left, 192);
  EXPECT_EQ(bounds.top, 112);
  EXPECT_EQ(bounds.right - bounds.left, 535);
  EXPECT_EQ(bounds.bottom - bounds.top, 559);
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

TEST_F(Win32FormWindowTest, ShowsTheGridOnTheFace) {
  EXPECT_EQ(WrongImagePixels(1), 0);
  const TRgbImage shot = Shot();
  const std::uint32_t face = Rgb(GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(shot.At(15, 15), face);
  EXPECT_EQ(shot.At(516, 516), face);
  EXPECT_EQ(shot.At(5, 300), face);
  EXPECT_EQ(shot.At(300, 5), face);
  EXPECT_EQ(shot.At(16, 16), 0u);
  EXPECT_EQ(shot.At(515, 515), 0u);
}

TEST_F(Win32FormWindowTest, PressesOfEveryButtonMarkTheCellsAndShowThem) {
  SendAtImage(WM_RBUTTONDOWN, MK_RBUTTON, 25, 495);
  SendAtImage(WM_RBUTTONUP, 0, 25, 495);
  SendAtImage(WM_MBUTTONDOWN, MK_MBUTTON | MK_SHIFT | MK_CONTROL, 75, 475);
  SendAtImage(WM_MBUTTONUP, 0, 75, 475);
  EXPECT_EQ(MarkedCells(*Raster), (TCellSet{{2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 2}, {7, 2}}));
  EXPECT_EQ(ClickCount, 0);
  EXPECT_EQ(WrongImagePixels(1), 0);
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

TEST_F(Win32FormWindowTest, AtTwiceTheResolutionEachPixelIsATwoByTwoBlock) {
  RECT suggested = {384, 224, 384 + 1070, 224 + 1118};
  SendMessageW(Window, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
  RECT bounds;
  GetWindowRect(Window, &bounds);
  EXPECT_EQ(bounds.right - bounds.left, 1070);
  EXPECT_EQ(bounds.bottom - bounds.top, 1118);
  // Device pixels 50 and 51 both lie in logical pixel 25; 990 and 991 in 495.
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 2 * ImageOrigin + 51, 2 * ImageOrigin + 990);
  Send(WM_LBUTTONUP, 0, 2 * ImageOrigin + 51, 2 * ImageOrigin + 990);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 2 * ImageOrigin + 150, 2 * ImageOrigin + 951);
  Send(WM_LBUTTONUP, 0, 2 * ImageOrigin + 150, 2 * ImageOrigin + 951);
  EXPECT_EQ(MarkedCells(*Raster), (TCellSet{{2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 2}, {7, 2}}));
  EXPECT_EQ(WrongImagePixels(2), 0);
  // Just left of the image, at the logical pixel -1.
  Send(WM_RBUTTONDOWN, MK_RBUTTON, 2 * ImageOrigin - 1, 2 * ImageOrigin + 500);
  EXPECT_EQ(ClickCount, 0);
}

TEST_F(Win32FormWindowTest, ClosingTheWindowEndsTheLoopWithStatusZero) {
  PostMessageW(Window, WM_CLOSE, 0, 0);
  App.Run();
  EXPECT_EQ(App.ExitCode(), 0);
  EXPECT_FALSE(IsWindow(Window));
}

}  // namespace
