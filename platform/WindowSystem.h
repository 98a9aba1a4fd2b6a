#pragma once

// The one interface between the component library and a window system. The library decides
// everything a user can see: which control a press belongs to, the capture, where the window
// goes and how large it is, and every device pixel of its client area. A window system does
// what it is asked and reports what happened, in its own units, unrounded.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/Types.h"

// How the words of a device picture hold their colour. Bgra is 0xAARRGGBB read as a
// little-endian word, as device-independent bitmaps and Qt's RGB32 images keep it; Rgba is the
// bytes red, green, blue and alpha in that order, as a canvas takes them.
enum class TPixelOrder : std::uint8_t { Bgra, Rgba };

// What a window system counts positions and sizes in: device pixels, or logical pixels that
// are each the device ratio's number of device pixels (Qt's, or a page's CSS pixels).
enum class TWindowUnits : std::uint8_t { Device, Logical };

// The client area's picture in device pixels, row after row from the top with no padding.
struct TDevicePicture {
  const std::uint32_t* Pixels = nullptr;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  TPixelOrder Order = TPixelOrder::Bgra;
};

// What a window system shows a client area with, while it paints it.
class TWindowPainter {
 public:
  virtual ~TWindowPainter() = default;
  // Shows Area of the picture, in device pixels of the client area, where it lies in it.
  virtual void ShowPixels(const TDevicePicture& Picture, const TRect& Area) = 0;
  // Whether the window keeps what it was last shown, as a canvas does, so that it need only be
  // shown the pixels that changed.
  virtual bool KeepsPixels() const { return false; }
};

// Where a window goes, in its window system's units: its outer rectangle, frame included, on
// the screen, and the size of the client area inside it.
struct TWindowPlacement {
  TRect Outer;
  std::int32_t ClientWidth = 0;
  std::int32_t ClientHeight = 0;
  friend bool operator==(const TWindowPlacement&, const TWindowPlacement&) = default;
};

// What the window that shows a form knows of it: the settings it applies, how its client area
// is painted, and where it reports what happened to it. Positions and sizes are in the window
// system's units (TFormPeer::Units), as the window system gives them, not rounded.
class TWindowForm {
 public:
  virtual const std::string& Caption() const = 0;
  virtual TWindowPlacement Placement() const = 0;

  // Shows every device pixel of Area, in window units, and, where the painter keeps what it
  // was shown, every other device pixel that changed since it was last shown.
  virtual void PaintClient(TWindowPainter& Painter, const TRect& Area) = 0;

  // A press, a release or the second press of a double-click (ssDouble in Shift), at a client
  // position, negative or beyond the client area where the pointer is.
  virtual void MousePressed(TMouseButton Button, TShiftState Shift, double X, double Y) = 0;
  virtual void MouseReleased(TMouseButton Button, TShiftState Shift, double X, double Y) = 0;
  // The window system took the pointer capture away; no release will come for it. When the
  // form holds no capture this changes nothing, so a window system may report every loss it
  // hears of, that of a capture the form released itself among them.
  virtual void MouseCaptureLost() = 0;
  // The client area's size, and, where the window system tells it exactly, in device pixels
  // (0 where it does not).
  virtual void ClientResized(double Width, double Height, std::int32_t DeviceWidth = 0,
                             std::int32_t DeviceHeight = 0) = 0;
  // Device pixels per logical pixel on the window's screen.
  virtual void DeviceRatioChanged(double Ratio) = 0;
  // The part of the screen a window may take (the monitor less its task bars, or a page's
  // viewport), and the thickness of the window's frame on each side, Left, Top, Right and
  // Bottom, where the window system tells them.
  virtual void WorkAreaChanged(const TRect& Area) = 0;
  virtual void FrameChanged(const TRect& Margins) = 0;
  // The window was closed, as by its close button.
  virtual void WindowClosed() = 0;
  // The system's colours changed, so that SystemColor gives others.
  virtual void SystemColorsChanged() = 0;

 protected:
  ~TWindowForm() = default;
};

// The window that shows one form: what the library asks a window system to do for it. The
// form owns it once it is shown.
class TFormPeer {
 public:
  virtual ~TFormPeer() = default;
  // Makes the window visible, at the form's placement where the window system lets a window
  // choose its place and size.
  virtual void Show() = 0;
  // The form's placement changed: move and size the window to it.
  virtual void ApplyBounds() = 0;
  // Another setting of the form changed, such as its caption.
  virtual void ApplySettings() = 0;
  // Paint this part of the client area again, in window units, on the next repaint.
  virtual void Invalidate(const TRect& Area) = 0;
  // Keep every pointer event on this window, wherever the pointer goes, until released.
  virtual void SetCapture() = 0;
  virtual void ReleaseCapture() = 0;
};

// What lies under the component library: windows, their events and the message loop.
class TWindowSystem {
 public:
  virtual ~TWindowSystem() = default;
  // What the window system counts positions and sizes in, and the order of the device
  // picture's words that its windows show as they are. A window may report to its form while
  // it is being made, so the form knows both before it has a window.
  virtual TWindowUnits Units() const = 0;
  virtual TPixelOrder PixelOrder() const { return TPixelOrder::Bgra; }
  // Connects to the display; throws EWindowSystemError when there is none to use.
  virtual void Initialize() = 0;
  virtual std::unique_ptr<TFormPeer> CreatePeer(TWindowForm& Form) = 0;
  // Processes events until the main form's window is closed or EndLoop is called; returns the
  // exit status.
  virtual int Run(TWindowForm& MainForm) = 0;
  // Ends the loop that Run processes, which then returns Status.
  virtual void EndLoop(int Status) = 0;
  // A system colour (clBtnFace, clWindowText) as this window system has it, in RGB.
  virtual TColor SystemColor(TColor Color) const = 0;
};

class EWindowSystemError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
