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
  InvalidateDevice(DeviceClient());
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

TWindowSystem* TForm::WindowSystem() const {
  const TFormOwner* owner = FormOwner();
  return owner ? owner->WindowSystem() : nullptr;
}

void TForm::Show() {
  if (!FPeer) {
    TWindowSystem* windowSystem = WindowSystem();
    if (!windowSystem) throw std::logic_error("TForm::Show: the form's owner has no window system");
    FFeatures = windowSystem->Features();
    FPeer = windowSystem->CreatePeer(*this);
    Layout();
  }
  // A window being shown goes where the form's design puts it on the screen the window
  // system reports while showing it.
  FRequested.reset();
  FShowing = true;
  FPeer->Show();
  FShowing = false;
  FRequested = Designed();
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

double TForm::UnitRatio() const {
  return FFeatures.Units == TWindowUnits::Device ? 1 : FScreen.Ratio;
}

TWindowPlacement TForm::Designed() const {
  return PlaceWindow(BoundsRect(), FScreen, UnitRatio(), FGeometry.Ratio());
}

TWindowPlacement TForm::Placement() const { return FRequested ? *FRequested : Designed(); }

namespace {

// What a window system reports is held to lengths and places a screen can have, a client area
// to 8192 device pixels a side, more than any screen shows; what is not a number counts as
// nothing.
constexpr std::int32_t MaxDevice = 1 << 13;
constexpr double MaxLength = MaxDevice;

double Length(double Value) { return std::isnan(Value) ? 0 : std::clamp(Value, 0.0, MaxLength); }

std::int32_t Place(std::int32_t Value) {
  return std::clamp<std::int32_t>(Value, -(1 << 24), 1 << 24);
}

TRect Checked(const TRect& Rect) {
  return {Place(Rect.Left), Place(Rect.Top), Place(Rect.Right), Place(Rect.Bottom)};
}

TScreenFacts Checked(const TScreenFacts& Screen) {
  TScreenFacts checked;
  checked.Ratio = ReportedRatio(Screen.Ratio);
  if (Screen.WorkArea && !Checked(*Screen.WorkArea).IsEmpty())
    checked.WorkArea = Checked(*Screen.WorkArea);
  const auto margin = [](std::int32_t Value) {
    return std::clamp<std::int32_t>(Value, 0, 1 << 12);
  };
  checked.Frame = {margin(Screen.Frame.Left), margin(Screen.Frame.Top), margin(Screen.Frame.Right),
                   margin(Screen.Frame.Bottom)};
  return checked;
}

TWindowBounds Checked(const TWindowBounds& Bounds) {
  TWindowBounds checked = Bounds;
  if (Bounds.Position)
    checked.Position = TPoint{Place(Bounds.Position->X), Place(Bounds.Position->Y)};
  checked.ClientWidth = Length(Bounds.ClientWidth);
  checked.ClientHeight = Length(Bounds.ClientHeight);
  const auto device = [](std::int32_t Value) {
    return std::clamp<std::int32_t>(Value, 0, 1 << 20);
  };
  checked.DeviceWidth = device(Bounds.DeviceWidth);
  checked.DeviceHeight = device(Bounds.DeviceHeight);
  if (static_cast<std::uint8_t>(Bounds.State) > static_cast<std::uint8_t>(TWindowState::FullScreen))
    checked.State = TWindowState::Normal;
  return checked;
}

// The device pixels of a length in window units: the exact count where the window system told
// one that fits the length, else the length scaled and rounded up, as a window system gives a
// window at least the area it asked for.
std::int32_t DeviceLength(double Length, double UnitRatio, std::int32_t Told) {
  const double scaled = std::min(Length * UnitRatio, double{MaxDevice});
  if (Told > 0 && std::abs(scaled - Told) < 2) return Told;
  return static_cast<std::int32_t>(std::max(0.0, std::ceil(scaled - 1e-6)));
}

}  // namespace

void TForm::Layout() {
  const TDeviceGeometry geometry(WorkingRatio(BoundsRect(), FScreen, UnitRatio()));
  const bool regrid = geometry != FGeometry;
  FGeometry = geometry;
  // Until the window reports its client area, the design's stands for it.
  const TWindowPlacement designed = Designed();
  const double width = FWindow ? FWindow->ClientWidth : designed.ClientWidth;
  const double height = FWindow ? FWindow->ClientHeight : designed.ClientHeight;
  const std::int32_t deviceWidth =
      DeviceLength(width, UnitRatio(), FWindow ? FWindow->DeviceWidth : 0);
  const std::int32_t deviceHeight =
      DeviceLength(height, UnitRatio(), FWindow ? FWindow->DeviceHeight : 0);
  FDeviceWidth = deviceWidth;
  FDeviceHeight = deviceHeight;
  FClientWidth = FGeometry.LogicalSize(deviceWidth);
  FClientHeight = FGeometry.LogicalSize(deviceHeight);
  // A picture is only needed once there is a window to show it, and only of what the controls
  // take of the client area: the rest is the face, one colour. It is made anew at its size, so
  // that it never holds more memory than it shows.
  const TRect area = FPeer ? ControlsArea() : TRect{};
  if (area.Width() != FPictureArea.Width() || area.Height() != FPictureArea.Height()) {
    FPixels = std::vector<std::uint32_t>();
    FPixels = std::vector<std::uint32_t>(
        static_cast<std::size_t>(area.Width()) * static_cast<std::size_t>(area.Height()), 0);
  }
  if (area != FPictureArea) {
    // A new picture is composed whole, and the face shown where the old one lay.
    FDue = Union(FDue, Union(area, FPictureArea));
    FPictureArea = area;
  }
  // A window repaints what a new size uncovers of its own accord; a new ratio changes every
  // pixel.
  if (regrid) InvalidateDevice(DeviceClient());
}

TRect TForm::ControlsArea() const {
  TRect area;
  for (const TControl* control : FControls)
    area = Union(area, FGeometry.DeviceRect(control->PaintedArea()));
  return Intersect(area, DeviceClient());
}

void TForm::Request(const TWindowPlacement& Placement) {
  if (!FPeer) return;
  FRequested = Placement;
  FPeer->ApplyBounds();
}

void TForm::InvalidateDevice(const TRect& Area) {
  const TRect area = Intersect(Area, DeviceClient());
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

// The parts of Area outside Hole: up to four rectangles, above, below, left and right of it.
std::vector<TRect> Outside(const TRect& Area, const TRect& Hole) {
  const TRect cut = Intersect(Area, Hole);
  if (cut.IsEmpty()) return Area.IsEmpty() ? std::vector<TRect>{} : std::vector<TRect>{Area};
  std::vector<TRect> pieces;
  for (const TRect& piece : {TRect{Area.Left, Area.Top, Area.Right, cut.Top},
                             TRect{Area.Left, cut.Bottom, Area.Right, Area.Bottom},
                             TRect{Area.Left, cut.Top, cut.Left, cut.Bottom},
                             TRect{cut.Right, cut.Top, Area.Right, cut.Bottom}})
    if (!piece.IsEmpty()) pieces.push_back(piece);
  return pieces;
}

}  // namespace

// A window system that counts in logical pixels rounds them to its device pixels its own way
// at a fractional ratio; a unit more on every side covers whatever way it rounds.
TRect TForm::WindowArea(const TRect& DeviceArea) const {
  if (FFeatures.Units == TWindowUnits::Device) return DeviceArea;
  const TRect logical = TDeviceGeometry(UnitRatio()).LogicalRect(DeviceArea);
  return WholeUnitRatio() ? logical : Grown(logical);
}

TRect TForm::DeviceArea(const TRect& WindowArea) const {
  TRect device = WindowArea;
  if (FFeatures.Units == TWindowUnits::Logical) {
    device = TDeviceGeometry(UnitRatio()).DeviceRect(WindowArea);
    if (!WholeUnitRatio()) device = Grown(device);
  }
  return Intersect(device, DeviceClient());
}

bool TForm::WholeUnitRatio() const { return UnitRatio() == std::floor(UnitRatio()); }

void TForm::MousePressed(TMouseButton Button, TShiftState Shift, double X, double Y) {
  Handle([&] {
    Press(Button, Shift, FGeometry.PixelAt(X * UnitRatio()), FGeometry.PixelAt(Y * UnitRatio()));
  });
}

void TForm::MouseReleased(TMouseButton Button, TShiftState Shift, double X, double Y) {
  Handle([&] {
    Release(Button, Shift, FGeometry.PixelAt(X * UnitRatio()), FGeometry.PixelAt(Y * UnitRatio()));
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

// After the window is first shown, where it lies and how large it is are its window system's
// and the user's. The form asks for a place once more when a window manager first tells the
// frame it put around the window, just after showing it, so that the outer bounds are the
// design's; and for a size when a window system that keeps a window's device pixels moves it to
// a screen of another ratio, so that it shows as much as before.
void TForm::ScreenChanged(const TScreenFacts& Screen) {
  Handle([&] {
    const TScreenFacts screen = Checked(Screen);
    if (FScreenKnown && screen == FScreen) return;
    FScreenKnown = true;
    const bool newRatio = screen.Ratio != FScreen.Ratio;
    const TRect& frame = screen.Frame;
    const bool frameTold = !FFrameKnown && (frame.Left || frame.Top || frame.Right || frame.Bottom);
    const std::int32_t keptWidth = FClientWidth, keptHeight = FClientHeight;
    FScreen = screen;
    FFrameKnown = FFrameKnown || frameTold;
    Layout();
    const bool normal = !FWindow || FWindow->State == TWindowState::Normal;
    if (!normal) return;
    if (frameTold && FFeatures.Places) return Request(Designed());
    if (FShowing || !FRequested || !newRatio || !FFeatures.Sizes) return;
    // The window system sizes the window for its new ratio, or keeps its device pixels, and
    // says so next, with the window's place on the new screen, against whose work area the size
    // asked for is checked: until then the form knows the place in the old screen's units.
    FRatioChanged = true;
    if (FFeatures.FollowsRatio) return;
    // Where a unit is a logical pixel at the ratio worked at, the logical size itself, which
    // comes back unchanged when the window returns; else the device pixels it covers.
    const auto units = [&](std::int32_t Logical) {
      if (UnitRatio() == FGeometry.Ratio()) return Logical;
      return static_cast<std::int32_t>(std::ceil(FGeometry.Edge(Logical) / UnitRatio() - 1e-6));
    };
    FKeptSize = TPoint{units(keptWidth), units(keptHeight)};
  });
}

// After a move to a screen of another ratio the window keeps its place and shows as much as
// before, but where that would not fit the screen's work area it gets the size the design has
// at the ratio the form works at there, moved into the work area.
void TForm::AfterRatioChange(std::int32_t ClientWidth, std::int32_t ClientHeight, bool Resize) {
  TWindowPlacement placement = Designed();
  placement.ClientWidth = ClientWidth;
  placement.ClientHeight = ClientHeight;
  placement.Moves = false;
  const TRect& frame = FScreen.Frame;
  if (FScreen.WorkArea && FWindow && FWindow->Position) {
    const auto outer = [&](const TWindowPlacement& Client) {
      return TRect::FromBounds(FWindow->Position->X, FWindow->Position->Y,
                               Client.ClientWidth + frame.Left + frame.Right,
                               Client.ClientHeight + frame.Top + frame.Bottom);
    };
    if (Intersect(outer(placement), *FScreen.WorkArea) != outer(placement)) {
      const TWindowPlacement designed = Designed();
      placement.ClientWidth = designed.ClientWidth;
      placement.ClientHeight = designed.ClientHeight;
      placement.Outer = MoveIntoArea(outer(designed), *FScreen.WorkArea);
      placement.Moves = true;
      Resize = true;
    }
  }
  if (Resize) Request(placement);
}

void TForm::WindowChanged(const TWindowBounds& Bounds) {
  Handle([&] {
    const TWindowBounds bounds = Checked(Bounds);
    if (FWindow == bounds) return;
    FWindow = bounds;
    Layout();
    const std::optional<TPoint> kept = std::exchange(FKeptSize, std::nullopt);
    if (!std::exchange(FRatioChanged, false) || bounds.State != TWindowState::Normal) return;
    if (kept)
      AfterRatioChange(kept->X, kept->Y, true);
    else
      AfterRatioChange(static_cast<std::int32_t>(std::ceil(bounds.ClientWidth - 1e-6)),
                       static_cast<std::int32_t>(std::ceil(bounds.ClientHeight - 1e-6)), false);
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
    if (IsSystemColor(FColor)) InvalidateDevice(DeviceClient());
  });
}

void TForm::InvalidateControl(const TControl& Control) {
  if (FPeer) Layout();
  InvalidateDevice(FGeometry.DeviceRect(Control.BoundsRect()));
}

// A control's picture changes whole, as a grid's repaint does, while usually only a few of its
// pixels differ: the window is asked to show the whole control again, from the picture, but
// only what the control says changed is composed anew.
void TForm::ControlChanged(TControl& Control) {
  if (std::find(FChanged.begin(), FChanged.end(), &Control) == FChanged.end())
    FChanged.push_back(&Control);
  // The control's first picture may take more of the client area than it did.
  const TRect painted = Intersect(FGeometry.DeviceRect(Control.PaintedArea()), DeviceClient());
  if (FPeer && Union(FPictureArea, painted) != FPictureArea) Layout();
  const TRect area = Intersect(FGeometry.DeviceRect(Control.BoundsRect()), DeviceClient());
  if (FPeer && !area.IsEmpty()) FPeer->Invalidate(WindowArea(area));
}

// The program changed the form's bounds: the window goes there, whoever placed it before.
void TForm::BoundsChanged() {
  Layout();
  if (!FPeer) return;
  FRequested = Designed();
  FPeer->ApplyBounds();
}

TDevicePicture TForm::Picture() const {
  return {FPixels.data(),
          FPictureArea.Left,
          FPictureArea.Top,
          static_cast<std::int32_t>(FPictureArea.Width()),
          static_cast<std::int32_t>(FPictureArea.Height()),
          FFeatures.Order};
}

TColor TForm::FaceColor() const {
  if (!IsSystemColor(FColor)) return FColor;
  const TWindowSystem* windowSystem = WindowSystem();
  return windowSystem ? windowSystem->SystemColor(FColor) : ColorToRGB(FColor);
}

void TForm::ShowFace(TWindowPainter& Painter, const TRect& Area) const {
  const TColor color = ColorToRGB(FaceColor());
  for (const TRect& piece : Outside(Intersect(Area, DeviceClient()), FPictureArea))
    Painter.FillPixels(piece, color);
}

void TForm::PaintClient(TWindowPainter& Painter, const TRect& Area) {
  Handle([&] {
    const TRect area = DeviceArea(Area);
    const TRect due = FDue;
    if (!FDoubleBuffered) {
      // As a window painted straight onto the screen: each control and each piece of the face
      // is painted again where it is asked for, and shown as soon as it is.
      const TRect all = Union(due, area);
      Compose(all, &Painter);
      ShowFace(Painter, all);
      return;
    }
    const TRect changed = Compose(due, nullptr);
    const bool keeps = Painter.KeepsPixels();
    const TRect shown = Intersect(keeps ? Union(area, changed) : area, FPictureArea);
    if (!shown.IsEmpty()) Painter.ShowPixels(Picture(), shown);
    ShowFace(Painter, keeps ? Union(area, due) : area);
  });
}

TRect TForm::Compose(TRect Area, TWindowPainter* Show) {
  for (TControl* control : std::exchange(FChanged, {}))
    Area = Union(Area, FGeometry.DeviceRect(control->TakeChangedArea()));
  FDue = {};
  const TRect device = Intersect(Area, FPictureArea);
  if (device.IsEmpty()) return {};
  TDevicePainter painter(FPixels.data(), FPictureArea, FFeatures.Order, FGeometry);
  const auto show = [&](const TRect& Device) {
    const TRect shown = Intersect(Device, device);
    if (Show && !shown.IsEmpty()) Show->ShowPixels(Picture(), shown);
  };
  // The face first, where no control lies: below a ratio of 1 a device pixel may cover the
  // face and a control, and shows the control.
  std::vector<TRect> face{device};
  for (const TControl* control : FControls) {
    const TRect covered = Intersect(FGeometry.DeviceRect(control->PaintedArea()), device);
    if (covered.IsEmpty()) continue;
    std::vector<TRect> rest;
    for (const TRect& r : face)
      for (const TRect& piece : Outside(r, covered)) rest.push_back(piece);
    face = std::move(rest);
  }
  const TColor color = FaceColor();
  for (const TRect& r : face) {
    painter.FillDevice(r, color);
    show(r);
  }
  const TRect logical = FGeometry.LogicalRect(device);
  for (const TControl* control : FControls) {
    const TRect covered = Intersect(control->PaintedArea(), logical);
    if (covered.IsEmpty()) continue;
    control->Paint(painter, logical);
    show(FGeometry.DeviceRect(covered));
  }
  return painter.Changed();
}
