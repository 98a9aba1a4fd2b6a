#pragma once

#include <memory>
#include <string>
#include <vector>

#include "harness/Process.h"
#include "harness/browser/BidiConnection.h"
#include "harness/browser/BidiContext.h"
#include "harness/browser/BrowserProcess.h"

// Headless Firefox with a fresh profile that makes no connection of its own, driven over
// WebDriver BiDi on a port the system picks; or, given an X display (XDisplay), a headed one in a
// window of its own there. Stopped, by its process id, and its profile removed when the object
// goes.
class TFirefox {
 public:
  // Throws TBrowserError when there is no Firefox or it does not answer.
  explicit TFirefox(const std::vector<std::string>& ExtraArguments = {},
                    const std::string& XDisplay = "");
  TFirefox(const TFirefox&) = delete;
  TFirefox& operator=(const TFirefox&) = delete;
  ~TFirefox();

  // $RASTERLINE_FIREFOX, else firefox-esr or firefox on PATH; empty when there is none.
  static std::string Executable();

  TBidiConnection& Connection() { return *FConnection; }
  // The tab the browser opened with.
  TBidiContext FirstTab();
  TBidiContext NewTab();
  // The browser's version, as the session reported it.
  const std::string& Version() const { return FVersion; }
  int Port() const { return FPort; }
  const std::string& ProfileFolder() const { return FProfile; }
  std::string Output() const { return FProcess->Output(); }

  // The preferences written into every profile's user.js.
  static std::string Preferences();

 private:
  std::unique_ptr<TScratchFolder> FFolder;
  std::string FProfile;
  std::unique_ptr<TBrowserProcess> FProcess;
  std::unique_ptr<TBidiConnection> FConnection;
  std::string FVersion;
  int FPort = 0;
};
