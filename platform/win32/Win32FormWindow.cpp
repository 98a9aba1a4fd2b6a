#include "platform/win32/Win32FormWindow.h"

#include <cstdlib>
#include <optional>

#include "platform/Controls.h"
#include "platform/Form.h"
#include "platform/win32/Win32Dpi.h"
#include "platform/win32/Win32Translate.h"
#include "platform/win32/Win32WorkArea.h"

namespace {

constexpr DWORD WindowStyle = WS_OVERLAPPEDWINDOW;

RECT LogicalBounds(const TControl& Control) {
  return {Control.Left(), Control.Top(), Control.Left() + Control.Width(),
          Control.Top() + Control.Height()};
}

}  // namespace

TWin32FormWindow::TWin32FormWindow(TWin32Shared& AShared, TForm& AForm)
    : Shared(AShared), FForm(AForm) {
  Create();
}

TWin32FormWindow::~TWin32FormWindow() {
  if (Window) {
    // The form is being taken down: what the window says while it goes is no longer its.
    SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
    DestroyWindow(Window);
  }
  DropBackBuffer();
}

void TWin32FormWindow::Create() {
  // The form's bounds are the outer ones, frame included, which is what a window is made
  // with. Until the window exists its resolution is the system's; a window that opens on a
  // screen of another resolution is placed again below.
  Dpi = SystemDpi();
  Placed = LogicalBounds(FForm);
  const RECT bounds = DeviceRect(FForm.Left(), FForm.Top(), FForm.Width(), FForm.Height());
  CreateWindowExW(0, MAKEINTATOM(Shared.WindowClass), ToWide(FForm.Caption()).c_str(), WindowStyle,
                  bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                  nullptr, nullptr, Shared.Instance, this);
  if (!Window) throw EWindowSystemError("cannot open a window: CreateWindowEx failed");
  const UINT dpi = WindowDpi(Window);
  if (dpi != Dpi) {
    Dpi = dpi;
    PlaceWindow();
  }
  KeepInWorkArea(Window);
}

// A window the user closed is gone; showing the form again makes a new one.
void TWin32FormWindow::Show() {
  if (!Window) Create();
  ShowWindow(Window, SW_SHOWNORMAL);
  UpdateWindow(Window);
}

void TWin32FormWindow::SettingsChanged() {
  if (!Window) return;
  SetWindowTextW(Window, ToWide(FForm.Caption()).c_str());
  const RECT bounds = LogicalBounds(FForm);
  if (!EqualRect(&bounds, &Placed)) {
    Placed = bounds;
    PlaceWindow();
  }
  InvalidateRect(Window, nullptr, FALSE);
}

void TWin32FormWindow::Invalidate(const TControl& Control) {
  // Without a window a null handle would ask every window on the screen to repaint.
  if (!Window) return;
  const RECT bounds = DeviceRect(Control.Left(), Control.Top(), Control.Width(), Control.Height());
  InvalidateRect(Window, &bounds, FALSE);
}

void TWin32FormWindow::PlaceWindow() {
  const RECT bounds = DeviceRect(FForm.Left(), FForm.Top(), FForm.Width(), FForm.Height());
  SetWindowPos(Window, nullptr, bounds.left, bounds.top, bounds.right - bounds.left,
               bounds.bottom - bounds.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Each edge is scaled on its own, so that neighbouring rectangles stay edge to edge at any
// resolution.
RECT TWin32FormWindow::DeviceRect(int Left, int Top, int Width, int Height) const {
  return {ToDevice(Left, Dpi), ToDevice(Top, Dpi), ToDevice(Left + Width, Dpi),
          ToDevice(Top + Height, Dpi)};
}

LRESULT CALLBACK TWin32FormWindow::WindowProc(HWND Handle, UINT Message, WPARAM WParam,
                                              LPARAM LParam) {
  if (Message == WM_NCCREATE) {
    auto* created =
        static_cast<TWin32FormWindow*>(reinterpret_cast<CREATESTRUCTW*>(LParam)->lpCreateParams);
    created->Window = Handle;
    SetWindowLongPtrW(Handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
  }
  auto* self = reinterpret_cast<TWin32FormWindow*>(GetWindowLongPtrW(Handle, GWLP_USERDATA));
  if (!self) return DefWindowProcW(Handle, Message, WParam, LParam);
  try {
    return self->Dispatch(Message, WParam, LParam);
  } catch (...) {
    // An exception cannot unwind through the system's code that called this procedure: it
    // stops the loop and is thrown again from there.
    if (!self->Shared.Failure) self->Shared.Failure = std::current_exception();
    PostQuitMessage(EXIT_FAILURE);
    return DefWindowProcW(Handle, Message, WParam, LParam);
  }
}

LRESULT TWin32FormWindow::Dispatch(UINT Message, WPARAM WParam, LPARAM LParam) {
  switch (Message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      // Every pixel of the client area is painted in WM_PAINT; erasing first would flash.
      return 1;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      Press(Message, WParam, LParam);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      Release(Message, WParam, LParam);
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the pointer while the left button held it here: its release will
      // not arrive.
      if (reinterpret_cast<HWND>(LParam) != Window) FForm.MouseCaptureLost();
      return 0;
    case WM_SYSCOMMAND:
      if (IsBareMenuKey(WParam, LParam)) return 0;
      break;
    case WM_SYSCOLORCHANGE:
      // The face takes the system's colour when it is painted; painting again shows the new one.
      InvalidateRect(Window, nullptr, FALSE);
      return 0;
    case WM_DPICHANGED:
      DpiChanged(LOWORD(WParam), *reinterpret_cast<const RECT*>(LParam));
      return 0;
    case WM_DESTROY:
      if (&FForm == Shared.MainForm) PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY: {
      const HWND window = Window;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      Window = nullptr;
      return DefWindowProcW(window, Message, WParam, LParam);
    }
    default:
      break;
  }
  return DefWindowProcW(Window, Message, WParam, LParam);
}

void TWin32FormWindow::Press(UINT Message, WPARAM Keys, LPARAM Position) {
  const std::optional<TMouseButton> button = ToMouseButton(Message);
  if (!button) return;
  TShiftState shift = ToShiftState(Keys, GetKeyState(VK_MENU) < 0);
  if (IsButtonDoubleClick(Message)) shift.Include(ssDouble);
  // The system sends presses off the window here only while the window holds the capture; the
  // library decides which control the press belongs to.
  if (*button == mbLeft) SetCapture(Window);
  const TPoint device = ToDevicePosition(Position);
  FForm.MouseDown(*button, shift, ToLogical(device.X, Dpi), ToLogical(device.Y, Dpi));
}

void TWin32FormWindow::Release(UINT Message, WPARAM Keys, LPARAM Position) {
  const std::optional<TMouseButton> button = ToMouseButton(Message);
  if (!button) return;
  const TPoint device = ToDevicePosition(Position);
  FForm.MouseUp(*button, ToShiftState(Keys, GetKeyState(VK_MENU) < 0), ToLogical(device.X, Dpi),
                ToLogical(device.Y, Dpi));
  if (*button == mbLeft && GetCapture() == Window) ReleaseCapture();
}

void TWin32FormWindow::DpiChanged(UINT NewDpi, const RECT& Suggested) {
  Dpi = NewDpi;
  DropBackBuffer();
  SetWindowPos(Window, nullptr, Suggested.left, Suggested.top, Suggested.right - Suggested.left,
               Suggested.bottom - Suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(Window, nullptr, FALSE);
}

void TWin32FormWindow::Paint() {
  PAINTSTRUCT paint;
  const HDC screen = BeginPaint(Window, &paint);
  const RECT& area = paint.rcPaint;
  if (FForm.DoubleBuffered() && area.right > area.left && area.bottom > area.top) {
    RECT client;
    GetClientRect(Window, &client);
    if (!BackDC || BackSize.cx < client.right || BackSize.cy < client.bottom) {
      DropBackBuffer();
      BackDC = CreateCompatibleDC(screen);
      BackBitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
      BackPrevious = SelectObject(BackDC, BackBitmap);
      BackSize = {client.right, client.bottom};
    }
    PaintClient(BackDC, area);
    BitBlt(screen, area.left, area.top, area.right - area.left, area.bottom - area.top, BackDC,
           area.left, area.top, SRCCOPY);
  } else {
    PaintClient(screen, area);
  }
  EndPaint(Window, &paint);
}

void TWin32FormWindow::PaintClient(HDC Target, const RECT& Area) {
  const int saved = SaveDC(Target);
  IntersectClipRect(Target, Area.left, Area.top, Area.right, Area.bottom);
  // Nearest neighbour: at any resolution each pixel of a bitmap becomes a whole block.
  SetStretchBltMode(Target, COLORONCOLOR);
  for (const TControl* control : FForm.Controls()) {
    const auto* image = dynamic_cast<const TImage*>(control);
    if (!image || !image->Picture() || image->Picture()->Width() == 0 ||
        image->Picture()->Height() == 0)
      continue;
    const TBitmap& bitmap = *image->Picture();
    // The bitmap is shown from its top-left corner, cut off at the control's bounds.
    const RECT drawn = DeviceRect(image->Left(), image->Top(), bitmap.Width(), bitmap.Height());
    const RECT bounds = DeviceRect(image->Left(), image->Top(), image->Width(), image->Height());
    RECT shown;
    if (!IntersectRect(&shown, &drawn, &bounds)) continue;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = bitmap.Width();
    // Negative: the rows run from the top, as the bitmap keeps them.
    info.bmiHeader.biHeight = -bitmap.Height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const int inner = SaveDC(Target);
    IntersectClipRect(Target, shown.left, shown.top, shown.right, shown.bottom);
    // The pixels are read from the bitmap's own memory, fetched anew for every repaint.
    StretchDIBits(Target, drawn.left, drawn.top, drawn.right - drawn.left, drawn.bottom - drawn.top,
                  0, 0, bitmap.Width(), bitmap.Height(), bitmap.Bits(), &info, DIB_RGB_COLORS,
                  SRCCOPY);
    RestoreDC(Target, inner);
    ExcludeClipRect(Target, shown.left, shown.top, shown.right, shown.bottom);
  }
  SelectObject(Target, GetStockObject(DC_BRUSH));
  SetDCBrushColor(Target, ToColorRef(FForm.Color()));
  PatBlt(Target, Area.left, Area.top, Area.right - Area.left, Area.bottom - Area.top, PATCOPY);
  RestoreDC(Target, saved);
}

void TWin32FormWindow::DropBackBuffer() {
  if (!BackDC) return;
  SelectObject(BackDC, BackPrevious);
  DeleteObject(BackBitmap);
  DeleteDC(BackDC);
  BackDC = nullptr;
  BackBitmap = nullptr;
  BackPrevious = nullptr;
  BackSize = {};
}
