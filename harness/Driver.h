#pragma once

#include <optional>
#include <string>

#include "harness/Png.h"

class TProcess;

// Whether this build, and so a program built in it, has the sanitizers.
#ifdef RASTERLINE_SANITIZE
inline constexpr bool SanitizedBuild = true;
#else
inline constexpr bool SanitizedBuild = false;
#endif

// A rectangle or a point on the screen, in device pixels.
struct TScreenRect {
  int X = 0, Y = 0, Width = 0, Height = 0;
  friend bool operator==(const TScreenRect&, const TScreenRect&) = default;
};

struct TScreenPoint {
  int X = 0, Y = 0;
  friend bool operator==(const TScreenPoint&, const TScreenPoint&) = default;
};

// What the harness needs of one window system to drive the real program on it: a driver only
// translates and forwards, and every rule about what a case expects lives in the harness.
// Positions and rectangles are the screen's device pixels; a driver whose window system counts
// in logical pixels (a compositor, a page) divides by its ratio itself.
class TDriver {
 public:
  virtual ~TDriver() = default;

  // The session. Start brings up the program and returns once its window is on the screen;
  // it throws std::runtime_error with what the program and the window system said otherwise.
  virtual void Start() = 0;
  // Device pixels per logical pixel: 1, 2 or a fraction such as 1.25.
  virtual double Ratio() const = 0;
  // Whether the program's device pixels reach the screen as they are; not where a compositor
  // scales the window's buffer itself, as sway does at a fractional output scale.
  virtual bool ExactPixels() const { return true; }
  // The device pixel showing the image's top-left pixel, where the window system tells it
  // (the window's place and the image's offset in it, or a page's layout). None where it
  // cannot: the harness then finds the empty grid's picture inside Frame() on the screen.
  virtual std::optional<TScreenPoint> ImageOrigin() = 0;
  // The window's content: the image and the form's face around it.
  virtual TScreenRect ClientArea() = 0;
  // The whole window, its frame and caption included, where the window system has one.
  virtual std::optional<TScreenRect> Frame() = 0;
  virtual std::string Title() = 0;

  // Input. Buttons are numbered as the press scripts number them (1 left, 2 middle, 3 right)
  // and keys named by their X keysym names (Shift_L); each call is one event, in order.
  virtual void MoveTo(TScreenPoint At) = 0;
  virtual void Button(unsigned Button, bool Down) = 0;
  virtual void Key(const std::string& Name, bool Down) = 0;
  // Returns once every event sent so far is on its way to the window system.
  virtual void Flush() {}

  // The screen's device pixels in a rectangle. A driver whose screenshots carry the pointer
  // keeps it out of them; one whose screenshots come as PNG decodes them with DecodePng.
  virtual TRgbImage Grab(const TScreenRect& Area) = 0;

  // Asks the window to close as the desktop's own close button does; false where the window
  // system has no such thing (a page).
  virtual bool Close() { return false; }

  // What a person or the system changes while the program runs, made for real the way the
  // window system makes it (a window manager's maximize, a drag of the window's edge, a move to
  // a monitor of another ratio, a browser's zoom keys, a server that dies). Each returns once
  // the change is made, or false at once where this window system cannot make it; a suite says
  // which it can. Afterwards Ratio(), ImageOrigin(), ClientArea() and Frame() tell the window
  // as it is now.
  virtual bool Maximize() { return false; }
  virtual bool Restore() { return false; }
  // The client area becomes this many device pixels, as when the user drags the window's edge.
  virtual bool ResizeClient(int /*Width*/, int /*Height*/) { return false; }
  // The window comes to a screen of this ratio: another monitor, the system's scale changed, a
  // browser's zoom step.
  virtual bool MoveToRatio(double /*Ratio*/) { return false; }
  // The display goes away under the running program.
  virtual bool LoseDisplay() { return false; }
  // The program's own process, for its exit status, memory and processor time; none where it
  // has none of its own (a page inside a browser).
  virtual TProcess* Program() { return nullptr; }
  // Whether the program is built with the sanitizers, which keep freed memory resident.
  virtual bool Sanitized() const { return false; }
  // The memory the program holds now, in KiB, where the window system tells it rather than a
  // process of the program's own (a page's heaps and module memory in its browser); none
  // elsewhere.
  virtual std::optional<long> MemoryKiB() { return std::nullopt; }
  // What the program and the window system said, for failure messages.
  virtual std::string Log() = 0;
};
