#include "platform/Controls.h"

const TPropertyInfo* TControl::FindProperty(std::string_view Name) const {
  static constexpr TPropertyInfo Properties[] = {
      Property<&TControl::SetLeft>("Left", TPropertyKind::Integer),
      Property<&TControl::SetTop>("Top", TPropertyKind::Integer),
      Property<&TControl::SetWidth>("Width", TPropertyKind::Integer),
      Property<&TControl::SetHeight>("Height", TPropertyKind::Integer),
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
  return X >= FLeft && Y >= FTop && std::int64_t{X} < std::int64_t{FLeft} + FWidth &&
         std::int64_t{Y} < std::int64_t{FTop} + FHeight;
}

void TControl::Invalidate() {
  if (FParent) FParent->InvalidateControl(*this);
}

void TControl::BoundsChanged() { Invalidate(); }

void TControl::MouseDown(TMouseButton, TShiftState, std::int32_t, std::int32_t) {}

void TControl::MouseUp(TMouseButton, TShiftState, std::int32_t, std::int32_t) {}

const TPropertyInfo* TImage::FindProperty(std::string_view Name) const {
  static constexpr TPropertyInfo Properties[] = {
      Property<&TImage::SetOnMouseDown>("OnMouseDown", TPropertyKind::MouseEvent),
  };
  const TPropertyInfo* found = FindIn(Properties, Name);
  return found ? found : TControl::FindProperty(Name);
}

TCanvas& TImage::Canvas() {
  if (!FPicture) {
    FPicture = std::make_unique<TBitmap>(Width(), Height());
    FPicture->Canvas().OnChange = [this] { Invalidate(); };
  }
  return FPicture->Canvas();
}

void TImage::MouseDown(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
