#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "harness/Driver.h"
#include "harness/Process.h"
#include "harness/wayland/Sway.h"

// The Qt program on a headless sway of its own: input through wayvnc's virtual pointer and
// keyboard, the output read back with grim. Sway counts in logical pixels, the pointer and
// the screenshots in the output's device pixels.
class TWaylandDriver final : public TDriver {
 public:
  struct TOptions {
    // Lines for sway's configuration, such as an output's mode and scale.
    std::string ExtraConfig;
    // Full stacks for the leak check at the program's end, so that the suppressions can tell
    // Qt's leaks from the program's: with fast unwinding some of Qt's stacks are too short.
    bool FullLeakStacks = false;
  };

  TWaylandDriver(std::string Program, TOptions Options);
  ~TWaylandDriver() override;

  void Start() override;
  double Ratio() const override { return FSway->Scale(); }
  // At a fractional output scale sway has the program draw at scale 2 and shrinks the picture
  // itself, to the device pixels the harness's rule gives only where the output's logical size
  // is whole; elsewhere that size is rounded and what is read back is blended at the edges.
  bool ExactPixels() const override {
    return FSway->Scale() == std::floor(FSway->Scale()) || FSway->WholeLogicalSize();
  }
  std::optional<TScreenPoint> ImageOrigin() override;
  TScreenRect ClientArea() override { return Device(FWindow); }
  // The window has no decorations: its content is all of it.
  std::optional<TScreenRect> Frame() override { return Device(FWindow); }
  std::string Title() override;
  void MoveTo(TScreenPoint At) override;
  void Button(unsigned Button, bool Down) override;
  void Key(const std::string& Name, bool Down) override;
  TRgbImage Grab(const TScreenRect& Area) override;
  bool Close() override;
  // Sway has no maximize for a floating window, and takes a client's request for one for
  // nothing: its full screen (`fullscreen enable`, then `disable`) stands for it here.
  bool Maximize() override;
  bool Restore() override;
  // `resize set` on the floating window, in the output's logical pixels.
  bool ResizeClient(int Width, int Height) override;
  // The output's scale changed while the program runs, as the desktop's display settings do.
  bool MoveToRatio(double Ratio) override;
  TProcess* Program() override { return FProgram.get(); }
  // The program is built alongside the harness, with the sanitizers or without them.
  bool Sanitized() const override { return SanitizedBuild; }
  std::string Log() override;

 private:
  TScreenRect Device(const TBox& Logical) const;
  // Runs a sway command on the window, then waits until sway shows the window as Done says and
  // it has kept its box for a while; false where it does not.
  bool Change(const std::string& Command, bool (*Done)(const TBox& Now, const TBox& Asked),
              const TBox& Asked);

  std::string FPath;
  TOptions FOptions;
  std::unique_ptr<TSway> FSway;
  std::unique_ptr<TProcess> FProgram;
  TBox FWindow;
  // The window's box before it was made full screen.
  TBox FRestored;
  std::uint8_t FButtons = 0;
  TScreenPoint FPointer;
};
