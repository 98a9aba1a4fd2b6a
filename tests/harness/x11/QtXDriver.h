#pragma once

#include <memory>
#include <string>

#include "tests/harness/Process.h"
#include "tests/harness/x11/Openbox.h"
#include "tests/harness/x11/XTestDriver.h"

// The Qt program on an Xvfb of its own, X11 pinned, bare or framed by openbox.
class TQtXDriver final : public TXTestDriver {
 public:
  struct TOptions {
    // QT_SCALE_FACTOR: the device ratio.
    double Scale = 1;
    TScreenSize Screen;
    // Under openbox rather than on the bare server.
    bool Managed = false;
  };

  TQtXDriver(std::string Program, TOptions Options);
  ~TQtXDriver() override;

  void Start() override;
  double Ratio() const override { return FOptions.Scale; }
  std::optional<TScreenPoint> ImageOrigin() override;
  TScreenRect ClientArea() override { return FClient->Geometry(FWindow); }
  TProcess* Program() override { return FProgram.get(); }
  // The program is built alongside the harness, with the sanitizers or without them.
  bool Sanitized() const override { return SanitizedBuild; }
  std::string Log() override { return FProgram ? FProgram->ErrorOutput() : ""; }

  // The window manager's name, under one.
  std::string ManagerName() const { return FManager ? FManager->Name() : ""; }

 private:
  std::string FPath;
  TOptions FOptions;
  std::unique_ptr<TOpenbox> FManager;
  std::unique_ptr<TProcess> FProgram;
};
