#pragma once

// What the cases of the page as it is handed out share: the built site and one-file page, the
// sentences the page says, a browser session on either, copies of the site that a case changes
// as a release or a fault would, and a Chromium with a page prepared before the site loads.

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "harness/Process.h"
#include "harness/Session.h"
#include "harness/browser/CdpSession.h"
#include "harness/browser/Chromium.h"
#include "harness/browser/StaticServer.h"
#include "harness/web/ChromiumDriver.h"
#include "harness/web/FirefoxDriver.h"

extern const std::string Site, OnePage;

// What the page says when it cannot start.
inline constexpr const char* FromADisk =
    "rasterline cannot load its program from a folder on a disk: open rasterline.html instead, "
    "or serve the folder from a web server.";
inline constexpr const char* NoWebAssembly =
    "This browser does not run WebAssembly, which rasterline needs: turn it on, or use another "
    "browser.";
inline constexpr const char* TooOld =
    "This browser is too old for rasterline: use Chromium 95, Firefox 100, Safari 15.2 or a later "
    "one.";
inline constexpr const char* NoNetwork =
    "rasterline could not load its program: check the network connection and reload the page.";
inline constexpr const char* WebAssemblyForbidden =
    "The host of this page forbids WebAssembly, which rasterline needs: its content security "
    "policy must allow 'wasm-unsafe-eval'.";
inline constexpr const char* KeptCopyDamaged =
    "The copy of rasterline kept on this device is damaged: reload the page once with a network "
    "connection to fetch it again.";

std::string ReadFile(const std::string& Path);
void WriteFile(const std::string& Path, const std::string& Text);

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
nlohmann::json WhenAnswered(TPageDriver& Driver, const std::string& Expression);
// Loads the page again, as a new visit would, and waits for it to show its window or to say it
// cannot; gives data-ready, "true" or "false". The old page's mark goes first, so that the wait
// cannot end on it.
std::string RevisitFor(TPageDriver& Driver);
// The same, and waits for the window to be ready for input; throws with what the page says
// where it does not show it.
void Revisit(TPageDriver& Driver);
// The page said Sentence, in the system's font, and nothing else: the module's own words about
// what went wrong are for the console.
void ExpectSays(TPageDriver& Driver, const std::string& Sentence);
// The site's service worker, once it has taken charge of the page.
bool WaitForTheWorker(TPageDriver& Driver);

// The served site in a Chromium of its own, the page prepared before it loads, which the
// drivers, loading it at once, leave no room for.
struct TPreparedPage {
  explicit TPreparedPage(const std::string& Folder = Site, const TServing& Serving = {});
  // Navigates, without waiting for the load, which a request held back holds back too.
  void Open();
  nlohmann::json Evaluate(const std::string& Expression) { return Page.Evaluate(Expression); }
  bool WaitForReady(const std::string& State);

  TChromium Browser;
  TStaticServer Server;
  TCdpSession Page;
};

// A copy of the site to serve in place of it, whose files a case changes.
struct TSiteCopy {
  TSiteCopy();
  // Replaces the first text in File that Pattern matches; throws where none does.
  void Replace(const std::string& File, const std::string& Pattern, const std::string& Replacement);
  // The address the page asks for File at, "rasterline.wasm?<version>" for one.
  std::string Address(const std::string& File) const;
  // Makes the files as they are now a release named Release, as the build would: the service
  // worker's list gets each file's size and digest, and the release's name.
  void Publish(const std::string& Release);

  TScratchFolder Folder;
  std::string Path;
};
