#include "platform/win32/Win32FormWindow.h"

#include <algorithm>
#include <cstdint>

#include "platform/win32/Win32Painter.h"
#include "platform/win32/Win32SystemValues.h"
#include "platform/win32/Win32Translate.h"

namespace {

TRect ToRect(const RECT& Rect) { return {Rect.left, Rect.top, Rect.right, Rect.bottom}; }

// The resolution a window is shown at, in dots per inch. GetDpiForWindow came with a later
// system than the oldest this program starts on; without it the screen's resolution stands.
UINT WindowDpi(HWND Window) {
  using TGetDpiForWindow = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = [] {
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    const FARPROC function = user32 ? GetProcAddress(user32, "GetDpiForWindow") : nullptr;
    // Through the generic function type, which the compiler accepts as a cast to any other.
    return reinterpret_cast<TGetDpiForWindow>(reinterpret_cast<void (*)()>(function));
  }();
  if (const UINT dpi = getDpiForWindow ? getDpiForWindow(Window) : 0) return dpi;
  const HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

}  // namespace

TWin32FormWindow::~TWin32FormWindow() {
  if (FWindow) {
    // The form is being taken down: what the window says while it goes is no longer its.
    SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
    DestroyWindow(FWindow);
  }
}

// Until the window exists, its screen is not known: it is made where the form places it without
// that, then placed again once it has told the form what it found.
void TWin32FormWindow::Create() {
  const TRect outer = FForm.Placement().Outer;
  CreateWindowExW(0, MAKEINTATOM(FClass.Atom), ToWide(FForm.Caption()).c_str(), WS_OVERLAPPEDWINDOW,
                  outer.Left, outer.Top, static_cast<int>(outer.Width()),
                  static_cast<int>(outer.Height()), nullptr, nullptr, FClass.Instance, this);
  if (!FWindow) throw EWindowSystemError("cannot open a window: CreateWindowEx failed");
  FDpi = WindowDpi(FWindow);
  FReported.reset();
  ReportScreen();
  ApplyBounds();
  ReportWindow();
}

// A window the user closed is gone; showing the form again makes a new one.
void TWin32FormWindow::Show() {
  if (!FWindow) Create();
  ShowWindow(FWindow, SW_SHOWNORMAL);
  UpdateWindow(FWindow);
}

void TWin32FormWindow::ApplyBounds() {
  if (!FWindow) return;
  const TRect outer = FForm.Placement().Outer;
  const TWindowPlacement placement = FForm.Placement();
  SetWindowPos(FWindow, nullptr, outer.Left, outer.Top, static_cast<int>(outer.Width()),
               static_cast<int>(outer.Height()),
               SWP_NOZORDER | SWP_NOACTIVATE | (placement.Moves ? 0 : SWP_NOMOVE));
}

void TWin32FormWindow::ApplySettings() {
  if (FWindow) SetWindowTextW(FWindow, ToWide(FForm.Caption()).c_str());
}

void TWin32FormWindow::Invalidate(const TRect& Area) {
  // Without a window a null handle would ask every window on the screen to repaint.
  if (!FWindow) return;
  const RECT area = {Area.Left, Area.Top, Area.Right, Area.Bottom};
  InvalidateRect(FWindow, &area, FALSE);
}

void TWin32FormWindow::SetCapture() {
  if (FWindow) ::SetCapture(FWindow);
}

// Only a capture this window still holds is given up; one the system has moved on belongs to
// another window now.
void TWin32FormWindow::ReleaseCapture() {
  if (FWindow && GetCapture() == FWindow) ::ReleaseCapture();
}

LRESULT CALLBACK TWin32FormWindow::WindowProc(HWND Handle, UINT Message, WPARAM WParam,
                                              LPARAM LParam) {
  if (Message == WM_NCCREATE) {
    auto* created =
        static_cast<TWin32FormWindow*>(reinterpret_cast<CREATESTRUCTW*>(LParam)->lpCreateParams);
    created->FWindow = Handle;
    SetWindowLongPtrW(Handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
  }
  auto* self = reinterpret_cast<TWin32FormWindow*>(GetWindowLongPtrW(Handle, GWLP_USERDATA));
  return self ? self->Dispatch(Message, WParam, LParam)
              : DefWindowProcW(Handle, Message, WParam, LParam);
}

LRESULT TWin32FormWindow::Dispatch(UINT Message, WPARAM WParam, LPARAM LParam) {
  if (const std::optional<TMouseMessage> mouse =
          ToMouseMessage(Message, WParam, LParam, GetKeyState(VK_MENU) < 0)) {
    Mouse(*mouse);
    return 0;
  }
  switch (Message) {
    case WM_PAINT:
      Repaint();
      return 0;
    case WM_ERASEBKGND:
      // Every pixel of the client area is painted in WM_PAINT; erasing first would flash.
      return 1;
    case WM_WINDOWPOSCHANGED:
      // One report of the place, the size and the state, however many of them changed: handled
      // here, the message sends no WM_MOVE and WM_SIZE after it.
      ReportWindow();
      return 0;
    case WM_SETTINGCHANGE:
    case WM_DISPLAYCHANGE:
      // The work area, the frame's metrics or the screen itself may have changed.
      ReportScreen();
      break;
    case WM_CAPTURECHANGED:
      // Another window took the pointer while the left button held it here: its release will
      // not arrive.
      if (reinterpret_cast<HWND>(LParam) != FWindow) FForm.MouseCaptureLost();
      return 0;
    case WM_SYSCOMMAND:
      if (IsBareMenuKey(WParam, LParam)) return 0;
      break;
    case WM_SYSCOLORCHANGE:
      FForm.SystemColorsChanged();
      return 0;
    case WM_DPICHANGED:
      DpiChanged(LOWORD(WParam), reinterpret_cast<const RECT*>(LParam));
      return 0;
    case WM_DESTROY:
      FForm.WindowClosed();
      return 0;
    case WM_NCDESTROY: {
      const HWND window = FWindow;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      FWindow = nullptr;
      return DefWindowProcW(window, Message, WParam, LParam);
    }
    default:
      break;
  }
  return DefWindowProcW(FWindow, Message, WParam, LParam);
}

// The message's position is a whole device pixel already; the form maps it.
void TWin32FormWindow::Mouse(const TMouseMessage& Message) {
  const double x = Message.Position.X, y = Message.Position.Y;
  if (Message.Release) return FForm.MouseReleased(Message.Button, Message.Shift, x, y);
  FForm.MousePressed(Message.Button, Message.Shift, x, y);
}

void TWin32FormWindow::Repaint() {
  PAINTSTRUCT paint;
  const HDC screen = BeginPaint(FWindow, &paint);
  if (screen && !ToRect(paint.rcPaint).IsEmpty()) {
    TWin32Painter painter(screen);
    FForm.PaintClient(painter, ToRect(paint.rcPaint));
  }
  EndPaint(FWindow, &paint);
}

// What the form places its window against: the ratio, the work area of the monitor the window
// lies on most, and the frame the system draws around the client area at that resolution.
void TWin32FormWindow::ReportScreen() {
  TScreenFacts screen;
  screen.Ratio = static_cast<double>(FDpi) / USER_DEFAULT_SCREEN_DPI;
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromWindow(FWindow, MONITOR_DEFAULTTONEAREST), &monitor))
    screen.WorkArea = ToRect(monitor.rcWork);
  RECT window, client;
  POINT origin = {0, 0};
  if (GetWindowRect(FWindow, &window) && GetClientRect(FWindow, &client) &&
      ClientToScreen(FWindow, &origin)) {
    // Worked out wide: the system's rectangles may lie anywhere in the integers' range.
    const auto margin = [](std::int64_t Outer, std::int64_t Inner) {
      return static_cast<std::int32_t>(std::clamp<std::int64_t>(Outer - Inner, 0, INT32_MAX));
    };
    const std::int64_t clientRight = std::int64_t{origin.x} + client.right;
    const std::int64_t clientBottom = std::int64_t{origin.y} + client.bottom;
    screen.Frame = {margin(origin.x, window.left), margin(origin.y, window.top),
                    margin(window.right, clientRight), margin(window.bottom, clientBottom)};
  }
  FForm.ScreenChanged(screen);
}

void TWin32FormWindow::ReportWindow() {
  if (FMovingScreens) return;
  RECT client, window;
  if (!GetClientRect(FWindow, &client) || !GetWindowRect(FWindow, &window)) return;
  TWindowBounds bounds;
  bounds.Position = TPoint{window.left, window.top};
  bounds.ClientWidth = client.right;
  bounds.ClientHeight = client.bottom;
  bounds.DeviceWidth = client.right;
  bounds.DeviceHeight = client.bottom;
  bounds.State = IsIconic(FWindow)   ? TWindowState::Minimized
                 : IsZoomed(FWindow) ? TWindowState::Maximized
                                     : TWindowState::Normal;
  // Several messages may tell one change, as while the window is first shown.
  if (FReported == bounds) return;
  FReported = bounds;
  FForm.WindowChanged(bounds);
}

// The system suggests the window's rectangle on the new screen, where the user is dragging it,
// at the size that keeps what it shows: the form hears of the screen first, then of the size. A
// message without a resolution or a rectangle, or with one that has no area, changes only what
// it gives.
void TWin32FormWindow::DpiChanged(UINT Dpi, const RECT* Suggested) {
  if (Dpi > 0) FDpi = Dpi;
  if (Suggested) {
    const auto extent = [](LONG From, LONG To) {
      return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{To} - From, 0, INT32_MAX));
    };
    const int width = extent(Suggested->left, Suggested->right);
    const int height = extent(Suggested->top, Suggested->bottom);
    if (width > 0 && height > 0) {
      FMovingScreens = true;
      SetWindowPos(FWindow, nullptr, Suggested->left, Suggested->top, width, height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      FMovingScreens = false;
    }
  }
  ReportScreen();
  ReportWindow();
}
