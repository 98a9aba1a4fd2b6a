#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness/browser/BrowserError.h"
#include "harness/browser/Chromium.h"
#include "harness/browser/StaticServer.h"
#include "harness/browser/TestPage.h"
#include "harness/browser/Until.h"

using nlohmann::json;

namespace {

// The events of one type, in order.
std::vector<json> OfType(const json& Events, const std::string& Type) {
  std::vector<json> out;
  for (const auto& event : Events)
    if (event["type"] == Type) out.push_back(event);
  return out;
}

// A browser and the test page served to it, at Ratio device pixels to a CSS pixel.
struct TChromiumPage {
  TStaticServer Server{TestDataFolder()};
  TChromium Browser;
  TCdpSession Page = Browser.NewPage();

  explicit TChromiumPage(double Ratio = 1) {
    Page.SetDeviceMetrics(PageWidth, PageHeight, Ratio);
    Page.Navigate(Server.Url("/index.html"));
  }
};

}  // namespace

TEST(Chromium, PressDragAndReleaseArriveAsTrustedPointerEventsThatKeepTheCapture) {
  RASTERLINE_REQUIRE_BROWSER(TChromium::Executable(), "chromium");
  TChromiumPage p;
  p.Page.MousePress(30.5, 40.25);
  p.Page.MouseMove(120, 60);
  // Past the canvas's right and bottom edges: only the capture keeps these the canvas's.
  p.Page.MouseMove(230, 150);
  p.Page.MouseRelease(230, 150);
  const json events = p.Page.Evaluate("waitForEvents(1, 'pointerup')");

  const auto downs = OfType(events, "pointerdown"), moves = OfType(events, "pointermove"),
             ups = OfType(events, "pointerup");
  ASSERT_EQ(downs.size(), 1u) << events.dump();
  ASSERT_EQ(ups.size(), 1u) << events.dump();
  ASSERT_FALSE(moves.empty()) << events.dump();
  // Pointer events keep the fraction of a CSS pixel; mouse events do not.
  EXPECT_EQ(downs[0]["x"], 30.5);
  EXPECT_EQ(downs[0]["y"], 40.25);
  EXPECT_EQ(downs[0]["button"], 0);
  EXPECT_EQ(downs[0]["buttons"], 1);
  EXPECT_EQ(downs[0]["pointerType"], "mouse");
  EXPECT_EQ(moves.back()["x"], 230);
  EXPECT_EQ(moves.back()["y"], 150);
  EXPECT_EQ(moves.back()["buttons"], 1);
  EXPECT_EQ(ups[0]["x"], 230);
  EXPECT_EQ(ups[0]["button"], 0);
  EXPECT_EQ(ups[0]["buttons"], 0);
  EXPECT_EQ(OfType(events, "mousedown").at(0)["detail"], 1);
  for (const auto& event : events) EXPECT_TRUE(event["trusted"].get<bool>()) << event.dump();
  // The capture is taken on the press and given up only with the release.
  ASSERT_EQ(OfType(events, "gotpointercapture").size(), 1u) << events.dump();
  for (std::size_t i = 1; i < events.size(); ++i) {
    if (events[i]["type"] == "lostpointercapture") {
      EXPECT_EQ(events[i - 1]["type"], "pointerup") << events.dump();
    }
  }
  EXPECT_EQ(p.Page.HeldButtons(), 0u);
}

TEST(Chromium, ButtonsModifiersAndClickCountsReachThePage) {
  RASTERLINE_REQUIRE_BROWSER(TChromium::Executable(), "chromium");
  TChromiumPage p;
  p.Page.Click(60, 20, TBrowserButton::Right, ModifierShift);
  p.Page.Click(160, 70, TBrowserButton::Middle, ModifierControl | ModifierAlt);
  p.Page.Click(10, 10, TBrowserButton::Left, 0, 1);
  p.Page.Click(10, 10, TBrowserButton::Left, 0, 2);
  const json events = p.Page.Evaluate("waitForEvents(1, 'dblclick')");

  const auto downs = OfType(events, "pointerdown");
  ASSERT_EQ(downs.size(), 4u) << events.dump();
  EXPECT_EQ(downs[0]["button"], 2);
  EXPECT_EQ(downs[0]["buttons"], 2);
  EXPECT_TRUE(downs[0]["shift"].get<bool>());
  EXPECT_FALSE(downs[0]["ctrl"].get<bool>());
  EXPECT_EQ(downs[1]["button"], 1);
  EXPECT_EQ(downs[1]["buttons"], 4);
  EXPECT_TRUE(downs[1]["ctrl"].get<bool>());
  EXPECT_TRUE(downs[1]["alt"].get<bool>());
  EXPECT_FALSE(downs[1]["shift"].get<bool>());
  const auto mouseDowns = OfType(events, "mousedown");
  ASSERT_EQ(mouseDowns.size(), 4u) << events.dump();
  EXPECT_EQ(mouseDowns[2]["detail"], 1);
  EXPECT_EQ(mouseDowns[3]["detail"], 2);
  EXPECT_EQ(mouseDowns[3]["x"], 10);
}

TEST(Chromium, TouchTapArrivesAsATouchPointer) {
  RASTERLINE_REQUIRE_BROWSER(TChromium::Executable(), "chromium");
  TChromiumPage p;
  p.Page.Tap(75, 35);
  const json events = p.Page.Evaluate("waitForEvents(1, 'pointerup')");
  const auto downs = OfType(events, "pointerdown"), ups = OfType(events, "pointerup");
  ASSERT_EQ(downs.size(), 1u) << events.dump();
  ASSERT_EQ(ups.size(), 1u) << events.dump();
  EXPECT_EQ(downs[0]["pointerType"], "touch");
  EXPECT_EQ(downs[0]["x"], 75);
  EXPECT_EQ(downs[0]["y"], 35);
  EXPECT_EQ(downs[0]["buttons"], 1);
  EXPECT_TRUE(downs[0]["trusted"].get<bool>());
  EXPECT_EQ(ups[0]["pointerType"], "touch");
  EXPECT_EQ(ups[0]["buttons"], 0);
}

class ChromiumScreenshot : public testing::TestWithParam<int> {};

TEST_P(ChromiumScreenshot, ShowsEveryDevicePixelOfThePage) {
  RASTERLINE_REQUIRE_BROWSER(TChromium::Executable(), "chromium");
  const int ratio = GetParam();
  TStaticServer server(TestDataFolder());
  TChromium browser;
  TCdpSession page = browser.NewPage();
  const json plainWidth = page.Evaluate("innerWidth");
  page.SetDeviceMetrics(PageWidth, PageHeight, ratio);
  page.Navigate(server.Url("/index.html"));
  EXPECT_EQ(page.Evaluate("devicePixelRatio"), ratio);
  EXPECT_EQ(page.Evaluate("[innerWidth, innerHeight]"), json({PageWidth, PageHeight}));
  const TRgbImage shown = page.Screenshot();
  EXPECT_EQ(PictureDifference(shown, ratio), "");
  page.ClearDeviceMetrics();
  // The page is resized with a later frame; it is waited for, as long as a command may take.
  EXPECT_EQ(page.Evaluate(Until("innerWidth === " + plainWidth.dump() + " && innerWidth")),
            plainWidth);
}

INSTANTIATE_TEST_SUITE_P(Ratio, ChromiumScreenshot, testing::Values(1, 2));

TEST(Chromium, KeepsEventsThatArriveWhileACommandWaitsForItsAnswer) {
  RASTERLINE_REQUIRE_BROWSER(TChromium::Executable(), "chromium");
  TChromiumPage p;
  p.Page.Send("Runtime.enable");
  // The console event is sent before the answer, so it has been read, and must have been
  // kept, by the time Evaluate returns: no time is left for it to come later.
  EXPECT_EQ(p.Page.Evaluate("console.log('kept'); 7"), 7);
  const json logged = p.Page.WaitForEvent(
      "Runtime.consoleAPICalled",
      [](const json& Params) { return Params["args"][0].value("value", "") == "kept"; },
      std::chrono::milliseconds(0));
  EXPECT_EQ(logged["type"], "log");
  EXPECT_THROW(p.Page.WaitForEvent("Runtime.consoleAPICalled", {}, std::chrono::milliseconds(0)),
               TTimeoutError);
}

TEST(Chromium, EvaluateAwaitsPromisesAndReportsErrors) {
  RASTERLINE_REQUIRE_BROWSER(TChromium::Executable(), "chromium");
  TChromium browser;
  TCdpSession page = browser.NewPage();
  EXPECT_EQ(page.Evaluate("new Promise(r => setTimeout(() => r({a: [1, 'two', null]}), 20))"),
            json::parse(R"({"a": [1, "two", null]})"));
  EXPECT_EQ(page.Evaluate("undefined"), nullptr);
  EXPECT_EQ(page.Evaluate("-0"), "-0");
  try {
    page.Evaluate("Promise.reject(new Error('refused on purpose'))");
    ADD_FAILURE() << "no error";
  } catch (const TBrowserError& error) {
    EXPECT_NE(std::string(error.what()).find("refused on purpose"), std::string::npos)
        << error.what();
  }
  try {
    page.Send("Rasterline.noSuchMethod");
    ADD_FAILURE() << "no error";
  } catch (const TProtocolError& error) {
    EXPECT_EQ(error.Code(), "-32601") << error.what();
  }
}

TEST(Chromium, OfflineEmulationKeepsRequestsFromTheServer) {
  RASTERLINE_REQUIRE_BROWSER(TChromium::Executable(), "chromium");
  TChromiumPage p;
  // The browser asks for other things by itself (an icon), so only this file's requests count.
  const auto served = [&] {
    const auto targets = p.Server.RequestTargets();
    return std::count(targets.begin(), targets.end(), "/page.mjs?again");
  };
  const std::string fetch = "fetch('/page.mjs?again').then(r => r.status, () => 'failed')";
  p.Page.SetOffline(true);
  EXPECT_EQ(p.Page.Evaluate(fetch), "failed");
  EXPECT_EQ(served(), 0);
  p.Page.SetOffline(false);
  EXPECT_EQ(p.Page.Evaluate(fetch), 200);
  EXPECT_EQ(served(), 1);
  // With the server gone, a reload has nothing to load.
  p.Server.Stop();
  EXPECT_THROW(p.Page.Navigate(p.Server.Url("/index.html")), TBrowserError);
}

TEST(Chromium, ServiceWorkerServesReloadsOfflineAndWithTheServerStopped) {
  RASTERLINE_REQUIRE_BROWSER(TChromium::Executable(), "chromium");
  TStaticServer server(TestDataFolder());
  TChromium browser;
  TCdpSession page = browser.NewPage();
  page.Navigate(server.Url("/offline.html"));
  ASSERT_EQ(page.Evaluate("controlled"), "controlled");
  const auto pageRequests = [&] {
    const auto targets = server.RequestTargets();
    return std::count(targets.begin(), targets.end(), "/offline.html");
  };
  const auto served = pageRequests();

  page.SetOffline(true);
  page.Reload();
  EXPECT_EQ(page.Evaluate("document.title"), "Offline test page");
  EXPECT_EQ(pageRequests(), served);
  page.SetOffline(false);

  server.Stop();
  page.Reload();
  EXPECT_EQ(page.Evaluate("document.title"), "Offline test page");
  EXPECT_EQ(page.Evaluate("controlled"), "controlled");
}
