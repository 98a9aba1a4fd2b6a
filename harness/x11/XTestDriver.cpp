#include "harness/x11/XTestDriver.h"

#include <thread>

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
