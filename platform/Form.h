#pragma once

// The form: a window's settings and controls, the published fields and handlers its
// description binds, where a press goes, and its client area composed in device pixels.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/Controls.h"
#include "platform/DeviceGeometry.h"
#include "platform/Graphics.h"
#include "platform/WindowPlacement.h"
#include "platform/WindowSystem.h"

class TForm;

// The published part of a form class: the fields the form description fills with the
// components it makes, and the handlers it binds to events, both by name.
class TPublished {
 public:
  struct TField {
    std::string Name;
    // Stores the component in the field; false when it is not of the field's class.
    std::function<bool(TForm&, TComponent&)> Bind;
    std::function<bool(const TForm&)> IsBound;
  };
  struct THandler {
    std::string Name;
    std::variant<std::function<TNotifyEvent(TForm&)>, std::function<TMouseEvent(TForm&)>> Make;
  };

  template <class TFormClass, class TComponentClass>
  TPublished& Field(std::string Name, TComponentClass* TFormClass::*Member) {
    static_assert(std::is_base_of_v<TForm, TFormClass>);
    FFields.push_back({std::move(Name),
                       [Member](TForm& Form, TComponent& Component) {
                         auto* typed = dynamic_cast<TComponentClass*>(&Component);
                         if (!typed) return false;
                         static_cast<TFormClass&>(Form).*Member = typed;
                         return true;
                       },
                       [Member](const TForm& Form) {
                         return static_cast<const TFormClass&>(Form).*Member != nullptr;
                       }});
    return *this;
  }

  template <class TFormClass>
  TPublished& Handler(std::string Name, void (TFormClass::*Method)(TObject*)) {
    FHandlers.push_back({std::move(Name),
                         std::function<TNotifyEvent(TForm&)>([Method](TForm& Form) -> TNotifyEvent {
                           auto* self = &static_cast<TFormClass&>(Form);
                           return [self, Method](TObject* Sender) { (self->*Method)(Sender); };
                         })});
    return *this;
  }

  template <class TFormClass>
  TPublished& Handler(std::string Name,
                      void (TFormClass::*Method)(TObject*, TMouseButton, TShiftState, std::int32_t,
                                                 std::int32_t)) {
    FHandlers.push_back(
        {std::move(Name), std::function<TMouseEvent(TForm&)>([Method](TForm& Form) -> TMouseEvent {
           auto* self = &static_cast<TFormClass&>(Form);
           return [self, Method](TObject* Sender, TMouseButton Button, TShiftState Shift,
                                 std::int32_t X,
                                 std::int32_t Y) { (self->*Method)(Sender, Button, Shift, X, Y); };
         })});
    return *this;
  }

  const TField* FindField(std::string_view Name) const;
  const THandler* FindHandler(std::string_view Name) const;
  const std::vector<TField>& Fields() const { return FFields; }

 private:
  std::vector<TField> FFields;
  std::vector<THandler> FHandlers;
};

// What owns forms and gives them their windows: the application. It hears of a failure in
// what a window reported, which the window system's code cannot be unwound through, and of
// the closing of a form's window.
class TFormOwner {
 public:
  virtual TWindowSystem* WindowSystem() const = 0;
  // An exception left the handling of something a window reported.
  virtual void HandleException(std::exception_ptr Error) = 0;
  // Whether such a failure ended the program's work: nothing more is handled then.
  virtual bool Failed() const = 0;
  virtual void FormClosed(TForm& Form) = 0;

 protected:
  ~TFormOwner() = default;
};

// The stored description of a form class and the name its messages give it.
struct TFormResource {
  std::string_view Name;
  std::string_view Text;
};

// A window with child controls. Its Left, Top, Width and Height are the outer bounds, frame
// included, in logical pixels. The form decides what its window shows and where a press goes:
// it composes its client area in the window's device pixels at the ratio it works at, and
// maps every position it is given with the same geometry. The window system under it only
// shows what it is given and reports what happened.
class TForm : public TControl, public TControlParent, public TWindowForm {
 public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  std::string_view ClassName() const override { return "TForm"; }
  const TPropertyInfo* FindProperty(std::string_view Name) const override;
  // The fields and handlers that the form description may name; a plain form has none.
  virtual const TPublished& Published() const;

  const std::string& Caption() const override { return FCaption; }
  void SetCaption(std::string Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TFont& Font() { return FFont; }
  // OldCreateOrder, PixelsPerInch and TextHeight are kept because form descriptions store
  // them; nothing in the library acts on them.
  bool OldCreateOrder() const { return FOldCreateOrder; }
  void SetOldCreateOrder(bool Value) { FOldCreateOrder = Value; }
  std::int32_t PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(std::int32_t Value) { FPixelsPerInch = Value; }
  std::int32_t TextHeight() const { return FTextHeight; }
  void SetTextHeight(std::int32_t Value) { FTextHeight = Value; }
  // The client area reaches the window in one piece; without it each control and each piece
  // of the face is shown as soon as it is composed.
  bool DoubleBuffered() const { return FDoubleBuffered; }
  void SetDoubleBuffered(bool Value) { FDoubleBuffered = Value; }

  TNotifyEvent OnCreate;
  void SetOnCreate(TNotifyEvent Handler) { OnCreate = std::move(Handler); }

  // The child controls, in the order they were added; later ones lie on top.
  const std::vector<TControl*>& Controls() const { return FControls; }
  void InsertControl(TControl& Control);
  // The topmost child control under a client position, or null.
  TControl* ControlAtPos(std::int32_t X, std::int32_t Y) const;

  // The form description of this form class, read when a form of it is created; a plain
  // form has none.
  virtual TFormResource Resource() const;
  // Runs OnCreate, once the form description has been read.
  void DoCreate();
  // Makes the window and shows it; needs an owner with a window system.
  void Show();

  // The client area in logical pixels at the ratio the form works at; until the window
  // reports its size, the designed one.
  std::int32_t ClientWidth() const { return FClientWidth; }
  std::int32_t ClientHeight() const { return FClientHeight; }
  TRect ClientRect() const { return {0, 0, FClientWidth, FClientHeight}; }
  // Device pixels per logical pixel on the window's screen, and at which the form works: the
  // screen's, or less where the window would not fit its work area.
  double DeviceRatio() const { return FScreen.Ratio; }
  const TDeviceGeometry& Geometry() const { return FGeometry; }
  // The screen and the window as the window system last reported them.
  const TScreenFacts& Screen() const { return FScreen; }
  const std::optional<TWindowBounds>& Window() const { return FWindow; }

  // What the window shows of its controls: the device pixels of the part of the client area
  // they take. The rest is the face.
  TDevicePicture Picture() const;

  TWindowPlacement Placement() const override;
  TRect DeviceClient() const override { return {0, 0, FDeviceWidth, FDeviceHeight}; }
  void PaintClient(TWindowPainter& Painter, const TRect& Area) override;

  // A left press goes to the control under the pointer (or the form, beside its controls),
  // which holds the capture until the left button is released: while it does, a press of
  // another button goes to it wherever the pointer is. Any other press goes to the control
  // under the pointer.
  void MousePressed(TMouseButton Button, TShiftState Shift, double X, double Y) override;
  void MouseReleased(TMouseButton Button, TShiftState Shift, double X, double Y) override;
  void MouseCaptureLost() override { FCapture = nullptr; }
  // The window's screen and bounds are the window system's and the user's once it is shown:
  // the form follows them, and asks back only for what the window system will not do itself.
  void ScreenChanged(const TScreenFacts& Screen) override;
  void WindowChanged(const TWindowBounds& Bounds) override;
  // The window was closed; the form stays, and showing it again makes a new window.
  void WindowClosed() override;
  void SystemColorsChanged() override;

  void InvalidateControl(const TControl& Control) override;
  void ControlChanged(TControl& Control) override;

 protected:
  void BoundsChanged() override;

 private:
  // Runs what a window reported; an exception from it goes to the owner, not into the window
  // system's code, and once one has, nothing more runs.
  template <class TAction>
  void Handle(TAction Action);
  TFormOwner* FormOwner() const;
  TWindowSystem* WindowSystem() const;
  double UnitRatio() const;
  // The placement of the form's design on the screen as it is known.
  TWindowPlacement Designed() const;
  // The ratio worked at, the client area and the picture follow what the window reported.
  void Layout();
  // Asks the window to go to Placement.
  void Request(const TWindowPlacement& Placement);
  void AfterRatioChange(std::int32_t ClientWidth, std::int32_t ClientHeight, bool Resize);
  void InvalidateDevice(const TRect& Area);
  TRect DeviceArea(const TRect& WindowArea) const;
  TRect WindowArea(const TRect& DeviceArea) const;
  bool WholeUnitRatio() const;
  void Press(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y);
  void Release(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y);
  void TakeCapture(TControl& Target);
  void DropCapture();
  // The device pixels the controls take, within the client area.
  TRect ControlsArea() const;
  // Composes the device pixels of Area that are due into the picture, and returns the box of
  // those that changed; with Show, each piece is shown as soon as it is composed.
  TRect Compose(TRect Area, TWindowPainter* Show);
  // Shows the face where Area lies outside the picture.
  void ShowFace(TWindowPainter& Painter, const TRect& Area) const;
  TColor FaceColor() const;

  std::string FCaption;
  TColor FColor = clBtnFace;
  TFont FFont;
  bool FOldCreateOrder = false;
  std::int32_t FPixelsPerInch = 96;
  std::int32_t FTextHeight = 13;
  bool FDoubleBuffered = false;
  std::vector<TControl*> FControls;
  TControl* FCapture = nullptr;

  TWindowSystemFeatures FFeatures;
  TScreenFacts FScreen;
  bool FScreenKnown = false, FFrameKnown = false;
  std::optional<TWindowBounds> FWindow;
  TDeviceGeometry FGeometry;
  // The client area in logical and in device pixels.
  std::int32_t FClientWidth = 0, FClientHeight = 0;
  std::int32_t FDeviceWidth = 0, FDeviceHeight = 0;
  // The picture of the controls' part of the client area, and the part of the client area that
  // must be composed again.
  std::vector<std::uint32_t> FPixels;
  TRect FPictureArea;
  TRect FDue;
  // Controls whose pictures changed, which say where when the area due is composed.
  std::vector<TControl*> FChanged;
  // Where the form last asked its window to go; while it is first shown, its design.
  std::optional<TWindowPlacement> FRequested;
  bool FShowing = false;
  // The window moved to a screen of another ratio, and the form waits for the window system to
  // tell the window there.
  bool FRatioChanged = false;
  // Where the window system keeps a window's device pixels on a new ratio: the client size that
  // shows as much as before, asked for once the window's place on the new screen is known.
  std::optional<TPoint> FKeptSize;
  std::unique_ptr<TFormPeer> FPeer;
};
