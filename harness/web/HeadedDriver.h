#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "harness/Driver.h"
#include "harness/browser/StaticServer.h"
#include "harness/x11/XClient.h"
#include "harness/x11/Xvfb.h"

class TChromium;
class TCdpSession;
class TFirefox;
class TBidiContext;

// The site in a headed browser of its own, in a window on an X server of its own, as a person
// has it: zoomed with the browser's own keys, the screen read back from the X server, presses and
// keys sent with XTest. The image is found on the screen; the page is asked only for what the
// screen cannot tell, the device pixel ratio a zoom gives and the size of the viewport. The
// screen's own ratio is 1, so a zoom step's ratio is its zoom.
class THeadedPageDriver final : public TDriver {
 public:
  enum class TBrowser { Chromium, Firefox };

  THeadedPageDriver(TBrowser Browser, std::string Site);
  ~THeadedPageDriver() override;

  void Start() override;
  double Ratio() const override { return FRatio; }
  std::optional<TScreenPoint> ImageOrigin() override { return std::nullopt; }
  TScreenRect ClientArea() override;
  // The browser's window, its toolbars included.
  std::optional<TScreenRect> Frame() override { return FWindow; }
  std::string Title() override;
  void MoveTo(TScreenPoint At) override { FClient->MoveTo(At.X, At.Y); }
  void Button(unsigned Button, bool Down) override { FClient->Button(Button, Down); }
  void Key(const std::string& Name, bool Down) override { FClient->Key(Name.c_str(), Down); }
  void Flush() override { FClient->Sync(); }
  TRgbImage Grab(const TScreenRect& Area) override { return FClient->Grab(Area); }
  // Zooms to the step whose ratio is Ratio with the browser's keys: Ctrl+plus and Ctrl+minus,
  // one step at a time; Ctrl+0 for 1. False where its steps do not reach Ratio.
  bool MoveToRatio(double Ratio) override;
  std::string Log() override;

  // One zoom step in or out, Ctrl+plus or Ctrl+minus; false where the zoom did not change.
  bool ZoomStep(bool In);
  // The value of a JavaScript expression in the page, a promise awaited.
  nlohmann::json Evaluate(const std::string& Expression);

 private:
  // Waits until the page's device pixel ratio is one of the zoom steps' and not Before, and
  // takes it as the ratio; false after a while.
  bool AwaitZoom(std::optional<double> Before);
  void Zoom(const char* KeyName);

  TBrowser FBrowser;
  std::string FSite;
  std::unique_ptr<TStaticServer> FServer;
  std::unique_ptr<TXvfb> FServerX;
  std::unique_ptr<TXClient> FClient;
  std::unique_ptr<TChromium> FChromium;
  std::unique_ptr<TCdpSession> FPage;
  std::unique_ptr<TFirefox> FFirefox;
  std::unique_ptr<TBidiContext> FTab;
  std::optional<TScreenRect> FWindow;
  // The viewport's top-left corner on the screen, which no zoom moves.
  TScreenPoint FViewport;
  double FRatio = 1;
  // What the page last told of its zoom, for failure messages.
  std::string FLastSeen;
};
