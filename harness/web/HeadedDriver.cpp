#include "harness/web/HeadedDriver.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "harness/GridPicture.h"
#include "harness/Picture.h"
#include "harness/browser/BidiContext.h"
#include "harness/browser/BrowserError.h"
#include "harness/browser/CdpSession.h"
#include "harness/browser/Chromium.h"
#include "harness/browser/Firefox.h"
#include "harness/web/Probes.h"

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// The screen, and the browser's window on it: large enough that at 300 % the viewport still
// holds the form's designed 535 x 559 CSS pixels below the browser's toolbars, so that every
// zoom step shows the form at its zoom.
constexpr int ScreenWidth = 1760, ScreenHeight = 1900;
constexpr int WindowWidth = 1720, WindowHeight = 1880;

// Chromium's zoom steps, its own factors as they stand.
constexpr double ChromiumZoomRatios[] = {0.25, 1.0 / 3, 0.5,  2.0 / 3, 0.75, 0.8, 0.9, 1, 1.1,
                                         1.25, 1.5,     1.75, 2,       2.5,  3,   4,   5};

// The ratio of one of the browser's zoom steps that a page's device pixel ratio, which Chromium
// keeps in a float, stands for; none where it stands for none. Firefox counts a CSS pixel as 60
// units and a device pixel as a whole number of them, so that its ratios are 60 over a whole
// number, whatever its steps.
std::optional<double> ZoomRatio(THeadedPageDriver::TBrowser Browser, double Ratio) {
  if (Browser == THeadedPageDriver::TBrowser::Firefox) {
    const double units = std::round(60 / Ratio);
    if (units >= 1 && std::abs(60 / units - Ratio) <= Ratio * 1e-12) return 60 / units;
    return std::nullopt;
  }
  for (const double zoom : ChromiumZoomRatios)
    if (std::abs(zoom - Ratio) <= zoom * 0x1p-22) return zoom;
  return std::nullopt;
}

// A window's name as its client sets it, in UTF-8 (_NET_WM_NAME), or else in WM_NAME.
std::string WindowName(Display* D, Window W) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(D, W, XInternAtom(D, "_NET_WM_NAME", False), 0, 1024, False,
                         XInternAtom(D, "UTF8_STRING", False), &type, &format, &count, &after,
                         &data) == Success &&
      data && format == 8)
    name.assign(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  char* plain = nullptr;
  if (name.empty() && XFetchName(D, W, &plain) && plain) name = plain;
  if (plain) XFree(plain);
  return name;
}

// The top-level window whose name starts with Title, waited for.
std::optional<Window> FindWindow(const std::string& DisplayName, const std::string& Title,
                                 std::chrono::milliseconds Timeout) {
  Display* display = XOpenDisplay(DisplayName.c_str());
  if (!display) return std::nullopt;
  std::optional<Window> found;
  const auto deadline = std::chrono::steady_clock::now() + Timeout;
  while (!found && std::chrono::steady_clock::now() < deadline) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable &&
            WindowName(display, children[i]).starts_with(Title))
          found = children[i];
      }
      if (children) XFree(children);
    }
    if (!found) std::this_thread::sleep_for(20ms);
  }
  XCloseDisplay(display);
  return found;
}

}  // namespace

THeadedPageDriver::THeadedPageDriver(TBrowser Browser, std::string Site)
    : FBrowser(Browser), FSite(std::move(Site)) {}

// The browser goes before the server it draws on.
THeadedPageDriver::~THeadedPageDriver() {
  FPage.reset();
  FChromium.reset();
  FTab.reset();
  FFirefox.reset();
  FClient.reset();
  FServerX.reset();
}

void THeadedPageDriver::Start() {
  if (!std::filesystem::exists(FSite + "/index.html"))
    throw std::runtime_error(FSite + "/index.html does not exist: scripts/build-web makes it");
  FServer = std::make_unique<TStaticServer>(FSite);
  FServerX = std::make_unique<TXvfb>(ScreenWidth, ScreenHeight);
  FClient = std::make_unique<TXClient>(FServerX->Display());
  const std::string url = FServer->Url("/");
  if (FBrowser == TBrowser::Chromium) {
    FChromium = std::make_unique<TChromium>(
        std::vector<std::string>{
            "--window-position=0,0",
            "--window-size=" + std::to_string(WindowWidth) + "," + std::to_string(WindowHeight)},
        FServerX->Display());
    FPage = std::make_unique<TCdpSession>(FChromium->NewPage());
    FPage->Send("Runtime.enable");
    FPage->Navigate(url);
  } else {
    FFirefox = std::make_unique<TFirefox>(std::vector<std::string>{}, FServerX->Display());
    FTab = std::make_unique<TBidiContext>(FFirefox->FirstTab());
    FTab->Navigate(url);
  }
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  json state = Evaluate(std::string(ReadyStateScript));
  while (state != "true" && state != "false" && std::chrono::steady_clock::now() < deadline)
    state = Evaluate(std::string(ReadyStateScript));
  if (state != "true")
    throw std::runtime_error("the page did not show its window (" + state.dump() + ")\n" + Log());

  // The window the browser made, put where it can hold the viewport the zoom steps need.
  const std::optional<Window> window = FindWindow(FServerX->Display(), "Form1", 30s);
  if (!window) throw std::runtime_error("the browser showed no window titled Form1\n" + Log());
  FClient->Resize(*window, WindowWidth, WindowHeight);
  for (const auto until = std::chrono::steady_clock::now() + 10s;
       std::chrono::steady_clock::now() < until;) {
    FWindow = FClient->Geometry(*window);
    if (FWindow->Width == WindowWidth && FWindow->Height == WindowHeight) break;
    std::this_thread::sleep_for(20ms);
  }
  // The viewport lies where the empty grid shows, 16 device pixels before it at a ratio of 1.
  if (!AwaitZoom(std::nullopt) || FRatio != 1)
    throw std::runtime_error("the page does not start at a zoom of 100 %\n" + Log());
  const std::vector<std::uint32_t> empty = GridPicture({});
  for (const auto until = std::chrono::steady_clock::now() + 10s;;) {
    if (const std::optional<TScreenPoint> found = FindPicture(Grab(*FWindow), empty, 1)) {
      FViewport = {FWindow->X + found->X - ImageDeviceOrigin(1),
                   FWindow->Y + found->Y - ImageDeviceOrigin(1)};
      break;
    }
    if (std::chrono::steady_clock::now() > until)
      throw std::runtime_error("the empty grid is not on the screen\n" + Log());
    std::this_thread::sleep_for(50ms);
  }
  // The pointer rests over the page, which then has the keyboard: with no window manager the
  // keys go to the window under the pointer.
  MoveTo({FViewport.X + 600, FViewport.Y + 300});
  Flush();
}

json THeadedPageDriver::Evaluate(const std::string& Expression) {
  return FPage ? FPage->Evaluate(Expression) : FTab->Evaluate(Expression);
}

TScreenRect THeadedPageDriver::ClientArea() {
  const json size = Evaluate(
      "(() => { const r = document.querySelector('canvas').parentElement"
      ".getBoundingClientRect(); return [r.width * devicePixelRatio, "
      "r.height * devicePixelRatio]; })()");
  return {FViewport.X, FViewport.Y, static_cast<int>(std::lround(size[0].get<double>())),
          static_cast<int>(std::lround(size[1].get<double>()))};
}

std::string THeadedPageDriver::Title() { return Evaluate("document.title"); }

void THeadedPageDriver::Zoom(const char* KeyName) {
  Key("Control_L", true);
  Key(KeyName, true);
  Key(KeyName, false);
  Key("Control_L", false);
  Flush();
}

bool THeadedPageDriver::AwaitZoom(std::optional<double> Before) {
  FLastSeen.clear();
  for (const auto deadline = std::chrono::steady_clock::now() + 10s;
       std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
    // The ratio as the page has it, and the viewport's CSS pixels, which must hold the form at
    // its zoom.
    const json seen = Evaluate(
        "[devicePixelRatio, document.documentElement.clientWidth, "
        "document.documentElement.clientHeight]");
    FLastSeen = seen.dump();
    const std::optional<double> ratio = ZoomRatio(FBrowser, seen[0].get<double>());
    if (!ratio || (Before && *ratio == *Before)) continue;
    if (seen[1].get<double>() < 535 || seen[2].get<double>() < 559)
      throw std::runtime_error("the viewport is too small for the form at its zoom: " + FLastSeen);
    FRatio = *ratio;
    return true;
  }
  return false;
}

bool THeadedPageDriver::ZoomStep(bool In) {
  const double before = FRatio;
  Zoom(In ? "plus" : "minus");
  return AwaitZoom(before);
}

bool THeadedPageDriver::MoveToRatio(double Ratio) {
  if (Ratio == 1) {
    if (FRatio == 1) return true;
    const double before = FRatio;
    Zoom("0");
    return AwaitZoom(before) && FRatio == 1;
  }
  // Step by step, as far as the browser's steps reach it.
  while (FRatio != Ratio) {
    const bool in = FRatio < Ratio;
    if (!ZoomStep(in) || (in ? FRatio > Ratio : FRatio < Ratio)) return false;
  }
  return true;
}

std::string THeadedPageDriver::Log() {
  std::string log;
  if (!FLastSeen.empty())
    log += "the page's ratio and viewport when last asked: " + FLastSeen + "\n";
  if (FChromium) log += "Chromium said:\n" + FChromium->Output();
  if (FFirefox) log += "Firefox said:\n" + FFirefox->Output();
  return log;
}
