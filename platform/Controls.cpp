#include "platform/Controls.h"

const TPropertyInfo* TControl::FindProperty(std::string_view Name) const {
  static constexpr TPropertyInfo Properties[] = {
      Property<&TControl::SetLeft>("Left"),
      Property<&TControl::SetTop>("Top"),
      Property<&TControl::SetWidth>("Width"),
      Property<&TControl::SetHeight>("Height"),
  };
  const TPropertyInfo* found = FindIn(Properties, Name);
  return found ? found : TComponent::FindProperty(Name);
}

void TControl::SetLeft(std::int32_t Value) {
  FLeft = Value;
  BoundsChanged();
}

void TControl::SetTop(std::int32_t Value) {
  FTop = Value;
  BoundsChanged();
}

void TControl::SetWidth(std::int32_t Value) {
  FWidth = Value;
  BoundsChanged();
}

void TControl::SetHeight(std::int32_t Value) {
  FHeight = Value;
  BoundsChanged();
}

bool TControl::Contains(std::int32_t X, std::int32_t Y) const {
  return BoundsRect().Contains(X, Y);
}

void TControl::Invalidate() {
  if (FParent) FParent->InvalidateControl(*this);
}

void TControl::Changed() {
  if (FParent) FParent->ControlChanged(*this);
}

void TControl::BoundsChanged() { Invalidate(); }

void TControl::Paint(TClientPainter&, const TRect&) const {}

void TControl::MouseDown(TMouseButton, TShiftState, std::int32_t, std::int32_t) {}

void TControl::MouseUp(TMouseButton, TShiftState, std::int32_t, std::int32_t) {}

const TPropertyInfo* TImage::FindProperty(std::string_view Name) const {
  static constexpr TPropertyInfo Properties[] = {
      Property<&TImage::SetOnMouseDown>("OnMouseDown"),
  };
  const TPropertyInfo* found = FindIn(Properties, Name);
  return found ? found : TControl::FindProperty(Name);
}

TCanvas& TImage::Canvas() {
  if (!FPicture) {
    FPicture = std::make_unique<TBitmap>(Width(), Height());
    FPicture->Canvas().OnChange = [this] { Changed(); };
  }
  return FPicture->Canvas();
}

TRect TImage::PaintedArea() const {
  if (!FPicture) return {};
  return Intersect(BoundsRect(),
                   TRect::FromBounds(Left(), Top(), FPicture->Width(), FPicture->Height()));
}

TRect TImage::TakeChangedArea() {
  if (!FPicture) return {};
  const TRect changed = FPicture->TakeChanged();
  return Intersect(PaintedArea(), {changed.Left + Left(), changed.Top + Top(),
                                   changed.Right + Left(), changed.Bottom + Top()});
}

void TImage::Paint(TClientPainter& Painter, const TRect& Area) const {
  const TRect shown = Intersect(PaintedArea(), Area);
  if (!shown.IsEmpty()) Painter.DrawBitmap(*FPicture, {Left(), Top()}, shown);
}

void TImage::MouseDown(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
