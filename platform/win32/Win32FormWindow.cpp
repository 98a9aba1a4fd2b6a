#include "platform/win32/Win32FormWindow.h"

#include <cstdlib>
#include <optional>

#include "platform/win32/Win32Dpi.h"
#include "platform/win32/Win32Painter.h"
#include "platform/win32/Win32Translate.h"
#include "platform/win32/Win32WorkArea.h"

namespace {

constexpr DWORD WindowStyle = WS_OVERLAPPEDWINDOW;

}  // namespace

TWin32FormWindow::TWin32FormWindow(TWin32Shared& AShared, TWindowForm& AForm)
    : FShared(AShared), FForm(AForm) {
  Create();
}

TWin32FormWindow::~TWin32FormWindow() {
  if (FWindow) {
    // The form is being taken down: what the window says while it goes is no longer its.
    SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
    DestroyWindow(FWindow);
  }
}

void TWin32FormWindow::Create() {
  // The form's bounds are the outer ones, frame included, which is what a window is made
  // with. Until the window exists its resolution is the system's; a window that opens on a
  // screen of another resolution is placed again below.
  FDpi = SystemDpi();
  const RECT bounds = DeviceRect(FForm.BoundsRect());
  CreateWindowExW(0, MAKEINTATOM(FShared.WindowClass), ToWide(FForm.Caption()).c_str(), WindowStyle,
                  bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                  nullptr, nullptr, FShared.Instance, this);
  if (!FWindow) throw EWindowSystemError("cannot open a window: CreateWindowEx failed");
  const UINT dpi = WindowDpi(FWindow);
  if (dpi != FDpi) {
    FDpi = dpi;
    PlaceWindow();
  }
  KeepInWorkArea(FWindow);
  FForm.DeviceRatioChanged(static_cast<double>(FDpi) / USER_DEFAULT_SCREEN_DPI);
  ReportClientSize();
}

// A window the user closed is gone; showing the form again makes a new one.
void TWin32FormWindow::Show() {
  if (!FWindow) Create();
  ShowWindow(FWindow, SW_SHOWNORMAL);
  UpdateWindow(FWindow);
}

void TWin32FormWindow::ApplyBounds() {
  if (FWindow) PlaceWindow();
}

void TWin32FormWindow::ApplySettings() {
  if (FWindow) SetWindowTextW(FWindow, ToWide(FForm.Caption()).c_str());
}

void TWin32FormWindow::Invalidate(const TRect& Area) {
  // Without a window a null handle would ask every window on the screen to repaint.
  if (!FWindow) return;
  const RECT area = DeviceRect(Area);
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

void TWin32FormWindow::PlaceWindow() {
  const RECT bounds = DeviceRect(FForm.BoundsRect());
  SetWindowPos(FWindow, nullptr, bounds.left, bounds.top, bounds.right - bounds.left,
               bounds.bottom - bounds.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Each edge is scaled on its own, so that neighbouring rectangles stay edge to edge at any
// resolution.
RECT TWin32FormWindow::DeviceRect(const TRect& Logical) const {
  return {ToDevice(Logical.Left, FDpi), ToDevice(Logical.Top, FDpi), ToDevice(Logical.Right, FDpi),
          ToDevice(Logical.Bottom, FDpi)};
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
  if (!self) return DefWindowProcW(Handle, Message, WParam, LParam);
  try {
    return self->Dispatch(Message, WParam, LParam);
  } catch (...) {
    // An exception cannot unwind through the system's code that called this procedure: it
    // stops the loop and is thrown again from there.
    if (!self->FShared.Failure) self->FShared.Failure = std::current_exception();
    PostQuitMessage(EXIT_FAILURE);
    return DefWindowProcW(Handle, Message, WParam, LParam);
  }
}

LRESULT TWin32FormWindow::Dispatch(UINT Message, WPARAM WParam, LPARAM LParam) {
  if (IsButtonPress(Message) || IsButtonDoubleClick(Message)) {
    Press(Message, WParam, LParam);
    return 0;
  }
  if (IsButtonRelease(Message)) {
    Release(Message, WParam, LParam);
    return 0;
  }
  switch (Message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      // Every pixel of the client area is painted in WM_PAINT; erasing first would flash.
      return 1;
    case WM_SIZE:
      ReportClientSize();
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
      // The face takes the system's colour when it is painted; painting again shows the new one.
      InvalidateRect(FWindow, nullptr, FALSE);
      return 0;
    case WM_DPICHANGED:
      DpiChanged(LOWORD(WParam), *reinterpret_cast<const RECT*>(LParam));
      return 0;
    case WM_DESTROY:
      if (&FForm == FShared.MainForm) PostQuitMessage(0);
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

void TWin32FormWindow::Press(UINT Message, WPARAM Keys, LPARAM Position) {
  const std::optional<TMouseButton> button = ToMouseButton(Message);
  if (!button) return;
  TShiftState shift = ToShiftState(Keys, GetKeyState(VK_MENU) < 0);
  if (IsButtonDoubleClick(Message)) shift.Include(ssDouble);
  const TPoint device = ToDevicePosition(Position);
  FForm.MouseDown(*button, shift, ToLogical(device.X, FDpi), ToLogical(device.Y, FDpi));
}

void TWin32FormWindow::Release(UINT Message, WPARAM Keys, LPARAM Position) {
  const std::optional<TMouseButton> button = ToMouseButton(Message);
  if (!button) return;
  const TPoint device = ToDevicePosition(Position);
  FForm.MouseUp(*button, ToShiftState(Keys, GetKeyState(VK_MENU) < 0), ToLogical(device.X, FDpi),
                ToLogical(device.Y, FDpi));
}

// The client size in logical pixels: the device size scaled back, rounded up so that the
// logical area covers every device pixel of the client area.
void TWin32FormWindow::ReportClientSize() {
  RECT client;
  if (!GetClientRect(FWindow, &client)) return;
  const auto logical = [&](LONG Device) {
    const std::int32_t floor = ToLogical(Device, FDpi);
    return ToDevice(floor, FDpi) < Device ? floor + 1 : floor;
  };
  FForm.ClientResized(logical(client.right), logical(client.bottom));
}

void TWin32FormWindow::DpiChanged(UINT NewDpi, const RECT& Suggested) {
  FDpi = NewDpi;
  SetWindowPos(FWindow, nullptr, Suggested.left, Suggested.top, Suggested.right - Suggested.left,
               Suggested.bottom - Suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  ReportClientSize();
  FForm.DeviceRatioChanged(static_cast<double>(FDpi) / USER_DEFAULT_SCREEN_DPI);
}

void TWin32FormWindow::Paint() {
  PAINTSTRUCT paint;
  const HDC screen = BeginPaint(FWindow, &paint);
  const RECT& area = paint.rcPaint;
  if (area.right > area.left && area.bottom > area.top) {
    TWin32Painter painter(screen, FDpi, FScaled);
    // The logical pixels that the device pixels to repaint lie in.
    FForm.PaintClient(painter,
                      {ToLogical(area.left, FDpi), ToLogical(area.top, FDpi),
                       ToLogical(area.right - 1, FDpi) + 1, ToLogical(area.bottom - 1, FDpi) + 1});
  }
  EndPaint(FWindow, &paint);
}
