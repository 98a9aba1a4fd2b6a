// The Windows peer of the window benchmark: what a plain Win32 program showing the same picture
// would be. One window captioned "Form1", 535 x 559 outer at (192, 112), with a 500 x 500 image
// of the empty grid at (16, 16) of its client area, painted from a top-down 32-bit DIB; each
// press over the image blackens the cell under the pointer and repaints the window in full.
#include <windows.h>
#include <windowsx.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int ImageSize = 500, ImageLeft = 16, ImageTop = 16;

std::vector<std::uint32_t> Pixels(ImageSize* ImageSize, 0xFFFFFF);

void FillCell(int Column, int Row, bool Marked) {
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool outline = x == 0 || y == 0 || x == 9 || y == 9;
      Pixels[static_cast<std::size_t>((Row * 10 + y) * ImageSize + Column * 10 + x)] =
          outline || Marked ? 0x000000 : 0xFFFFFF;
    }
}

void Paint(HWND Window) {
  PAINTSTRUCT paint;
  HDC screen = BeginPaint(Window, &paint);
  RECT client;
  GetClientRect(Window, &client);
  // The whole client area goes to the screen in one piece, as a double-buffered form does.
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP buffer = CreateCompatibleBitmap(screen, client.right, client.bottom);
  HGDIOBJ old = SelectObject(memory, buffer);
  FillRect(memory, &client, GetSysColorBrush(COLOR_BTNFACE));
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = ImageSize;
  info.bmiHeader.biHeight = -ImageSize;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(memory, ImageLeft, ImageTop, ImageSize, ImageSize, 0, 0, 0, ImageSize,
                    Pixels.data(), &info, DIB_RGB_COLORS);
  BitBlt(screen, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(buffer);
  DeleteDC(memory);
  EndPaint(Window, &paint);
}

LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM W, LPARAM L) {
  switch (Message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
      const int x = GET_X_LPARAM(L) - ImageLeft, y = GET_Y_LPARAM(L) - ImageTop;
      if (x >= 0 && y >= 0 && x < ImageSize && y < ImageSize) {
        FillCell(x / 10, y / 10, true);
        InvalidateRect(Window, nullptr, FALSE);
      }
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint(Window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(Window, Message, W, L);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE Instance, HINSTANCE, PWSTR, int Show) {
  for (int column = 0; column < 50; ++column)
    for (int row = 0; row < 50; ++row) FillCell(column, row, false);
  WNDCLASSW windowClass{};
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = Instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = L"BareWin32Window";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Form1", WS_OVERLAPPEDWINDOW, 192,
                                112, 535, 559, nullptr, nullptr, Instance, nullptr);
  ShowWindow(window, Show);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}
