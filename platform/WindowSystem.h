#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/Types.h"

class TBitmap;

// What a window system can paint with while it shows a form's client area. Positions and
// sizes are logical pixels of the client area; the window system maps them onto its device
// pixels, each logical pixel a block of whole device pixels, never blended.
class TWindowPainter {
 public:
  virtual ~TWindowPainter() = default;
  // Covers Area with an RGB colour.
  virtual void FillRect(const TRect& Area, TColor Color) = 0;
  // Shows, inside Area, the pixels of Bitmap placed with its top-left pixel at Origin, one
  // logical pixel each. Area lies within the placed bitmap.
  virtual void DrawBitmap(const TBitmap& Bitmap, TPoint Origin, const TRect& Area) = 0;
};

// What the window that shows a form knows of it: the settings the window applies, how its
// client area is painted, and where the window reports what happened to it. The form decides
// what any of it means.
class TWindowForm {
 public:
  virtual const std::string& Caption() const = 0;
  // The outer bounds, frame included, in logical pixels of the screen.
  virtual TRect BoundsRect() const = 0;

  // Paints Area of the client area, and nothing outside it.
  virtual void PaintClient(TWindowPainter& Painter, const TRect& Area) = 0;

  // A press, a release or the second press of a double-click (ssDouble in Shift), at a client
  // position in logical pixels, negative or beyond the client area where the pointer is.
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, std::int32_t X,
                         std::int32_t Y) = 0;
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) = 0;
  // The window system took the pointer capture away; no release will come for it. When the
  // form holds no capture this changes nothing, so a window system may report every loss it
  // hears of, that of a capture the form released itself among them.
  virtual void MouseCaptureLost() = 0;
  // The client area's size in logical pixels, and device pixels per logical pixel.
  virtual void ClientResized(std::int32_t Width, std::int32_t Height) = 0;
  virtual void DeviceRatioChanged(double Ratio) = 0;

 protected:
  ~TWindowForm() = default;
};

// The window that shows one form: what the library asks a window system to do for it. The
// form owns it once it is shown.
class TFormPeer {
 public:
  virtual ~TFormPeer() = default;
  // Makes the window visible, at the form's bounds where the window system lets a window
  // choose its place.
  virtual void Show() = 0;
  // The form's bounds changed: move and size the window to them.
  virtual void ApplyBounds() = 0;
  // Another setting of the form changed, such as its caption.
  virtual void ApplySettings() = 0;
  // Paint this part of the client area again, on the next repaint.
  virtual void Invalidate(const TRect& Area) = 0;
  // Keep every pointer event on this window, wherever the pointer goes, until released.
  virtual void SetCapture() = 0;
  virtual void ReleaseCapture() = 0;
};

// What lies under the component library: windows, their events and the message loop.
class TWindowSystem {
 public:
  virtual ~TWindowSystem() = default;
  // Connects to the display; throws EWindowSystemError when there is none to use.
  virtual void Initialize() = 0;
  virtual std::unique_ptr<TFormPeer> CreatePeer(TWindowForm& Form) = 0;
  // Processes events until the main form's window is closed; returns the exit status.
  virtual int Run(TWindowForm& MainForm) = 0;
};

class EWindowSystemError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
