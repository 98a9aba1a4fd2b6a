// Closes the program many times on headless sway under load and counts the closes after which
// the process did not end: the window gone, the process still there. Qt's Wayland client can
// hang in its teardown at exit; the program avoids it by ending before that teardown, and a
// build without that mend (RASTERLINE_WAYLAND_QUICK_EXIT off) is run in turns with the mended
// one, so that both meet the same load.
//
// The load: every processor runs a busy loop, each program is pinned to one of those busy
// processors, Qt draws no window decorations, and the compositor's close request comes a random
// 0 to 300 ms after the window appears. Several compositors run side by side, one program in
// each at a time.
//
// Usage: wayland_close_stress CLOSES PROGRAM... (each PROGRAM as NAME=PATH)
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "harness/Process.h"
#include "harness/wayland/Sway.h"

namespace {

using namespace std::chrono_literals;

// A normal exit takes tens of milliseconds; the hang lasts for ever.
constexpr auto ExitTimeout = 10s;
constexpr auto MapTimeout = 20s;

struct TProgram {
  std::string Name, Path;
  // Counted as the closes happen.
  std::atomic<int> Closes{0}, Hangs{0}, NotClosed{0}, FailedStatus{0};
  std::atomic<long> ExitMicroseconds{0};
  std::atomic<bool> StacksShown{false};
};

std::mutex OutputLock;

void Say(const std::string& Text) {
  const std::lock_guard<std::mutex> lock(OutputLock);
  std::fputs(Text.c_str(), stdout);
  std::fflush(stdout);
}

// One compositor, closing programs in it one after another, taking each program of the list in
// turn, until Remaining runs out.
void Work(int Worker, int Cpu, std::vector<std::unique_ptr<TProgram>>& Programs,
          std::atomic<int>& Remaining) {
  TSway sway;
  TEnvironment environment = ProgramEnvironment(sway);
  environment.push_back({"QT_WAYLAND_DISABLE_WINDOWDECORATION", "1"});
  std::mt19937 random(
      static_cast<std::uint32_t>(std::random_device{}() + static_cast<unsigned>(Worker)));
  std::uniform_int_distribution<int> delay(0, 300);
  for (std::size_t turn = static_cast<std::size_t>(Worker); Remaining-- > 0; ++turn) {
    TProgram& program = *Programs[turn % Programs.size()];
    TProcess process({FindOnPath("taskset"), "-c", std::to_string(Cpu), program.Path}, environment);
    const auto deadline = std::chrono::steady_clock::now() + MapTimeout;
    bool mapped = false;
    while (!(mapped = sway.FindWindow("Form1").has_value()) &&
           std::chrono::steady_clock::now() < deadline && !process.Wait(0ms))
      std::this_thread::sleep_for(5ms);
    if (!mapped) {
      Say("worker " + std::to_string(Worker) + ": the window did not appear:\n" +
          process.ErrorOutput());
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
    const auto asked = std::chrono::steady_clock::now();
    const TCommandResult closed = sway.Message({"[title=\"Form1\"]", "kill"});
    if (!closed.Succeeded()) {
      Say("worker " + std::to_string(Worker) + ": swaymsg kill " + closed.Describe() + "\n");
      continue;
    }
    const std::optional<int> status = process.Wait(ExitTimeout);
    ++program.Closes;
    if (!status) {
      // The window gone and the process alive is the hang at exit; a window still shown is a
      // close that was never handled, another fault.
      if (sway.FindWindow("Form1")) {
        ++program.NotClosed;
      } else {
        ++program.Hangs;
        if (!program.StacksShown.exchange(true))
          Say("first hang of " + program.Name + ", " + Stacks(process.Pid()));
      }
      process.Stop();
      continue;
    }
    program.ExitMicroseconds +=
        static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - asked)
                              .count());
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) ++program.FailedStatus;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s CLOSES NAME=PATH...\n", argv[0]);
    return 2;
  }
  const int closes = std::atoi(argv[1]);
  std::vector<std::unique_ptr<TProgram>> programs;
  for (int i = 2; i < argc; ++i) {
    const std::string argument = argv[i];
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos) {
      std::fprintf(stderr, "not NAME=PATH: %s\n", argv[i]);
      return 2;
    }
    auto program = std::make_unique<TProgram>();
    program->Name = argument.substr(0, equals);
    program->Path = argument.substr(equals + 1);
    programs.push_back(std::move(program));
  }
  if (const std::vector<std::string> missing = TSway::MissingPrograms(); !missing.empty()) {
    std::fprintf(stderr, "not installed: %s\n", missing.front().c_str());
    return 1;
  }

  const int cpus = static_cast<int>(std::thread::hardware_concurrency());
  const int workers = std::max(1, std::min(8, cpus / 2));
  std::vector<std::unique_ptr<TProcess>> busy;
  for (int cpu = 0; cpu < cpus; ++cpu)
    busy.push_back(std::make_unique<TProcess>(
        std::vector<std::string>{FindOnPath("taskset"), "-c", std::to_string(cpu), "sh", "-c",
                                 "while :; do :; done"},
        TEnvironment{}));

  const int total = closes * static_cast<int>(programs.size());
  std::atomic<int> remaining{total};
  const auto started = std::chrono::steady_clock::now();
  std::printf("%d closes of each program, %d compositors side by side, %d busy processors\n",
              closes, workers, cpus);
  std::fflush(stdout);
  std::vector<std::thread> threads;
  std::atomic<bool> failed{false};
  for (int worker = 0; worker < workers; ++worker)
    threads.emplace_back([&, worker] {
      try {
        Work(worker, worker % cpus, programs, remaining);
      } catch (const std::exception& error) {
        failed = true;
        Say("worker " + std::to_string(worker) + " stopped: " + error.what() + "\n");
      }
    });
  for (std::thread& thread : threads) thread.join();
  busy.clear();

  const double minutes =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / 60;
  std::printf("%-10s %7s %6s %10s %12s %16s\n", "program", "closes", "hangs", "not closed",
              "status != 0", "close to exit");
  for (const auto& program : programs) {
    const int ended = program->Closes - program->Hangs - program->NotClosed;
    std::printf("%-10s %7d %6d %10d %12d %13.1f ms\n", program->Name.c_str(),
                program->Closes.load(), program->Hangs.load(), program->NotClosed.load(),
                program->FailedStatus.load(),
                ended > 0 ? static_cast<double>(program->ExitMicroseconds) / ended / 1000 : 0.0);
  }
  std::printf("%.1f minutes\n", minutes);
  return failed ? 1 : 0;
}
