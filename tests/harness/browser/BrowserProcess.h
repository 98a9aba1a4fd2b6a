#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A browser started for one test, under a small keeper process of its own. The keeper reaps
// the browser and every helper process it leaves behind, those that detach into sessions of
// their own too (a crash handler does), and ends them all once the browser has ended: nothing
// is left running, nor left unreaped for a system's first process that may not reap. When the
// thread that started it ends (the parent-death signal), the keeper kills the browser and all
// it left, and the browser dies with a keeper that is killed itself: a test that dies takes
// its browser with it.
class TBrowserProcess {
 public:
  struct TOptions {
    // The program's full path first.
    std::vector<std::string> Arguments;
    // Changes to this process's environment: a value sets the variable, none removes it.
    std::vector<std::pair<std::string, std::optional<std::string>>> Environment;
    // Open descriptors of this process to hand over, each as the child's descriptor number.
    std::vector<std::pair<int, int>> Descriptors;
    // Where the child's standard output and standard error go.
    std::string OutputPath;
    // A folder the keeper removes after the browser when the test has died and cannot.
    std::string OrphanedFolder;
  };

  explicit TBrowserProcess(const TOptions& Options);
  TBrowserProcess(const TBrowserProcess&) = delete;
  TBrowserProcess& operator=(const TBrowserProcess&) = delete;
  ~TBrowserProcess();

  // The browser's own process id.
  pid_t Pid() const { return FPid; }
  // True once the browser and all it started have ended.
  bool Exited() const;
  // Asks the browser to end with SIGTERM, kills it after Grace, ends whatever it left and
  // waits for all of it. Safe to call more than once.
  void Stop(std::chrono::milliseconds Grace = std::chrono::milliseconds(3000));
  // The last Limit bytes of what it wrote, for error messages.
  std::string Output(std::size_t Limit = 4000) const;

 private:
  pid_t FKeeper = -1, FPid = -1;
  std::string FOutputPath;
};

// The browser to run: the program named by the environment variable Variable when it is set,
// else the first of Names found on PATH, as a full path; empty when there is none.
std::string FindBrowser(const char* Variable, const std::vector<std::string>& Names);

// Chromium refuses to start as root unless its sandbox is turned off.
bool RunningAsRoot();
