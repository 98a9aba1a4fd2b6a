#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness/Process.h"
#include "harness/x11/Openbox.h"
#include "harness/x11/XTestDriver.h"

// The Qt program on an Xvfb of its own, X11 pinned, bare or framed by openbox.
class TQtXDriver final : public TXTestDriver {
 public:
  struct TOptions {
    // QT_SCALE_FACTOR: the device ratio.
    double Scale = 1;
    TScreenSize Screen;
    // Under openbox rather than on the bare server.
    bool Managed = false;
    // The server's Xft.dpi resource, which Qt takes for a device ratio of Dpi / 96; none when 0.
    int Dpi = 0;
    // The ratio the program works at where its window cannot fit the screen at the device
    // ratio, as the suite works it out; the device ratio when none.
    std::optional<double> Working = std::nullopt;
    // Monitors of these ratios side by side on the screen, each 1280 x 1024 logical pixels, the
    // window opening on the first: RandR monitors on the one screen, which Qt takes for screens,
    // and QT_SCREEN_SCALE_FACTORS giving each its ratio. The screen is as large as they are.
    std::vector<double> Monitors = {};
  };

  TQtXDriver(std::string Program, TOptions Options);
  ~TQtXDriver() override;

  void Start() override;
  // The ratio of the monitor the window is on, where there are monitors.
  double Ratio() const override {
    if (!FOptions.Monitors.empty()) return FOptions.Monitors[FMonitor];
    return FOptions.Scale * (FOptions.Dpi ? FOptions.Dpi / 96.0 : 1);
  }
  std::optional<TScreenPoint> ImageOrigin() override;
  TScreenRect ClientArea() override { return FClient->Geometry(FWindow); }
  // The window dragged onto the monitor of that ratio, at the same place on it in logical
  // pixels, its frame's corner moved there by the window manager or, on a bare server, as a
  // client moves a window.
  bool MoveToRatio(double Ratio) override;
  TProcess* Program() override { return FProgram.get(); }
  // The program is built alongside the harness, with the sanitizers or without them.
  bool Sanitized() const override { return SanitizedBuild; }
  std::string Log() override { return FProgram ? FProgram->ErrorOutput() : ""; }

  // The window manager's name, under one.
  std::string ManagerName() const { return FManager ? FManager->Name() : ""; }

 private:
  void WaitForFrame();
  TScreenRect MonitorArea(std::size_t Index) const;

  std::string FPath;
  TOptions FOptions;
  std::unique_ptr<TOpenbox> FManager;
  std::unique_ptr<TProcess> FProgram;
  // The monitor the window is on.
  std::size_t FMonitor = 0;
};
