#include "tests/support/NullWindowSystem.h"

#include <optional>
#include <string_view>

#include "platform/BitmapPainter.h"

namespace {

// Paints on the screen and keeps a note of each call.
class TRecordingPainter final : public TWindowPainter {
 public:
  TRecordingPainter(TBitmap& Screen, std::vector<TPaintCall>& ACalls)
      : FScreen(Screen), FCalls(ACalls) {}

  void FillRect(const TRect& Area, TColor Color) override {
    FCalls.push_back({TPaintCall::Fill, Area, nullptr});
    FScreen.FillRect(Area, Color);
  }
  void DrawBitmap(const TBitmap& Bitmap, TPoint Origin, const TRect& Area) override {
    FCalls.push_back({TPaintCall::Bitmap, Area, &Bitmap});
    FScreen.DrawBitmap(Bitmap, Origin, Area);
  }

 private:
  TBitmapPainter FScreen;
  std::vector<TPaintCall>& FCalls;
};

}  // namespace

TNullFormPeer::TNullFormPeer(TWindowForm& AForm) : FForm(AForm) {}

// The client area takes the whole of the outer bounds: there is no frame.
void TNullFormPeer::Show() {
  ++FShows;
  const TRect bounds = FForm.BoundsRect();
  Resize(static_cast<std::int32_t>(bounds.Width()), static_cast<std::int32_t>(bounds.Height()));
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

void TNullFormPeer::Press(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) {
  FForm.MouseDown(Button, Shift, X, Y);
  Repaint();
}

void TNullFormPeer::Release(TMouseButton Button, TShiftState Shift, std::int32_t X,
                            std::int32_t Y) {
  FForm.MouseUp(Button, Shift, X, Y);
  Repaint();
}

void TNullFormPeer::LoseCapture() {
  FCaptured = false;
  FForm.MouseCaptureLost();
  Repaint();
}

void TNullFormPeer::Resize(std::int32_t Width, std::int32_t Height) {
  FScreen = std::make_unique<TBitmap>(Width, Height);
  FForm.ClientResized(Width, Height);
  Expose();
}

void TNullFormPeer::ChangeRatio(double Ratio) {
  FForm.DeviceRatioChanged(Ratio);
  Repaint();
}

void TNullFormPeer::Expose() {
  FDirty = Union(FDirty, {0, 0, FScreen->Width(), FScreen->Height()});
  Repaint();
}

void TNullFormPeer::Repaint() {
  const TRect area = Intersect(FDirty, {0, 0, FScreen->Width(), FScreen->Height()});
  FDirty = {};
  if (area.IsEmpty()) return;
  FLastPaint.clear();
  TRecordingPainter painter(*FScreen, FLastPaint);
  FForm.PaintClient(painter, area);
}

std::unique_ptr<TFormPeer> TNullWindowSystem::CreatePeer(TWindowForm& Form) {
  auto peer = std::make_unique<TNullFormPeer>(Form);
  FPeer = peer.get();
  return peer;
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
