// The real program where what it runs on fails it: started without what it needs, it says why
// in one line of its own and fails; with its X server reset under its window, it ends the same
// way. Never a signal, never a guess at the reason.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "harness/Driver.h"
#include "harness/LiveCases.h"
#include "harness/Process.h"
#include "harness/QtEnvironment.h"
#include "harness/Session.h"
#include "harness/Suite.h"
#include "harness/x11/QtXDriver.h"
#include "harness/x11/Xvfb.h"

namespace {

using namespace std::chrono_literals;

// The lines the program printed as its own.
std::vector<std::string> OwnLines(const std::string& Output) {
  std::vector<std::string> own;
  std::istringstream lines(Output);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("rasterline:")) own.push_back(line);
  return own;
}

struct TStartFault {
  const char* Name;
  // prlimit's options for the program's limits, none where it has the caller's.
  std::vector<std::string> Limits;
  TEnvironment Environment;
  // Words its one line must hold: the reason as it is.
  std::vector<std::string> Reason;
};

TEST(Start, WithoutWhatItNeedsTheProgramSaysWhyInOneLineAndFails) {
  RASTERLINE_SKIP_WHERE_MISSING();
  TXvfb server(1280, 1024);
  // A display number nobody serves: no socket for it exists.
  int unused = 90;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(unused))) ++unused;
  const std::string silent = ":" + std::to_string(unused);
  std::vector<TStartFault> faults = {
      {"a platform plugin that does not exist",
       {},
       {{"QT_QPA_PLATFORM", "nonexistent"}},
       {"platform plugin \"nonexistent\"", "Available platform plugins", "xcb"}},
      {"a display that does not answer",
       {},
       {{"DISPLAY", silent}, {"QT_QPA_PLATFORM", "xcb"}},
       {"could not connect to display " + silent}},
      {"six file descriptors", {"--nofile=6"}, {}, {"too few file descriptors", "ulimit -n 6"}},
      {"sixteen file descriptors", {"--nofile=16"}, {}, {"too few file descriptors"}},
  };
  // The sanitizers need far more address space than any limit that cuts the program short.
  if (!SanitizedBuild) {
    for (const char* limit : {"--as=100000000", "--as=200000000"})
      faults.push_back({"a limit on the address space", {limit}, {}, {"out of memory"}});
    // Room for the program, but not for the stacks of Qt's threads at this size.
    faults.push_back({"a limit on the address space and large stacks",
                      {"--as=600000000", "--stack=268435456"},
                      {},
                      {"out of memory", "ulimit -s"}});
  }
  for (const TStartFault& fault : faults) {
    SCOPED_TRACE(fault.Name);
    TEnvironment environment = QtProgramEnvironment();
    environment.insert(environment.end(), {{"DISPLAY", server.Display()},
                                           {"WAYLAND_DISPLAY", std::nullopt},
                                           {"QT_QPA_PLATFORM", "xcb"}});
    environment.insert(environment.end(), fault.Environment.begin(), fault.Environment.end());
    std::vector<std::string> command = {RequiredProgram("prlimit")};
    command.insert(command.end(), fault.Limits.begin(), fault.Limits.end());
    command.push_back(RASTERLINE_BINARY);
    // The program gets its standard streams alone, so that every descriptor it is allowed is
    // its own to open.
    TProcess program(command, environment, TProcess::KeepOutput, THandover{});
    const std::optional<int> status = program.Wait(20s);
    ASSERT_TRUE(status) << "still running";
    const std::string output = program.ErrorOutput();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << DescribeStatus(*status) << "\n"
                                                                 << output;
    const std::vector<std::string> own = OwnLines(output);
    ASSERT_EQ(own.size(), 1u) << output;
    for (const std::string& words : fault.Reason)
      EXPECT_NE(own[0].find(words), std::string::npos) << "no \"" << words << "\" in " << own[0];
    EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
  }
}

// A reset closes every client's connection, the window manager's too, and the server carries
// on: the program ends as when its server dies, and does not try to carry on either.
TEST(Lifetime, AServerResetUnderAManagedWindowEndsTheProgramWithOneLine) {
  RASTERLINE_SKIP_WHERE_MISSING();
  TSession session(std::make_unique<TQtXDriver>(
      RASTERLINE_BINARY,
      TQtXDriver::TOptions{.Screen = {}, .Managed = true, .LosesByReset = true}));
  ExpectLostDisplayEndsWithOneLine(session);
}

}  // namespace

int main(int ArgumentCount, char** Arguments) {
  testing::InitGoogleTest(&ArgumentCount, Arguments);
  return RUN_ALL_TESTS();
}
