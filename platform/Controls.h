#pragma once

// Controls: rectangles on a form that paint their part of its client area and hear presses,
// and the image control with its bitmap-backed canvas.

#include <cstdint>
#include <memory>

#include "platform/Classes.h"
#include "platform/ClientPainter.h"
#include "platform/Graphics.h"
#include "platform/Types.h"

class TControl;

// What shows a control: the form it lies on. Declared here, below the form, so that a control
// can ask to be shown again without knowing forms.
class TControlParent {
 public:
  // Show the control again on the next repaint.
  virtual void InvalidateControl(const TControl& Control) = 0;
  // What the control shows changed; it tells where when asked (TControl::TakeChangedArea).
  virtual void ControlChanged(TControl& Control) = 0;

 protected:
  ~TControlParent() = default;
};

// A rectangle on a form, in the form's client coordinates.
class TControl : public TComponent {
 public:
  using TComponent::TComponent;

  const TPropertyInfo* FindProperty(std::string_view Name) const override;

  std::int32_t Left() const { return FLeft; }
  std::int32_t Top() const { return FTop; }
  std::int32_t Width() const { return FWidth; }
  std::int32_t Height() const { return FHeight; }
  void SetLeft(std::int32_t Value);
  void SetTop(std::int32_t Value);
  void SetWidth(std::int32_t Value);
  void SetHeight(std::int32_t Value);
  bool Contains(std::int32_t X, std::int32_t Y) const;
  TRect BoundsRect() const { return TRect::FromBounds(FLeft, FTop, FWidth, FHeight); }

  // The form that shows this control; the form itself has none.
  TControlParent* Parent() const { return FParent; }
  void SetParent(TControlParent* AParent) { FParent = AParent; }

  // Asks the window, if there is one, to show the control again, or the part of it that
  // changed.
  void Invalidate();
  void Changed();

  // Paints the part of the control inside Area, in the form's client coordinates, and reports
  // what it covers there, so that the form paints its face only where no control lies. A
  // plain control shows nothing.
  virtual void Paint(TClientPainter& Painter, const TRect& Area) const;
  virtual TRect PaintedArea() const { return {}; }
  // The part of the client area whose picture may have changed since this was last asked.
  virtual TRect TakeChangedArea() { return BoundsRect(); }

  // A press or release in this control's own coordinates, as the form dispatches it.
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y);

 protected:
  // Called after the position or size changed.
  virtual void BoundsChanged();

 private:
  std::int32_t FLeft = 0;
  std::int32_t FTop = 0;
  std::int32_t FWidth = 0;
  std::int32_t FHeight = 0;
  TControlParent* FParent = nullptr;
};

// Shows a bitmap at its top-left corner, unscaled and cut off at its bounds, and reports presses
// over it.
class TImage : public TControl {
 public:
  using TControl::TControl;

  std::string_view ClassName() const override { return "TImage"; }
  const TPropertyInfo* FindProperty(std::string_view Name) const override;

  // On first use makes a bitmap of the control's current size and returns its canvas; later
  // uses return the same canvas. Whatever is drawn on it is shown on the next repaint.
  TCanvas& Canvas();
  // The bitmap behind the canvas, or null before the canvas was first used.
  const TBitmap* Picture() const { return FPicture.get(); }

  TMouseEvent OnMouseDown;
  void SetOnMouseDown(TMouseEvent Handler) { OnMouseDown = std::move(Handler); }

  // The picture from its top-left corner, cut off at the control's bounds.
  void Paint(TClientPainter& Painter, const TRect& Area) const override;
  TRect PaintedArea() const override;
  TRect TakeChangedArea() override;

  void MouseDown(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) override;

 private:
  std::unique_ptr<TBitmap> FPicture;
};
