// The Wine prefixes of a test run, made and removed by their folder, and never anyone else's:
//   make FOLDER [ARCH]  the prefix an end-to-end run copies for each case (its fixture's
//                       set-up), win64 or win32 as Wine names a prefix's width;
//   remove FOLDER       that prefix, its copies and their servers (the fixture's clean-up);
//   run FOLDER ARCH COMMAND...
//                       a fresh prefix in FOLDER and its server with Wine's services up, on an
//                       Xvfb of its own, COMMAND run with WINEPREFIX and DISPLAY set to them,
//                       and all of it stopped and removed afterwards; exits with COMMAND's
//                       status.
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "harness/Process.h"
#include "harness/wine/WinePrefix.h"
#include "harness/x11/Xvfb.h"

namespace {

int Run(const std::string& Folder, const std::string& Arch,
        const std::vector<std::string>& Command) {
  TXvfb server(2048, 1536);
  TWinePrefix::Remove(Folder);
  const std::unique_ptr<TWinePrefix> prefix = TWinePrefix::Fresh(Folder, Arch);
  // One server kept alive for the whole command: starting a server and Wine's services from
  // inside the first test makes the services hold the test runner's output open.
  prefix->StartServer(server.Display());
  std::vector<std::string> command = Command;
  if (command[0].find('/') == std::string::npos) command[0] = RequiredProgram(command[0]);
  // The command's output is the run's report: it goes straight to ours.
  TProcess child(command, prefix->Environment(server.Display()), TProcess::ShareOutput);
  const std::optional<int> status = child.Wait(std::chrono::hours(24));
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool make = (argc == 3 || argc == 4) && std::strcmp(argv[1], "make") == 0;
  const bool remove = argc == 3 && std::strcmp(argv[1], "remove") == 0;
  const bool run = argc >= 5 && std::strcmp(argv[1], "run") == 0;
  if (!make && !remove && !run) {
    std::fprintf(stderr,
                 "usage: %s make FOLDER [win64|win32]\n       %s remove FOLDER\n"
                 "       %s run FOLDER win64|win32 COMMAND...\n",
                 argv[0], argv[0], argv[0]);
    return 2;
  }
  try {
    if (run) return Run(argv[2], argv[3], std::vector<std::string>(argv + 4, argv + argc));
    TWinePrefix::Remove(argv[2]);
    if (make) TWinePrefix::Make(argv[2], argc == 4 ? argv[3] : "win64");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
