#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "harness/Process.h"
#include "harness/wine/WinePrefix.h"
#include "harness/x11/XTestDriver.h"

// The Windows program under Wine on an Xvfb of its own, in its own copy of a prefix made once
// per run, so with its own Wine server. Wine draws the window's frame itself, so the X window
// is the whole window; where the image lies inside is Wine's own frame metrics, found on the
// screen, and the client area, the frame's thickness and the work area come from a helper that
// makes a window as the form is made.
class TWineDriver final : public TXTestDriver {
 public:
  struct TOptions {
    // The dpi Wine's desktop reports: 96 is a ratio of 1, 192 of 2.
    int Dpi = 96;
    TScreenSize Screen;
  };

  TWineDriver(std::string Exe, std::string PrefixTemplate, std::string ClientAreaExe,
              TOptions Options);
  ~TWineDriver() override;

  // Once the program is up, starting again changes nothing: a suite may start the driver, look
  // at the screen, and only then hand it to a session.
  void Start() override;
  double Ratio() const override { return FOptions.Dpi / 96.0; }
  std::optional<TScreenPoint> ImageOrigin() override { return std::nullopt; }
  TScreenRect ClientArea() override;
  std::optional<TScreenRect> Frame() override { return FClient->Geometry(FWindow); }
  TProcess* Program() override { return FProgram.get(); }
  std::string Log() override { return FProgram ? FProgram->ErrorOutput() : ""; }

  // The button-face colour Wine's system colours give, 0xRRGGBB.
  std::uint32_t SystemFace();
  // The work area of the screen, and the frame's thickness across (both sides) and down
  // (caption and both borders) that Wine gives a window made as the form is made.
  TScreenRect WorkArea();
  int FrameWidth();
  int FrameHeight();

 private:
  // What the helper printed.
  struct THelperWindow {
    TScreenRect Bounds, Client, WorkArea;
    std::uint32_t Face = 0;
  };
  const THelperWindow& Helper();

  std::string FExe, FTemplate, FClientAreaExe;
  TOptions FOptions;
  std::unique_ptr<TWinePrefix> FPrefix;
  std::unique_ptr<TProcess> FProgram;
  std::optional<THelperWindow> FHelper;
};
