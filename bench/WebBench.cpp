// The program's pages against a bare canvas page of hand-written JavaScript, all served from
// this machine to one headless Chromium and measured in turns: the site and the one-file page,
// each on a first visit (cold) and on a returning one (warm); load from the start of the
// navigation to the first frame that shows the painted grid, the page's JavaScript heap plus its
// WebAssembly memory once shown, and press to the frame that shows the pressed cell black.
// Prints, for each of several runs, the medians and ratios, then the median over the runs with
// its spread.
//
// The visits:
// - Cold: a browser context of its own, with no cache, storage or service worker from an earlier
//   visit, and a renderer process of its own; each page comes from its own server, over HTTP.
//   Presses are measured on these visits.
// - Warm: the page loaded once in a context of its own and then loaded again there, the second
//   load measured. The site's second load is served by its service worker, which the first one
//   installed, and asks the network whether a newer release is out once it shows its grid, as a
//   returning visitor's does online; the one-file page and the bare page, which have no worker,
//   come from the disk (file://) both times. The site is also measured warm with the network
//   cut, and warm with a server that takes every request and answers none, as a captive portal
//   or a dead link does.
//
// Every figure is taken inside the page by the same probe, which the browser runs in each new
// document before the page's own scripts, so that all pages are measured alike:
// - A frame counts as done when a task queued from its animation callbacks runs: Chromium runs
//   those callbacks, then the frame's style, layout and paint in one task, so that task runs
//   once the frame's picture has gone to the compositor. The picture is read back from the
//   page's canvas before each frame's paint (after every animation callback and resize
//   observation of the page) and once it is done; the first frame that shows what is looked for
//   ends the measurement, at the time that frame was done. The pages' own marks of being ready
//   play no part: only the pixels count.
// - Load: from the navigation's start (the page's time origin) to the first frame done whose
//   canvas holds the whole empty grid (both far corners of the image). The time at which the
//   page said data-ready is printed beside it.
// - Press: from the timestamp of the trusted pointerdown (when the browser took the input) to
//   the first frame done whose canvas shows the cell under the pointer black. The program's
//   pages paint in an animation callback and the bare page in its pointerdown handler; both
//   reach the same frame when the program's work fits in it.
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
#include "harness/browser/FileUrl.h"
#include "harness/browser/StaticServer.h"
#include "harness/browser/Until.h"
#include "harness/web/Probes.h"

// WebBenchProbe.js, compiled in: runs in every new document of a measured page before its own
// scripts, after ModuleMemory.js.
extern const std::string_view WebBenchProbe;

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Every page is laid out in the same viewport, larger than the form, at one device pixel per
// CSS pixel; the image lies at (16, 16) of it, as in the program's window.
constexpr int ViewportWidth = 800, ViewportHeight = 600;

double MiB(double Bytes) { return Bytes / (1024 * 1024); }

// A browser context of its own: no service worker, cache or storage from an earlier visit, and
// a renderer process of its own for each page, so that the heap measured is this page's alone.
// It keeps one page at a time; the caches and the service workers of its pages stay with it.
class TFreshContext {
 public:
  explicit TFreshContext(TChromium& Browser) : FConnection(Browser.Connection()) {
    FContext = FConnection.Send("Target.createBrowserContext").at("browserContextId");
    try {
      NewPage();
    } catch (...) {
      Dispose();
      throw;
    }
  }
  TFreshContext(const TFreshContext&) = delete;
  TFreshContext& operator=(const TFreshContext&) = delete;
  ~TFreshContext() { Dispose(); }

  TCdpSession& Page() { return *FPage; }
  // Closes the page and opens a new one showing about:blank, as a new tab would be.
  TCdpSession& NewPage() {
    if (FPage) {
      FConnection.Send("Target.closeTarget", {{"targetId", FPage->TargetId()}});
      FPage.reset();
    }
    const std::string target =
        FConnection
            .Send("Target.createTarget", {{"url", "about:blank"}, {"browserContextId", FContext}})
            .at("targetId");
    const json attached =
        FConnection.Send("Target.attachToTarget", {{"targetId", target}, {"flatten", true}});
    FPage.emplace(FConnection, target, attached.at("sessionId"));
    return *FPage;
  }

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

// A page as it is measured: where a first visit finds it, where a returning visitor does, and
// whether a service worker serves the return.
struct TContender {
  std::string Name, ColdUrl, WarmUrl;
  // The server of a page with a service worker, which a returning visit may find silent.
  TStaticServer* Server = nullptr;
};

struct TFigures {
  std::vector<double> ReadyMs, LoadMs, WarmLoadMs, OfflineLoadMs, SilentLoadMs, HeapMiB, ModuleMiB,
      PressMs;
};

// How the network answers a returning visit.
enum class TNetwork { Working, Cut, Silent };

// The press positions: 24 cells on every other row of cells, so that each press lands on a cell
// still white, and the line of a pair stays within its row, never crossing a later press.
std::pair<int, int> PressPoint(int Index) {
  return {5 + 20 * (Index % 24), 5 + 20 * (Index / 24 % 25)};
}

// Loads Url in Page, prepared for the probe, and gives when it showed its grid and when it said
// it was ready (-1 where it did not say), in milliseconds from the navigation's start.
std::pair<double, double> Load(TCdpSession& Page, const TContender& Contender,
                               const std::string& Url) {
  Page.Navigate(Url);
  // The load event may come before the module has shown anything: the probe waits for that.
  const json loaded = Page.Evaluate(Until("window.__rasterlineBench?.loaded"));
  if (loaded.at("shown").get<double>() < 0)
    throw TBrowserError(Contender.Name + " did not show its grid from " + Url);
  return {loaded.at("shown").get<double>(), loaded.at("ready").get<double>()};
}

TCdpSession& Prepare(TCdpSession& page) {
  page.SetDeviceMetrics(ViewportWidth, ViewportHeight, 1);
  page.Send("Page.bringToFront");
  page.Send("Page.addScriptToEvaluateOnNewDocument", {{"source", std::string(ModuleMemoryScript)}});
  page.Send("Page.addScriptToEvaluateOnNewDocument", {{"source", std::string(WebBenchProbe)}});
  return page;
}

// A first visit: its load, its memory once settled, and its presses.
void MeasureCold(TChromium& Browser, const TContender& Contender, int Presses, TFigures& Figures) {
  TFreshContext fresh(Browser);
  TCdpSession& page = Prepare(fresh.Page());
  const auto [shown, ready] = Load(page, Contender, Contender.ColdUrl);
  Figures.LoadMs.push_back(shown);
  Figures.ReadyMs.push_back(ready);

  // As in the window comparisons, memory is taken once the page has settled after showing.
  std::this_thread::sleep_for(300ms);
  page.Send("HeapProfiler.collectGarbage");
  Figures.HeapMiB.push_back(MiB(page.Send("Runtime.getHeapUsage").at("usedSize").get<double>()));
  Figures.ModuleMiB.push_back(MiB(page.Evaluate("rasterlineModuleMemory()").get<double>()));

  // Presses come as a person's do, with the page idle in between. Seen here: a press on an idle
  // page gets its frame at once, while one within a few frames of the last frame waits for the
  // next of the running cycle, which adds 0 to 16 ms at random and swamps what the pages
  // themselves take. The pause also varies over a frame's length, the same pauses for all.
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

// A returning visit: the page loaded once and then again, the second load measured, with the
// network as Network says.
void MeasureWarm(TChromium& Browser, const TContender& Contender, TNetwork Network,
                 TFigures& Figures) {
  TFreshContext fresh(Browser);
  Load(Prepare(fresh.Page()), Contender, Contender.WarmUrl);
  // The worker caches the site whole before it takes charge of the page.
  if (Contender.Server)
    fresh.Page().Evaluate(Until("navigator.serviceWorker.controller?.state === 'activated'"));
  // The visitor comes back in a new tab, whose page has a renderer process of its own, and
  // finds the worker stopped, as the browser stops an idle one long before a person returns.
  TCdpSession& page = Prepare(fresh.NewPage());
  if (Contender.Server) {
    page.Send("ServiceWorker.enable");
    page.Send("ServiceWorker.stopAllWorkers");
    page.Send("ServiceWorker.disable");
  }
  if (Network == TNetwork::Cut) page.SetOffline(true);
  if (Network == TNetwork::Silent) Contender.Server->Serve({.Hold = true});
  const double shown = Load(page, Contender, Contender.WarmUrl).first;
  if (Network == TNetwork::Silent) Contender.Server->Serve({});
  if (Contender.Server && page.Evaluate("!!navigator.serviceWorker.controller") != true)
    throw TBrowserError(Contender.Name + " was not served by its service worker");
  (Network == TNetwork::Cut      ? Figures.OfflineLoadMs
   : Network == TNetwork::Silent ? Figures.SilentLoadMs
                                 : Figures.WarmLoadMs)
      .push_back(shown);
}

// One kind of visit to one page, as a round takes them in turn.
struct TVisit {
  const TContender* Contender;
  TFigures* Figures;
  enum TKind { Cold, Warm, Offline, Silent } Kind;
};

struct TRun {
  double SiteCold, SiteWarm, SiteOffline, SiteSilent, PageCold, PageWarm, SitePress, PagePress,
      SiteMemory, PageMemory, SiteSilentMs;
};

double MemoryOf(const TFigures& Figures) {
  return Median(Figures.HeapMiB) + Median(Figures.ModuleMiB);
}

int Compare(TChromium& Browser, const TContender& Site, const TContender& OnePage,
            const TContender& Bare, int Rounds, int Presses, int Runs) {
  // One visit of each, not measured, warms the browser's own code and the files' caches.
  {
    TFigures ignored;
    for (const TContender* contender : {&Site, &OnePage, &Bare}) {
      MeasureCold(Browser, *contender, 4, ignored);
      MeasureWarm(Browser, *contender, TNetwork::Working, ignored);
    }
  }
  std::vector<TRun> runs;
  for (int run = 0; run < Runs; ++run) {
    TFigures site, page, bare;
    // Each page's visit of a kind lies beside the bare page's of that kind.
    const std::vector<TVisit> visits = {
        {&Site, &site, TVisit::Cold},    {&Bare, &bare, TVisit::Cold},
        {&OnePage, &page, TVisit::Cold}, {&Site, &site, TVisit::Warm},
        {&Bare, &bare, TVisit::Warm},    {&OnePage, &page, TVisit::Warm},
        {&Site, &site, TVisit::Offline}, {&Site, &site, TVisit::Silent},
    };
    for (int round = 0; round < Rounds; ++round) {
      // Taking turns in alternating order keeps drift on a busy machine from favouring any.
      for (std::size_t i = 0; i < visits.size(); ++i) {
        const TVisit& visit = visits[round % 2 == 0 ? i : visits.size() - 1 - i];
        if (visit.Kind == TVisit::Cold)
          MeasureCold(Browser, *visit.Contender, Presses, *visit.Figures);
        else
          MeasureWarm(Browser, *visit.Contender,
                      visit.Kind == TVisit::Offline  ? TNetwork::Cut
                      : visit.Kind == TVisit::Silent ? TNetwork::Silent
                                                     : TNetwork::Working,
                      *visit.Figures);
      }
      std::fprintf(stderr, "run %d of %d, round %d of %d done\n", run + 1, Runs, round + 1, Rounds);
    }
    std::printf("  run %d: medians of %d rounds, %d presses each (ours, bare page):\n", run + 1,
                Rounds, Presses);
    const double bareCold = Median(bare.LoadMs), bareWarm = Median(bare.WarmLoadMs);
    const double barePress = Median(bare.PressMs), bareMemory = MemoryOf(bare);
    Part("site: load to data-ready", Median(site.ReadyMs), Median(bare.ReadyMs), "ms");
    Line("site: load, cold", Median(site.LoadMs), bareCold, "ms");
    Line("site: load, warm", Median(site.WarmLoadMs), bareWarm, "ms");
    Line("site: load, warm offline", Median(site.OfflineLoadMs), bareWarm, "ms");
    Line("site: load, warm, silent server", Median(site.SilentLoadMs), bareWarm, "ms");
    Line("site: press to painted frame", Median(site.PressMs), barePress, "ms");
    Line("site: JS heap + Wasm memory", MemoryOf(site), bareMemory, "MiB");
    Part("  of which JS heap", Median(site.HeapMiB), Median(bare.HeapMiB), "MiB");
    Part("  of which Wasm memory", Median(site.ModuleMiB), Median(bare.ModuleMiB), "MiB");
    Part("page: load to data-ready", Median(page.ReadyMs), Median(bare.ReadyMs), "ms");
    Line("page: load, cold", Median(page.LoadMs), bareCold, "ms");
    Line("page: load, warm", Median(page.WarmLoadMs), bareWarm, "ms");
    Line("page: press to painted frame", Median(page.PressMs), barePress, "ms");
    Line("page: JS heap + Wasm memory", MemoryOf(page), bareMemory, "MiB");
    runs.push_back({Median(site.LoadMs) / bareCold, Median(site.WarmLoadMs) / bareWarm,
                    Median(site.OfflineLoadMs) / bareWarm, Median(site.SilentLoadMs) / bareWarm,
                    Median(page.LoadMs) / bareCold, Median(page.WarmLoadMs) / bareWarm,
                    Median(site.PressMs) / barePress, Median(page.PressMs) / barePress,
                    MemoryOf(site) / bareMemory, MemoryOf(page) / bareMemory,
                    Median(site.SilentLoadMs)});
  }
  const auto over = [&](double TRun::*Figure) {
    std::vector<double> values;
    for (const TRun& run : runs) values.push_back(run.*Figure);
    return values;
  };
  const auto summary = [&](const char* What, double TRun::*Figure, double Goal) {
    const std::vector<double> values = over(Figure);
    char goal[16];
    std::snprintf(goal, sizeof goal, "<= %.2f", Goal);
    Summary(What, values, " %6.2f", goal, Median(values) <= Goal);
  };
  std::printf("\n  over %d runs, ours / bare page (site: the site; page: the one-file page):\n",
              Runs);
  summary("site: load, cold", &TRun::SiteCold, 1.25);
  summary("site: load, warm", &TRun::SiteWarm, 1.25);
  summary("site: load, warm offline", &TRun::SiteOffline, 1.25);
  summary("site: load, warm, silent", &TRun::SiteSilent, 1.25);
  summary("page: load, cold", &TRun::PageCold, 1.20);
  summary("page: load, warm", &TRun::PageWarm, 1.20);
  summary("site: press to painted frame", &TRun::SitePress, 1.05);
  summary("page: press to painted frame", &TRun::PagePress, 1.05);
  // The time itself, for a returning visitor behind a network that answers nothing.
  Summary("site: warm, silent, ms", over(&TRun::SiteSilentMs), " %6.1f", "<= 1500 ms",
          Median(over(&TRun::SiteSilentMs)) <= 1500);
  Summary("site: JS heap + Wasm memory", over(&TRun::SiteMemory), " %6.2f", "none", std::nullopt);
  Summary("page: JS heap + Wasm memory", over(&TRun::PageMemory), " %6.2f", "none", std::nullopt);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: %s SITE_FOLDER BARE_PAGE_FOLDER ONE_FILE_PAGE [ROUNDS [PRESSES [RUNS]]]\n"
                 "  the site and the one-file page scripts/build-web makes (build-web/site,\n"
                 "  build-web/rasterline.html) against the bare page beside them\n"
                 "  (build-web/bare-page), all in one headless Chromium\n",
                 argv[0]);
    return 2;
  }
  const std::filesystem::path site = argv[1], bare = argv[2], onePage = argv[3];
  for (const std::filesystem::path& page : {site / "index.html", bare / "index.html", onePage}) {
    if (!std::filesystem::is_regular_file(page)) {
      std::fprintf(stderr, "there is no %s: run scripts/build-web first\n", page.c_str());
      return 2;
    }
  }
  const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 7;
  const int presses = argc > 5 ? std::clamp(std::atoi(argv[5]), 1, 600) : 60;
  const int runs = argc > 6 ? std::max(1, std::atoi(argv[6])) : 3;
  try {
    // A server each, so that the pages are of three origins and share nothing in the browser.
    TStaticServer siteServer(std::filesystem::absolute(site).string());
    TStaticServer bareServer(std::filesystem::absolute(bare).string());
    const std::filesystem::path onePageFolder = std::filesystem::absolute(onePage).parent_path();
    TStaticServer onePageServer(onePageFolder.string());
    TChromium browser;
    std::printf(
        "\nthe site and the one-file page against a bare canvas page, all in headless %s:\n",
        browser.Version().c_str());
    return Compare(browser, {"the site", siteServer.Url("/"), siteServer.Url("/"), &siteServer},
                   {"the one-file page", onePageServer.Url("/" + onePage.filename().string()),
                    FileUrl(onePage)},
                   {"the bare page", bareServer.Url("/"), FileUrl(bare / "index.html")}, rounds,
                   presses, runs);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
