#include "tests/harness/browser/BrowserProcess.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "tests/harness/Process.h"
#include "tests/harness/browser/BrowserError.h"

extern char** environ;

namespace {

// What the keeper is told by signals: end the browser politely, or at once.
constexpr int AskToEnd = SIGTERM, EndNow = SIGUSR1;

std::vector<char*> Pointers(std::vector<std::string>& Strings) {
  std::vector<char*> out;
  for (auto& s : Strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Everything from here to the exec, and the keeper's whole life, runs in a copy of a test
// process that may have other threads: only async-signal-safe calls, no allocation.
struct TLaunch {
  const std::pair<int, int>* Descriptors;
  std::size_t DescriptorCount;
  int Output, Input, Report;
  char** Arguments;
  char** Environment;
  char** Removal;  // rm's arguments for the orphaned folder, or null.
};

[[noreturn]] void RunBrowser(const TLaunch& Launch) {
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGCHLD})
    sigaction(signal, &standard, nullptr);

  // Every descriptor to hand over moves out of the way first, so that handing one over
  // cannot overwrite another still to be handed over.
  int moved[16] = {};
  for (std::size_t i = 0; i < Launch.DescriptorCount; ++i)
    moved[i] = fcntl(Launch.Descriptors[i].first, F_DUPFD_CLOEXEC, 100);
  if (dup2(Launch.Input, 0) < 0 || dup2(Launch.Output, 1) < 0 || dup2(Launch.Output, 2) < 0)
    _exit(127);
  int highest = 2;
  for (std::size_t i = 0; i < Launch.DescriptorCount; ++i) {
    if (moved[i] < 0 || dup2(moved[i], Launch.Descriptors[i].second) < 0) _exit(127);
    if (Launch.Descriptors[i].second > highest) highest = Launch.Descriptors[i].second;
  }
  // Nothing else of the test process goes through to the browser: every other descriptor
  // closes on exec, the report pipe among them.
  if (syscall(SYS_close_range, highest + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
    for (int fd = highest + 1; fd < 4096; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);

  execve(Launch.Arguments[0], Launch.Arguments, Launch.Environment);
  const int error = errno;
  [[maybe_unused]] auto written = write(Launch.Report, &error, sizeof error);
  _exit(127);
}

// Sends Signal to every child the keeper has now: the helpers a browser leaves behind become
// the keeper's children when their parents end.
void SignalChildren(int Signal) {
  char path[64] = "/proc/self/task/";
  std::size_t length = std::strlen(path);
  char digits[16];
  int count = 0;
  for (pid_t self = getpid(); self > 0; self /= 10)
    digits[count++] = static_cast<char>('0' + self % 10);
  while (count > 0) path[length++] = digits[--count];
  std::memcpy(path + length, "/children", 10);
  const int list = open(path, O_RDONLY | O_CLOEXEC);
  if (list < 0) return;
  char text[4096];
  const ssize_t size = read(list, text, sizeof text);
  close(list);
  pid_t child = 0;
  for (ssize_t i = 0; i < size; ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      child = child * 10 + (text[i] - '0');
    } else if (child > 0) {
      kill(child, Signal);
      child = 0;
    }
  }
  if (child > 0) kill(child, Signal);
}

// Closes every descriptor from 3 up but those in Kept.
void CloseAllBut(int* Kept, std::size_t Count) {
  for (std::size_t i = 1; i < Count; ++i)
    for (std::size_t j = i; j > 0 && Kept[j - 1] > Kept[j]; --j) {
      const int swap = Kept[j];
      Kept[j] = Kept[j - 1];
      Kept[j - 1] = swap;
    }
  int next = 3;
  for (std::size_t i = 0; i < Count; ++i) {
    if (Kept[i] < next) continue;
    if (Kept[i] > next) syscall(SYS_close_range, next, Kept[i] - 1, 0);
    next = Kept[i] + 1;
  }
  syscall(SYS_close_range, next, ~0U, 0);
}

[[noreturn]] void RunKeeper(pid_t Parent, const TLaunch& Launch) {
  sigset_t waited;
  sigemptyset(&waited);
  for (int signal : {AskToEnd, EndNow, SIGCHLD}) sigaddset(&waited, signal);
  sigprocmask(SIG_BLOCK, &waited, nullptr);
  // A test that dies tells the keeper to end the browser at once; the keeper lives on until
  // it has ended everything the browser left, which it could not do if it were killed.
  prctl(PR_SET_PDEATHSIG, EndNow);
  if (getppid() != Parent) _exit(127);
  // The keeper holds nothing of the test process: a listening socket or a pipe end it kept
  // open would outlive the test's own closing of it.
  dup2(Launch.Input, 0);
  dup2(Launch.Output, 1);
  dup2(Launch.Output, 2);
  int kept[19];
  std::size_t count = 0;
  kept[count++] = Launch.Input;
  kept[count++] = Launch.Output;
  kept[count++] = Launch.Report;
  for (std::size_t i = 0; i < Launch.DescriptorCount; ++i)
    kept[count++] = Launch.Descriptors[i].first;
  CloseAllBut(kept, count);
  // Orphans of the browser's tree come to the keeper instead of the system's first process.
  prctl(PR_SET_CHILD_SUBREAPER, 1);

  const pid_t browser = _Fork();
  if (browser == 0) RunBrowser(Launch);
  if (browser < 0) _exit(127);
  // The parent reads the browser's id first, then the exec's errno or the end of the pipe.
  [[maybe_unused]] auto written = write(Launch.Report, &browser, sizeof browser);
  syscall(SYS_close_range, 3, ~0U, 0);

  bool browserEnded = false;
  int browserStatus = 0;
  for (;;) {
    // Looking before reaping (WNOWAIT) keeps the browser's id, and so its process group's,
    // from being reused until the group has been told to end.
    bool noChildren = false;
    for (;;) {
      siginfo_t info{};
      if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        noChildren = errno == ECHILD;
        break;
      }
      const pid_t ended = info.si_pid;
      if (ended == 0) break;
      if (ended == browser) {
        kill(-browser, SIGKILL);
        browserEnded = true;
      }
      waitpid(ended, ended == browser ? &browserStatus : nullptr, 0);
    }
    if (browserEnded) {
      if (noChildren) {
        if (Launch.Removal && getppid() != Parent) {
          char* noEnvironment[] = {nullptr};
          execve(Launch.Removal[0], Launch.Removal, noEnvironment);
        }
        _exit(WIFEXITED(browserStatus) ? WEXITSTATUS(browserStatus)
                                       : 128 + WTERMSIG(browserStatus));
      }
      SignalChildren(SIGKILL);
    }
    timespec tick{0, 20 * 1000 * 1000};
    const int signal = sigtimedwait(&waited, nullptr, &tick);
    if (!browserEnded && signal == AskToEnd) kill(browser, SIGTERM);
    if (!browserEnded && (signal == EndNow || getppid() != Parent)) kill(browser, SIGKILL);
  }
}

ssize_t ReadFully(int Fd, void* Buffer, std::size_t Size) {
  std::size_t got = 0;
  while (got < Size) {
    const ssize_t n = read(Fd, static_cast<char*>(Buffer) + got, Size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

}  // namespace

TBrowserProcess::TBrowserProcess(const TOptions& Options) : FOutputPath(Options.OutputPath) {
  if (Options.Arguments.empty()) throw TBrowserError("no program to start");
  if (Options.Descriptors.size() > 16) throw TBrowserError("too many descriptors to hand over");
  std::vector<std::string> arguments = Options.Arguments;
  std::vector<std::string> environment = MergedEnvironment(Options.Environment);
  std::vector<char*> argumentPointers = Pointers(arguments);
  std::vector<char*> environmentPointers = Pointers(environment);
  std::vector<std::string> removal = {"/bin/rm", "-rf", "--", Options.OrphanedFolder};
  std::vector<char*> removalPointers = Pointers(removal);

  const int output =
      open(Options.OutputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (output < 0)
    throw TBrowserError("cannot open " + Options.OutputPath + ": " + std::strerror(errno));
  const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  int report[2];
  if (input < 0 || pipe2(report, O_CLOEXEC) != 0) {
    close(output);
    if (input >= 0) close(input);
    throw TBrowserError(std::string("cannot prepare the browser's start: ") + std::strerror(errno));
  }
  const TLaunch launch{Options.Descriptors.data(),
                       Options.Descriptors.size(),
                       output,
                       input,
                       report[1],
                       argumentPointers.data(),
                       environmentPointers.data(),
                       Options.OrphanedFolder.empty() ? nullptr : removalPointers.data()};

  const pid_t parent = getpid();
  FKeeper = fork();
  if (FKeeper == 0) {
    close(report[0]);
    RunKeeper(parent, launch);
  }
  const int forkError = errno;
  close(output);
  close(input);
  close(report[1]);
  if (FKeeper < 0) {
    close(report[0]);
    throw TBrowserError(std::string("fork: ") + std::strerror(forkError));
  }
  pid_t browser = -1;
  int execError = 0;
  const bool started = ReadFully(report[0], &browser, sizeof browser) == sizeof browser;
  const bool execFailed = started && ReadFully(report[0], &execError, sizeof execError) > 0;
  close(report[0]);
  if (!started || execFailed) {
    Stop();
    throw TBrowserError("cannot start " + Options.Arguments[0] + ": " +
                        (execFailed ? std::strerror(execError) : "the keeper failed"));
  }
  FPid = browser;
}

TBrowserProcess::~TBrowserProcess() { Stop(); }

bool TBrowserProcess::Exited() const {
  if (FKeeper <= 0) return true;
  siginfo_t info{};
  // A keeper some other code of the test has reaped (a wait for any child) is gone as well.
  if (waitid(P_PID, static_cast<id_t>(FKeeper), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
    return errno == ECHILD;
  return info.si_pid == FKeeper;
}

void TBrowserProcess::Stop(std::chrono::milliseconds Grace) {
  if (FKeeper <= 0) return;
  // The keeper is not reaped before the end, so its id cannot name anyone else meanwhile.
  const auto waitUpTo = [this](std::chrono::milliseconds Time) {
    const auto deadline = std::chrono::steady_clock::now() + Time;
    while (!Exited() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Exited();
  };
  if (!Exited()) kill(FKeeper, AskToEnd);
  if (!waitUpTo(Grace)) {
    kill(FKeeper, EndNow);
    if (!waitUpTo(std::chrono::seconds(5))) kill(FKeeper, SIGKILL);
  }
  while (waitpid(FKeeper, nullptr, 0) < 0 && errno == EINTR) {
  }
  FKeeper = FPid = -1;
}

std::string TBrowserProcess::Output(std::size_t Limit) const {
  std::ifstream file(FOutputPath, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  std::string all = text.str();
  return all.size() > Limit ? all.substr(all.size() - Limit) : all;
}

std::string FindBrowser(const char* Variable, const std::vector<std::string>& Names) {
  if (const char* chosen = std::getenv(Variable); chosen && *chosen) {
    const std::string path = chosen;
    if (path.find('/') != std::string::npos) return access(path.c_str(), X_OK) == 0 ? path : "";
    return FindBrowser("", {path});
  }
  const char* pathVariable = std::getenv("PATH");
  const std::string path = pathVariable ? pathVariable : "/usr/bin:/bin";
  for (const auto& name : Names) {
    std::stringstream folders(path);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
      if (folder.empty()) continue;
      const std::string candidate = folder + "/" + name;
      struct stat status {};
      if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
          access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
  }
  return "";
}

bool RunningAsRoot() { return geteuid() == 0; }
