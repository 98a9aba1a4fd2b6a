#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "harness/PressScript.h"
#include "platform/WindowSystem.h"

// One area the form showed, in device pixels of the client area: from a picture with these
// bounds, or, with no source, filled with the face.
struct TShowCall {
  TRect Area;
  const std::uint32_t* Source = nullptr;
  TRect PictureBounds;
};

// The window of a form with no window system under it. It records what the library asks of it
// and plays what a window system would report, in the order WindowSystem.h writes: presses,
// releases, a lost capture, a new screen or one of its facts, a move, a resize or a new state by
// the user. After each one it repaints what the form invalidated, as a window system's loop
// does once it has no more input, onto a screen of device pixels that a test can read back. It
// counts in the features' units: device pixels, as Win32 does, or logical pixels of the device
// ratio, as Qt and a page do.
class TNullFormPeer final : public TFormPeer {
 public:
  TNullFormPeer(TWindowForm& AForm, const TWindowSystemFeatures& AFeatures, double ARatio,
                std::optional<TRect> AWorkArea, TRect AFrame);

  void Show() override;
  void ApplyBounds() override;
  void ApplySettings() override { ++FSettingsApplied; }
  void Invalidate(const TRect& Area) override;
  void SetCapture() override;
  void ReleaseCapture() override;

  // Input, at client positions in the window's units.
  void Press(TMouseButton Button, TShiftState Shift, double X, double Y);
  void Release(TMouseButton Button, TShiftState Shift, double X, double Y);
  // The window system takes the capture away, as when another window grabs the pointer.
  void LoseCapture();
  // The user gives the client area this size in the window's units; its device pixels are the
  // size times the ratio, rounded, as a window system rounds them.
  void Resize(double Width, double Height);
  void Move(std::int32_t Left, std::int32_t Top);
  // The user maximizes, restores or minimizes the window, which gets this client size.
  void ChangeState(TWindowState State, double Width, double Height);
  // The window moves to a screen of another ratio, or the system's scale changes. A window
  // system that follows the ratio gives it the size that keeps its logical size (in device
  // units, the size scaled, as a suggested rectangle is); one that does not keeps its device
  // pixels.
  void ChangeRatio(double Ratio);
  void ChangeWorkArea(std::optional<TRect> Area);
  void ChangeFrame(const TRect& Frame);
  // Repaints the whole client area, as when the window is uncovered.
  void Expose();
  void Close();
  void ChangeSystemColors();
  // Whether the window keeps what it was shown, as a page's canvas does: it then asks for no
  // area of its own when the form invalidated one, and is shown what changed.
  void SetKeepsPixels(bool Value) { FKeepsPixels = Value; }
  // Whether it tells the form its client area's exact size in device pixels, as Win32 and a
  // page do; where not, as with Qt, the form works it out.
  void SetTellsDeviceSize(bool Value) { FTellsDeviceSize = Value; }

  int Shows() const { return FShows; }
  int BoundsApplied() const { return FBoundsApplied; }
  int SettingsApplied() const { return FSettingsApplied; }
  int Invalidations() const { return FInvalidations; }
  int CapturesTaken() const { return FCapturesTaken; }
  int CapturesReleased() const { return FCapturesReleased; }
  bool Captured() const { return FCaptured; }
  // The window's placement as last applied, and where it is.
  const TWindowPlacement& Placement() const { return FPlacement; }
  TPoint Position() const { return FPosition; }
  double WindowWidth() const { return FWindowWidth; }
  double WindowHeight() const { return FWindowHeight; }
  // The pictures of the last repaint.
  const std::vector<TShowCall>& LastPaint() const { return FLastPaint; }
  // The screen's device pixels, 0xRRGGBB, row by row.
  std::int32_t ScreenWidth() const { return FWidth; }
  std::int32_t ScreenHeight() const { return FHeight; }
  std::uint32_t Shown(std::int32_t X, std::int32_t Y) const;
  // Whether the form painted the device pixel since the screen was made at its size.
  bool Painted(std::int32_t X, std::int32_t Y) const;

 private:
  void Place();
  void ReportScreen();
  void ReportWindow();
  void SetSize(double Width, double Height);
  void Repaint();

  TWindowForm& FForm;
  TWindowSystemFeatures FFeatures;
  double FRatio;
  std::optional<TRect> FWorkArea;
  TRect FFrame;
  std::vector<std::uint32_t> FScreen;
  std::int32_t FWidth = 0, FHeight = 0;
  double FWindowWidth = 0, FWindowHeight = 0;
  TPoint FPosition;
  TWindowState FState = TWindowState::Normal;
  TRect FDirty;
  TWindowPlacement FPlacement;
  int FShows = 0, FBoundsApplied = 0, FSettingsApplied = 0, FInvalidations = 0;
  int FCapturesTaken = 0, FCapturesReleased = 0;
  bool FCaptured = false;
  bool FKeepsPixels = false;
  bool FTellsDeviceSize = true;
  bool FExposed = false;
  std::vector<TShowCall> FLastPaint;
};

// A window system of such windows. Its loop ends at once, as if the main window had closed.
// Its windows count in Units on a screen of Ratio, with the work area and frame given, where
// they are.
class TNullWindowSystem final : public TWindowSystem {
 public:
  explicit TNullWindowSystem(TWindowUnits AUnits = TWindowUnits::Logical, double ARatio = 1,
                             std::optional<TRect> AWorkArea = std::nullopt, TRect AFrame = {})
      : FRatio(ARatio), FWorkArea(AWorkArea), FFrame(AFrame) {
    FFeatures.Units = AUnits;
  }

  TWindowSystemFeatures Features() const override { return FFeatures; }
  // What its windows do, for windows made after.
  void SetFeatures(const TWindowSystemFeatures& Features) { FFeatures = Features; }
  void Initialize() override {}
  std::unique_ptr<TFormPeer> CreatePeer(TWindowForm& Form) override;
  std::optional<int> Run(TWindowForm&) override {
    if (FHostRunsLoop) return std::nullopt;
    return FEnded ? *FEnded : 0;
  }
  // Its host runs the loop, as a browser does: Run returns at once, with no status.
  void SetHostRunsLoop() { FHostRunsLoop = true; }
  void EndLoop(int Status) override { FEnded = Status; }
  TColor SystemColor(TColor Color) const override;
  // The system's button face changes, and its windows are told.
  void ChangeButtonFace(TColor Color);

  // The window made last, or null.
  TNullFormPeer* Peer() const { return FPeer; }
  // The status the loop was ended with, if something ended it.
  std::optional<int> Ended() const { return FEnded; }

  // The face colour this window system gives clBtnFace, until it is changed.
  static constexpr TColor ButtonFace = static_cast<TColor>(0xD4D0C8);

 private:
  TWindowSystemFeatures FFeatures;
  double FRatio;
  std::optional<TRect> FWorkArea;
  TRect FFrame;
  TNullFormPeer* FPeer = nullptr;
  std::optional<int> FEnded;
  bool FHostRunsLoop = false;
  TColor FButtonFace = ButtonFace;
};

// Plays a press script on the window with the image's top-left pixel at ImageOrigin of the
// client area, as a window system would deliver it: modifier keys and held buttons in the shift
// state, and a second press of the same button in the same place as a double-click.
void Play(TNullFormPeer& Peer, const std::vector<TStep>& Steps, TPoint ImageOrigin);
