/*
 * Starts child processes for the tests, waits for them, and gathers what they print or what the
 * kernel reports about them. TProcess runs a program in the background and stops it on
 * destruction, while RunCommand runs one to its end or a deadline and returns its output. Both go
 * through StartChild, which prepares everything before the fork and sets up descriptors and
 * signals between fork and exec. The rest finds programs on the path, reads figures from /proc and
 * manages temporary folders.
 */
#include "harness/Process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

// Forks and execs with the child's standard streams on the given descriptors. The child dies
// with this process, and with this thread's parent-death signal, even if it starts as the
// parent is being killed.
pid_t StartChild(const std::vector<std::string>& Arguments, const TEnvironment& Changes, int Output,
                 int Errors, const std::optional<THandover>& Handover = std::nullopt) {
  // The pointers are gathered only once both vectors are complete, since growth would move the
  // strings. Neither vector may change until execve has used them.
  std::vector<std::string> envText = MergedEnvironment(Changes);
  std::vector<std::string> args = Arguments;
  std::vector<char*> envp, argv;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The child allocates nothing: a copy of a process with other threads may not.
  const THandover handover = Handover.value_or(THandover{});
  // Sized before the fork so that the child only has to write into it.
  std::vector<int> moved(handover.size());
  int highest = STDERR_FILENO;
  for (const auto& [from, to] : handover) highest = std::max(highest, to);

  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no death signal would ever come. The changed
    // parent id reveals that case.
    if (getppid() != parent) _exit(127);
    // A test process may block or ignore signals (a client library ignores SIGPIPE); the
    // program it starts expects the defaults.
    sigset_t none;
    // execve resets handlers to the default but keeps the blocked mask and ignored signals, so
    // both must be cleared here.
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int number : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGCHLD}) signal(number, SIG_DFL);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    // Each descriptor handed over moves out of the way first, so that handing one over cannot
    // overwrite another still to be handed over.
    for (std::size_t i = 0; i < handover.size(); ++i)
      moved[i] = fcntl(handover[i].first, F_DUPFD_CLOEXEC, highest + 1);
    dup2(null, STDIN_FILENO);
    // dup2 clears close-on-exec on the new descriptor, so the streams survive the exec even where
    // their sources do not.
    dup2(Output, STDOUT_FILENO);
    dup2(Errors, STDERR_FILENO);
    if (Handover) {
      // The marking must come before the dup2 calls, which clear the flag again on the targets. An
      // empty handover still counts as given and passes on nothing beyond the standard streams.
      for (int fd = STDERR_FILENO + 1; fd <= highest; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
      for (std::size_t i = 0; i < handover.size(); ++i)
        if (moved[i] < 0 || dup2(moved[i], handover[i].second) < 0) _exit(127);
      // Also covers the moved copies and the original sources above highest. Where the kernel
      // refuses the call, the loop marks descriptors up to 4095 one by one.
      if (syscall(SYS_close_range, highest + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
        for (int fd = highest + 1; fd < 4096; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    // There is no path search, so the first argument must be a path to the program. execve returns
    // only on failure, which the parent sees as exit status 127.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return pid;
}

}  // namespace

std::vector<std::string> MergedEnvironment(const TEnvironment& Changes) {
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    // Splits at the first equals sign, so a value may contain more: A=b=c gives the name A and the
    // value b=c.
    const auto equals = text.find('=');
    if (equals != std::string::npos) environment[text.substr(0, equals)] = text.substr(equals + 1);
  }
  // A change without a value removes the variable, while an empty value keeps it set to nothing.
  // The map leaves one entry for each name.
  for (const auto& [name, value] : Changes) {
    if (value)
      environment[name] = *value;
    else
      environment.erase(name);
  }
  std::vector<std::string> merged;
  for (const auto& [name, value] : environment) merged.push_back(name + "=" + value);
  return merged;
}

TProcess::TProcess(const std::vector<std::string>& Arguments, const TEnvironment& Changes,
                   TOutput Output, const std::optional<THandover>& Handover) {
  // FErrorPath stays empty here, so ErrorOutput returns an empty string and the destructor has no
  // file to remove.
  if (Output == ShareOutput) {
    FPid = StartChild(Arguments, Changes, STDOUT_FILENO, STDERR_FILENO, Handover);
    return;
  }
  char path[] = "/tmp/rasterline-e2e-XXXXXX";
  const int errorFd = mkostemp(path, O_CLOEXEC);
  if (errorFd < 0) throw std::runtime_error("mkstemp failed");
  FErrorPath = path;
  try {
    // Both streams share one open file and its offset, so their text lands in the order written.
    // Unlike a pipe, the file needs no reader to keep the child from blocking.
    FPid = StartChild(Arguments, Changes, errorFd, errorFd, Handover);
  } catch (...) {
    close(errorFd);
    unlink(path);
    throw;
  }
  close(errorFd);
}

TProcess::~TProcess() {
  Stop();
  if (!FErrorPath.empty()) unlink(FErrorPath.c_str());
}

std::optional<int> TProcess::Wait(std::chrono::milliseconds Timeout) {
  // A child can be reaped only once, so its status is kept for later calls.
  if (FStatus) return FStatus;
  const auto deadline = std::chrono::steady_clock::now() + Timeout;
  for (;;) {
    int status = 0;
    // The child is checked before the clock, so a zero timeout still looks once. The status is the
    // raw one from waitpid.
    if (waitpid(FPid, &status, WNOHANG) == FPid) {
      FStatus = status;
      return FStatus;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void TProcess::Stop() {
  // Zero or a negative id would make kill address a whole group of processes. Once the child is
  // reaped, its id may belong to another process.
  if (FPid <= 0 || FStatus) return;
  kill(FPid, SIGTERM);
  // SIGTERM gives the program three seconds to end by itself before SIGKILL.
  if (!Wait(std::chrono::seconds(3))) {
    kill(FPid, SIGKILL);
    Wait(std::chrono::seconds(3));
  }
}

std::string TProcess::ErrorOutput() const {
  std::ifstream file(FErrorPath);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

bool TCommandResult::Succeeded() const {
  // An empty status means the command ran out of time, which counts as failure.
  return WaitStatus && WIFEXITED(*WaitStatus) && WEXITSTATUS(*WaitStatus) == 0;
}

std::string DescribeStatus(int WaitStatus) {
  if (WIFEXITED(WaitStatus)) return "exited with status " + std::to_string(WEXITSTATUS(WaitStatus));
  if (WIFSIGNALED(WaitStatus)) return "ended by signal " + std::to_string(WTERMSIG(WaitStatus));
  return "wait status " + std::to_string(WaitStatus);
}

std::string TCommandResult::Describe() const {
  const std::string how = WaitStatus ? DescribeStatus(*WaitStatus) : "did not end in time";
  return how + (Errors.empty() ? "" : ": " + Errors);
}

TCommandResult RunCommand(const std::vector<std::string>& Arguments, const TEnvironment& Changes,
                          std::chrono::milliseconds Timeout) {
  int output[2], errors[2];
  if (pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (pipe2(errors, O_CLOEXEC) != 0) {
    close(output[0]);
    close(output[1]);
    throw std::runtime_error("pipe failed");
  }
  pid_t pid = -1;
  try {
    pid = StartChild(Arguments, Changes, output[1], errors[1]);
  } catch (...) {
    for (int fd : {output[0], output[1], errors[0], errors[1]}) close(fd);
    throw;
  }
  // While the parent holds a write end, the reads below would never see the end of the stream.
  close(output[1]);
  close(errors[1]);

  TCommandResult result;
  const auto deadline = std::chrono::steady_clock::now() + Timeout;
  pollfd streams[2] = {{output[0], POLLIN, 0}, {errors[0], POLLIN, 0}};
  std::string* texts[2] = {&result.Output, &result.Errors};
  bool timedOut = false;
  // Both pipes are drained together: reading one to its end first could leave the command blocked
  // on the other once that was full.
  while (streams[0].fd >= 0 || streams[1].fd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    // poll skips negative descriptors, which is how a finished stream drops out. On a timeout no
    // events are set and the next round finds no time left.
    if (poll(streams, 2, static_cast<int>(left.count())) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (streams[i].fd < 0 || !(streams[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[65536];
      // A hang-up can arrive with data still in the pipe, so reading goes on until it returns
      // nothing.
      const ssize_t got = read(streams[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        close(streams[i].fd);
        streams[i].fd = -1;
      }
    }
  }
  for (const pollfd& stream : streams)
    if (stream.fd >= 0) close(stream.fd);
  // Both streams closed is not yet the end: the command may still be running.
  int status = 0;
  while (!timedOut && waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() >= deadline)
      timedOut = true;
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (timedOut) {
    // After SIGKILL the blocking wait reaps the child so that no zombie stays. WaitStatus is left
    // empty to show the timeout, and the output read so far is kept.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  } else {
    result.WaitStatus = status;
  }
  return result;
}

long ResidentKiB(pid_t Pid) {
  std::ifstream status("/proc/" + std::to_string(Pid) + "/status");
  std::string line;
  // The number follows the six characters of the label, after blanks that strtol skips. A process
  // that is gone, or has no such line, gives -1.
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

long ProcessorTicks(pid_t Pid) {
  std::ifstream stat("/proc/" + std::to_string(Pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  // The command name in parentheses may hold spaces; the fields after it are plain numbers.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long user = 0, system = 0;
  // After the name: state, then 10 more fields before utime (the 14th field) and stime.
  for (int i = 0; i < 11 && fields >> field; ++i) {
  }
  // The sum is in clock ticks, not seconds; a line that is too short gives -1.
  fields >> user >> system;
  return fields ? user + system : -1;
}

std::string FindOnPath(const std::string& Name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  // The first folder with a match wins, as in a shell. An empty result means not found, which
  // RequiredProgram turns into an exception.
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = folder + "/" + Name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

std::string RequiredProgram(const std::string& Name) {
  const std::string path = FindOnPath(Name);
  if (path.empty()) throw std::runtime_error(Name + " is not installed");
  return path;
}

std::string Stacks(pid_t Pid) {
  const std::string gdb = FindOnPath("gdb");
  if (gdb.empty()) return "(gdb is not installed: no stacks)\n";
  // gdb halts the process while it prints and lets it go on exit. If it cannot attach, its
  // complaint appears in the returned text.
  const TCommandResult stacks =
      RunCommand({gdb, "-p", std::to_string(Pid), "-batch", "-ex", "thread apply all bt"}, {},
                 std::chrono::seconds(60));
  return "stacks:\n" + stacks.Output + stacks.Errors;
}

TScratchFolder::TScratchFolder(const std::string& Purpose) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base && *base ? base : "/tmp") + "/rasterline-" + Purpose + "-XXXXXX";
  // mkdtemp replaces the six X characters in place, so pattern then holds the real path. An empty
  // TMPDIR counts as unset.
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("cannot make a folder " + pattern + ": " + std::strerror(errno));
  FPath = pattern;
}

TScratchFolder::~TScratchFolder() {
  // A process that has just been stopped may still be finishing a write into the folder, so
  // a removal that meets a new entry is tried again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::error_code error;
    // The overload with an error code is used because an exception must not leave a destructor.
    // After five failed attempts the folder is left behind.
    std::filesystem::remove_all(FPath, error);
    if (!error) return;
  }
}
