#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harness/Driver.h"

// The widths of a window manager's frame on each side of a window.
struct TFrameExtents {
  int Left = 0, Right = 0, Top = 0, Bottom = 0;
};

// A monitor of the X server's screen, as RandR 1.5 has them: its name, which Qt gives the
// screen it makes of it, and its rectangle on the screen.
struct TMonitor {
  std::string Name;
  TScreenRect Area;
};

// One picture of a window's icon, its pixels row by row, each 0xAARRGGBB.
struct TIcon {
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Pixels;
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
  TScreenRect Geometry(Window W);
  std::string Title(Window W);
  void Resize(Window W, int Width, int Height);
  // Moves the window as a client may on a server with no window manager.
  void Move(Window W, int X, int Y);
  // Takes the window off the screen and puts it back, as another client may: a pointer grab
  // the window held ends with it.
  void Unmap(Window W);
  void Map(Window W);
  // Asks the window to close, as a window manager's close button does.
  void Close(Window W);

  // The name of the window manager, once one manages the screen: the window the root names in
  // _NET_SUPPORTING_WM_CHECK names itself there too, and the root has a _NET_CLIENT_LIST.
  // Waited for up to Timeout.
  std::optional<std::string> WaitForWindowManager(std::chrono::milliseconds Timeout);
  // The window with this title among those the window manager manages (_NET_CLIENT_LIST), once
  // it has framed it (_NET_FRAME_EXTENTS is set). Waited for up to Timeout.
  std::optional<Window> WaitForManagedWindow(const std::string& Title,
                                             std::chrono::milliseconds Timeout);
  // The frame's widths around the window, as the manager reports them.
  std::optional<TFrameExtents> FrameExtents(Window W);
  // Position on the screen and size of the window with its manager's frame.
  TScreenRect FramedGeometry(Window W);
  // Asks the window manager to resize the window's client area and leave its position alone
  // (_NET_MOVERESIZE_WINDOW); the manager decides.
  void RequestSize(Window W, int Width, int Height);
  // Asks the window manager to move the window's frame, its top-left corner to X, Y, and leave
  // its size alone (_NET_MOVERESIZE_WINDOW, north-west gravity); the manager decides.
  void RequestPlace(Window W, int X, int Y);
  // Asks the window manager to add the states to the window's _NET_WM_STATE, or to remove them,
  // with the client message a pager or wmctrl sends.
  void ChangeState(Window W, bool Add, const char* First, const char* Second);
  // The names of the states in the window's _NET_WM_STATE.
  std::vector<std::string> States(Window W);
  // The pictures of the window's _NET_WM_ICON, in the order given.
  std::vector<TIcon> Icons(Window W);
  // WM_CLASS: the instance name and the class name.
  std::pair<std::string, std::string> Class(Window W);

  // Sets the server's resource database, the root window's RESOURCE_MANAGER, as xrdb does:
  // lines such as "Xft.dpi:\t108", which clients read when they connect.
  void SetResources(const std::string& Resources);

  // Makes the screen's monitors these, side by side as their rectangles say: the first is the
  // primary one and holds the screen's output, the others are monitors of no output, as
  // `xrandr --setmonitor` makes them.
  void SetMonitors(const std::vector<TMonitor>& Monitors);

  // The screen's pixels in a rectangle.
  TRgbImage Grab(const TScreenRect& Area);

  void MoveTo(int X, int Y);
  // X buttons: 1 left, 2 middle, 3 right.
  void Button(unsigned X11Button, bool Down);
  void Key(const char* KeySymName, bool Down);
  void Sync();

 private:
  // Sends the window manager _NET_MOVERESIZE_WINDOW with these flags and values.
  void MoveResize(Window W, long Flags, long X, long Y, long Width, long Height);

  Display* FDisplay;
};
