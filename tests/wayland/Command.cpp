/*
 * Runs a command as a child process and gathers its two output streams and how it ended, all under
 * one deadline. RunCommand forks, reads both pipes until they close, then waits for the exit. A
 * command that overruns the deadline is killed and leaves WaitStatus empty, which Succeeded counts
 * as failure and Describe puts into words. Stacks takes the same path to run gdb on another
 * process.
 */
#include "tests/wayland/Command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

bool TCommandResult::Succeeded() const {
  return WaitStatus && WIFEXITED(*WaitStatus) && WEXITSTATUS(*WaitStatus) == 0;
}

std::string TCommandResult::Describe() const {
  std::string how;
  if (!WaitStatus)
    how = "did not end in time";
  else if (WIFEXITED(*WaitStatus))
    how = "exited with status " + std::to_string(WEXITSTATUS(*WaitStatus));
  else if (WIFSIGNALED(*WaitStatus))
    how = "ended by signal " + std::to_string(WTERMSIG(*WaitStatus));
  return how + (Errors.empty() ? "" : ": " + Errors);
}

TCommandResult RunCommand(const std::vector<std::string>& Arguments,
                          const TProcess::TEnvironment& Changes,
                          std::chrono::milliseconds Timeout) {
  std::vector<std::string> envText = MergedEnvironment(Changes);
  std::vector<std::string> args = Arguments;
  std::vector<char*> envp, argv;
  // The pointers lead into envText and args, which must stay unchanged until execve. Building them
  // before the fork spares the child from allocating memory.
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int output[2], errors[2];
  if (pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (pipe2(errors, O_CLOEXEC) != 0) {
    close(output[0]);
    close(output[1]);
    throw std::runtime_error("pipe failed");
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Had the parent died before prctl took effect, no death signal would come; a changed parent
    // pid reveals that.
    if (getppid() != parent) _exit(127);
    const int null = open("/dev/null", O_RDONLY);
    // The copies made by dup2 stay open across execve, while the pipe ends themselves close there.
    dup2(null, STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    dup2(errors[1], STDERR_FILENO);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // With a write end still open here, read would never report the end of the stream.
  close(output[1]);
  close(errors[1]);

  TCommandResult result;
  const auto deadline = std::chrono::steady_clock::now() + Timeout;
  pollfd streams[2] = {{output[0], POLLIN, 0}, {errors[0], POLLIN, 0}};
  std::string* texts[2] = {&result.Output, &result.Errors};
  bool timedOut = false;
  while (streams[0].fd >= 0 || streams[1].fd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    // Both pipes are watched at once, because a command blocked on a full error pipe would never
    // finish its output. poll skips an entry whose fd is -1.
    if (poll(streams, 2, static_cast<int>(left.count())) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (streams[i].fd < 0 || !(streams[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[65536];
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
    kill(pid, SIGKILL);
    // The killed child is reaped too, so that no zombie stays.
    waitpid(pid, &status, 0);
  } else {
    result.WaitStatus = status;
  }
  return result;
}

std::string Stacks(pid_t Pid) {
  const std::string gdb = FindOnPath("gdb");
  if (gdb.empty()) return "(gdb is not installed: no stacks)\n";
  const TCommandResult stacks =
      RunCommand({gdb, "-p", std::to_string(Pid), "-batch", "-ex", "thread apply all bt"}, {},
                 std::chrono::seconds(60));
  return "stacks:\n" + stacks.Output + stacks.Errors;
}
