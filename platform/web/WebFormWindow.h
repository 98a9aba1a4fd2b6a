#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/WindowSystem.h"
#include "platform/web/WebPainter.h"

// The page as the window of one form: its canvas covers the viewport and is the client area.
// Shows what the form paints, applies its caption, and reports presses, releases, the
// capture's loss, the client size and the device pixel ratio to it. A page shows one form.
class TWebFormWindow final : public TFormPeer {
 public:
  explicit TWebFormWindow(TWindowForm& AForm);
  ~TWebFormWindow() override;
  TWebFormWindow(const TWebFormWindow&) = delete;
  TWebFormWindow& operator=(const TWebFormWindow&) = delete;

  void Show() override;
  void ApplyBounds() override;
  void ApplySettings() override;
  void Invalidate(const TRect& Area) override;
  void SetCapture() override;
  void ReleaseCapture() override;

  // The window the page shows, for the module's exports; null before one is made.
  static TWebFormWindow* OnPage() { return FOnPage; }

  // What the page reports: positions in CSS pixels of the viewport, unrounded.
  void Press(TMouseButton Button, TShiftState Shift, double X, double Y);
  void Release(TMouseButton Button, TShiftState Shift, double X, double Y);
  void CaptureLost();
  // The canvas's size in CSS pixels and in its device pixels, and devicePixelRatio.
  void Resized(double Width, double Height, std::int32_t DeviceWidth, std::int32_t DeviceHeight,
               double Ratio);
  // The paint the window asked the page for is due.
  void PaintRequested();

 private:
  // Paints what is due; gives the page what changed, or, Whole, all that was painted.
  void Paint(bool Whole);

  static inline TWebFormWindow* FOnPage = nullptr;

  TWindowForm& FForm;
  bool FShown = false;
  bool FPaintRequested = false;
  TRect FDirty;
  std::int32_t FClientWidth = 0;
  std::int32_t FClientHeight = 0;
  std::vector<std::uint32_t> FPixels;
  TDeviceScreen FScreen;
};
