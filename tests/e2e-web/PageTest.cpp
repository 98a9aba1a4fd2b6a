// The page as it is handed out: the one-file page opened from a disk in both browsers, with
// their own rules for a file, not their automation's; what a page says when it cannot start;
// what assistive technology is told; its face in the light and the dark colour scheme; and the
// manifest an app's installer reads. Each case starts its own browser, and its own server
// where it serves the site. The site as a host serves it and a browser keeps it is
// SiteTest.cpp's.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness/Cases.h"
#include "harness/Png.h"
#include "harness/Process.h"
#include "harness/Suite.h"
#include "harness/WaitUntil.h"
#include "harness/browser/Chromium.h"
#include "harness/browser/FileUrl.h"
#include "harness/browser/StaticServer.h"
#include "harness/web/ChromiumDriver.h"
#include "harness/web/FirefoxDriver.h"
#include "tests/e2e-web/PageSupport.h"

namespace {

using PressButton::Left, PressButton::Right;

using namespace std::chrono_literals;
using nlohmann::json;

constexpr const char* CanvasName =
    "Grid of 50 by 50 cells: press one cell, then another, to mark the cells of the straight "
    "line between them";

// Every shared script on a page opened from a file, each on the page loaded anew; and the page
// may read no other file, not even the site's in the folder below it, as a user's browser
// keeps a page opened from a disk from doing.
void ExpectEveryScriptShown(TSession& Session, TPageDriver& Driver) {
  EXPECT_EQ(Driver.Evaluate("location.protocol"), "file:");
  EXPECT_EQ(Driver.Evaluate("fetch('" + FileUrl(Site + "/index.html") +
                            "').then(() => 'read', () => 'refused')"),
            "refused");
  EXPECT_EQ(Driver.Title(), "Form1");
  bool first = true;
  for (const TScript& script : ScriptedCases()) {
    SCOPED_TRACE(script.Name);
    if (!first) Revisit(Driver);
    first = false;
    ExpectScriptShown(Session, script);
  }
}

TEST(OneFilePage, FromADiskInChromiumEverySharedScriptShows) {
  RASTERLINE_SKIP_WHERE_MISSING();
  TChromiumSession c(FileUrl(OnePage));
  ExpectEveryScriptShown(c.Session, *c.Driver);
}

TEST(OneFilePage, FromADiskInFirefoxEverySharedScriptShows) {
  RASTERLINE_SKIP_WHERE_MISSING();
  TFirefoxSession f(FileUrl(OnePage));
  ExpectEveryScriptShown(f.Session, *f.Driver);
}

TEST(SiteFromADisk, ChromiumSaysToOpenTheOneFilePageOrServeTheFolder) {
  RASTERLINE_SKIP_WHERE_MISSING();
  TChromiumDriver driver(FileUrl(Site + "/index.html"), {});
  EXPECT_THROW(driver.Start(), std::runtime_error);
  ExpectSays(driver, FromADisk);
}

TEST(SiteFromADisk, FirefoxSaysToOpenTheOneFilePageOrServeTheFolder) {
  RASTERLINE_SKIP_WHERE_MISSING();
  TFirefoxDriver driver(FileUrl(Site + "/index.html"), {});
  EXPECT_THROW(driver.Start(), std::runtime_error);
  ExpectSays(driver, FromADisk);
}

struct TStartFailure {
  const char* Name;
  // Run in the page before its own scripts.
  const char* BeforePage;
  // Requests for addresses that match fail as if the network had none.
  const char* Blocked;
  // The page's module made one that a browser does not run, as a browser that knows no
  // modules does not.
  bool NoModule;
  const char* Says;
};

void PrintTo(const TStartFailure& Failure, std::ostream* Out) { *Out << Failure.Name; }

class StartFailure : public testing::TestWithParam<TStartFailure> {};

TEST_P(StartFailure, ThePageSaysWhatHappenedAndWhatToDo) {
  RASTERLINE_SKIP_WHERE_MISSING();
  const TStartFailure& failure = GetParam();
  TSiteCopy copy;
  if (failure.NoModule)
    copy.Replace("index.html", "<script type=\"module\"", "<script type=\"text/x-none\"");
  TPreparedPage p(copy.Path);
  if (*failure.BeforePage)
    p.Page.Send("Page.addScriptToEvaluateOnNewDocument", {{"source", failure.BeforePage}});
  if (*failure.Blocked) p.Page.Send("Network.setBlockedURLs", {{"urls", {failure.Blocked}}});
  p.Open();
  ASSERT_TRUE(p.WaitForReady("false")) << p.Browser.Output();
  EXPECT_EQ(p.Evaluate("document.body.innerText.trim()"), failure.Says);
  EXPECT_EQ(p.Evaluate("document.querySelector('canvas')"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Chromium, StartFailure,
    testing::Values(
        TStartFailure{"NoWebAssembly", "delete globalThis.WebAssembly", "", false, NoWebAssembly},
        TStartFailure{"NoWebAssemblyExceptions", "WebAssembly.validate = () => false", "", false,
                      TooOld},
        TStartFailure{"NoModules", "", "", true, TooOld},
        TStartFailure{"TheWebAssemblyBlocked", "", "*rasterline.wasm*", false, NoNetwork},
        TStartFailure{"TheModuleBlocked", "", "*rasterline.mjs*", false, NoNetwork}),
    [](const testing::TestParamInfo<TStartFailure>& p) { return std::string(p.param.Name); });

// With JavaScript off the page says it needs it, in the system's font.
TEST(NoScript, ChromiumSaysThePageNeedsJavaScript) {
  RASTERLINE_SKIP_WHERE_MISSING();
  TPreparedPage p;
  p.Page.Send("Emulation.setScriptExecutionDisabled", {{"value", true}});
  p.Page.Navigate(p.Server.Url("/"));
  EXPECT_EQ(p.Evaluate("document.body.innerText.trim()"),
            "rasterline needs JavaScript: turn it on for this page and reload it.");
  EXPECT_EQ(p.Evaluate("getComputedStyle(document.getElementById('note')).fontFamily"),
            "system-ui, sans-serif");
  EXPECT_EQ(p.Evaluate("document.querySelector('canvas')"), nullptr);
}

// On a slow network the page says it is loading: the WebAssembly is held back until the page
// says so, and then the grid comes and the note goes.
TEST(Loading, WhileTheWebAssemblyIsOnItsWayThePageSaysItIsLoading) {
  RASTERLINE_SKIP_WHERE_MISSING();
  TPreparedPage p;
  p.Page.Send("Fetch.enable", {{"patterns", {{{"urlPattern", "*rasterline.wasm*"}}}}});
  p.Open();
  const json held = p.Page.WaitForEvent("Fetch.requestPaused");
  const auto note = [&] {
    return p.Evaluate(
        "(() => { const note = document.getElementById('note');"
        "  return note && [note.innerText, getComputedStyle(note).visibility,"
        "                  getComputedStyle(note).fontFamily]; })()");
  };
  EXPECT_TRUE(WaitUntil(
      [&] {
        return note() == json({"Loading rasterline\u2026", "visible", "system-ui, sans-serif"});
      },
      10s))
      << note().dump();
  EXPECT_EQ(p.Evaluate("document.querySelector('canvas')"), nullptr);
  p.Page.Send("Fetch.continueRequest", {{"requestId", held.at("requestId")}});
  p.Page.Send("Fetch.disable");
  ASSERT_TRUE(p.WaitForReady("true")) << p.Browser.Output();
  EXPECT_EQ(p.Evaluate("document.getElementById('note')"), nullptr);
}

// What a screen reader finds: the page's language, the form's caption as its title, a
// description, and in its main landmark the canvas as an image named for what it is and how it
// is used; nothing else, the canvas holding no text of its own, since this browser draws.
TEST(ChromiumAccessibility, TheCanvasIsANamedImageInTheMainLandmark) {
  RASTERLINE_SKIP_WHERE_MISSING();
  TChromiumSession c(Site);
  EXPECT_EQ(c.Driver->Evaluate("document.documentElement.lang"), "en");
  EXPECT_EQ(c.Driver->Title(), "Form1");
  EXPECT_EQ(c.Driver->Evaluate("document.querySelector('meta[name=description]').content"),
            "How a straight line is rasterized on a grid of 50 by 50 cells: press one cell, then "
            "another, and the cells of the line between them turn black.");
  EXPECT_EQ(c.Driver->Evaluate("document.querySelector('canvas').textContent"), "");
  c.Driver->Page().Send("Accessibility.enable");
  const json tree = c.Driver->Page().Send("Accessibility.getFullAXTree");
  std::map<std::string, json> nodes;
  std::vector<json> images, texts;
  std::string root;
  for (const json& node : tree.at("nodes")) {
    nodes[node.at("nodeId")] = node;
    const std::string role = node.value("role", json::object()).value("value", "");
    const std::string name = node.value("name", json::object()).value("value", "");
    if (node.value("ignored", false)) continue;
    if (role == "image") images.push_back(node);
    if (role == "StaticText") texts.push_back(node);
    if (role == "RootWebArea") root = name;
  }
  EXPECT_EQ(root, "Form1");
  EXPECT_EQ(texts, std::vector<json>{}) << tree.dump();
  ASSERT_EQ(images.size(), 1u) << tree.dump();
  EXPECT_EQ(images[0].at("name").value("value", ""), CanvasName);
  const json node = c.Driver->Page().Send("DOM.describeNode",
                                          {{"backendNodeId", images[0].at("backendDOMNodeId")}});
  EXPECT_EQ(node.at("node").value("localName", ""), "canvas");
  std::vector<std::string> landmarks;
  for (json at = images[0]; at.contains("parentId");) {
    at = nodes.at(at.at("parentId"));
    const std::string role = at.value("role", json::object()).value("value", "");
    if (!at.value("ignored", false) && role != "generic") landmarks.push_back(role);
  }
  EXPECT_EQ(landmarks, (std::vector<std::string>{"main", "RootWebArea"}));
}

// The page follows the light and the dark colour scheme: in either, its face, the page's and
// the program's on the canvas around the image, is the system's button face of that scheme,
// which an element of the scheme's own finds.
class ColourScheme : public testing::TestWithParam<const char*> {};

TEST_P(ColourScheme, TheFaceIsTheButtonFaceOfTheScheme) {
  RASTERLINE_SKIP_WHERE_MISSING();
  TPreparedPage p;
  p.Page.SetDeviceMetrics(800, 600, 1);
  p.Page.Send("Emulation.setEmulatedMedia",
              {{"features", {{{"name", "prefers-color-scheme"}, {"value", GetParam()}}}}});
  p.Open();
  ASSERT_TRUE(p.WaitForReady("true")) << p.Browser.Output();
  const auto colour = [](const std::string& Css) {
    return "((c) => c.match(/\\d+/g).map(Number).reduce((v, x) => v * 256 + x))(" + Css + ")";
  };
  const json schemes = p.Evaluate(
      "['light', 'dark'].map((scheme) => {"
      "  const probe = document.createElement('span');"
      "  probe.style.colorScheme = scheme;"
      "  probe.style.color = 'ButtonFace';"
      "  document.documentElement.append(probe);"
      "  const face = " +
      colour("getComputedStyle(probe).color") +
      ";"
      "  probe.remove();"
      "  return face; })");
  ASSERT_NE(schemes[0], schemes[1]) << "this browser has one button face for both schemes";
  const std::uint32_t face = schemes[std::string(GetParam()) == "dark" ? 1 : 0];
  EXPECT_EQ(p.Evaluate(colour("getComputedStyle(document.body).backgroundColor")), face);
  const TRgbImage shot = p.Page.Screenshot();
  for (const auto& [x, y] : {std::pair{4, 4}, {600, 300}, {8, 580}})
    EXPECT_EQ(shot.At(x, y), face) << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(Chromium, ColourScheme, testing::Values("light", "dark"),
                         [](const testing::TestParamInfo<const char*>& p) {
                           return std::string(p.param);
                         });

// The face the page shows, as a manifest writes a colour.
std::string PageFace(TPageDriver& Driver) {
  return Driver.Evaluate(R"js((() => {
    const [r, g, b] = getComputedStyle(document.body).backgroundColor.match(/\d+/g).map(Number);
    return '#' + [r, g, b].map((v) => v.toString(16).padStart(2, '0')).join('');
  })())js");
}

// The manifest as Chromium reads it: no errors, nothing that keeps the site from being
// installed, its own id, the page's face for its colours, and icons that are what they say:
// PNGs of 192 and 512 pixels, and a maskable one whose face reaches every edge, for a mask to
// cut from.
TEST(ChromiumManifest, ItHasNoErrorsItsColoursAreTheFaceAndItsIconsAreTheirSizes) {
  RASTERLINE_SKIP_WHERE_MISSING();
  TChromiumSession c(Site);
  ASSERT_TRUE(WaitForTheWorker(*c.Driver));
  const json manifest = c.Driver->Page().Send("Page.getAppManifest");
  EXPECT_EQ(manifest.at("errors"), json::array()) << manifest.dump();
  const json installability = c.Driver->Page().Send("Page.getInstallabilityErrors");
  EXPECT_EQ(installability.at("installabilityErrors"), json::array()) << installability.dump();

  const json data = json::parse(manifest.at("data").get<std::string>());
  EXPECT_EQ(data.value("id", ""), "./");
  const std::string face = PageFace(*c.Driver);
  EXPECT_EQ(face, "#efefef");
  EXPECT_EQ(data.value("theme_color", ""), face);
  EXPECT_EQ(data.value("background_color", ""), face);

  struct TIcon {
    int Size;
    std::string Purpose;
  };
  std::vector<TIcon> icons;
  for (const json& icon : data.at("icons")) {
    if (icon.value("type", "") != "image/png") continue;
    SCOPED_TRACE(icon.dump());
    const TRgbImage png = DecodePng(ReadFile(Site + "/" + icon.at("src").get<std::string>()));
    EXPECT_EQ(std::to_string(png.Width) + "x" + std::to_string(png.Height),
              icon.value("sizes", ""));
    icons.push_back({png.Width, icon.value("purpose", "any")});
    if (icons.back().Purpose != "maskable") continue;
    const auto faceColour = static_cast<std::uint32_t>(std::stoul(face.substr(1), nullptr, 16));
    int offFace = 0;
    for (int i = 0; i < png.Width; ++i)
      for (const auto& [x, y] : {std::pair{i, 0}, {i, png.Height - 1}, {0, i}, {png.Width - 1, i}})
        offFace += png.At(x, y) != faceColour;
    EXPECT_EQ(offFace, 0);
  }
  const auto has = [&](int Size, const std::string& Purpose) {
    return std::any_of(icons.begin(), icons.end(),
                       [&](const TIcon& i) { return i.Size == Size && i.Purpose == Purpose; });
  };
  EXPECT_TRUE(has(192, "any"));
  EXPECT_TRUE(has(512, "any"));
  EXPECT_TRUE(has(512, "maskable"));
}

}  // namespace

// The page has cases of its own only: the shared ones run on the site in WebTest.cpp.
int main(int ArgumentCount, char** Arguments) { return RunSuite(ArgumentCount, Arguments, {}); }
