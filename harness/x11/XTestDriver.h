#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "harness/Driver.h"
#include "harness/x11/XClient.h"
#include "harness/x11/Xvfb.h"

// What every program's window on an X server of its own has in common: input through XTest,
// the screen read back with XGetImage, the close a window manager's button sends, and the
// frame as the manager reports it (none under a bare server). The programs and how they are
// started are the subclasses'.
class TXTestDriver : public TDriver {
 public:
  // The size of the X server's screen.
  struct TScreenSize {
    int Width = 1280, Height = 1024;
  };

  std::optional<TScreenRect> Frame() override { return FClient->FramedGeometry(FWindow); }
  std::string Title() override { return FClient->Title(FWindow); }
  void MoveTo(TScreenPoint At) override { FClient->MoveTo(At.X, At.Y); }
  void Button(unsigned Button, bool Down) override;
  void Key(const std::string& Name, bool Down) override { FClient->Key(Name.c_str(), Down); }
  void Flush() override { FClient->Sync(); }
  TRgbImage Grab(const TScreenRect& Area) override { return FClient->Grab(Area); }
  bool Close() override;
  // Under a window manager: its maximize and restore, asked for with the state message a pager
  // or wmctrl sends; a bare server has no maximize. Each returns once the window has kept its
  // place and size for a while, and says whether it is in the state asked for then.
  bool Maximize() override;
  bool Restore() override;
  // Through the window manager's _NET_MOVERESIZE_WINDOW under one, as a client resizes a window
  // on a bare server; true once the client area has that size and keeps it.
  bool ResizeClient(int Width, int Height) override;

  TXClient& Client() { return *FClient; }
  Window Handle() const { return FWindow; }
  const std::string& DisplayName() const { return FServer->Display(); }

 protected:
  // Starts the server and connects to it.
  void StartServer(TScreenSize Size);
  // A window manager takes each press on a window first, to focus and raise it, and then
  // hands it on. An XTest motion that comes before it has done so carries the press along to
  // the new position, so presses through a manager come no faster than a person's.
  void PaceLikeAPerson() { FPaced = true; }
  // The window's client area once it has kept its place and size for a while, as a window
  // manager and the program, which may each answer the other's change, leave it; the last
  // seen where it does not within Timeout.
  TScreenRect WaitUntilStill(std::chrono::milliseconds Timeout = std::chrono::seconds(10));

  std::unique_ptr<TXvfb> FServer;
  std::unique_ptr<TXClient> FClient;
  Window FWindow = 0;
  // Whether a window manager manages the screen.
  bool FManaged = false;

 private:
  bool FPaced = false;
};
