#include "platform/Form.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <utility>

#include "platform/BitmapPainter.h"

const TPublished::TField* TPublished::FindField(std::string_view Name) const {
  const auto found =
      std::find_if(FFields.begin(), FFields.end(), [&](const TField& f) { return f.Name == Name; });
  return found == FFields.end() ? nullptr : &*found;
}

const TPublished::THandler* TPublished::FindHandler(std::string_view Name) const {
  const auto found = std::find_if(FHandlers.begin(), FHandlers.end(),
                                  [&](const THandler& h) { return h.Name == Name; });
  return found == FHandlers.end() ? nullptr : &*found;
}

TForm::TForm(TComponent* AOwner) : TControl(AOwner) {}

TForm::~TForm() = default;

const TPropertyInfo* TForm::FindProperty(std::string_view Name) const {
  static constexpr TPropertyInfo Properties[] = {
      Property<&TForm::SetCaption>("Caption"),
      Property<&TForm::SetColor>("Color"),
      ObjectProperty<&TForm::Font>("Font"),
      Property<&TForm::SetOldCreateOrder>("OldCreateOrder"),
      Property<&TForm::SetOnCreate>("OnCreate"),
      Property<&TForm::SetPixelsPerInch>("PixelsPerInch"),
      Property<&TForm::SetTextHeight>("TextHeight"),
      Property<&TForm::SetDoubleBuffered>("DoubleBuffered"),
  };
  const TPropertyInfo* found = FindIn(Properties, Name);
  return found ? found : TControl::FindProperty(Name);
}

const TPublished& TForm::Published() const {
  static const TPublished none;
  return none;
}

TFormResource TForm::Resource() const { return {}; }

void TForm::SetCaption(std::string Value) {
  FCaption = std::move(Value);
  if (FPeer) FPeer->ApplySettings();
}

void TForm::SetColor(TColor Value) {
  FColor = Value;
  if (!FPeer) return;
  FPeer->ApplySettings();
  FPeer->Invalidate(ClientRect());
}

void TForm::InsertControl(TControl& Control) {
  Control.SetParent(this);
  FControls.push_back(&Control);
  InvalidateControl(Control);
}

TControl* TForm::ControlAtPos(std::int32_t X, std::int32_t Y) const {
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it)
    if ((*it)->Contains(X, Y)) return *it;
  return nullptr;
}

void TForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TForm::Show() {
  if (!FPeer) {
    const auto* owner = dynamic_cast<const TFormOwner*>(Owner());
    TWindowSystem* windowSystem = owner ? owner->WindowSystem() : nullptr;
    if (!windowSystem) throw std::logic_error("TForm::Show: the form's owner has no window system");
    FPeer = windowSystem->CreatePeer(*this);
  }
  FPeer->Show();
}

void TForm::MouseDown(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) {
  // A capture outlives its left button only when a release went missing, say because another
  // window took the pointer: a press without the left button held shows that, and so does a
  // new left press, which the window system only sends once the left button was up again.
  if (!Shift.Contains(ssLeft)) DropCapture();
  TControl* target = FCapture && Button != mbLeft ? FCapture : ControlAtPos(X, Y);
  if (!target) target = this;
  if (Button == mbLeft) TakeCapture(*target);
  if (target != this) target->MouseDown(Button, Shift, X - target->Left(), Y - target->Top());
}

void TForm::MouseUp(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) {
  TControl* target = FCapture ? FCapture : ControlAtPos(X, Y);
  if (Button == mbLeft) DropCapture();
  if (target && target != this)
    target->MouseUp(Button, Shift, X - target->Left(), Y - target->Top());
}

void TForm::TakeCapture(TControl& Target) {
  FCapture = &Target;
  if (FPeer) FPeer->SetCapture();
}

void TForm::DropCapture() {
  if (!FCapture) return;
  FCapture = nullptr;
  if (FPeer) FPeer->ReleaseCapture();
}

void TForm::ClientResized(std::int32_t Width, std::int32_t Height) {
  FClientWidth = Width;
  FClientHeight = Height;
  FClientReported = true;
}

void TForm::DeviceRatioChanged(double Ratio) {
  if (Ratio == FDeviceRatio) return;
  FDeviceRatio = Ratio;
  if (FPeer) FPeer->Invalidate(ClientRect());
}

void TForm::InvalidateControl(const TControl& Control) {
  if (FPeer) FPeer->Invalidate(Control.BoundsRect());
}

void TForm::BoundsChanged() {
  if (FPeer) FPeer->ApplyBounds();
}

void TForm::PaintClient(TWindowPainter& Painter, const TRect& Area) {
  const TRect area = Intersect(Area, {0, 0, INT32_MAX, INT32_MAX});
  if (area.IsEmpty()) return;
  // One control's picture alone already reaches the window in one piece.
  if (!FDoubleBuffered || PaintedByOneControl(area)) {
    Compose(Painter, area);
    return;
  }
  if (!FBackBuffer || FBackBuffer->Width() < area.Right || FBackBuffer->Height() < area.Bottom) {
    const std::int32_t width =
        std::max({area.Right, ClientWidth(), FBackBuffer ? FBackBuffer->Width() : 0});
    const std::int32_t height =
        std::max({area.Bottom, ClientHeight(), FBackBuffer ? FBackBuffer->Height() : 0});
    FBackBuffer = std::make_unique<TBitmap>(width, height);
  }
  TBitmapPainter offScreen(*FBackBuffer);
  Compose(offScreen, area);
  Painter.DrawBitmap(*FBackBuffer, {0, 0}, area);
}

bool TForm::PaintedByOneControl(const TRect& Area) const {
  const TControl* painting = nullptr;
  for (const TControl* control : FControls) {
    if (Intersect(control->PaintedArea(), Area).IsEmpty()) continue;
    if (painting) return false;
    painting = control;
  }
  return painting && Intersect(painting->PaintedArea(), Area) == Area;
}

void TForm::Compose(TWindowPainter& Painter, const TRect& Area) const {
  // The face is what is left of the area once every control's part is taken out.
  std::vector<TRect> face{Area};
  for (const TControl* control : FControls) {
    control->Paint(Painter, Area);
    const TRect covered = Intersect(control->PaintedArea(), Area);
    if (covered.IsEmpty()) continue;
    std::vector<TRect> rest;
    for (const TRect& r : face) {
      if (Intersect(r, covered).IsEmpty()) {
        rest.push_back(r);
        continue;
      }
      const TRect cut = Intersect(r, covered);
      const TRect pieces[] = {{r.Left, r.Top, r.Right, cut.Top},
                              {r.Left, cut.Bottom, r.Right, r.Bottom},
                              {r.Left, cut.Top, cut.Left, cut.Bottom},
                              {cut.Right, cut.Top, r.Right, cut.Bottom}};
      for (const TRect& piece : pieces)
        if (!piece.IsEmpty()) rest.push_back(piece);
    }
    face = std::move(rest);
  }
  const TColor color = ColorToRGB(FColor);
  for (const TRect& r : face) Painter.FillRect(r, color);
}
