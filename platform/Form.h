#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/Controls.h"
#include "platform/Graphics.h"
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

// What owns forms and gives them their windows: the application.
class TFormOwner {
 public:
  virtual TWindowSystem* WindowSystem() const = 0;

 protected:
  ~TFormOwner() = default;
};

// The stored description of a form class and the name its messages give it.
struct TFormResource {
  std::string_view Name;
  std::string_view Text;
};

// A window with child controls. Its Left, Top, Width and Height are the outer bounds, frame
// included. The form decides what its window shows and where a press goes; the window system
// under it only shows what it is given and reports what happened.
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
  // The client area is composed off-screen and reaches the window in one piece.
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

  TRect BoundsRect() const override { return TControl::BoundsRect(); }
  // The client area as the window last reported it; until then the outer bounds' size.
  std::int32_t ClientWidth() const { return FClientReported ? FClientWidth : Width(); }
  std::int32_t ClientHeight() const { return FClientReported ? FClientHeight : Height(); }
  TRect ClientRect() const { return {0, 0, ClientWidth(), ClientHeight()}; }
  double DeviceRatio() const { return FDeviceRatio; }

  // Paints the controls where they lie and the form's colour everywhere else.
  void PaintClient(TWindowPainter& Painter, const TRect& Area) override;

  // Pointer events from the window, in client coordinates. A left press goes to the control
  // under the pointer (or the form, beside its controls), which holds the capture until the
  // left button is released: while it does, a press of another button goes to it wherever
  // the pointer is. Any other press goes to the control under the pointer.
  void MouseDown(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) override;
  void MouseCaptureLost() override { FCapture = nullptr; }
  void ClientResized(std::int32_t Width, std::int32_t Height) override;
  void DeviceRatioChanged(double Ratio) override;

  void InvalidateControl(const TControl& Control) override;

 protected:
  void BoundsChanged() override;

 private:
  void TakeCapture(TControl& Target);
  void DropCapture();
  void Compose(TWindowPainter& Painter, const TRect& Area) const;
  bool PaintedByOneControl(const TRect& Area) const;

  std::string FCaption;
  TColor FColor = clBtnFace;
  TFont FFont;
  bool FOldCreateOrder = false;
  std::int32_t FPixelsPerInch = 96;
  std::int32_t FTextHeight = 13;
  bool FDoubleBuffered = false;
  std::vector<TControl*> FControls;
  TControl* FCapture = nullptr;
  std::int32_t FClientWidth = 0;
  std::int32_t FClientHeight = 0;
  bool FClientReported = false;
  double FDeviceRatio = 1;
  std::unique_ptr<TBitmap> FBackBuffer;
  std::unique_ptr<TFormPeer> FPeer;
};
