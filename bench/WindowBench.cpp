// The whole program against a bare window of the same window system under one Xvfb, run in
// turns: start-up from exec to the painted grid on the screen, resident memory once shown, and
// press-to-screen latency from an XTest press to the cell's pixel turning black. Two
// comparisons share this driver: the Linux program against a bare Qt window, and the Windows
// program against a bare Win32 window, both under Wine in a prefix made for the run. Prints, for
// each of several runs, the medians and ratios, then the median over the runs with its spread.
// For the Linux program it then compares its peak resident memory at a density of 20 with that
// at 1, in turns: the memory follows the window, not the screen's ratio.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "bench/Report.h"
#include "harness/Constants.h"
#include "harness/GridPicture.h"
#include "harness/Picture.h"
#include "harness/Process.h"
#include "harness/QtEnvironment.h"
#include "harness/wine/WinePrefix.h"
#include "harness/x11/XClient.h"
#include "harness/x11/Xvfb.h"

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

double Milliseconds(TClock::duration D) {
  return std::chrono::duration<double, std::milli>(D).count();
}

// The corner of the first cell as the grid paints it: outline, then white inside.
bool GridShown(TXClient& Client, std::pair<int, int> Image) {
  const TRgbImage p = Client.Grab({Image.first, Image.second, 12, 12});
  return p.At(0, 0) == 0 && p.At(9, 9) == 0 && p.At(1, 1) == 0xFFFFFF && p.At(11, 11) == 0xFFFFFF;
}

bool CellBlack(TXClient& Client, std::pair<int, int> Image, int X, int Y) {
  return Client.Grab({Image.first + X, Image.second + Y, 1, 1}).At(0, 0) == 0;
}

// How a program of the comparison is started: directly with Qt pinned to this display, or under
// Wine in the run's prefix.
using TStarter = std::function<std::unique_ptr<TProcess>(const std::string& Program)>;

struct TContender {
  std::string Program;
  std::pair<int, int> Image{0, 0};
};

struct TFigures {
  std::vector<double> StartMs, ResidentMiB, LatencyMs;
};

// Starts the program once unmeasured, to find its image and to warm the caches. Both windows
// open at the form's designed frame; where the image lies inside depends on the frame the
// window system draws, so it is found on the screen once per program.
bool Locate(const TStarter& Start, TXClient& Client, TContender& Contender) {
  const std::unique_ptr<TProcess> process = Start(Contender.Program);
  const std::vector<std::uint32_t> empty = GridPicture({});
  const auto started = TClock::now();
  std::optional<TScreenPoint> image;
  while (!(image = FindPicture(Client.Grab(DesignedFrame), empty, 1)) &&
         TClock::now() - started < 60s)
    std::this_thread::sleep_for(20ms);
  if (!image) {
    std::fprintf(stderr, "%s did not show its grid: %s\n", Contender.Program.c_str(),
                 process->ErrorOutput().c_str());
    return false;
  }
  Contender.Image = {DesignedFrame.X + image->X, DesignedFrame.Y + image->Y};
  process->Stop();
  while (GridShown(Client, Contender.Image)) std::this_thread::sleep_for(1ms);
  return true;
}

// The press positions: 24 cells on every other screen row, so that each press lands on a cell
// still white, and the line of a pair stays within its row, never crossing a later press.
std::pair<int, int> PressPoint(int Index) {
  return {5 + 20 * (Index % 24), 5 + 20 * (Index / 24 % 25)};
}

void Measure(const TStarter& Start, TXClient& Client, const TContender& Contender, int Presses,
             TFigures& Figures) {
  const auto started = TClock::now();
  const std::unique_ptr<TProcess> process = Start(Contender.Program);
  while (!GridShown(Client, Contender.Image)) {
    if (TClock::now() - started > 60s) {
      std::fprintf(stderr, "%s did not show its grid: %s\n", Contender.Program.c_str(),
                   process->ErrorOutput().c_str());
      return;
    }
    std::this_thread::sleep_for(200us);
  }
  Figures.StartMs.push_back(Milliseconds(TClock::now() - started));
  std::this_thread::sleep_for(300ms);
  Figures.ResidentMiB.push_back(static_cast<double>(ResidentKiB(process->Pid())) / 1024);

  for (int i = 0; i < Presses; ++i) {
    const auto [x, y] = PressPoint(i);
    Client.MoveTo(Contender.Image.first + x, Contender.Image.second + y);
    Client.Sync();
    std::this_thread::sleep_for(20ms);
    const auto pressed = TClock::now();
    Client.Button(1, true);
    Client.Button(1, false);
    Client.Sync();
    while (!CellBlack(Client, Contender.Image, x, y) && TClock::now() - pressed < 5s)
      std::this_thread::yield();
    Figures.LatencyMs.push_back(Milliseconds(TClock::now() - pressed));
  }
  process->Stop();
  // The next program must not see this one's window.
  while (GridShown(Client, Contender.Image)) std::this_thread::sleep_for(1ms);
}

struct TGoals {
  const char* Peer;
  double MemoryMiB;
  double StartRatio;
};

struct TRun {
  double StartRatio, MemoryDelta, PressRatio;
};

int Compare(const TStarter& Start, TXClient& Client, TContender Ours, TContender Bare, int Rounds,
            int Presses, int Runs, const TGoals& Goals) {
  if (!Locate(Start, Client, Ours) || !Locate(Start, Client, Bare)) return 1;
  std::vector<TRun> runs;
  for (int run = 0; run < Runs; ++run) {
    TFigures ours, bare;
    for (int round = 0; round < Rounds; ++round) {
      // Taking turns in alternating order keeps drift on a busy machine from favouring either.
      if (round % 2 == 0) {
        Measure(Start, Client, Ours, Presses, ours);
        Measure(Start, Client, Bare, Presses, bare);
      } else {
        Measure(Start, Client, Bare, Presses, bare);
        Measure(Start, Client, Ours, Presses, ours);
      }
      std::fprintf(stderr, "run %d of %d, round %d of %d done\n", run + 1, Runs, round + 1, Rounds);
    }
    if (ours.StartMs.empty() || bare.StartMs.empty()) return 1;
    const double startOurs = Median(ours.StartMs), startBare = Median(bare.StartMs);
    const double rssOurs = Median(ours.ResidentMiB), rssBare = Median(bare.ResidentMiB);
    const double pressOurs = Median(ours.LatencyMs), pressBare = Median(bare.LatencyMs);
    std::printf("  run %d: medians of %d rounds, %d presses each (rasterline, %s):\n", run + 1,
                Rounds, Presses, Goals.Peer);
    Line("start-up to painted grid", startOurs, startBare, "ms");
    Line("resident memory", rssOurs, rssBare, "MiB");
    Line("press to screen", pressOurs, pressBare, "ms");
    runs.push_back({startOurs / startBare, rssOurs - rssBare, pressOurs / pressBare});
  }
  std::vector<double> start, memory, press;
  for (const TRun& run : runs) {
    start.push_back(run.StartRatio);
    memory.push_back(run.MemoryDelta);
    press.push_back(run.PressRatio);
  }
  char memoryGoal[32], startGoal[32];
  std::snprintf(memoryGoal, sizeof memoryGoal, "<= +%.0f MiB", Goals.MemoryMiB);
  std::snprintf(startGoal, sizeof startGoal, "<= %.2f", Goals.StartRatio);
  std::printf("\n  over %d runs:\n", Runs);
  Summary("start-up ratio", start, " %5.2f", startGoal, Median(start) <= Goals.StartRatio);
  Summary("resident memory, MiB more", memory, " %+5.2f", memoryGoal,
          Median(memory) <= Goals.MemoryMiB);
  Summary("press-to-screen ratio", press, " %5.2f", "<= 1.10", Median(press) <= 1.10);
  return 0;
}

// The most memory the process has had resident, in KiB, from /proc.
long PeakResidentKiB(pid_t Pid) {
  std::ifstream status("/proc/" + std::to_string(Pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  return 0;
}

// The program's peak resident memory at QT_SCALE_FACTOR 20 against that at 1 on the same
// screen, in turns, each start measured once its window is on the screen and has painted. At 20
// the window cannot fit the screen and the program works at the largest ratio at which it does,
// about 1.8, so the window has some 3.4 times the device pixels it has at 1; its memory must not
// follow the screen's ratio, 400 times the pixels.
int CompareDensities(const std::string& Display, TXClient& Client, const std::string& Program,
                     int Rounds, int Runs) {
  const auto peak = [&](const char* Scale) -> std::optional<double> {
    TEnvironment environment = QtProgramEnvironment();
    environment.insert(
        environment.end(),
        {{"DISPLAY", Display}, {"QT_QPA_PLATFORM", "xcb"}, {"QT_SCALE_FACTOR", Scale}});
    TProcess process({Program}, environment);
    const std::optional<Window> window = Client.WaitForWindow(Caption, 60s);
    if (!window) {
      std::fprintf(stderr, "%s at %s did not show its window: %s\n", Program.c_str(), Scale,
                   process.ErrorOutput().c_str());
      return std::nullopt;
    }
    // Painted once the face, never black, shows at its corner; then its icon is set.
    const TScreenRect client = Client.Geometry(*window);
    const auto shown = TClock::now();
    while (Client.Grab({client.X, client.Y, 1, 1}).At(0, 0) == 0 && TClock::now() - shown < 10s)
      std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(300ms);
    const double mib = static_cast<double>(PeakResidentKiB(process.Pid())) / 1024;
    process.Stop();
    while (Client.WaitForWindow(Caption, 0ms)) std::this_thread::sleep_for(1ms);
    return mib;
  };
  std::vector<double> ratios;
  std::printf("\n  peak resident memory at QT_SCALE_FACTOR 20 and 1 on 1280 x 1024:\n");
  for (int run = 0; run < Runs; ++run) {
    std::vector<double> one, twenty;
    for (int round = 0; round < Rounds; ++round) {
      for (const char* scale : round % 2 ? std::vector{"20", "1"} : std::vector{"1", "20"}) {
        const std::optional<double> mib = peak(scale);
        if (!mib) return 1;
        (std::string_view(scale) == "1" ? one : twenty).push_back(*mib);
      }
    }
    std::printf("  run %d: medians of %d rounds:\n", run + 1, Rounds);
    Line("peak resident, 20 against 1", Median(twenty), Median(one), "MiB");
    ratios.push_back(Median(twenty) / Median(one));
  }
  std::printf("\n  over %d runs:\n", Runs);
  Summary("peak memory ratio, 20 / 1", ratios, " %5.2f", "<= 3", Median(ratios) <= 3);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || (std::strcmp(argv[1], "qt") != 0 && std::strcmp(argv[1], "wine") != 0)) {
    std::fprintf(stderr,
                 "usage: %s qt|wine RASTERLINE BARE_WINDOW [ROUNDS [PRESSES [RUNS]]]\n"
                 "  qt:   the Linux program against the bare Qt window\n"
                 "  wine: rasterline.exe against the bare Win32 window, both under Wine\n",
                 argv[0]);
    return 2;
  }
  const bool wine = std::strcmp(argv[1], "wine") == 0;
  const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
  const int presses = argc > 5 ? std::clamp(std::atoi(argv[5]), 1, 600) : 100;
  const int runs = argc > 6 ? std::max(1, std::atoi(argv[6])) : 3;
  TXvfb server(1280, 1024);
  TXClient client(server.Display());
  const TContender ours{std::filesystem::absolute(argv[2]).string()},
      bare{std::filesystem::absolute(argv[3]).string()};

  if (!wine) {
    const TStarter start = [&](const std::string& Program) {
      TEnvironment environment = QtProgramEnvironment();
      environment.insert(environment.end(),
                         {{"DISPLAY", server.Display()}, {"QT_QPA_PLATFORM", "xcb"}});
      return std::make_unique<TProcess>(std::vector<std::string>{Program}, environment);
    };
    std::printf("\nrasterline against a bare Qt window:\n");
    const int status =
        Compare(start, client, ours, bare, rounds, presses, runs, {"bare Qt", 2, 1.05});
    return status ? status : CompareDensities(server.Display(), client, ours.Program, rounds, runs);
  }

  // A prefix of the run's own, its server kept up and its services started before anything is
  // measured, so that both programs start into the same warm Wine.
  char folder[] = "/tmp/rasterline-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string prefixFolder = std::string(folder) + "/prefix";
  int status = 1;
  try {
    std::fprintf(stderr, "making a Wine prefix in %s\n", prefixFolder.c_str());
    TWinePrefix::Make(prefixFolder);
    const std::unique_ptr<TWinePrefix> prefix = TWinePrefix::CopyOf(prefixFolder);
    prefix->StartServer(server.Display());
    const TStarter start = [&](const std::string& Program) {
      return prefix->Start({Program}, server.Display());
    };
    std::string version = prefix->Run({"--version"}, server.Display());
    version.erase(version.find_last_not_of("\n") + 1);
    std::printf("\nrasterline.exe against a bare Win32 window, both under %s:\n", version.c_str());
    status = Compare(start, client, ours, bare, rounds, presses, runs, {"bare Win32", 1, 1.10});
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
  }
  TWinePrefix::Remove(prefixFolder);
  std::filesystem::remove_all(folder);
  return status;
}
