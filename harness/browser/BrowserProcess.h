#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "harness/Process.h"

// A browser started for one test, under a small keeper process of its own (browser_keeper),
// which ends whatever the browser leaves behind once it has ended, and which ends the browser
// when the thread that started it ends: a test that dies takes its browser with it.
class TBrowserProcess {
 public:
  struct TOptions {
    // The program's full path first.
    std::vector<std::string> Arguments;
    TEnvironment Environment;
    // The only descriptors of this process the browser gets beside its standard streams.
    THandover Descriptors;
    // A folder the keeper removes after the browser when the test has died and cannot.
    std::string OrphanedFolder;
  };

  // Throws TBrowserError when the program cannot be started.
  explicit TBrowserProcess(const TOptions& Options);
  TBrowserProcess(const TBrowserProcess&) = delete;
  TBrowserProcess& operator=(const TBrowserProcess&) = delete;
  ~TBrowserProcess();

  // True once the browser and all it started have ended.
  bool Exited();
  // Asks the browser to end with SIGTERM, kills it after Grace, ends whatever it left and
  // waits for all of it. Safe to call more than once.
  void Stop(std::chrono::milliseconds Grace = std::chrono::milliseconds(3000));
  // The last Limit bytes of what it wrote, for error messages.
  std::string Output(std::size_t Limit = 4000) const;

 private:
  std::unique_ptr<TProcess> FKeeper;
};

// The browser to run: the program named by the environment variable Variable when it is set,
// else the first of Names found on PATH, as a full path; empty when there is none.
std::string FindBrowser(const char* Variable, const std::vector<std::string>& Names);

// Chromium refuses to start as root unless its sandbox is turned off.
bool RunningAsRoot();
