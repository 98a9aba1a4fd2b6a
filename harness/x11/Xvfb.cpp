#include "harness/x11/Xvfb.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <vector>

TXvfb::TXvfb(int Width, int Height) {
  const std::string xvfb = RequiredProgram("Xvfb");
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  // -displayfd makes the server choose a free display number and write it to the pipe.
  FServer = std::make_unique<TProcess>(
      std::vector<std::string>{xvfb, "-displayfd", std::to_string(pipeFds[1]), "-nolisten", "tcp",
                               "-screen", "0",
                               std::to_string(Width) + "x" + std::to_string(Height) + "x24"},
      TEnvironment{});
  close(pipeFds[1]);
  std::string number;
  pollfd pending{pipeFds[0], POLLIN, 0};
  while (number.find('\n') == std::string::npos && poll(&pending, 1, 10000) > 0) {
    char buffer[16];
    const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    number.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeFds[0]);
  if (number.empty() || number.find('\n') == std::string::npos)
    throw std::runtime_error("Xvfb did not start: " + FServer->ErrorOutput());
  number.erase(number.find('\n'));
  FDisplay = ":" + number;
}

void TXvfb::Kill() {
  kill(FServer->Pid(), SIGKILL);
  FServer->Wait(std::chrono::seconds(10));
}

void TXvfb::Reset() { kill(FServer->Pid(), SIGHUP); }
