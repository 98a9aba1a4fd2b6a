// The program's site against a bare canvas page of hand-written JavaScript, both served from
// this machine to one headless Chromium and measured in turns: load from the start of the
// navigation to the first frame that shows the painted grid, the page's JavaScript heap plus its
// WebAssembly memory once shown, and press to the frame that shows the pressed cell black.
// Prints, for each of several runs, the medians and ratios, then the median over the runs with
// its spread.
//
// Every figure is taken inside the page by the same probe, which the browser runs in each new
// document before the page's own scripts, so that both pages are measured alike:
// - A frame counts as done when a task queued from its animation callbacks runs: Chromium runs
//   those callbacks, then the frame's style, layout and paint in one task, so that task runs
//   once the frame's picture has gone to the compositor. The picture is read back from the
//   page's canvas after each such frame; the first one holding what is looked for ends the
//   measurement, at the time the frame was done.
// - Load: from the navigation's start (the page's time origin) to the first frame done after
//   data-ready whose canvas holds the whole empty grid (both far corners of the image).
// - Press: from the timestamp of the trusted pointerdown (when the browser took the input) to
//   the first frame done whose canvas shows the cell under the pointer black. The site paints in
//   an animation callback and the bare page in its pointerdown handler; both reach the same
//   frame when the site's work fits in it.
// - Memory: the page's JavaScript heap in use after a full garbage collection, plus the bytes of
//   every WebAssembly memory the page instantiated a module with (none on the bare page).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "bench/Report.h"
#include "harness/Constants.h"
#include "harness/browser/BrowserError.h"
#include "harness/browser/CdpSession.h"
#include "harness/browser/Chromium.h"
#include "harness/browser/StaticServer.h"
#include "harness/browser/Until.h"
#include "harness/web/Probes.h"

// WebBenchProbe.js, compiled in: runs in every new document of a measured page before its own
// scripts, after ModuleMemory.js.
extern const std::string_view WebBenchProbe;

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Both pages are laid out in the same viewport, larger than the form, at one device pixel per
// CSS pixel; the image lies at (16, 16) of it, as in the program's window.
constexpr int ViewportWidth = 800, ViewportHeight = 600;

double MiB(double Bytes) { return Bytes / (1024 * 1024); }

// A page in a browser context of its own: no service worker, cache or storage from an earlier
// visit, and a renderer process of its own, so that the heap measured is this page's alone.
class TFreshPage {
 public:
  explicit TFreshPage(TChromium& Browser) : FConnection(Browser.Connection()) {
    FContext = FConnection.Send("Target.createBrowserContext").at("browserContextId");
    try {
      const std::string target =
          FConnection
              .Send("Target.createTarget", {{"url", "about:blank"}, {"browserContextId", FContext}})
              .at("targetId");
      const json attached =
          FConnection.Send("Target.attachToTarget", {{"targetId", target}, {"flatten", true}});
      FPage.emplace(FConnection, target, attached.at("sessionId"));
    } catch (...) {
      Dispose();
      throw;
    }
  }
  TFreshPage(const TFreshPage&) = delete;
  TFreshPage& operator=(const TFreshPage&) = delete;
  ~TFreshPage() { Dispose(); }

  TCdpSession& Page() { return *FPage; }

 private:
  void Dispose() {
    try {
      FConnection.Send("Target.disposeBrowserContext", {{"browserContextId", FContext}});
    } catch (const TBrowserError&) {
      // The browser has gone; its contexts went with it.
    }
  }

  TCdpConnection& FConnection;
  std::string FContext;
  std::optional<TCdpSession> FPage;
};

struct TContender {
  std::string Name, Url;
};

struct TFigures {
  std::vector<double> ReadyMs, LoadMs, HeapMiB, ModuleMiB, PressMs;
};

// The press positions: 24 cells on every other row of cells, so that each press lands on a cell
// still white, and the line of a pair stays within its row, never crossing a later press.
std::pair<int, int> PressPoint(int Index) {
  return {5 + 20 * (Index % 24), 5 + 20 * (Index / 24 % 25)};
}

void Measure(TChromium& Browser, const TContender& Contender, int Presses, TFigures& Figures) {
  TFreshPage fresh(Browser);
  TCdpSession& page = fresh.Page();
  page.SetDeviceMetrics(ViewportWidth, ViewportHeight, 1);
  page.Send("Page.bringToFront");
  page.Send("Page.addScriptToEvaluateOnNewDocument", {{"source", std::string(ModuleMemoryScript)}});
  page.Send("Page.addScriptToEvaluateOnNewDocument", {{"source", std::string(WebBenchProbe)}});
  page.Navigate(Contender.Url);
  // The load event may come before the module has shown anything: the probe waits for that.
  const json loaded = page.Evaluate(Until("window.__rasterlineBench?.loaded"));
  if (loaded.at("shown").get<double>() < 0)
    throw TBrowserError(Contender.Name + " did not show its grid");
  Figures.ReadyMs.push_back(loaded.at("ready").get<double>());
  Figures.LoadMs.push_back(loaded.at("shown").get<double>());

  // As in the window comparisons, memory is taken once the page has settled after showing.
  std::this_thread::sleep_for(300ms);
  page.Send("HeapProfiler.collectGarbage");
  Figures.HeapMiB.push_back(MiB(page.Send("Runtime.getHeapUsage").at("usedSize").get<double>()));
  Figures.ModuleMiB.push_back(MiB(page.Evaluate("rasterlineModuleMemory()").get<double>()));

  // Presses come as a person's do, with the page idle in between. Seen here: a press on an idle
  // page gets its frame at once, while one within a few frames of the last frame waits for the
  // next of the running cycle, which adds 0 to 16 ms at random and swamps what the pages
  // themselves take. The pause also varies over a frame's length, the same pauses for both.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> pause(70, 87);
  for (int i = 0; i < Presses; ++i) {
    const auto [x, y] = PressPoint(i);
    const double pageX = ImageLeft + x + 0.5, pageY = ImageTop + y + 0.5;
    page.MouseMove(pageX, pageY);
    std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
    page.Click(pageX, pageY);
    const double latency =
        page.Evaluate("__rasterlineBench.press(" + std::to_string(i) + ")").get<double>();
    if (latency < 0)
      throw TBrowserError(Contender.Name + " did not show press " + std::to_string(i + 1));
    Figures.PressMs.push_back(latency);
  }
}

struct TRun {
  double LoadRatio, MemoryRatio, PressRatio;
};

int Compare(TChromium& Browser, const TContender& Site, const TContender& Bare, int Rounds,
            int Presses, int Runs) {
  // One visit of each, not measured, warms the browser's own code and the files' caches.
  {
    TFigures ignored;
    Measure(Browser, Site, 4, ignored);
    Measure(Browser, Bare, 4, ignored);
  }
  std::vector<TRun> runs;
  for (int run = 0; run < Runs; ++run) {
    TFigures site, bare;
    for (int round = 0; round < Rounds; ++round) {
      // Taking turns in alternating order keeps drift on a busy machine from favouring either.
      if (round % 2 == 0) {
        Measure(Browser, Site, Presses, site);
        Measure(Browser, Bare, Presses, bare);
      } else {
        Measure(Browser, Bare, Presses, bare);
        Measure(Browser, Site, Presses, site);
      }
      std::fprintf(stderr, "run %d of %d, round %d of %d done\n", run + 1, Runs, round + 1, Rounds);
    }
    const double loadSite = Median(site.LoadMs), loadBare = Median(bare.LoadMs);
    const double heapSite = Median(site.HeapMiB), heapBare = Median(bare.HeapMiB);
    const double moduleSite = Median(site.ModuleMiB), moduleBare = Median(bare.ModuleMiB);
    const double pressSite = Median(site.PressMs), pressBare = Median(bare.PressMs);
    std::printf("  run %d: medians of %d rounds, %d presses each (site, bare page):\n", run + 1,
                Rounds, Presses);
    Part("load to data-ready", Median(site.ReadyMs), Median(bare.ReadyMs), "ms");
    Line("load to first painted grid", loadSite, loadBare, "ms");
    Line("JS heap + WebAssembly memory", heapSite + moduleSite, heapBare + moduleBare, "MiB");
    Part("  of which JS heap", heapSite, heapBare, "MiB");
    Part("  of which WebAssembly memory", moduleSite, moduleBare, "MiB");
    Line("press to painted frame", pressSite, pressBare, "ms");
    runs.push_back({loadSite / loadBare, (heapSite + moduleSite) / (heapBare + moduleBare),
                    pressSite / pressBare});
  }
  std::vector<double> load, memory, press;
  for (const TRun& run : runs) {
    load.push_back(run.LoadRatio);
    memory.push_back(run.MemoryRatio);
    press.push_back(run.PressRatio);
  }
  std::printf("\n  over %d runs, site / bare page:\n", Runs);
  Summary("load to first painted grid", load, " %6.2f", "<= 1.10", Median(load) <= 1.10);
  Summary("JS heap + WebAssembly memory", memory, " %6.2f", "none", std::nullopt);
  Summary("press to painted frame", press, " %6.2f", "<= 1.10", Median(press) <= 1.10);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: %s SITE_FOLDER BARE_PAGE_FOLDER [ROUNDS [PRESSES [RUNS]]]\n"
                 "  the site scripts/build-web makes (build-web/site) against the bare page\n"
                 "  beside it (build-web/bare-page), both in one headless Chromium\n",
                 argv[0]);
    return 2;
  }
  for (const char* folder : {argv[1], argv[2]}) {
    if (!std::filesystem::is_regular_file(std::filesystem::path(folder) / "index.html")) {
      std::fprintf(stderr, "%s has no index.html: run scripts/build-web first\n", folder);
      return 2;
    }
  }
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
  const int presses = argc > 4 ? std::clamp(std::atoi(argv[4]), 1, 600) : 60;
  const int runs = argc > 5 ? std::max(1, std::atoi(argv[5])) : 3;
  try {
    // Two servers, so that the pages are of two origins and share nothing in the browser.
    TStaticServer siteServer(std::filesystem::absolute(argv[1]).string());
    TStaticServer bareServer(std::filesystem::absolute(argv[2]).string());
    TChromium browser;
    std::printf("\nthe site against a bare canvas page, both in headless %s:\n",
                browser.Version().c_str());
    return Compare(browser, {"the site", siteServer.Url("/")},
                   {"the bare page", bareServer.Url("/")}, rounds, presses, runs);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
