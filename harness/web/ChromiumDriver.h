#pragma once

#include <memory>
#include <optional>
#include <string>

#include "harness/Process.h"
#include "harness/browser/CdpSession.h"
#include "harness/browser/Chromium.h"
#include "harness/browser/StaticServer.h"
#include "harness/web/PageDriver.h"

// The site in a headless Chromium of its own, over the DevTools protocol: presses and keys are
// the browser's own trusted input events, the screen is the page's screenshot.
class TChromiumDriver final : public TPageDriver {
 public:
  struct TOptions {
    // The viewport in CSS pixels and the device pixels to a CSS pixel.
    int Width = 800, Height = 600;
    double Ratio = 1;
    // A phone's viewport: the page's own viewport width is honoured, and the page zoomed to it.
    bool Mobile = false;
    // The site in a square frame of this many CSS pixels at the top-left corner of a page of
    // another origin, instead of the whole viewport; 0 for none.
    int Frame = 0;
  };

  TChromiumDriver(std::string Site, TOptions Options);
  ~TChromiumDriver() override;

  nlohmann::json Evaluate(const std::string& Expression) override;
  TRgbImage Screenshot() override;
  // The page's memory in use after a full collection: its JavaScript heap, the browser's
  // objects behind it and the array buffers' memory, and the WebAssembly memories its modules
  // were instantiated with.
  std::optional<long> MemoryKiB() override;
  std::string Log() override;

  TChromium& Browser() { return *FBrowser; }
  TCdpSession& Page() { return *FPage; }

 protected:
  void Open() override;
  void Load(const std::string& Url) override;
  void PointerMove(double X, double Y) override;
  void PointerButton(unsigned Button, bool Down) override;
  void ModifierKey(unsigned Modifier, bool Down) override;
  void AwaitInput() override;

 private:
  TOptions FOptions;
  std::unique_ptr<TChromium> FBrowser;
  std::optional<TCdpSession> FPage;
  // The page that holds the frame, and where the frame's document is evaluated.
  std::unique_ptr<TScratchFolder> FHostFolder;
  std::unique_ptr<TStaticServer> FHost;
  std::optional<long> FFrameContext;
  // The protocol leaves the click count to its caller, as a desktop leaves it to its own
  // double-click rule: a press of the button pressed last, where it was pressed, is its next
  // click.
  unsigned FLastButton = 0;
  double FLastX = 0, FLastY = 0;
  int FClicks = 0;
};
