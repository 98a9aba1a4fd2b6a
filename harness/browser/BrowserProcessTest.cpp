#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "harness/Process.h"
#include "harness/browser/BrowserError.h"
#include "harness/browser/BrowserProcess.h"

namespace {

using namespace std::chrono_literals;

std::string Read(const std::string& Path) {
  std::ifstream file(Path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Waits for a file a child writes, as long as a browser may take to start.
std::string WaitForFile(const std::string& Path) {
  for (int i = 0; i < 10000 && Read(Path).find('\n') == std::string::npos; ++i)
    std::this_thread::sleep_for(1ms);
  return Read(Path);
}

bool Exists(pid_t Pid) {
  struct stat status {};
  return stat(("/proc/" + std::to_string(Pid)).c_str(), &status) == 0;
}

TBrowserProcess::TOptions Shell(const TScratchFolder& Folder, const std::string& Script) {
  TBrowserProcess::TOptions options;
  // The script writes its files into the folder.
  options.Arguments = {"/bin/sh", "-c", "cd '" + Folder.Path() + "' || exit 1; " + Script};
  return options;
}

}  // namespace

TEST(BrowserProcess, EndsAndReapsHelpersThatDetachedIntoSessionsOfTheirOwn) {
  TScratchFolder folder("rasterline-process-test");
  // As a crash handler does: a helper in a new session, out of the browser's process group,
  // and one more in the group, both outliving the shell unless something ends them.
  TBrowserProcess process(Shell(folder,
                                "setsid sleep 1000 & echo $! > detached; sleep 1000 & "
                                "echo $! > grouped; echo ready > started; wait"));
  WaitForFile(folder.Path() + "/started");
  const pid_t detached = std::stoi(Read(folder.Path() + "/detached"));
  const pid_t grouped = std::stoi(Read(folder.Path() + "/grouped"));
  ASSERT_TRUE(Exists(detached));
  ASSERT_TRUE(Exists(grouped));
  EXPECT_FALSE(process.Exited());
  process.Stop();
  EXPECT_TRUE(process.Exited());
  // Gone from /proc: ended and reaped, not left as zombies.
  EXPECT_FALSE(Exists(detached));
  EXPECT_FALSE(Exists(grouped));
}

TEST(BrowserProcess, KillsWhatIgnoresTheRequestToEnd) {
  TScratchFolder folder("rasterline-process-test");
  TBrowserProcess process(
      Shell(folder, "trap '' TERM; sleep 1000 & echo $! > child; echo $$ > started; wait"));
  const pid_t shell = std::stoi(WaitForFile(folder.Path() + "/started"));
  const pid_t child = std::stoi(Read(folder.Path() + "/child"));
  process.Stop(50ms);
  EXPECT_FALSE(Exists(shell));
  EXPECT_FALSE(Exists(child));
}

TEST(BrowserProcess, ATestThatDiesTakesItsBrowserAndItsFolderWithIt) {
  TScratchFolder folder("rasterline-process-test");
  const std::string profile = folder.Path() + "/profile";
  std::filesystem::create_directory(profile);
  // The keeper, orphaned when the test dies, comes to this process, which reaps it.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const pid_t test = fork();
  if (test == 0) {
    TBrowserProcess::TOptions options =
        Shell(folder, "trap '' TERM; sleep 1000 & echo $! > child; echo $$ > started; wait");
    options.OrphanedFolder = profile;
    TBrowserProcess process(options);
    pause();
    _exit(1);
  }
  ASSERT_GT(test, 0);
  const pid_t shell = std::stoi(WaitForFile(folder.Path() + "/started"));
  const pid_t child = std::stoi(Read(folder.Path() + "/child"));
  kill(test, SIGKILL);
  ASSERT_EQ(waitpid(test, nullptr, 0), test);
  // The keeper is the one child left; it ends once it has ended everything and cleaned up.
  int status = 0;
  pid_t keeper = 0;
  for (int i = 0; i < 10000 && keeper == 0; ++i) {
    keeper = waitpid(-1, &status, WNOHANG);
    if (keeper == 0) std::this_thread::sleep_for(1ms);
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  ASSERT_GT(keeper, 0);
  EXPECT_TRUE(WIFEXITED(status) || WIFSIGNALED(status));
  EXPECT_FALSE(Exists(shell));
  EXPECT_FALSE(Exists(child));
  EXPECT_FALSE(std::filesystem::exists(profile));
}

TEST(BrowserProcess, HandsOverDescriptorsAndTheEnvironmentAsGiven) {
  TScratchFolder folder("rasterline-process-test");
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  setenv("RASTERLINE_PROCESS_TEST_GONE", "still here", 1);
  TBrowserProcess::TOptions options = Shell(
      folder,
      "echo \"$HOME|${RASTERLINE_PROCESS_TEST_GONE-unset}\" >&4; echo said >&2; ls /proc/self/fd");
  options.Environment = {{"HOME", folder.Path()}, {"RASTERLINE_PROCESS_TEST_GONE", std::nullopt}};
  options.Descriptors = {{ends[1], 4}};
  {
    TBrowserProcess process(options);
    close(ends[1]);
    char buffer[256];
    const ssize_t got = read(ends[0], buffer, sizeof buffer);
    ASSERT_GT(got, 0);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)), folder.Path() + "|unset\n");
    // The pipe ends once the child is done: neither the keeper nor anyone else holds it.
    while (read(ends[0], buffer, sizeof buffer) > 0) {
    }
    process.Stop();
    const std::string output = process.Output();
    EXPECT_NE(output.find("said\n"), std::string::npos) << output;
    // Standard input, output and error, the one descriptor handed over, and the one ls reads
    // its list through: nothing else of the test process.
    EXPECT_EQ(output.substr(output.find("said\n") + 5), "0\n1\n2\n3\n4\n") << output;
  }
  close(ends[0]);
  unsetenv("RASTERLINE_PROCESS_TEST_GONE");
}

TEST(BrowserProcess, ReportsAProgramThatCannotStart) {
  TScratchFolder folder("rasterline-process-test");
  TBrowserProcess::TOptions options;
  options.Arguments = {folder.Path() + "/no-such-browser"};
  EXPECT_THROW(TBrowserProcess process(options), TBrowserError);
}

TEST(BrowserProcess, FindsTheBrowserTheEnvironmentNamesOrOnePath) {
  unsetenv("RASTERLINE_PROCESS_TEST_BROWSER");
  EXPECT_EQ(FindBrowser("RASTERLINE_PROCESS_TEST_BROWSER", {"no-such-browser", "sh"}).back(), 'h');
  EXPECT_EQ(FindBrowser("RASTERLINE_PROCESS_TEST_BROWSER", {"no-such-browser"}), "");
  setenv("RASTERLINE_PROCESS_TEST_BROWSER", "/bin/true", 1);
  EXPECT_EQ(FindBrowser("RASTERLINE_PROCESS_TEST_BROWSER", {"sh"}), "/bin/true");
  setenv("RASTERLINE_PROCESS_TEST_BROWSER", "/nowhere/browser", 1);
  EXPECT_EQ(FindBrowser("RASTERLINE_PROCESS_TEST_BROWSER", {"sh"}), "");
  unsetenv("RASTERLINE_PROCESS_TEST_BROWSER");
}
