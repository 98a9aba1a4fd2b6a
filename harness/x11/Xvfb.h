#pragma once

#include <memory>
#include <string>

#include "harness/Process.h"

// An Xvfb of its own on a display number it picks itself, with no TCP and no window manager.
// It is stopped by its process id when the object goes.
class TXvfb {
 public:
  TXvfb(int Width, int Height);
  const std::string& Display() const { return FDisplay; }
  pid_t Pid() const { return FServer->Pid(); }
  // The server goes away under its clients: killed, and waited for.
  void Kill();
  // The server resets as on SIGHUP: it closes every client's connection and carries on.
  void Reset();

 private:
  std::unique_ptr<TProcess> FServer;
  std::string FDisplay;
};
