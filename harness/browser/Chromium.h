#pragma once

#include <memory>
#include <string>
#include <vector>

#include "harness/Process.h"
#include "harness/browser/BrowserProcess.h"
#include "harness/browser/CdpConnection.h"
#include "harness/browser/CdpSession.h"

// Headless Chromium with a fresh profile, driven over its DevTools pipe; or, given an X display
// (XDisplay), a headed one in a window of its own there. Stopped, by its process id, and its
// profile removed when the object goes.
class TChromium {
 public:
  // Throws TBrowserError when there is no Chromium or it does not answer.
  explicit TChromium(const std::vector<std::string>& ExtraArguments = {},
                     const std::string& XDisplay = "");
  TChromium(const TChromium&) = delete;
  TChromium& operator=(const TChromium&) = delete;
  ~TChromium();

  // $RASTERLINE_CHROMIUM, else chromium on PATH; empty when there is neither.
  static std::string Executable();

  TCdpConnection& Connection() { return *FConnection; }
  // A new page showing about:blank, with a session attached to it.
  TCdpSession NewPage();
  // The browser's product and version, such as "Chrome/156.0.8078.149".
  std::string Version();
  const std::string& ProfileFolder() const { return FProfile; }
  // What the browser wrote to its standard error so far.
  std::string Output() const { return FProcess->Output(); }

 private:
  std::unique_ptr<TScratchFolder> FFolder;
  std::string FProfile;
  std::unique_ptr<TBrowserProcess> FProcess;
  std::unique_ptr<TCdpConnection> FConnection;
};
