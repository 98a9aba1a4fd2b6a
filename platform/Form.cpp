#include "platform/Form.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "platform/DevicePainter.h"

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
  InvalidateDevice({0, 0, FPictureWidth, FPictureHeight});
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

TFormOwner* TForm::FormOwner() const { return dynamic_cast<TFormOwner*>(Owner()); }

void TForm::Show() {
  if (!FPeer) {
    const TFormOwner* owner = FormOwner();
    TWindowSystem* windowSystem = owner ? owner->WindowSystem() : nullptr;
    if (!windowSystem) throw std::logic_error("TForm::Show: the form's owner has no window system");
    FOrder = windowSystem->PixelOrder();
    FPeer = windowSystem->CreatePeer(*this);
    Layout();
  }
  // What the window reports while it is being shown still decides where it goes.
  FShowing = true;
  FPeer->Show();
  FShowing = false;
  FApplied = Placement();
}

template <class TAction>
void TForm::Handle(TAction Action) {
  TFormOwner* owner = FormOwner();
  if (owner && owner->Failed()) return;
  try {
    Action();
  } catch (...) {
    if (!owner) throw;
    owner->HandleException(std::current_exception());
  }
}

TWindowUnits TForm::Units() const {
  const TFormOwner* owner = FormOwner();
  const TWindowSystem* windowSystem = owner ? owner->WindowSystem() : nullptr;
  return windowSystem ? windowSystem->Units() : TWindowUnits::Logical;
}

TWindowPlacement TForm::Placement() const {
  return PlaceWindow(BoundsRect(), FScreen, FGeometry.Ratio());
}

void TForm::Layout() {
  FScreen.UnitRatio = Units() == TWindowUnits::Device ? 1 : FScreen.Ratio;
  const TDeviceGeometry geometry(WorkingRatio(BoundsRect(), FScreen));
  // Until the window reports its client area, the placement's stands for it.
  const TWindowPlacement placement = Placement();
  const double width = FClientReported ? FWindowClientWidth : placement.ClientWidth;
  const double height = FClientReported ? FWindowClientHeight : placement.ClientHeight;
  const TDeviceGeometry units(FScreen.UnitRatio);
  const auto device = [&](double Length, std::int32_t Reported) {
    if (Reported > 0) return Reported;
    return std::max(0, -Floor(-(Length * units.Ratio() - 1e-6)));
  };
  const std::int32_t deviceWidth = device(width, FReportedDeviceWidth);
  const std::int32_t deviceHeight = device(height, FReportedDeviceHeight);
  const bool regrid = geometry != FGeometry;
  FGeometry = geometry;
  FClientWidth = FGeometry.LogicalSize(deviceWidth);
  FClientHeight = FGeometry.LogicalSize(deviceHeight);
  // A picture is only needed once there is a window to show it.
  if (FPeer && (deviceWidth != FPictureWidth || deviceHeight != FPictureHeight)) {
    FPictureWidth = deviceWidth;
    FPictureHeight = deviceHeight;
    FPixels.assign(static_cast<std::size_t>(deviceWidth) * static_cast<std::size_t>(deviceHeight),
                   0);
    // A new picture is composed whole; the window repaints what it lost of its own accord.
    FDue = {0, 0, deviceWidth, deviceHeight};
  }
  if (regrid) InvalidateDevice({0, 0, FPictureWidth, FPictureHeight});
}

void TForm::Place() {
  if (!FPeer) return;
  // Asked twice rather than kept in a local: GCC 12 takes a local copied into the optional for
  // a dangling pointer.
  if (FApplied == Placement()) return;
  FApplied = Placement();
  FPeer->ApplyBounds();
}

void TForm::InvalidateDevice(const TRect& Area) {
  const TRect area = Intersect(Area, {0, 0, FPictureWidth, FPictureHeight});
  if (area.IsEmpty()) return;
  FDue = Union(FDue, area);
  if (FPeer) FPeer->Invalidate(WindowArea(area));
}

namespace {

// A rectangle one pixel larger on every side, held to the integer range.
TRect Grown(const TRect& Area) {
  const auto step = [](std::int32_t Edge, int By) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{Edge} + By, INT32_MIN, INT32_MAX));
  };
  return {step(Area.Left, -1), step(Area.Top, -1), step(Area.Right, 1), step(Area.Bottom, 1)};
}

}  // namespace

// A window system that counts in logical pixels rounds them to its device pixels its own way
// at a fractional ratio; a unit more on every side covers whatever way it rounds.
TRect TForm::WindowArea(const TRect& DeviceArea) const {
  if (Units() == TWindowUnits::Device) return DeviceArea;
  const TRect logical = TDeviceGeometry(FScreen.UnitRatio).LogicalRect(DeviceArea);
  return WholeUnitRatio() ? logical : Grown(logical);
}

TRect TForm::DeviceArea(const TRect& WindowArea) const {
  TRect device = WindowArea;
  if (Units() == TWindowUnits::Logical) {
    device = TDeviceGeometry(FScreen.UnitRatio).DeviceRect(WindowArea);
    if (!WholeUnitRatio()) device = Grown(device);
  }
  return Intersect(device, {0, 0, FPictureWidth, FPictureHeight});
}

bool TForm::WholeUnitRatio() const { return FScreen.UnitRatio == std::floor(FScreen.UnitRatio); }

void TForm::MousePressed(TMouseButton Button, TShiftState Shift, double X, double Y) {
  Handle([&] {
    Press(Button, Shift, FGeometry.PixelAt(X * FScreen.UnitRatio),
          FGeometry.PixelAt(Y * FScreen.UnitRatio));
  });
}

void TForm::MouseReleased(TMouseButton Button, TShiftState Shift, double X, double Y) {
  Handle([&] {
    Release(Button, Shift, FGeometry.PixelAt(X * FScreen.UnitRatio),
            FGeometry.PixelAt(Y * FScreen.UnitRatio));
  });
}

void TForm::Press(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) {
  // A capture outlives its left button only when a release went missing, say because another
  // window took the pointer: a press without the left button held shows that, and so does a
  // new left press, which the window system only sends once the left button was up again.
  if (!Shift.Contains(ssLeft)) DropCapture();
  TControl* target = FCapture && Button != mbLeft ? FCapture : ControlAtPos(X, Y);
  if (!target) target = this;
  if (Button == mbLeft) TakeCapture(*target);
  if (target != this) target->MouseDown(Button, Shift, X - target->Left(), Y - target->Top());
}

void TForm::Release(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) {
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

void TForm::ClientResized(double Width, double Height, std::int32_t DeviceWidth,
                          std::int32_t DeviceHeight) {
  Handle([&] {
    FWindowClientWidth = std::max(0.0, Width);
    FWindowClientHeight = std::max(0.0, Height);
    FReportedDeviceWidth = std::max(0, DeviceWidth);
    FReportedDeviceHeight = std::max(0, DeviceHeight);
    FClientReported = true;
    Layout();
  });
}

void TForm::DeviceRatioChanged(double Ratio) {
  Handle([&] {
    FScreen.Ratio = TDeviceGeometry(Ratio).Ratio();
    Layout();
    // Once the window is up, a window system moves and scales it to a new screen itself.
    if (FShowing) Place();
  });
}

// Once the window is up, where it lies is its window system's and the user's, who may have moved
// it: a new work area changes the ratio worked at, not the window's place.
void TForm::WorkAreaChanged(const TRect& Area) {
  Handle([&] {
    FScreen.WorkArea = Area;
    Layout();
    if (FShowing) Place();
  });
}

// A window manager tells the frame once it has framed the window, just after showing it: the
// window is placed again with its frame.
void TForm::FrameChanged(const TRect& Margins) {
  Handle([&] {
    FScreen.Frame = Margins;
    Layout();
    Place();
  });
}

void TForm::WindowClosed() {
  Handle([&] {
    FCapture = nullptr;
    if (TFormOwner* owner = FormOwner()) owner->FormClosed(*this);
  });
}

void TForm::SystemColorsChanged() {
  Handle([&] {
    if (IsSystemColor(FColor)) InvalidateDevice({0, 0, FPictureWidth, FPictureHeight});
  });
}

void TForm::InvalidateControl(const TControl& Control) {
  InvalidateDevice(FGeometry.DeviceRect(Control.BoundsRect()));
}

// A control's picture changes whole, as a grid's repaint does, while usually only a few of its
// pixels differ: the window is asked to show the whole control again, from the picture, but
// only what the control says changed is composed anew.
void TForm::ControlChanged(TControl& Control) {
  if (std::find(FChanged.begin(), FChanged.end(), &Control) == FChanged.end())
    FChanged.push_back(&Control);
  const TRect area =
      Intersect(FGeometry.DeviceRect(Control.BoundsRect()), {0, 0, FPictureWidth, FPictureHeight});
  if (FPeer && !area.IsEmpty()) FPeer->Invalidate(WindowArea(area));
}

void TForm::BoundsChanged() {
  Layout();
  if (FPeer) {
    FApplied = Placement();
    FPeer->ApplyBounds();
  }
}

TDevicePicture TForm::Picture() const {
  return {FPixels.data(), FPictureWidth, FPictureHeight, FOrder};
}

TColor TForm::FaceColor() const {
  if (!IsSystemColor(FColor)) return FColor;
  const TFormOwner* owner = FormOwner();
  const TWindowSystem* windowSystem = owner ? owner->WindowSystem() : nullptr;
  return windowSystem ? windowSystem->SystemColor(FColor) : ColorToRGB(FColor);
}

void TForm::PaintClient(TWindowPainter& Painter, const TRect& Area) {
  Handle([&] {
    const TRect area = DeviceArea(Area);
    if (!FDoubleBuffered) {
      // As a window painted straight onto the screen: each control and each piece of the face
      // is painted again where it is asked for, and shown as soon as it is.
      Compose(Union(FDue, area), &Painter);
      return;
    }
    const TRect changed = Compose(FDue, nullptr);
    const TRect shown = Painter.KeepsPixels() ? Union(area, changed) : area;
    if (!shown.IsEmpty()) Painter.ShowPixels(Picture(), shown);
  });
}

TRect TForm::Compose(TRect Area, TWindowPainter* Show) {
  for (TControl* control : std::exchange(FChanged, {}))
    Area = Union(Area, FGeometry.DeviceRect(control->TakeChangedArea()));
  FDue = {};
  const TRect area = FGeometry.LogicalRect(Intersect(Area, {0, 0, FPictureWidth, FPictureHeight}));
  if (area.IsEmpty()) return {};
  TDevicePainter painter(FPixels.data(), FPictureWidth, FPictureHeight, FOrder, FGeometry);
  const auto show = [&](const TRect& Logical) {
    const TRect device = painter.DeviceRect(Logical);
    if (Show && !device.IsEmpty()) Show->ShowPixels(Picture(), device);
  };
  // The face is what is left of the area once every control's part is taken out.
  std::vector<TRect> face{area};
  for (const TControl* control : FControls) {
    const TRect covered = Intersect(control->PaintedArea(), area);
    if (covered.IsEmpty()) continue;
    control->Paint(painter, area);
    show(covered);
    std::vector<TRect> rest;
    for (const TRect& r : face) {
      const TRect cut = Intersect(r, covered);
      if (cut.IsEmpty()) {
        rest.push_back(r);
        continue;
      }
      const TRect pieces[] = {{r.Left, r.Top, r.Right, cut.Top},
                              {r.Left, cut.Bottom, r.Right, r.Bottom},
                              {r.Left, cut.Top, cut.Left, cut.Bottom},
                              {cut.Right, cut.Top, r.Right, cut.Bottom}};
      for (const TRect& piece : pieces)
        if (!piece.IsEmpty()) rest.push_back(piece);
    }
    face = std::move(rest);
  }
  const TColor color = FaceColor();
  for (const TRect& r : face) {
    painter.FillRect(r, color);
    show(r);
  }
  return painter.Changed();
}
