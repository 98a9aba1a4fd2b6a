// The whole program against a bare Qt window under one Xvfb, run in turns: start-up from exec
// to the painted grid on the screen, resident memory once shown, and press-to-screen latency
// from an XTest press to the cell's pixel turning black. Prints medians and ratios.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/Process.h"
#include "tests/e2e/XSession.h"

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

double Milliseconds(TClock::duration D) {
  return std::chrono::duration<double, std::milli>(D).count();
}

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  const std::size_t n = Values.size();
  return n == 0 ? 0 : n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

// The image's top-left pixel on the screen: the window sits at (192, 112) with no frame.
constexpr int ImageX = 192 + 16, ImageY = 112 + 16;

// The corner of the first cell as the grid paints it: outline, then white inside.
bool GridShown(TXClient& Client) {
  const std::vector<std::uint32_t> p = Client.Grab({ImageX, ImageY, 12, 12});
  return p[0] == 0 && p[9 * 12 + 9] == 0 && p[1 * 12 + 1] == 0xFFFFFF &&
         p[11 * 12 + 11] == 0xFFFFFF;
}

bool CellBlack(TXClient& Client, int X, int Y) {
  return Client.Grab({ImageX + X, ImageY + Y, 1, 1})[0] == 0;
}

struct TFigures {
  std::vector<double> StartMs, ResidentMiB, LatencyMs;
};

void Measure(const std::string& Program, const std::string& Display, TXClient& Client,
             TFigures& Figures) {
  const TProcess::TEnvironment environment = IsolatedQtEnvironment(Display);
  const auto started = TClock::now();
  TProcess process({Program}, environment);
  while (!GridShown(Client)) {
    if (TClock::now() - started > 20s) {
      std::fprintf(stderr, "%s did not show its grid: %s\n", Program.c_str(),
                   process.ErrorOutput().c_str());
      return;
    }
    std::this_thread::sleep_for(200us);
  }
  Figures.StartMs.push_back(Milliseconds(TClock::now() - started));
  std::this_thread::sleep_for(300ms);
  Figures.ResidentMiB.push_back(static_cast<double>(ResidentKiB(process.Pid())) / 1024);

  // Presses on cells of one screen row, each its own cell; the middle of the cell turns black.
  for (int i = 0; i < 20; ++i) {
    const int x = 5 + 20 * i, y = 255;
    Client.MoveTo(ImageX + x, ImageY + y);
    Client.Sync();
    std::this_thread::sleep_for(20ms);
    const auto pressed = TClock::now();
    Client.Button(1, true);
    Client.Button(1, false);
    Client.Sync();
    while (!CellBlack(Client, x, y) && TClock::now() - pressed < 5s) std::this_thread::yield();
    Figures.LatencyMs.push_back(Milliseconds(TClock::now() - pressed));
  }
  process.Stop();
  // The next program must not see this one's window.
  while (GridShown(Client)) std::this_thread::sleep_for(1ms);
}

void Line(const char* What, double Ours, double Bare, const char* Unit, const char* Goal,
          bool Met) {
  std::printf("  %-26s %9.2f %-4s %9.2f %-4s  ratio %5.2f   goal %-22s %s\n", What, Ours, Unit,
              Bare, Unit, Ours / Bare, Goal, Met ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s RASTERLINE BARE_WINDOW [ROUNDS]\n", argv[0]);
    return 2;
  }
  const std::string ours = argv[1], bare = argv[2];
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  TXvfb server(1280, 1024);
  TXClient client(server.Display());
  TFigures oursFigures, bareFigures;
  for (int round = 0; round < rounds; ++round) {
    // Taking turns in alternating order keeps drift on a busy machine from favouring either.
    if (round % 2 == 0) {
      Measure(ours, server.Display(), client, oursFigures);
      Measure(bare, server.Display(), client, bareFigures);
    } else {
      Measure(bare, server.Display(), client, bareFigures);
      Measure(ours, server.Display(), client, oursFigures);
    }
    std::fprintf(stderr, "round %d of %d done\n", round + 1, rounds);
  }
  const double startOurs = Median(oursFigures.StartMs), startBare = Median(bareFigures.StartMs);
  const double rssOurs = Median(oursFigures.ResidentMiB), rssBare = Median(bareFigures.ResidentMiB);
  const double pressOurs = Median(oursFigures.LatencyMs), pressBare = Median(bareFigures.LatencyMs);
  std::printf("\nrasterline against a bare Qt window, medians of %d rounds (rasterline, bare):\n",
              rounds);
  Line("start-up to painted grid", startOurs, startBare, "ms", "<= 1.10 x bare",
       startOurs <= 1.10 * startBare);
  Line("resident memory", rssOurs, rssBare, "MiB", "<= bare + 2 MiB", rssOurs <= rssBare + 2);
  Line("press to screen", pressOurs, pressBare, "ms", "<= 1.10 x bare",
       pressOurs <= 1.10 * pressBare);
  return 0;
}
