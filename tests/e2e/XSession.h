#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/Process.h"

// An Xvfb of its own on a display number it picks itself, with no TCP and no window manager.
class TXvfb {
 public:
  TXvfb(int Width, int Height);
  const std::string& Display() const { return FDisplay; }

 private:
  std::unique_ptr<TProcess> FServer;
  std::string FDisplay;
};

// What a program under test is started with: the given X display, X11 pinned, and nothing of
// the caller's desktop that would change Qt's theme or scaling.
TProcess::TEnvironment IsolatedQtEnvironment(const std::string& DisplayName);

struct TRect {
  int X = 0, Y = 0, Width = 0, Height = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

// A client connection that finds windows, reads pixels back from the screen and sends real
// pointer and key events through the XTest extension.
class TXClient {
 public:
  explicit TXClient(const std::string& DisplayName);
  ~TXClient();
  TXClient(const TXClient&) = delete;
  TXClient& operator=(const TXClient&) = delete;

  // The viewable top-level window with this title, waited for up to Timeout.
  std::optional<Window> WaitForWindow(const std::string& Title, std::chrono::milliseconds Timeout);
  // Position on the screen and size, frame included (there is no window manager).
  TRect Geometry(Window W);
  std::string Title(Window W);
  void Resize(Window W, int Width, int Height);
  // Asks the window to close, as a window manager's close button does.
  void Close(Window W);

  // The screen's pixels in a rectangle, each 0xRRGGBB.
  std::vector<std::uint32_t> Grab(const TRect& Area);

  void MoveTo(int X, int Y);
  // X buttons: 1 left, 2 middle, 3 right.
  void Button(unsigned X11Button, bool Down);
  void Key(const char* KeySymName, bool Down);
  void Sync();

 private:
  Display* FDisplay;
};
