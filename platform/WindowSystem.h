#pragma once

// The one interface between the component library and a window system. The library decides
// everything a user can see: which control a press belongs to, the capture, where the window
// first goes and how large it is, and every device pixel of its client area. A window system
// does what it is asked and reports what happened, in its own units, unrounded.
//
// What a backend reports while a form's window lives, and in which order:
// - While TFormPeer::Show makes the window, ScreenChanged with the facts of the screen it will
//   be shown on, before the window system asks the form for its placement; then WindowChanged,
//   once it knows the bounds the window was given.
// - After that, each change once, as the window system tells it: ScreenChanged when the ratio,
//   the work area or the frame changes (a move to another screen changes them in one report),
//   and WindowChanged when the window's place, client size or state changes. Where one event
//   changes both, ScreenChanged comes first, so that the form knows the new ratio when it hears
//   of the new size. A report that changes nothing may come, and changes nothing.
// - Input (MousePressed, MouseReleased, MouseCaptureLost) in the order the user made it;
//   SystemColorsChanged when the colours SystemColor gives changed; WindowClosed last.
#include <cstdint>
#include <memory>
#include <optional>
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

// What a window system can do, read by the form and by the tests of each backend.
struct TWindowSystemFeatures {
  TWindowUnits Units = TWindowUnits::Logical;
  // The order of the words of a picture its windows show as they are.
  TPixelOrder Order = TPixelOrder::Bgra;
  // Whether the library may choose where a window goes, and how large it is.
  bool Places = true;
  bool Sizes = true;
  // Whether a window whose ratio changes gets from the window system the size that keeps its
  // logical size; where not, the form asks for that size itself.
  bool FollowsRatio = true;
  // Whether positions come finer than a whole device pixel.
  bool FinePositions = true;
  // Whether it tells when another client takes the pointer away from a held button.
  bool ReportsCaptureLoss = true;
  // Whether it tells of a change of its system colours while a window is open.
  bool ReportsColorChanges = true;
  // Whether it tells a window's state (maximized, minimized, full screen).
  bool ReportsState = true;
  // Whether the user closes a window, ending the program, as on a desktop.
  bool Closes = true;
  friend bool operator==(const TWindowSystemFeatures&, const TWindowSystemFeatures&) = default;
};

// The client area's picture in device pixels, row after row from the top with no padding: the
// part of the client area from Left, Top on, Width by Height, that the form's controls take.
// The rest of the client area is the face, which is one colour.
struct TDevicePicture {
  const std::uint32_t* Pixels = nullptr;
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  TPixelOrder Order = TPixelOrder::Bgra;
  TRect Bounds() const { return TRect::FromBounds(Left, Top, Width, Height); }
};

// What a window system shows a client area with, while it paints it. Areas are in device
// pixels of the client area; the window system clips them to what it has.
class TWindowPainter {
 public:
  virtual ~TWindowPainter() = default;
  // Shows Area, which lies within the picture's bounds, from the picture.
  virtual void ShowPixels(const TDevicePicture& Picture, const TRect& Area) = 0;
  // Shows Area in one colour, RGB.
  virtual void FillPixels(const TRect& Area, TColor Color) = 0;
  // Whether the window keeps what it was last shown, as a canvas does, so that it need only be
  // shown the pixels that changed.
  virtual bool KeepsPixels() const { return false; }
};

// What a window system knows of the screen a window is on, in its units.
struct TScreenFacts {
  // Device pixels per logical pixel.
  double Ratio = 1;
  // The part of the screen a window may take (the monitor less its task bars, or a page's
  // viewport), where the window system tells it.
  std::optional<TRect> WorkArea;
  // The thickness of the window's frame on each side, Left, Top, Right and Bottom; none until
  // a window manager tells it.
  TRect Frame;
  friend bool operator==(const TScreenFacts&, const TScreenFacts&) = default;
};

enum class TWindowState : std::uint8_t { Normal, Maximized, Minimized, FullScreen };

// Where a window is and how large, as its window system tells it.
struct TWindowBounds {
  // The outer top-left corner, frame included, where the window system tells it.
  std::optional<TPoint> Position;
  // The client area's size, and, where the window system tells it exactly, in device pixels
  // (0 where it does not).
  double ClientWidth = 0;
  double ClientHeight = 0;
  std::int32_t DeviceWidth = 0;
  std::int32_t DeviceHeight = 0;
  TWindowState State = TWindowState::Normal;
  friend bool operator==(const TWindowBounds&, const TWindowBounds&) = default;
};

// Where the library asks a window to go, in its window system's units: its outer rectangle,
// frame included, on the screen, and the size of the client area inside it. Without Moves,
// only the size is asked for, and the window stays where it is.
struct TWindowPlacement {
  TRect Outer;
  std::int32_t ClientWidth = 0;
  std::int32_t ClientHeight = 0;
  bool Moves = true;
  friend bool operator==(const TWindowPlacement&, const TWindowPlacement&) = default;
};

// What the window that shows a form knows of it: the settings it applies, how its client area
// is painted, and where it reports what happened to it, in the order written above. Positions
// and sizes are in the window system's units, as the window system gives them, not rounded.
class TWindowForm {
 public:
  virtual const std::string& Caption() const = 0;
  // Where the form asks its window to go: by its design while the window is first shown, and
  // afterwards only the size it asks for (Moves false), where it asks for one.
  virtual TWindowPlacement Placement() const = 0;
  // The client area's device pixels as the form composes them, from the top-left corner.
  virtual TRect DeviceClient() const = 0;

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
  virtual void ScreenChanged(const TScreenFacts& Screen) = 0;
  virtual void WindowChanged(const TWindowBounds& Bounds) = 0;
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
  // The form's placement changed: move and size the window to it, or only size it.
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
  // What it can do; known once it is initialized, before any window is made.
  virtual TWindowSystemFeatures Features() const = 0;
  // Connects to the display; throws EWindowSystemError when there is none to use.
  virtual void Initialize() = 0;
  virtual std::unique_ptr<TFormPeer> CreatePeer(TWindowForm& Form) = 0;
  // Processes events until the main form's window is closed or EndLoop is called; returns the
  // exit status. A window system whose host runs the loop itself, as a browser runs a page's
  // events, returns nothing at once instead: the loop goes on after main has returned.
  virtual std::optional<int> Run(TWindowForm& MainForm) = 0;
  // Ends the loop that Run processes, which then returns Status.
  virtual void EndLoop(int Status) = 0;
  // A system colour (clBtnFace, clWindowText) as this window system has it, in RGB.
  virtual TColor SystemColor(TColor Color) const = 0;
};

class EWindowSystemError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The window system the program is built on, defined by the one backend it links.
std::unique_ptr<TWindowSystem> CreateWindowSystem();
