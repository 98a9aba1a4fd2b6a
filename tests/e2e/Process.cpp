/*
 * Runs a child program with a changed environment and collects its exit status, its output and its
 * figures from /proc. The constructor forks and executes the program with both output streams sent
 * to a temporary file, which ErrorOutput reads back and the destructor removes. Wait polls for the
 * end and remembers the status, and Stop relies on that memory to leave a finished process alone.
 */
#include "tests/e2e/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

std::vector<std::string> MergedEnvironment(const TProcess::TEnvironment& Changes) {
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const auto equals = text.find('=');
    if (equals != std::string::npos) environment[text.substr(0, equals)] = text.substr(equals + 1);
  }
  // Changes apply in order, so the last entry for a name wins; removing a name that is not set
  // does nothing.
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

TProcess::TProcess(const std::vector<std::string>& Arguments, const TEnvironment& Changes) {
  char path[] = "/tmp/rasterline-e2e-XXXXXX";
  const int errorFd = mkstemp(path);
  if (errorFd < 0) throw std::runtime_error("mkstemp failed");
  FErrorPath = path;

  // The pointer arrays point into envText and args, so those strings must stay alive and unchanged
  // until execve. Building everything before the fork leaves the child only plain system calls to
  // make.
  std::vector<std::string> envText = MergedEnvironment(Changes);
  std::vector<char*> envp, argv;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = Arguments;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // Taken before the fork so that the child can compare. If the parent dies before prctl takes
  // effect, no death signal will come, but getppid then gives another process and the child exits
  // by itself.
  const pid_t parent = getpid();
  FPid = fork();
  if (FPid < 0) throw std::runtime_error("fork failed");
  if (FPid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(errorFd, STDOUT_FILENO);
    dup2(errorFd, STDERR_FILENO);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(errorFd);
}

TProcess::~TProcess() {
  Stop();
  unlink(FErrorPath.c_str());
}

std::optional<int> TProcess::Wait(std::chrono::milliseconds Timeout) {
  // A child can be reaped only once, so later calls must answer from the stored status instead of
  // asking waitpid again.
  if (FStatus) return FStatus;
  const auto deadline = std::chrono::steady_clock::now() + Timeout;
  for (;;) {
    int status = 0;
    if (waitpid(FPid, &status, WNOHANG) == FPid) {
      FStatus = status;
      return FStatus;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void TProcess::Stop() {
  // Once the child is reaped its number may belong to another process, so no signal is sent after
  // a status is known.
  if (FPid <= 0 || FStatus) return;
  kill(FPid, SIGTERM);
  // SIGTERM gives the program three seconds to end by itself. The second Wait reaps the child
  // after SIGKILL, so that no zombie stays behind.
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

long ResidentKiB(pid_t Pid) {
  std::ifstream status("/proc/" + std::to_string(Pid) + "/status");
  std::string line;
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
  // Skips the parenthesis and the space after it, so the first field read is the state letter.
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long user = 0, system = 0;
  // After the name: state, then 10 more fields before utime (the 14th field) and stime.
  for (int i = 0; i < 11 && fields >> field; ++i) {
  }
  fields >> user >> system;
  return fields ? user + system : -1;
}

std::string FindOnPath(const std::string& Name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = folder + "/" + Name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}
