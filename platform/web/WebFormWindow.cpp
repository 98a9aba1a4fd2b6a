#include "platform/web/WebFormWindow.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdio>
#include <exception>

#include "platform/web/WebPage.h"
#include "platform/web/WebTranslate.h"

namespace {

// What the page reports reaches the window it shows. An exception cannot travel on into the
// browser's code, which would only print a number for it: its message goes to the console.
template <class TAction>
void OnPage(TAction Action) {
  TWebFormWindow* window = TWebFormWindow::OnPage();
  if (!window) return;
  try {
    Action(*window);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
  }
}

}  // namespace

TWebFormWindow::TWebFormWindow(TWindowForm& AForm) : FForm(AForm) {
  if (FOnPage) throw EWindowSystemError("a page shows one form, and it already shows one");
  FOnPage = this;
}

TWebFormWindow::~TWebFormWindow() { FOnPage = nullptr; }

void TWebFormWindow::Show() {
  if (FShown) return;
  FShown = true;
  ApplySettings();
  ApplyBounds();
  PageShow();
}

// A page can neither place nor size its browser window. Of the bounds only the width is used:
// it is the width a small screen zooms the page to fit, so that the form shows whole across.
void TWebFormWindow::ApplyBounds() {
  PageSetWidth(static_cast<std::int32_t>(FForm.BoundsRect().Width()));
}

void TWebFormWindow::ApplySettings() { PageSetTitle(FForm.Caption().c_str()); }

void TWebFormWindow::Invalidate(const TRect& Area) {
  FDirty = Union(FDirty, Intersect(Area, {0, 0, FClientWidth, FClientHeight}));
  if (FDirty.IsEmpty() || FPaintRequested || !FShown) return;
  FPaintRequested = true;
  PageRequestPaint();
}

void TWebFormWindow::SetCapture() { PageSetCapture(); }

void TWebFormWindow::ReleaseCapture() { PageReleaseCapture(); }

void TWebFormWindow::Press(TMouseButton Button, TShiftState Shift, double X, double Y) {
  FForm.MouseDown(Button, Shift, Floor(X), Floor(Y));
}

void TWebFormWindow::Release(TMouseButton Button, TShiftState Shift, double X, double Y) {
  FForm.MouseUp(Button, Shift, Floor(X), Floor(Y));
}

// The page also reports the end of a capture that the form released itself, which the form
// takes for nothing.
void TWebFormWindow::CaptureLost() { FForm.MouseCaptureLost(); }

void TWebFormWindow::Resized(double Width, double Height, std::int32_t DeviceWidth,
                             std::int32_t DeviceHeight, double Ratio) {
  const std::int32_t width = ToLogicalSize(Width), height = ToLogicalSize(Height);
  DeviceWidth = std::max(DeviceWidth, 0);
  DeviceHeight = std::max(DeviceHeight, 0);
  if (width == FClientWidth && height == FClientHeight && DeviceWidth == FScreen.Width &&
      DeviceHeight == FScreen.Height && Ratio == FScreen.Ratio)
    return;
  FClientWidth = width;
  FClientHeight = height;
  FPixels.assign(static_cast<std::size_t>(DeviceWidth) * static_cast<std::size_t>(DeviceHeight), 0);
  FScreen = {FPixels.data(), DeviceWidth, DeviceHeight, Ratio};
  FForm.ClientResized(width, height);
  FForm.DeviceRatioChanged(Ratio);
  // The page has just cleared the resized canvas: it is painted and given whole before the
  // browser shows it.
  FDirty = {0, 0, width, height};
  Paint(true);
}

void TWebFormWindow::PaintRequested() {
  FPaintRequested = false;
  Paint(false);
}

// Only the device pixels that the paint changed go to the page: a press repaints the whole
// image, and most of it stays as it was.
void TWebFormWindow::Paint(bool Whole) {
  const TRect area = FDirty;
  FDirty = {};
  if (area.IsEmpty() || FPixels.empty()) return;
  TWebPainter painter(FScreen);
  FForm.PaintClient(painter, area);
  const TRect device = Whole ? painter.DeviceRect(area) : painter.Changed();
  if (device.IsEmpty()) return;
  PagePresent(FPixels.data(), FScreen.Width, FScreen.Height, device.Left, device.Top,
              static_cast<std::int32_t>(device.Width()),
              static_cast<std::int32_t>(device.Height()));
}

// The module's exports, which the page calls with what its events carry.
extern "C" {

EMSCRIPTEN_KEEPALIVE void WebPress(int Button, int Buttons, int Shift, int Ctrl, int Alt,
                                   int Clicks, double X, double Y) {
  const std::optional<TMouseButton> button = ToMouseButton(Button);
  if (!button) return;
  TShiftState shift = ToShiftState(Buttons, Shift != 0, Ctrl != 0, Alt != 0);
  if (IsDoubleClick(Clicks)) shift.Include(ssDouble);
  OnPage([&](TWebFormWindow& window) { window.Press(*button, shift, X, Y); });
}

EMSCRIPTEN_KEEPALIVE void WebRelease(int Button, int Buttons, int Shift, int Ctrl, int Alt,
                                     double X, double Y) {
  const std::optional<TMouseButton> button = ToMouseButton(Button);
  if (!button) return;
  const TShiftState shift = ToShiftState(Buttons, Shift != 0, Ctrl != 0, Alt != 0);
  OnPage([&](TWebFormWindow& window) { window.Release(*button, shift, X, Y); });
}

EMSCRIPTEN_KEEPALIVE void WebCaptureLost() {
  OnPage([](TWebFormWindow& window) { window.CaptureLost(); });
}

EMSCRIPTEN_KEEPALIVE void WebResize(double Width, double Height, int DeviceWidth, int DeviceHeight,
                                    double Ratio) {
  OnPage([&](TWebFormWindow& window) {
    window.Resized(Width, Height, DeviceWidth, DeviceHeight, Ratio);
  });
}

EMSCRIPTEN_KEEPALIVE void WebPaint() {
  OnPage([](TWebFormWindow& window) { window.PaintRequested(); });
}

}  // extern "C"
