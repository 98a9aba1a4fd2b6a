#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness/Process.h"
#include "harness/wine/WinePrefix.h"
#include "harness/x11/XTestDriver.h"

// The Windows program under Wine on an Xvfb of its own, in its own copy of a prefix made once
// per run, so with its own Wine server. Wine draws the window's frame itself, so the X window
// is the whole window; where the image lies inside is Wine's own frame metrics, found on the
// screen, and the client area, the frame's thickness and the work area come from a helper that
// makes a window as the form is made. A second helper, the window tool, tells where the
// program's window is once it changed and plays the system's part in a move to a monitor of
// another resolution; the user's part (the caption's buttons, a drag of the frame) is real
// input through XTest on the frame Wine draws.
class TWineDriver final : public TXTestDriver {
 public:
  struct TOptions {
    // The dpi Wine's desktop reports: 96 is a ratio of 1, 192 of 2.
    int Dpi = 96;
    TScreenSize Screen;
    // The window tool; without it the window is never changed while it runs.
    std::string WindowToolExe = {};
  };

  TWineDriver(std::string Exe, std::string PrefixTemplate, std::string ClientAreaExe,
              TOptions Options);
  ~TWineDriver() override;

  // Once the program is up, starting again changes nothing: a suite may start the driver, look
  // at the screen, and only then hand it to a session.
  void Start() override;
  double Ratio() const override { return FDpi / 96.0; }
  std::optional<TScreenPoint> ImageOrigin() override { return std::nullopt; }
  TScreenRect ClientArea() override;
  // The part of the window on the screen: a maximized window's frame lies beyond its edges.
  std::optional<TScreenRect> Frame() override;
  TProcess* Program() override { return FProgram.get(); }
  std::string Log() override;

  // The caption's maximize button, pressed and released as a person does, and the same button
  // again, which then restores.
  bool Maximize() override;
  bool Restore() override;
  // The frame's bottom-right corner dragged with the left button, as a person sizes a window.
  bool ResizeClient(int Width, int Height) override;
  // WM_DPICHANGED sent to the window by the window tool, with the rectangle Windows suggests:
  // the window's top-left corner where it is, its size scaled by the new resolution over the
  // old, rounded as MulDiv rounds.
  bool MoveToRatio(double Ratio) override;
  // The caption dragged with the left button by this many device pixels, as a person moves a
  // window.
  bool DragCaption(int Right, int Down);
  // The X server killed under the program, and its Wine server's and the harness's own
  // connections with it.
  bool LoseDisplay() override;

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
  // What the window tool printed.
  struct TToolWindow {
    TScreenRect Bounds, Client, WorkArea;
    char State = 'N';
    TScreenPoint Maximize, Corner, Caption;
  };
  std::optional<TToolWindow> Look(const std::vector<std::string>& Command = {"window"});
  // Waits until the window tool sees the window as Done says.
  bool WaitForWindow(const std::function<bool(const TToolWindow&)>& Done);
  // Presses and releases the left button on a point, as a person does; or presses it there,
  // moves the pointer to another in a few steps, and releases it.
  void ClickAt(TScreenPoint At);
  void DragFrom(TScreenPoint From, TScreenPoint To);

  std::string FExe, FTemplate, FClientAreaExe;
  TOptions FOptions;
  std::unique_ptr<TWinePrefix> FPrefix;
  std::unique_ptr<TProcess> FProgram;
  std::optional<THelperWindow> FHelper;
  // The window as the tool last saw it, once it was changed.
  std::optional<TToolWindow> FLive;
  int FDpi = 96;
  std::string FToolErrors;
};
