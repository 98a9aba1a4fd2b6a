// The keeper of one browser, started by TBrowserProcess: browser_keeper PARENT FOLDER PROGRAM
// [ARGUMENT...]. It starts the program with the descriptors it was handed, and keeps none of
// them itself, so that the test sees a pipe end when the browser has gone. It reaps the browser
// and every helper process the browser leaves behind, those that detach into sessions of their
// own too (a crash handler does), and ends them all once the browser has ended: nothing is left
// running, nor left unreaped for a system's first process that may not reap. SIGTERM asks the
// browser to end, SIGUSR1 ends it at once, and so does the end of the test thread that started
// the keeper, after which the keeper also removes FOLDER (when not empty), which the test can no
// longer remove. The keeper exits with the browser's status.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "harness/Process.h"

namespace {

constexpr int AskToEnd = SIGTERM, EndNow = SIGUSR1;

// Sends Signal to every child the keeper has now: the helpers a browser leaves behind become
// the keeper's children when their parents end.
void SignalChildren(int Signal) {
  std::ifstream list("/proc/self/task/" + std::to_string(getpid()) + "/children");
  for (pid_t child = 0; list >> child;) kill(child, Signal);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s PARENT FOLDER PROGRAM [ARGUMENT...]\n", argv[0]);
    return 2;
  }
  const pid_t parent = static_cast<pid_t>(std::stol(argv[1]));
  const std::string orphaned = argv[2];
  const std::vector<std::string> arguments(argv + 3, argv + argc);

  // Until the keeper looks for them, the signals wait; a test that dies sends one of them too,
  // instead of the kill it started the keeper with, for the keeper must outlive it.
  sigset_t waited;
  sigemptyset(&waited);
  for (int signal : {AskToEnd, EndNow, SIGCHLD}) sigaddset(&waited, signal);
  sigprocmask(SIG_BLOCK, &waited, nullptr);
  prctl(PR_SET_PDEATHSIG, EndNow);
  if (getppid() != parent) return 127;
  // Orphans of the browser's tree come to the keeper instead of the system's first process.
  prctl(PR_SET_CHILD_SUBREAPER, 1);

  std::optional<TProcess> browser;
  try {
    browser.emplace(arguments, TEnvironment{}, TProcess::ShareOutput);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "browser_keeper: %s\n", error.what());
    return 127;
  }
  syscall(SYS_close_range, 3, ~0U, 0);

  std::optional<int> status;
  for (;;) {
    // Every other child that has ended is reaped here; the browser is its TProcess's to reap.
    bool noChildren = false;
    for (;;) {
      siginfo_t info{};
      if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        noChildren = errno == ECHILD;
        break;
      }
      if (info.si_pid == 0) break;
      if (info.si_pid == browser->Pid())
        status = browser->Wait(std::chrono::milliseconds(0));
      else
        waitpid(info.si_pid, nullptr, 0);
    }
    if (status) {
      if (noChildren) break;
      SignalChildren(SIGKILL);
    }
    timespec tick{0, 20 * 1000 * 1000};
    const int signal = sigtimedwait(&waited, nullptr, &tick);
    if (!status && signal == AskToEnd) kill(browser->Pid(), SIGTERM);
    if (!status && (signal == EndNow || getppid() != parent)) kill(browser->Pid(), SIGKILL);
  }

  if (!orphaned.empty() && getppid() != parent) {
    std::error_code error;
    std::filesystem::remove_all(orphaned, error);
  }
  return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
}
