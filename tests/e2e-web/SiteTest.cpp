// The site as a host serves it and a browser keeps it: a new release on the next visit; a copy
// kept on the device that was damaged, or a download cut short, healed by the next visit online;
// a strict content security policy, and one that forbids WebAssembly; a returning visit while
// the network holds every request unanswered. Each case starts its own browser and server.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "harness/Cases.h"
#include "harness/Process.h"
#include "harness/Suite.h"
#include "harness/WaitUntil.h"
#include "tests/e2e-web/PageSupport.h"

namespace {

using PressButton::Left, PressButton::Right;

using namespace std::chrono_literals;
using nlohmann::json;

// The size of every copy of the program's WebAssembly the site's caches hold.
constexpr const char* KeptProgramSizes = R"js((async () => {
  const sizes = [];
  for (const name of await caches.keys()) {
    const cache = await caches.open(name);
    for (const request of await cache.keys())
      if (new URL(request.url).pathname.endsWith('/rasterline.wasm'))
        sizes.push((await (await cache.match(request)).arrayBuffer()).byteLength);
  }
  return sizes;
})())js";

std::size_t ProgramSize() { return std::filesystem::file_size(Site + "/rasterline.wasm"); }

// No network for the page or for its service worker, which the browser's offline mode for the
// page leaves be: the server the worker reaches drops every request unanswered.
void SetOffline(TChromiumDriver& Driver, bool Offline) {
  Driver.Page().SetOffline(Offline);
  Driver.Server().Serve({.Down = Offline});
}

// The typical line, pressed on a page that shows its empty grid.
void ExpectTypicalLine(TSession& Session) {
  ASSERT_TRUE(ShowsPicture(Session, TCellSet{}, 10s));
  Session.Click(25, 495, Left);
  Session.Click(75, 475, Right);
  EXPECT_TRUE(ShowsPicture(Session, TypicalLine, 10s));
}

// Publishes a new release, "next", whose page says so on its root element.
void PublishTheNextRelease(TSiteCopy& Copy) {
  Copy.Replace("index.html", "<html lang=\"en\">", "<html lang=\"en\" data-release=\"next\">");
  Copy.Publish("next-release");
}

// A visit shows the release published as "next", and it takes the typical line.
void ExpectTheNextReleaseShown(TChromiumSession& c) {
  c.Driver->Page().Navigate(c.Driver->Server().Url("/"));
  const auto shown = [&] {
    return WhenAnswered(*c.Driver,
                        "[document.documentElement.dataset.release ?? '',"
                        " document.documentElement.dataset.ready ?? '']");
  };
  ASSERT_TRUE(WaitUntil(
      [&] {
        return shown() == json({"next", "true"});
      },
      30s))
      << shown() << c.Driver->Log();
  c.Driver->WaitUntilReady();
  ExpectTypicalLine(c.Session);
}

// A release published to the served folder shows on the very next visit, whose service worker
// then takes over and removes the cache of the release before; with the network cut, the
// visit after that starts the new release from the cache, and it works.
TEST(ChromiumRelease, TheNextVisitShowsItAndTheOneAfterThatStartsWithNoNetwork) {
  RASTERLINE_SKIP_WHERE_MISSING();
  TSiteCopy copy;
  TChromiumSession c(copy.Path);
  ASSERT_TRUE(WaitForTheWorker(*c.Driver));
  const json before = c.Driver->Evaluate("caches.keys()");
  ASSERT_EQ(before.size(), 1u) << before.dump();

  PublishTheNextRelease(copy);

  // The page the old worker serves loads itself again once the new one has taken over, and
  // what is asked of it meanwhile may find it gone.
  ASSERT_NO_FATAL_FAILURE(ExpectTheNextReleaseShown(c));
  const auto onlyTheNewCache = [&] {
    const json names = c.Driver->Evaluate("caches.keys()");
    return names.size() == 1 && names[0] != before[0] &&
           names[0].get<std::string>().ends_with("next-release");
  };
  EXPECT_TRUE(WaitUntil(onlyTheNewCache, 10s)) << c.Driver->Evaluate("caches.keys()").dump();
  EXPECT_TRUE(WaitUntil(
      [&] {
        return c.Driver->Evaluate("navigator.serviceWorker.controller?.state") == "activated";
      },
      10s));

  const std::size_t requests = c.Driver->Server().RequestCount();
  SetOffline(*c.Driver, true);
  Revisit(*c.Driver);
  EXPECT_EQ(c.Driver->Evaluate("document.documentElement.dataset.release"), "next");
  ExpectTypicalLine(c.Session);
  EXPECT_EQ(c.Driver->Server().RequestCount(), requests);
}

// A newer release found once the grid has been pressed is the next visit's: its worker takes
// over, but the page the person pressed stays as it is, not loaded again under them.
TEST(ChromiumRelease, OneFoundAfterAPressWaitsForTheNextVisit) {
  RASTERLINE_SKIP_WHERE_MISSING();
  TSiteCopy copy;
  TChromiumSession c(copy.Path);
  ASSERT_TRUE(WaitForTheWorker(*c.Driver));
  PublishTheNextRelease(copy);

  // A slow network: the page's check for a newer release is answered only after the press.
  c.Driver->Server().Serve({.Hold = true});
  Revisit(*c.Driver);
  ASSERT_TRUE(WaitUntil(
      [&] {
        const std::vector<std::string> held = c.Driver->Server().HeldTargets();
        return std::find(held.begin(), held.end(), "/service-worker.js") != held.end();
      },
      10s));
  ExpectTypicalLine(c.Session);
  c.Driver->Evaluate(
      "window.changes = 0; navigator.serviceWorker.addEventListener('controllerchange', "
      "() => ++window.changes); navigation.addEventListener('navigate', "
      "() => { window.navigated = true; }); true");
  c.Driver->Server().Serve({});
  const auto seen = [&] {
    return WhenAnswered(*c.Driver,
                        "[window.changes, window.navigated ?? false,"
                        " document.documentElement.dataset.release ?? '']");
  };
  EXPECT_TRUE(WaitUntil([&] { return seen() == json({1, false, ""}); }, 30s)) << seen();
  EXPECT_TRUE(ShowsPicture(c.Session, TypicalLine, 10s));

  Revisit(*c.Driver);
  EXPECT_EQ(c.Driver->Evaluate("document.documentElement.dataset.release"), "next");
  ExpectTypicalLine(c.Session);
}

// A release whose WebAssembly comes cut short while the worker caches it is not kept: the page
// goes on with the release it has, nothing short is in the cache, and the next visit with the
// whole file on offer shows the new release.
TEST(ChromiumRelease, ADownloadCutShortIsNotKeptAndTheNextVisitGetsTheRelease) {
  RASTERLINE_SKIP_WHERE_MISSING();
  TSiteCopy copy;
  TChromiumSession c(copy.Path);
  ASSERT_TRUE(WaitForTheWorker(*c.Driver));
  PublishTheNextRelease(copy);
  c.Driver->Server().Serve({.CutShort = {"rasterline.wasm"}});

  Revisit(*c.Driver);
  const auto givenUp = [&] {
    return c.Driver->Server().CutTargets().size() >= 2 &&
           c.Driver->Evaluate(
               "navigator.serviceWorker.getRegistration()"
               ".then((r) => !r.installing && !r.waiting)") == true;
  };
  ASSERT_TRUE(WaitUntil(givenUp, 30s)) << json(c.Driver->Server().CutTargets()).dump();
  EXPECT_EQ(c.Driver->Evaluate("document.documentElement.dataset.release ?? ''"), "");
  EXPECT_EQ(c.Driver->Evaluate(KeptProgramSizes), json({ProgramSize()}));
  ExpectTypicalLine(c.Session);

  c.Driver->Server().Serve({});
  ASSERT_NO_FATAL_FAILURE(ExpectTheNextReleaseShown(c));
  EXPECT_EQ(c.Driver->Evaluate(KeptProgramSizes), json({ProgramSize()}));
}

// The program kept on the device damaged after the worker checked it: cut short, or with bytes
// changed in its middle third, as a failing disk leaves a file.
struct TDamage {
  const char* Name;
  const char* Damaged;  // JavaScript: the damaged bytes from the kept ones, `bytes`.
};

void PrintTo(const TDamage& Damage, std::ostream* Out) { *Out << Damage.Name; }

class DamagedCopy : public testing::TestWithParam<TDamage> {};

// With no network the page says what is wrong and what it needs; the next visit online fetches
// the release again and shows the grid, and the one after that works with no network again.
TEST_P(DamagedCopy, OfflineThePageSaysItNeedsTheNetworkOnceAndOnlineItHeals) {
  RASTERLINE_SKIP_WHERE_MISSING();
  TChromiumSession c(Site);
  ASSERT_TRUE(WaitForTheWorker(*c.Driver));
  const json damaged = c.Driver->Evaluate(std::string(R"js((async () => {
    const [name] = await caches.keys();
    const cache = await caches.open(name);
    const request = (await cache.keys())
      .find((r) => new URL(r.url).pathname.endsWith('/rasterline.wasm'));
    const kept = await cache.match(request);
    const bytes = new Uint8Array(await kept.arrayBuffer());
    const damaged = )js") + GetParam().Damaged +
                                          R"js(;
    await cache.put(request, new Response(damaged, { headers: kept.headers }));
    return damaged.length;
  })())js");
  ASSERT_TRUE(damaged.is_number()) << damaged.dump();

  SetOffline(*c.Driver, true);
  ASSERT_EQ(RevisitFor(*c.Driver), "false") << c.Driver->Log();
  ExpectSays(*c.Driver, KeptCopyDamaged);
  EXPECT_EQ(c.Driver->Evaluate(KeptProgramSizes), json({damaged}));

  SetOffline(*c.Driver, false);
  Revisit(*c.Driver);
  ExpectTypicalLine(c.Session);
  EXPECT_EQ(c.Driver->Evaluate(KeptProgramSizes), json({ProgramSize()}));

  SetOffline(*c.Driver, true);
  Revisit(*c.Driver);
  ASSERT_TRUE(ShowsPicture(c.Session, TCellSet{}, 10s));
}

INSTANTIATE_TEST_SUITE_P(Chromium, DamagedCopy,
                         testing::Values(TDamage{"CutShort", "bytes.slice(0, bytes.length >> 1)"},
                                         TDamage{"Garbled",
                                                 "bytes.map((b, i) => 3 * i >= bytes.length && "
                                                 "3 * i < 2 * bytes.length ? b ^ 0x5a : b)"}),
                         [](const testing::TestParamInfo<TDamage>& p) {
                           return std::string(p.param.Name);
                         });

// What a careful host sets, and the same without the one source WebAssembly needs.
constexpr const char* StrictPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'";
constexpr const char* NoWebAssemblyPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'";

// The page served from now on under Policy, visited again; gives data-ready. The site a first
// visit kept is forgotten, so that the visit is the server's, under the policy.
template <typename TBrowserSessionType>
std::string RevisitUnder(TBrowserSessionType& Browser, const std::string& Policy) {
  TPageDriver& driver = *Browser.Driver;
  if (driver.Evaluate("'serviceWorker' in navigator") == true &&
      driver.Evaluate("document.getElementById('program') === null") == true) {
    EXPECT_TRUE(WaitForTheWorker(driver));
    driver.Evaluate(R"js((async () => {
      for (const registration of await navigator.serviceWorker.getRegistrations())
        await registration.unregister();
      for (const name of await caches.keys()) await caches.delete(name);
    })())js");
  }
  const std::size_t before = driver.Server().RequestCount();
  driver.Server().Serve({.Policy = Policy});
  const std::string ready = RevisitFor(driver);
  EXPECT_GT(driver.Server().RequestCount(), before) << "the visit was not the server's";
  EXPECT_EQ(driver.Evaluate("fetch('./').then((r) => r.headers.get('Content-Security-Policy'))"),
            Policy);
  return ready;
}

// The site under the strict policy shows its grid and takes presses; the one-file page too,
// under the policy the build wrote for it. Under a policy without 'wasm-unsafe-eval' the site
// says so.
template <typename TBrowserSessionType>
void ExpectStrictHosting() {
  {
    SCOPED_TRACE("the site");
    TBrowserSessionType browser(Site);
    ASSERT_EQ(RevisitUnder(browser, StrictPolicy), "true") << browser.Driver->Log();
    browser.Driver->WaitUntilReady();
    ExpectTypicalLine(browser.Session);
  }
  {
    SCOPED_TRACE("the one-file page");
    TScratchFolder folder("one-file-page");
    std::filesystem::copy_file(OnePage, folder.Path() + "/index.html");
    std::string policy =
        ReadFile(std::filesystem::path(OnePage).parent_path() / "rasterline-policy.txt");
    policy.erase(policy.find_last_not_of('\n') + 1);
    TBrowserSessionType browser(folder.Path());
    ASSERT_EQ(RevisitUnder(browser, policy), "true") << browser.Driver->Log();
    browser.Driver->WaitUntilReady();
    ExpectTypicalLine(browser.Session);
  }
  {
    SCOPED_TRACE("the site, no WebAssembly allowed");
    TBrowserSessionType browser(Site);
    ASSERT_EQ(RevisitUnder(browser, NoWebAssemblyPolicy), "false");
    ExpectSays(*browser.Driver, WebAssemblyForbidden);
  }
}

TEST(StrictHosting, ChromiumShowsTheGridUnderTheStrictPolicyAndSaysWhenWebAssemblyIsForbidden) {
  RASTERLINE_SKIP_WHERE_MISSING();
  ExpectStrictHosting<TChromiumSession>();
}

TEST(StrictHosting, FirefoxShowsTheGridUnderTheStrictPolicyAndSaysWhenWebAssemblyIsForbidden) {
  RASTERLINE_SKIP_WHERE_MISSING();
  ExpectStrictHosting<TFirefoxSession>();
}

// A returning visit while the network accepts every connection and answers none, as a captive
// portal or a dead link does: the kept release shows its grid and takes presses while its
// check for a newer release is still held unanswered.
template <typename TBrowserSessionType>
void ExpectStartWithTheNetworkSilent(TBrowserSessionType& Browser) {
  TPageDriver& driver = *Browser.Driver;
  ASSERT_TRUE(WaitForTheWorker(driver));
  const std::size_t answered = driver.Server().RequestCount();
  driver.Server().Serve({.Hold = true});
  Revisit(driver);
  ExpectTypicalLine(Browser.Session);
  EXPECT_TRUE(WaitUntil(
      [&] {
        const std::vector<std::string> held = driver.Server().HeldTargets();
        return std::find(held.begin(), held.end(), "/service-worker.js") != held.end();
      },
      10s))
      << json(driver.Server().HeldTargets()).dump();
  EXPECT_EQ(driver.Evaluate("document.documentElement.dataset.ready"), "true");
  EXPECT_EQ(driver.Server().RequestCount(), answered);
}

TEST(SilentNetwork, ChromiumStartsTheKeptReleaseFromItsCacheWithoutTheWorker) {
  RASTERLINE_SKIP_WHERE_MISSING();
  TChromiumSession c(Site);
  ASSERT_TRUE(WaitForTheWorker(*c.Driver));
  // The worker stopped, as the browser stops an idle one long before a person returns.
  c.Driver->Page().Send("ServiceWorker.enable");
  c.Driver->Page().Send("ServiceWorker.stopAllWorkers");
  ExpectStartWithTheNetworkSilent(c);
  EXPECT_EQ(
      c.Driver->Evaluate("performance.getEntriesByType('navigation')[0].workerMatchedSourceType"),
      "cache");
}

TEST(SilentNetwork, FirefoxStartsTheKeptRelease) {
  RASTERLINE_SKIP_WHERE_MISSING();
  TFirefoxSession f(Site);
  ExpectStartWithTheNetworkSilent(f);
}

}  // namespace
