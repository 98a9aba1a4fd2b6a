// The page as it is handed out: the one-file page opened from a disk in both browsers, with
// their own rules for a file, not their automation's; what a page says when it cannot start;
// the site fresh after a release and still there with no network after that; what assistive
// technology is told; and the manifest an app's installer reads. Each case starts its own
// browser, and its own server where it serves the site.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <regex>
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

namespace {

using PressButton::Left, PressButton::Right;

using namespace std::chrono_literals;
using nlohmann::json;

const std::string Site = std::filesystem::absolute(RASTERLINE_WEB_SITE).string();
const std::string OnePage = std::filesystem::absolute(RASTERLINE_WEB_PAGE).string();

// What the page says when it cannot start.
constexpr const char* FromADisk =
    "rasterline cannot load its program from a folder on a disk: open rasterline.html instead, "
    "or serve the folder from a web server.";
constexpr const char* NoWebAssembly =
    "This browser does not run WebAssembly, which rasterline needs: turn it on, or use another "
    "browser.";
constexpr const char* TooOld =
    "This browser is too old for rasterline: use Chromium 95, Firefox 100, Safari 15.2 or a later "
    "one.";
constexpr const char* NoNetwork =
    "rasterline could not load its program: check the network connection and reload the page.";

constexpr const char* CanvasName =
    "Grid of 50 by 50 cells: press one cell, then another, to mark the cells of the straight "
    "line between them";

std::string ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + Path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& Path, const std::string& Text) {
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  out << Text;
  if (!out.flush()) throw std::runtime_error("cannot write " + Path);
}

template <typename TPageDriverType>
struct TBrowserSession {
  explicit TBrowserSession(const std::string& Page, typename TPageDriverType::TOptions Options = {})
      : Driver(new TPageDriverType(Page, Options)), Session(std::unique_ptr<TDriver>(Driver)) {}
  TPageDriverType* Driver;
  TSession Session;
};
using TChromiumSession = TBrowserSession<TChromiumDriver>;
using TFirefoxSession = TBrowserSession<TFirefoxDriver>;

// What Expression gives once the page answers: a page that is being replaced may not.
json WhenAnswered(TPageDriver& Driver, const std::string& Expression) {
  try {
    return Driver.Evaluate(Expression);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Loads the page again, as a new visit would, and waits for it to show its window. The old
// page's mark of being ready goes first, so that the wait cannot end on it, and the reload
// waits for the answer to be on its way.
void Revisit(TPageDriver& Driver) {
  Driver.Evaluate(
      "delete document.documentElement.dataset.ready; setTimeout(() => location.reload())");
  WaitUntil(
      [&] {
        const json ready = WhenAnswered(Driver, "document.documentElement.dataset.ready ?? ''");
        return ready == "true" || ready == "false";
      },
      30s);
  Driver.WaitUntilReady();
}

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

// The page said Sentence, in the system's font, and nothing else: the module's own words about
// what went wrong are for the console.
void ExpectSays(TPageDriver& Driver, const std::string& Sentence) {
  EXPECT_EQ(Driver.Evaluate("document.documentElement.dataset.ready"), "false");
  EXPECT_EQ(Driver.Evaluate("document.body.innerText.trim()"), Sentence);
  EXPECT_EQ(Driver.Evaluate("[...document.body.children].map((e) => e.localName)"), json({"p"}));
  EXPECT_EQ(Driver.Evaluate("getComputedStyle(document.body.firstElementChild).fontFamily"),
            "system-ui, sans-serif");
  EXPECT_EQ(Driver.Evaluate("getComputedStyle(document.body.firstElementChild).visibility"),
            "visible");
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

// The served site in a Chromium of its own, the page prepared before it loads, which the
// drivers, loading it at once, leave no room for.
struct TPreparedPage {
  explicit TPreparedPage(const std::string& Folder = Site)
      : Server(Folder), Page(Browser.NewPage()) {
    Page.Send("Runtime.enable");
    Page.Send("Network.enable");
  }
  // Navigates, without waiting for the load, which a request held back holds back too.
  void Open() { Page.Send("Page.navigate", {{"url", Server.Url("/")}}); }
  json Evaluate(const std::string& Expression) { return Page.Evaluate(Expression); }
  bool WaitForReady(const std::string& State) {
    return WaitUntil(
        [&] {
          try {
            return Evaluate("document.documentElement.dataset.ready ?? ''") == State;
          } catch (const std::exception&) {
            return false;  // The document is still being replaced.
          }
        },
        30s);
  }

  TChromium Browser;
  TStaticServer Server;
  TCdpSession Page;
};

// A copy of the site to serve in place of it, whose files a case changes.
struct TSiteCopy {
  TSiteCopy() : Folder("rasterline-site"), Path(Folder.Path() + "/site") {
    std::filesystem::copy(Site, Path, std::filesystem::copy_options::recursive);
  }
  // Replaces the first text in File that Pattern matches; throws where none does.
  void Replace(const std::string& File, const std::string& Pattern,
               const std::string& Replacement) {
    const std::string text = ReadFile(Path + "/" + File);
    const std::regex pattern(Pattern);
    if (!std::regex_search(text, pattern)) throw std::runtime_error(File + " has no " + Pattern);
    WriteFile(Path + "/" + File, std::regex_replace(text, pattern, Replacement,
                                                    std::regex_constants::format_first_only));
  }
  TScratchFolder Folder;
  std::string Path;
};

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
    copy.Replace("index.html", "<script type=\"module\">", "<script type=\"text/x-none\">");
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
        TStartFailure{"TheWebAssemblyBlocked", "", "*rasterline.wasm", false, NoNetwork}),
    [](const testing::TestParamInfo<TStartFailure>& p) { return std::string(p.param.Name); });

// On a slow network the page says it is loading: the WebAssembly is held back until the page
// says so, and then the grid comes and the note goes.
TEST(Loading, WhileTheWebAssemblyIsOnItsWayThePageSaysItIsLoading) {
  RASTERLINE_SKIP_WHERE_MISSING();
  TPreparedPage p;
  p.Page.Send("Fetch.enable", {{"patterns", {{{"urlPattern", "*rasterline.wasm"}}}}});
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

// The site's service worker, once it has taken charge of the page.
bool WaitForTheWorker(TPageDriver& Driver) {
  return Driver.Evaluate(R"js(navigator.serviceWorker.ready.then(() => new Promise((resolve) => {
    const check = () => navigator.serviceWorker.controller ? resolve(true) : setTimeout(check, 5);
    check();
  })))js") == true;
}

// A browser that cannot suspend WebAssembly, as Safari cannot, has main leave by a throw from
// the page's import: the program stays alive all the same, and every shared script shows.
TEST(WithoutSuspending, ChromiumShowsEverySharedScript) {
  RASTERLINE_SKIP_WHERE_MISSING();
  TSiteCopy copy;
  copy.Replace("index.html", R"(typeof globalThis\.WebAssembly\?\.Suspending === 'function')",
               "false");
  TChromiumSession c(copy.Path);
  EXPECT_EQ(c.Driver->Evaluate("typeof WebAssembly.Suspending"), "function")
      << "this Chromium cannot suspend WebAssembly: the case shows nothing new";
  bool first = true;
  for (const TScript& script : ScriptedCases()) {
    SCOPED_TRACE(script.Name);
    if (!first) Revisit(*c.Driver);
    first = false;
    ExpectScriptShown(c.Session, script);
  }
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

  // The next release: another page, and so another digest in the worker's cache name.
  copy.Replace("index.html", "<html lang=\"en\">", "<html lang=\"en\" data-release=\"next\">");
  copy.Replace("service-worker.js", "'[0-9a-f]{16}'", "'next-release'");

  // The page the old worker serves loads itself again once the new one has taken over, and
  // what is asked of it meanwhile may find it gone.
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
  c.Session.Click(25, 495, Left);
  c.Session.Click(75, 475, Right);
  EXPECT_TRUE(ShowsPicture(c.Session, TypicalLine, 10s));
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
  c.Driver->Page().SetOffline(true);
  Revisit(*c.Driver);
  EXPECT_EQ(c.Driver->Evaluate("document.documentElement.dataset.release"), "next");
  ASSERT_TRUE(ShowsPicture(c.Session, TCellSet{}, 10s));
  c.Session.Click(25, 495, Left);
  c.Session.Click(75, 475, Right);
  EXPECT_TRUE(ShowsPicture(c.Session, TypicalLine, 10s));
  EXPECT_EQ(c.Driver->Server().RequestCount(), requests);
}

// What a screen reader finds: the page's language, the form's caption as its title, and the
// canvas as an image named for what it is and how it is used, with words for a browser that
// cannot show it.
TEST(ChromiumAccessibility, TheCanvasIsANamedImageOnAPageWithALanguage) {
  RASTERLINE_SKIP_WHERE_MISSING();
  TChromiumSession c(Site);
  EXPECT_EQ(c.Driver->Evaluate("document.documentElement.lang"), "en");
  EXPECT_EQ(c.Driver->Title(), "Form1");
  EXPECT_EQ(c.Driver->Evaluate("document.querySelector('canvas').textContent"),
            "rasterline needs a browser that can draw on a canvas.");
  c.Driver->Page().Send("Accessibility.enable");
  const json tree = c.Driver->Page().Send("Accessibility.getFullAXTree");
  std::vector<json> images;
  std::string root;
  for (const json& node : tree.at("nodes")) {
    const std::string role = node.value("role", json::object()).value("value", "");
    const std::string name = node.value("name", json::object()).value("value", "");
    if (role == "image" && !node.value("ignored", false)) images.push_back(node);
    if (role == "RootWebArea") root = name;
  }
  EXPECT_EQ(root, "Form1");
  ASSERT_EQ(images.size(), 1u) << tree.dump();
  EXPECT_EQ(images[0].at("name").value("value", ""), CanvasName);
  const json node = c.Driver->Page().Send("DOM.describeNode",
                                          {{"backendNodeId", images[0].at("backendDOMNodeId")}});
  EXPECT_EQ(node.at("node").value("localName", ""), "canvas");
}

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
