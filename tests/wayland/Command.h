#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/Process.h"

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
TCommandResult RunCommand(const std::vector<std::string>& Arguments,
                          const TProcess::TEnvironment& Changes, std::chrono::milliseconds Timeout);

// The stacks of a process's threads, where a debugger is at hand to tell them.
std::string Stacks(pid_t Pid);
