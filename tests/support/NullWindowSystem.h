#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Graphics.h"
#include "platform/WindowSystem.h"
#include "tests/support/PressScript.h"

// One call the form made on the painter.
struct TPaintCall {
  enum { Fill, Bitmap } Kind;
  TRect Area;
  const TBitmap* Source = nullptr;
};

// The window of a form with no window system under it. It records what the library asks of it
// and plays what a window system would report: presses, releases, a lost capture, a new size
// or device ratio. After each one it repaints what the form invalidated, as a window system's
// loop does once it has no more input, onto a screen one pixel per logical pixel that a test
// can read back.
class TNullFormPeer final : public TFormPeer {
 public:
  explicit TNullFormPeer(TWindowForm& AForm);

  void Show() override;
  void ApplyBounds() override { ++FBoundsApplied; }
  void ApplySettings() override { ++FSettingsApplied; }
  void Invalidate(const TRect& Area) override;
  void SetCapture() override;
  void ReleaseCapture() override;

  void Press(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y);
  void Release(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y);
  // The window system takes the capture away, as when another window grabs the pointer.
  void LoseCapture();
  void Resize(std::int32_t Width, std::int32_t Height);
  void ChangeRatio(double Ratio);
  // Repaints the whole client area, as when the window is uncovered.
  void Expose();

  int Shows() const { return FShows; }
  int BoundsApplied() const { return FBoundsApplied; }
  int SettingsApplied() const { return FSettingsApplied; }
  int Invalidations() const { return FInvalidations; }
  int CapturesTaken() const { return FCapturesTaken; }
  int CapturesReleased() const { return FCapturesReleased; }
  bool Captured() const { return FCaptured; }
  // The painter's calls of the last repaint.
  const std::vector<TPaintCall>& LastPaint() const { return FLastPaint; }
  const TBitmap& Screen() const { return *FScreen; }

 private:
  void Repaint();

  TWindowForm& FForm;
  std::unique_ptr<TBitmap> FScreen;
  TRect FDirty;
  int FShows = 0, FBoundsApplied = 0, FSettingsApplied = 0, FInvalidations = 0;
  int FCapturesTaken = 0, FCapturesReleased = 0;
  bool FCaptured = false;
  std::vector<TPaintCall> FLastPaint;
};

// A window system of such windows. Its loop ends at once, as if the main window had closed.
class TNullWindowSystem final : public TWindowSystem {
 public:
  void Initialize() override {}
  std::unique_ptr<TFormPeer> CreatePeer(TWindowForm& Form) override;
  int Run(TWindowForm&) override { return 0; }

  // The window made last, or null.
  TNullFormPeer* Peer() const { return FPeer; }

 private:
  TNullFormPeer* FPeer = nullptr;
};

// Plays a press script on the window with the image's top-left pixel at ImageOrigin of the
// client area, as a window system would deliver it: modifier keys and held buttons in the shift
// state, and a second press of the same button in the same place as a double-click.
void Play(TNullFormPeer& Peer, const std::vector<TStep>& Steps, TPoint ImageOrigin);
