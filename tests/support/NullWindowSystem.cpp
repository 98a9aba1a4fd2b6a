#include "tests/support/NullWindowSystem.h"

#include <cmath>
#include <optional>
#include <string_view>

namespace {

// Paints onto the screen and keeps a note of each picture shown.
class TRecordingPainter final : public TWindowPainter {
 public:
  TRecordingPainter(std::vector<std::uint32_t>& AScreen, std::int32_t AWidth,
                    std::vector<TShowCall>& ACalls, bool AKeepsPixels)
      : FScreen(AScreen), FWidth(AWidth), FCalls(ACalls), FKeepsPixels(AKeepsPixels) {}

  bool KeepsPixels() const override { return FKeepsPixels; }

  // The picture's words as they are, which a test reads as 0xRRGGBB of the Bgra order.
  void ShowPixels(const TDevicePicture& Picture, const TRect& Area) override {
    FCalls.push_back({Area, Picture.Pixels, Picture.Bounds()});
    const TRect area = Intersect(Intersect(Area, Picture.Bounds()), {0, 0, FWidth, Height()});
    for (std::int32_t y = area.Top; y < area.Bottom; ++y)
      for (std::int32_t x = area.Left; x < area.Right; ++x)
        At(x, y) = Picture.Pixels[static_cast<std::size_t>(y - Picture.Top) *
                                      static_cast<std::size_t>(Picture.Width) +
                                  static_cast<std::size_t>(x - Picture.Left)];
  }

  void FillPixels(const TRect& Area, TColor Color) override {
    FCalls.push_back({Area, nullptr, {}});
    const TRect area = Intersect(Area, {0, 0, FWidth, Height()});
    for (std::int32_t y = area.Top; y < area.Bottom; ++y)
      for (std::int32_t x = area.Left; x < area.Right; ++x)
        At(x, y) = 0xFF000000u | static_cast<std::uint32_t>(Color);
  }

 private:
  std::int32_t Height() const {
    return static_cast<std::int32_t>(FScreen.size() / static_cast<std::size_t>(FWidth));
  }
  std::uint32_t& At(std::int32_t X, std::int32_t Y) {
    return FScreen[static_cast<std::size_t>(Y) * static_cast<std::size_t>(FWidth) +
                   static_cast<std::size_t>(X)];
  }

  std::vector<std::uint32_t>& FScreen;
  std::int32_t FWidth;
  std::vector<TShowCall>& FCalls;
  bool FKeepsPixels;
};

}  // namespace

TNullFormPeer::TNullFormPeer(TWindowForm& AForm, const TWindowSystemFeatures& AFeatures,
                             double ARatio, std::optional<TRect> AWorkArea, TRect AFrame)
    : FForm(AForm), FFeatures(AFeatures), FRatio(ARatio), FWorkArea(AWorkArea), FFrame(AFrame) {}

// What a window system knows of its screen, it tells before the window is placed; the client
// area is then what the placement leaves inside the frame.
void TNullFormPeer::Show() {
  ++FShows;
  ReportScreen();
  Place();
}

void TNullFormPeer::ApplyBounds() {
  ++FBoundsApplied;
  Place();
}

void TNullFormPeer::Place() {
  FPlacement = FForm.Placement();
  if (FPlacement.Moves) FPosition = {FPlacement.Outer.Left, FPlacement.Outer.Top};
  Resize(FPlacement.ClientWidth, FPlacement.ClientHeight);
}

void TNullFormPeer::ReportScreen() { FForm.ScreenChanged({FRatio, FWorkArea, FFrame}); }

void TNullFormPeer::ReportWindow() {
  FForm.WindowChanged({FPosition, FWindowWidth, FWindowHeight, FTellsDeviceSize ? FWidth : 0,
                       FTellsDeviceSize ? FHeight : 0, FState});
}

void TNullFormPeer::Invalidate(const TRect& Area) {
  ++FInvalidations;
  FDirty = Union(FDirty, Area);
}

void TNullFormPeer::SetCapture() {
  ++FCapturesTaken;
  FCaptured = true;
}

void TNullFormPeer::ReleaseCapture() {
  ++FCapturesReleased;
  FCaptured = false;
}

void TNullFormPeer::Press(TMouseButton Button, TShiftState Shift, double X, double Y) {
  FForm.MousePressed(Button, Shift, X, Y);
  Repaint();
}

void TNullFormPeer::Release(TMouseButton Button, TShiftState Shift, double X, double Y) {
  FForm.MouseReleased(Button, Shift, X, Y);
  Repaint();
}

void TNullFormPeer::LoseCapture() {
  FCaptured = false;
  FForm.MouseCaptureLost();
  Repaint();
}

void TNullFormPeer::SetSize(double Width, double Height) {
  FWindowWidth = Width;
  FWindowHeight = Height;
  const double scale = FFeatures.Units == TWindowUnits::Device ? 1 : FRatio;
  FWidth = static_cast<std::int32_t>(std::lround(Width * scale));
  FHeight = static_cast<std::int32_t>(std::lround(Height * scale));
  FScreen.assign(static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight), 0);
}

void TNullFormPeer::Resize(double Width, double Height) {
  SetSize(Width, Height);
  ReportWindow();
  Expose();
}

void TNullFormPeer::Move(std::int32_t Left, std::int32_t Top) {
  FPosition = {Left, Top};
  ReportWindow();
  Repaint();
}

void TNullFormPeer::ChangeState(TWindowState State, double Width, double Height) {
  FState = State;
  Resize(Width, Height);
}

void TNullFormPeer::ChangeRatio(double Ratio) {
  const double before = FRatio;
  FRatio = Ratio;
  ReportScreen();
  if (!FFeatures.FollowsRatio)
    SetSize(FWidth / Ratio, FHeight / Ratio);
  else if (FFeatures.Units == TWindowUnits::Device)
    SetSize(std::round(FWindowWidth * Ratio / before), std::round(FWindowHeight * Ratio / before));
  else
    SetSize(FWindowWidth, FWindowHeight);
  ReportWindow();
  Expose();
}

void TNullFormPeer::ChangeWorkArea(std::optional<TRect> Area) {
  FWorkArea = Area;
  ReportScreen();
  Repaint();
}

void TNullFormPeer::ChangeFrame(const TRect& Frame) {
  FFrame = Frame;
  ReportScreen();
  Repaint();
}

void TNullFormPeer::Expose() {
  FDirty = {0, 0, INT32_MAX, INT32_MAX};
  FExposed = true;
  Repaint();
}

void TNullFormPeer::Close() { FForm.WindowClosed(); }

void TNullFormPeer::ChangeSystemColors() {
  FForm.SystemColorsChanged();
  Repaint();
}

std::uint32_t TNullFormPeer::Shown(std::int32_t X, std::int32_t Y) const {
  return FScreen.at(static_cast<std::size_t>(Y) * static_cast<std::size_t>(FWidth) +
                    static_cast<std::size_t>(X)) &
         0xFFFFFFu;
}

// The screen starts with no alpha, and every pixel the form shows has it.
bool TNullFormPeer::Painted(std::int32_t X, std::int32_t Y) const {
  return (FScreen.at(static_cast<std::size_t>(Y) * static_cast<std::size_t>(FWidth) +
                     static_cast<std::size_t>(X)) >>
          24) != 0;
}

void TNullFormPeer::Repaint() {
  TRect area = FDirty;
  FDirty = {};
  if (area.IsEmpty() || FScreen.empty()) return;
  if (FKeepsPixels && !FExposed) area = {};
  FExposed = false;
  FLastPaint.clear();
  TRecordingPainter painter(FScreen, FWidth, FLastPaint, FKeepsPixels);
  FForm.PaintClient(painter, area);
}

std::unique_ptr<TFormPeer> TNullWindowSystem::CreatePeer(TWindowForm& Form) {
  auto peer = std::make_unique<TNullFormPeer>(Form, FFeatures, FRatio, FWorkArea, FFrame);
  FPeer = peer.get();
  return peer;
}

TColor TNullWindowSystem::SystemColor(TColor Color) const {
  return Color == clBtnFace ? FButtonFace : clBlack;
}

void TNullWindowSystem::ChangeButtonFace(TColor Color) {
  FButtonFace = Color;
  if (FPeer) FPeer->ChangeSystemColors();
}

namespace {

std::optional<TMouseButton> ToMouseButton(unsigned Button) {
  switch (Button) {
    case PressButton::Left:
      return mbLeft;
    case PressButton::Middle:
      return mbMiddle;
    case PressButton::Right:
      return mbRight;
    default:
      return std::nullopt;
  }
}

TShiftStateItem HeldItem(TMouseButton Button) {
  return Button == mbLeft ? ssLeft : Button == mbRight ? ssRight : ssMiddle;
}

std::optional<TShiftStateItem> ModifierItem(std::string_view Key) {
  if (Key.starts_with("Shift")) return ssShift;
  if (Key.starts_with("Control")) return ssCtrl;
  if (Key.starts_with("Alt")) return ssAlt;
  return std::nullopt;
}

}  // namespace

void Play(TNullFormPeer& Peer, const std::vector<TStep>& Steps, TPoint ImageOrigin) {
  TPoint at;
  TShiftState held;
  // The last click, for telling the second press of a double-click.
  std::optional<TMouseButton> lastButton;
  TPoint lastAt;
  bool clicked = false, secondPress = false;
  for (const TStep& step : Steps) {
    switch (step.Kind) {
      case TStep::Move:
        at = {ImageOrigin.X + step.X, ImageOrigin.Y + step.Y};
        break;
      case TStep::Down:
      case TStep::Up: {
        const std::optional<TMouseButton> button = ToMouseButton(step.Button);
        if (!button) break;
        if (step.Kind == TStep::Down) {
          held.Include(HeldItem(*button));
          TShiftState shift = held;
          const bool second = clicked && !secondPress && lastButton == *button && lastAt == at;
          if (second) shift.Include(ssDouble);
          secondPress = second;
          lastButton = *button;
          lastAt = at;
          clicked = false;
          Peer.Press(*button, shift, at.X, at.Y);
        } else {
          held.Exclude(HeldItem(*button));
          clicked = lastButton == *button && lastAt == at;
          Peer.Release(*button, held, at.X, at.Y);
        }
        break;
      }
      case TStep::KeyDown:
      case TStep::KeyUp:
        if (const auto item = ModifierItem(step.Key)) {
          if (step.Kind == TStep::KeyDown)
            held.Include(*item);
          else
            held.Exclude(*item);
        }
        break;
    }
  }
}
