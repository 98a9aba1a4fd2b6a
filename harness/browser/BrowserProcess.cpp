/*
 * Starts a browser through a separate keeper program and afterwards deals with that keeper alone,
 * by signals and by its exit. The process held here is therefore the keeper, and its process id is
 * not the browser's. FindBrowser supplies a path fit to be the first argument.
 */
#include "harness/browser/BrowserProcess.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "harness/browser/BrowserError.h"

TBrowserProcess::TBrowserProcess(const TOptions& Options) {
  if (Options.Arguments.empty()) throw TBrowserError("no program to start");
  const std::string& program = Options.Arguments[0];
  // Checked before the start because the keeper launches the program later, in its own process,
  // where a failure would show up here only as an early exit.
  if (access(program.c_str(), X_OK) != 0)
    throw TBrowserError("cannot start " + program + ": " + std::strerror(errno));
  // The keeper compares this process id with its parent's, to notice a test that has already died.
  std::vector<std::string> arguments = {RASTERLINE_BROWSER_KEEPER, std::to_string(getpid()),
                                        Options.OrphanedFolder};
  arguments.insert(arguments.end(), Options.Arguments.begin(), Options.Arguments.end());
  FKeeper = std::make_unique<TProcess>(arguments, Options.Environment, TProcess::KeepOutput,
                                       Options.Descriptors);
}

TBrowserProcess::~TBrowserProcess() { Stop(); }

bool TBrowserProcess::Exited() { return !FKeeper->Running(); }

void TBrowserProcess::Stop(std::chrono::milliseconds Grace) {
  // A keeper not reaped yet still owns its process id, so the signals reach no one else.
  if (Exited()) return;
  // SIGTERM is passed on to the browser, SIGUSR1 makes the keeper kill it, and SIGKILL ends the
  // keeper itself. With the default Grace the waits add up to at most 3 + 5 + 5 = 13 seconds.
  kill(FKeeper->Pid(), SIGTERM);
  if (FKeeper->Wait(Grace)) return;
  kill(FKeeper->Pid(), SIGUSR1);
  if (FKeeper->Wait(std::chrono::seconds(5))) return;
  kill(FKeeper->Pid(), SIGKILL);
  FKeeper->Wait(std::chrono::seconds(5));
}

std::string TBrowserProcess::Output(std::size_t Limit) const {
  const std::string all = FKeeper->ErrorOutput();
  return all.size() > Limit ? all.substr(all.size() - Limit) : all;
}

std::string FindBrowser(const char* Variable, const std::vector<std::string>& Names) {
  if (const char* chosen = std::getenv(Variable); chosen && *chosen) {
    const std::string path = chosen;
    // A value with a slash is taken as a path, with no falling back to Names when it cannot be
    // run.
    if (path.find('/') != std::string::npos) return access(path.c_str(), X_OK) == 0 ? path : "";
    return FindBrowser("", {path});
  }
  const char* pathVariable = std::getenv("PATH");
  const std::string path = pathVariable ? pathVariable : "/usr/bin:/bin";
  // The order of Names outranks that of PATH: the first name is sought in every folder before the
  // second is tried.
  for (const auto& name : Names) {
    std::stringstream folders(path);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
      if (folder.empty()) continue;
      const std::string candidate = folder + "/" + name;
      struct stat status {};
      // Folders can pass the X_OK test too, hence the check for a regular file.
      if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
          access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
  }
  return "";
}

bool RunningAsRoot() { return geteuid() == 0; }
