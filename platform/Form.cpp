#include "platform/Form.h"

#include <algorithm>
#include <stdexcept>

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
      Property<&TForm::SetCaption>("Caption", TPropertyKind::String),
      Property<&TForm::SetColor>("Color", TPropertyKind::Color),
      {"Font", TPropertyKind::Object, nullptr,
       [](TPersistent& Form) -> TPersistent& { return static_cast<TForm&>(Form).Font(); }},
      Property<&TForm::SetOldCreateOrder>("OldCreateOrder", TPropertyKind::Boolean),
      Property<&TForm::SetOnCreate>("OnCreate", TPropertyKind::NotifyEvent),
      Property<&TForm::SetPixelsPerInch>("PixelsPerInch", TPropertyKind::Integer),
      Property<&TForm::SetTextHeight>("TextHeight", TPropertyKind::Integer),
      Property<&TForm::SetDoubleBuffered>("DoubleBuffered", TPropertyKind::Boolean),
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
  SettingsChanged();
}

void TForm::SetColor(TColor Value) {
  FColor = Value;
  SettingsChanged();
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
  // window took the pointer; the button state of the press itself tells.
  if (!Shift.Contains(ssLeft)) FCapture = nullptr;
  TControl* target = FCapture ? FCapture : ControlAtPos(X, Y);
  if (!target) target = this;
  if (Button == mbLeft) FCapture = target;
  if (target != this) target->MouseDown(Button, Shift, X - target->Left(), Y - target->Top());
}

void TForm::MouseUp(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) {
  TControl* target = FCapture ? FCapture : ControlAtPos(X, Y);
  if (Button == mbLeft) FCapture = nullptr;
  if (target && target != this)
    target->MouseUp(Button, Shift, X - target->Left(), Y - target->Top());
}

void TForm::InvalidateControl(const TControl& Control) {
  if (FPeer) FPeer->Invalidate(Control);
}

void TForm::BoundsChanged() { SettingsChanged(); }

void TForm::SettingsChanged() {
  if (FPeer) FPeer->SettingsChanged();
}
