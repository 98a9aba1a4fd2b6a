#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "harness/Driver.h"
#include "harness/browser/BrowserInput.h"
#include "harness/browser/StaticServer.h"

// What both browsers' drivers share: the site served from this machine, the page loaded and
// waited for, and the screen measured. The page is the window and its canvas, covering the
// viewport, the client area; a page has no frame, no close button and no process of its own.
// The browser counts in CSS pixels, the harness in device pixels. The program works at the
// device pixel ratio times the fit of the form to the viewport, which Ratio tells, worked out
// here from the fit's own words.
class TPageDriver : public TDriver {
 public:
  // Site is the folder scripts/build-web makes, served from this machine, or a page's file://
  // address, opened as it stands with no server.
  explicit TPageDriver(std::string Site);
  ~TPageDriver() override;

  void Start() override;
  double Ratio() const override { return FRatio; }
  std::optional<TScreenPoint> ImageOrigin() override;
  TScreenRect ClientArea() override { return FClient; }
  std::optional<TScreenRect> Frame() override { return std::nullopt; }
  std::string Title() override;
  void MoveTo(TScreenPoint At) override;
  void Button(unsigned Button, bool Down) override;
  void Key(const std::string& Name, bool Down) override;
  TRgbImage Grab(const TScreenRect& Area) override;

  // Where an event at the middle of a device pixel lands in the page: CSS pixels of the layout
  // viewport, where the page's events report positions.
  std::pair<double, double> CssPoint(TScreenPoint At) const;
  // The viewport changed (its size, the ratio, a zoom): measures the screen again.
  void Measure();
  // Waits for the page, loaded anew, to show its window; throws with what it says otherwise.
  void WaitUntilReady();
  // The server of the site; a page opened from its file has none to ask for.
  TStaticServer& Server() { return *FServer; }

  // The value of a JavaScript expression in the page, a promise awaited.
  virtual nlohmann::json Evaluate(const std::string& Expression) = 0;
  // What the viewport shows, in device pixels.
  virtual TRgbImage Screenshot() = 0;

 protected:
  // Starts the browser and opens a page ready to load the site, in the viewport wanted.
  virtual void Open() = 0;
  virtual void Load(const std::string& Url) = 0;
  // Input in CSS pixels of the viewport; Modifiers as BrowserInput.h counts them.
  virtual void PointerMove(double X, double Y) = 0;
  virtual void PointerButton(unsigned Button, bool Down) = 0;
  virtual void ModifierKey(unsigned Modifier, bool Down) = 0;
  // Once the page is ready: waits until the browser puts input where the harness sends it.
  virtual void AwaitInput() {}

  // Whether the page is opened from its file rather than served.
  bool OpensFile() const;
  double CssX() const { return FCssX; }
  double CssY() const { return FCssY; }
  unsigned Modifiers() const { return FModifiers; }

 private:
  std::string FSite;
  std::unique_ptr<TStaticServer> FServer;
  // The device pixels per logical pixel of the program, and per CSS pixel of the screen.
  double FRatio = 1, FScreenRatio = 1;
  // The visual viewport's top-left in CSS pixels of the layout viewport, and the canvas's.
  double FViewportX = 0, FViewportY = 0, FCanvasX = 0, FCanvasY = 0;
  TScreenRect FClient;
  double FCssX = 0, FCssY = 0;
  unsigned FModifiers = 0;
};
