#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A child process with its own environment and its standard error kept in a file. It dies
// with the test: when the object goes, and, through the parent-death signal, when the test
// process itself is killed.
class TProcess {
 public:
  // Environment changes: a value sets the variable, no value removes it.
  using TEnvironment = std::vector<std::pair<std::string, std::optional<std::string>>>;

  TProcess(const std::vector<std::string>& Arguments, const TEnvironment& Changes);
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;
  ~TProcess();

  pid_t Pid() const { return FPid; }
  // The wait status once the process has ended within Timeout.
  std::optional<int> Wait(std::chrono::milliseconds Timeout);
  void Stop();
  std::string ErrorOutput() const;

 private:
  pid_t FPid = -1;
  std::optional<int> FStatus;
  std::string FErrorPath;
};

// This process's environment with the changes applied, as NAME=VALUE entries.
std::vector<std::string> MergedEnvironment(const TProcess::TEnvironment& Changes);

// Resident memory of a process in KiB, from /proc.
long ResidentKiB(pid_t Pid);

// The processor time a process has used so far, user and system, in clock ticks, from /proc.
long ProcessorTicks(pid_t Pid);

// The full path of a program on PATH, or empty.
std::string FindOnPath(const std::string& Name);
