#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Environment changes for a child: a value sets the variable, no value removes it.
using TEnvironment = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Descriptors of this process a child gets, each as the child's descriptor of the number given
// with it.
using THandover = std::vector<std::pair<int, int>>;

// A child process with its own environment and its output kept in a file. It dies with the
// test: when the object goes it is stopped by its process id, and through the parent-death
// signal when the test process itself is killed. It starts with no signal blocked, and those a
// test process may ignore at their defaults.
class TProcess {
 public:
  enum TOutput { KeepOutput, ShareOutput };

  // With ShareOutput the child writes to this process's own standard output and error. With a
  // Handover the child gets those descriptors and no other of this process's beyond its
  // standard streams; without one it inherits every descriptor not marked close-on-exec.
  TProcess(const std::vector<std::string>& Arguments, const TEnvironment& Changes,
           TOutput Output = KeepOutput, const std::optional<THandover>& Handover = std::nullopt);
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;
  ~TProcess();

  pid_t Pid() const { return FPid; }
  // The wait status once the process has ended within Timeout.
  std::optional<int> Wait(std::chrono::milliseconds Timeout);
  bool Running() { return !Wait(std::chrono::milliseconds(0)); }
  // SIGTERM, then SIGKILL if it lingers.
  void Stop();
  // What it wrote to its standard output and standard error.
  std::string ErrorOutput() const;

 private:
  pid_t FPid = -1;
  std::optional<int> FStatus;
  std::string FErrorPath;
};

struct TCommandResult {
  // The wait status, or none when the command did not end within its time and was killed.
  std::optional<int> WaitStatus;
  std::string Output;
  std::string Errors;

  bool Succeeded() const;
  // What went wrong, for a failure message: the exit status or signal and the error output.
  std::string Describe() const;
};

// Runs a command to its end with its standard output and standard error read apart, so that a
// program writing an image to its output can still warn on its error stream. A command still
// running after Timeout is killed.
TCommandResult RunCommand(const std::vector<std::string>& Arguments, const TEnvironment& Changes,
                          std::chrono::milliseconds Timeout);

// This process's environment with the changes applied, as NAME=VALUE entries.
std::vector<std::string> MergedEnvironment(const TEnvironment& Changes);

// "exited with status 1", "ended by signal 6": a wait status in words.
std::string DescribeStatus(int WaitStatus);

// Resident memory of a process in KiB, from /proc.
long ResidentKiB(pid_t Pid);

// The processor time a process has used so far, user and system, in clock ticks, from /proc.
long ProcessorTicks(pid_t Pid);

// The full path of a program on PATH, or empty.
std::string FindOnPath(const std::string& Name);
// The same, or std::runtime_error saying it is not installed.
std::string RequiredProgram(const std::string& Name);

// The stacks of a process's threads, where a debugger is at hand to tell them.
std::string Stacks(pid_t Pid);

// A fresh folder of its own under $TMPDIR (or /tmp), removed with everything in it when the
// object goes.
class TScratchFolder {
 public:
  explicit TScratchFolder(const std::string& Purpose);
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;
  ~TScratchFolder();
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};
