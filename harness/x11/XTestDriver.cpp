#include "harness/x11/XTestDriver.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "harness/WaitUntil.h"

void TXTestDriver::StartServer(TScreenSize Size) {
  FServer = std::make_unique<TXvfb>(Size.Width, Size.Height);
  FClient = std::make_unique<TXClient>(FServer->Display());
}

void TXTestDriver::Button(unsigned Button, bool Down) {
  FClient->Button(Button, Down);
  if (FPaced) {
    FClient->Sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
}

bool TXTestDriver::Close() {
  FClient->Close(FWindow);
  return true;
}

TScreenRect TXTestDriver::WaitUntilStill(std::chrono::milliseconds Timeout) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + Timeout;
  TScreenRect last = FClient->FramedGeometry(FWindow);
  Clock::time_point since = Clock::now();
  while (Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const TScreenRect now = FClient->FramedGeometry(FWindow);
    if (now != last) {
      last = now;
      since = Clock::now();
    } else if (Clock::now() - since > std::chrono::milliseconds(300)) {
      break;
    }
  }
  return FClient->Geometry(FWindow);
}

namespace {

bool Maximized(const std::vector<std::string>& States) {
  const auto has = [&](const char* Name) {
    return std::find(States.begin(), States.end(), Name) != States.end();
  };
  return has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
}

}  // namespace

bool TXTestDriver::Maximize() {
  if (!FManaged) return false;
  FClient->ChangeState(FWindow, true, "_NET_WM_STATE_MAXIMIZED_VERT",
                       "_NET_WM_STATE_MAXIMIZED_HORZ");
  WaitUntil([&] { return Maximized(FClient->States(FWindow)); }, std::chrono::seconds(10));
  WaitUntilStill();
  return Maximized(FClient->States(FWindow));
}

bool TXTestDriver::Restore() {
  if (!FManaged) return false;
  FClient->ChangeState(FWindow, false, "_NET_WM_STATE_MAXIMIZED_VERT",
                       "_NET_WM_STATE_MAXIMIZED_HORZ");
  WaitUntil([&] { return !Maximized(FClient->States(FWindow)); }, std::chrono::seconds(10));
  WaitUntilStill();
  return !Maximized(FClient->States(FWindow));
}

bool TXTestDriver::ResizeClient(int Width, int Height) {
  if (FManaged)
    FClient->RequestSize(FWindow, Width, Height);
  else
    FClient->Resize(FWindow, Width, Height);
  WaitUntil(
      [&] {
        const TScreenRect now = FClient->Geometry(FWindow);
        return now.Width == Width && now.Height == Height;
      },
      std::chrono::seconds(10));
  const TScreenRect client = WaitUntilStill();
  return client.Width == Width && client.Height == Height;
}
