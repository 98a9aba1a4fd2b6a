#include "harness/web/FirefoxDriver.h"

#include <cmath>

#include "harness/browser/BrowserError.h"
#include "harness/browser/BrowserInput.h"

using nlohmann::json;

TFirefoxDriver::TFirefoxDriver(std::string Site, TOptions Options)
    : TPageDriver(std::move(Site)), FOptions(Options) {}

TFirefoxDriver::~TFirefoxDriver() {
  FTab.reset();
  FBrowser.reset();
}

void TFirefoxDriver::Open() {
  if (OpensFile() || FOptions.Settings)
    FBrowser = std::make_unique<TFirefox>(std::vector<std::string>{"--remote-allow-system-access"});
  else
    FBrowser = std::make_unique<TFirefox>();
  if (OpensFile()) {
    // Firefox's automation lets a page opened from a file read the files beside it, which a
    // user's Firefox does not. The browser's own code, reachable with system access, puts
    // that preference back to its default, before any page is opened.
    const json restored = EvaluateInBrowser(
        "Services.prefs.clearUserPref('security.fileuri.strict_origin_policy');"
        "Services.prefs.getBoolPref('security.fileuri.strict_origin_policy')");
    if (restored != true)
      throw TBrowserError("Firefox kept relaxing what a page from a file reads: " +
                          restored.dump());
  }
  FTab.emplace(FBrowser->FirstTab());
  FBrowser->Connection().Subscribe({"log.entryAdded"});
  FTab->SetViewport(FOptions.Width, FOptions.Height, FOptions.Ratio);
}

json TFirefoxDriver::EvaluateInBrowser(const std::string& Expression) {
  const json tree =
      FBrowser->Connection().Send("browsingContext.getTree", {{"moz:scope", "chrome"}});
  const json result = FBrowser->Connection().Send(
      "script.evaluate", {{"expression", Expression},
                          {"target", {{"context", tree.at("contexts").at(0).at("context")}}},
                          {"awaitPromise", false}});
  return PlainValue(result.value("result", json::object()));
}

void TFirefoxDriver::SetPreference(const std::string& Name, int Value) {
  EvaluateInBrowser("Services.prefs.setIntPref(" + json(Name).dump() + ", " +
                    std::to_string(Value) + ")");
}

json TFirefoxDriver::Evaluate(const std::string& Expression) {
  Flush();
  return FTab->Evaluate(Expression);
}

TRgbImage TFirefoxDriver::Screenshot() {
  Flush();
  return FTab->Screenshot();
}

// The actions of one source: a source keeps what it holds and where it is from one
// performActions to the next, until the actions are released.
void TFirefoxDriver::Act(const char* Type, json Actions) {
  const bool key = std::string(Type) == "key";
  json source = {{"type", Type},
                 {"id", key ? "rasterline-keyboard" : "rasterline-mouse"},
                 {"actions", std::move(Actions)}};
  if (!key) source["parameters"] = {{"pointerType", "mouse"}};
  FTab->PerformActions(json::array({source}));
}

namespace {

// The action's buttons are numbered as a pointer event's: 0 main, 1 middle, 2 secondary.
json ButtonAction(const char* Type, unsigned Button) {
  return {{"type", Type}, {"button", Button == 1 ? 0 : Button == 2 ? 1 : 2}};
}

}  // namespace

void TFirefoxDriver::Flush() {
  if (!FPendingPress) return;
  const unsigned button = *FPendingPress;
  FPendingPress.reset();
  Act("pointer", json::array({ButtonAction("pointerDown", button)}));
}

// Firefox rounds a position to the nearest whole CSS pixel; the one at or left of it is in the
// same logical pixel, as the page floors a position. Firefox counts a press as the next click
// of the one before only with no move between them, not even one to where the pointer is, so a
// move that goes nowhere is not sent.
void TFirefoxDriver::PointerMove(double X, double Y) {
  const std::pair<int, int> at{static_cast<int>(std::floor(X)), static_cast<int>(std::floor(Y))};
  if (FPointer == at) return;
  Flush();
  FPointer = at;
  Act("pointer",
      json::array(
          {{{"type", "pointerMove"}, {"x", at.first}, {"y", at.second}, {"origin", "viewport"}}}));
}

// Firefox also counts a click only where its press and its release come in one list of actions:
// a press waits for what follows it, and goes with its release when that comes next.
void TFirefoxDriver::PointerButton(unsigned Button, bool Down) {
  if (!Down && FPendingPress == Button) {
    FPendingPress.reset();
    Act("pointer",
        json::array({ButtonAction("pointerDown", Button), ButtonAction("pointerUp", Button)}));
    return;
  }
  Flush();
  if (Down)
    FPendingPress = Button;
  else
    Act("pointer", json::array({ButtonAction("pointerUp", Button)}));
}

void TFirefoxDriver::ModifierKey(unsigned Modifier, bool Down) {
  // WebDriver's key values of the left-hand modifier keys.
  const char* value = Modifier == ModifierShift     ? "\xEE\x80\x88"  // U+E008
                      : Modifier == ModifierControl ? "\xEE\x80\x89"  // U+E009
                      : Modifier == ModifierAlt     ? "\xEE\x80\x8A"  // U+E00A
                                                    : "\xEE\x80\xBD";     // U+E03D
  Flush();
  Act("key", json::array({{{"type", Down ? "keyDown" : "keyUp"}, {"value", value}}}));
}

std::string TFirefoxDriver::Log() {
  std::string log;
  if (FBrowser) {
    try {
      for (;;) {
        const json entry =
            FBrowser->Connection().WaitForEvent("log.entryAdded", {}, std::chrono::milliseconds(0));
        log += entry.value("level", "") + ": " + entry.value("text", "") + "\n";
      }
    } catch (const TBrowserError&) {
      // No more lines.
    }
    log += "Firefox said:\n" + FBrowser->Output();
  }
  return log;
}
