#include "harness/web/ChromiumDriver.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>

#include "harness/browser/Base64.h"
#include "harness/browser/BrowserError.h"
#include "harness/browser/BrowserInput.h"
#include "harness/web/Probes.h"

using nlohmann::json;

namespace {

TBrowserButton ToBrowserButton(unsigned Button) {
  return Button == 1   ? TBrowserButton::Left
         : Button == 2 ? TBrowserButton::Middle
                       : TBrowserButton::Right;
}

// A press this close to the one before, in CSS pixels, is the next click of the same spot.
constexpr double ClickSlop = 4;

}  // namespace

TChromiumDriver::TChromiumDriver(std::string Site, TOptions Options)
    : TPageDriver(std::move(Site)), FOptions(Options) {}

// The page goes before the browser it lives in.
TChromiumDriver::~TChromiumDriver() {
  FPage.reset();
  FBrowser.reset();
}

void TChromiumDriver::Open() {
  // Frames as fast as the page makes them, not at a display's rate: every look at the screen
  // waits for one.
  FBrowser = std::make_unique<TChromium>(
      std::vector<std::string>{"--disable-frame-rate-limit", "--disable-gpu-vsync"});
  FPage.emplace(FBrowser->NewPage());
  // What the page writes to its console, its errors among them, is kept for the log.
  FPage->Send("Runtime.enable");
  // The module's memory, which MemoryKiB counts, is known only from the document's start.
  FPage->Send("Page.addScriptToEvaluateOnNewDocument",
              {{"source", std::string(ModuleMemoryScript)}});
  FPage->SetDeviceMetrics(FOptions.Width, FOptions.Height, FOptions.Ratio, FOptions.Mobile);
  if (FOptions.Mobile) FPage->Send("Emulation.setTouchEmulationEnabled", {{"enabled", true}});
}

// The frame lies where the page's own viewport would, at its top-left corner, so that positions
// in the frame's viewport are the page's too.
void TChromiumDriver::Load(const std::string& Url) {
  if (!FOptions.Frame) return FPage->Navigate(Url);
  FHostFolder = std::make_unique<TScratchFolder>("rasterline-frame");
  const std::string side = std::to_string(FOptions.Frame);
  std::ofstream(FHostFolder->Path() + "/index.html")
      << "<!doctype html><body style=\"margin: 0\"><iframe src=\"" << Url << "\" width=\"" << side
      << "\" height=\"" << side << "\" style=\"border: 0; display: block\"></iframe>";
  FHost = std::make_unique<TStaticServer>(FHostFolder->Path());
  FPage->Navigate(FHost->Url("/"));
  const json tree = FPage->Send("Page.getFrameTree").at("frameTree");
  const std::string frame = tree.at("childFrames").at(0).at("frame").at("id");
  FFrameContext = FPage->Send("Page.createIsolatedWorld", {{"frameId", frame}})
                      .at("executionContextId")
                      .get<long>();
}

// In a frame, in a world of the harness's own beside the page's: it sees the frame's document,
// not the page's script.
json TChromiumDriver::Evaluate(const std::string& Expression) {
  if (!FFrameContext) return FPage->Evaluate(Expression);
  const json result = FPage->Send("Runtime.evaluate", {{"expression", Expression},
                                                       {"contextId", *FFrameContext},
                                                       {"awaitPromise", true},
                                                       {"returnByValue", true}});
  if (result.contains("exceptionDetails"))
    throw TBrowserError("evaluating " + Expression +
                        " in the frame: " + result["exceptionDetails"].dump());
  return result.value("result", json::object()).value("value", json());
}

std::optional<long> TChromiumDriver::MemoryKiB() {
  FPage->Send("HeapProfiler.collectGarbage");
  const json heap = FPage->Send("Runtime.getHeapUsage");
  // The objects of JavaScript, the browser's own objects behind them (events, elements) and
  // the memory of array buffers, which lies outside both.
  const double bytes = heap.at("usedSize").get<double>() +
                       heap.at("embedderHeapUsedSize").get<double>() +
                       heap.at("backingStorageSize").get<double>() +
                       Evaluate("rasterlineModuleMemory()").get<double>();
  return static_cast<long>(bytes / 1024);
}

// A move with no button held is left to the next press, which Chromium puts where the pointer
// is: the page makes nothing of a bare move, and each move sent waits for a frame of the page.
// A move with a button held is a drag, the capture's own business, and goes at once.
void TChromiumDriver::PointerMove(double X, double Y) {
  if (FPage->HeldButtons() != 0) FPage->MouseMove(X, Y, Modifiers());
}

// Seen once on a busy machine, at an emulated ratio of 1.25: the picture showed the first press
// after a load marked where its position scaled by the ratio's inverse lies, and every later
// press where it was sent, as if the emulated ratio reached input late. A bare move, which the
// page makes nothing of, is sent until the page sees it where it was sent.
void TChromiumDriver::AwaitInput() {
  Evaluate(
      "window.__rasterlineMove = null; addEventListener('pointermove', (e) => "
      "{ window.__rasterlineMove = [e.clientX, e.clientY]; }, { capture: true }); true");
  const double x = 100.25, y = 80.75;
  const std::string seen = "((m) => m !== null && Math.abs(m[0] - " + std::to_string(x) +
                           ") < 0.01 && Math.abs(m[1] - " + std::to_string(y) +
                           ") < 0.01)(window.__rasterlineMove)";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (int attempt = 0;; ++attempt) {
    // Two positions in turn, for a move to where the pointer already is sends no event.
    FPage->MouseMove(x + (attempt % 2 ? 1 : 0), y, Modifiers());
    FPage->MouseMove(x, y, Modifiers());
    if (Evaluate(seen) == true) return;
    if (std::chrono::steady_clock::now() > deadline)
      throw TBrowserError("the page does not see the pointer where it is sent: " +
                          Evaluate("JSON.stringify(window.__rasterlineMove)").dump());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Encoded for speed: a shot is taken on every look at the screen.
TRgbImage TChromiumDriver::Screenshot() {
  const json shot =
      FPage->Send("Page.captureScreenshot", {{"format", "png"}, {"optimizeForSpeed", true}});
  return DecodePng(DecodeBase64(shot.at("data").get<std::string>()));
}

void TChromiumDriver::PointerButton(unsigned Button, bool Down) {
  const double x = CssX(), y = CssY();
  if (Down) {
    const bool again = Button == FLastButton && std::abs(x - FLastX) <= ClickSlop &&
                       std::abs(y - FLastY) <= ClickSlop;
    FClicks = again ? FClicks + 1 : 1;
    FLastButton = Button;
    FLastX = x;
    FLastY = y;
    FPage->MousePress(x, y, ToBrowserButton(Button), Modifiers(), FClicks);
  } else {
    FPage->MouseRelease(x, y, ToBrowserButton(Button), Modifiers(),
                        Button == FLastButton ? FClicks : 1);
  }
}

void TChromiumDriver::ModifierKey(unsigned Modifier, bool Down) {
  struct TKey {
    const char* Key;
    const char* Code;
    int VirtualKey;
  };
  const TKey key = Modifier == ModifierShift     ? TKey{"Shift", "ShiftLeft", 16}
                   : Modifier == ModifierControl ? TKey{"Control", "ControlLeft", 17}
                   : Modifier == ModifierAlt     ? TKey{"Alt", "AltLeft", 18}
                                                 : TKey{"Meta", "MetaLeft", 91};
  FPage->Send("Input.dispatchKeyEvent", {{"type", Down ? "rawKeyDown" : "keyUp"},
                                         {"key", key.Key},
                                         {"code", key.Code},
                                         {"windowsVirtualKeyCode", key.VirtualKey},
                                         {"location", 1},
                                         {"modifiers", Modifiers()}});
}

std::string TChromiumDriver::Log() {
  std::string log;
  if (FPage) {
    try {
      for (;;) {
        const json line =
            FPage->WaitForEvent("Runtime.consoleAPICalled", {}, std::chrono::milliseconds(0));
        log += "console." + line.value("type", "") + ":";
        for (const json& argument : line.value("args", json::array()))
          log += " " + (argument.contains("value") ? argument["value"].dump()
                                                   : argument.value("description", ""));
        log += "\n";
      }
    } catch (const TBrowserError&) {
      // No more lines.
    }
    try {
      for (;;) {
        const json thrown =
            FPage->WaitForEvent("Runtime.exceptionThrown", {}, std::chrono::milliseconds(0));
        const json& details = thrown.value("exceptionDetails", json::object());
        log += "uncaught: " +
               details.value("exception", json::object())
                   .value("description", details.value("text", "")) +
               "\n";
      }
    } catch (const TBrowserError&) {
      // No more errors.
    }
  }
  if (FBrowser) log += "Chromium said:\n" + FBrowser->Output();
  return log;
}
