#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/browser/BrowserError.h"
#include "harness/browser/Firefox.h"
#include "harness/browser/StaticServer.h"
#include "harness/browser/TestPage.h"

using nlohmann::json;

TEST(Firefox, PressArrivesAsTrustedPointerEvents) {
  RASTERLINE_REQUIRE_BROWSER(TFirefox::Executable(), "firefox-esr");
  TStaticServer server(TestDataFolder());
  TFirefox browser;
  TBidiContext tab = browser.FirstTab();
  tab.SetViewport(PageWidth, PageHeight, 1);
  tab.Navigate(server.Url("/index.html"));
  tab.Click(30, 40, TBrowserButton::Left, ModifierShift);
  const json events = tab.Evaluate("waitForEvents(1, 'pointerup')");

  std::vector<json> downs, ups;
  for (const auto& event : events) {
    if (event["type"] == "pointerdown") downs.push_back(event);
    if (event["type"] == "pointerup") ups.push_back(event);
  }
  ASSERT_EQ(downs.size(), 1u) << events.dump();
  ASSERT_EQ(ups.size(), 1u) << events.dump();
  EXPECT_EQ(downs[0]["x"], 30);
  EXPECT_EQ(downs[0]["y"], 40);
  EXPECT_EQ(downs[0]["button"], 0);
  EXPECT_EQ(downs[0]["buttons"], 1);
  EXPECT_EQ(downs[0]["pointerType"], "mouse");
  EXPECT_TRUE(downs[0]["shift"].get<bool>());
  EXPECT_TRUE(downs[0]["trusted"].get<bool>());
  EXPECT_EQ(ups[0]["buttons"], 0);
  EXPECT_TRUE(ups[0]["trusted"].get<bool>());

  // A reload brings a new document, with nothing recorded yet, and its load event.
  browser.Connection().Subscribe({"browsingContext.load"});
  tab.Reload();
  EXPECT_EQ(tab.Evaluate("recordedEvents().length"), 0);
  const json loaded = browser.Connection().WaitForEvent(
      "browsingContext.load", [&](const json& Params) { return Params["context"] == tab.Id(); },
      std::chrono::seconds(10));
  EXPECT_EQ(loaded["url"], server.Url("/index.html"));

  // An answer far larger than one frame's short lengths, and a page error.
  EXPECT_EQ(tab.Evaluate("'x'.repeat(300000)"), std::string(300000, 'x'));
  EXPECT_THROW(tab.Evaluate("Promise.reject(new Error('refused on purpose'))"), TBrowserError);
}

TEST(Firefox, ScreenshotAtRatioTwoShowsEveryDevicePixelOfThePage) {
  RASTERLINE_REQUIRE_BROWSER(TFirefox::Executable(), "firefox-esr");
  TStaticServer server(TestDataFolder());
  TFirefox browser;
  TBidiContext tab = browser.FirstTab();
  tab.SetViewport(PageWidth, PageHeight, 2);
  tab.Navigate(server.Url("/index.html"));
  EXPECT_EQ(tab.Evaluate("devicePixelRatio"), 2);
  EXPECT_EQ(PictureDifference(tab.Screenshot(), 2), "");
}
