#include "harness/browser/CdpSession.h"

#include "harness/browser/Base64.h"
#include "harness/browser/BrowserError.h"
#include "harness/browser/Until.h"

using nlohmann::json;

namespace {

const char* ButtonName(TBrowserButton Button) {
  switch (Button) {
    case TBrowserButton::Left:
      return "left";
    case TBrowserButton::Middle:
      return "middle";
    case TBrowserButton::Right:
      return "right";
  }
  return "none";
}

// The button a move reports while Held are down: any held one keeps the capture; the left is
// taken first, as the one the page most likely captured for.
const char* HeldButtonName(unsigned Held) {
  if (Held & ButtonBit(TBrowserButton::Left)) return "left";
  if (Held & ButtonBit(TBrowserButton::Right)) return "right";
  if (Held & ButtonBit(TBrowserButton::Middle)) return "middle";
  return "none";
}

}  // namespace

TCdpSession::TCdpSession(TCdpConnection& Connection, std::string TargetId, std::string SessionId)
    : FConnection(&Connection), FTargetId(std::move(TargetId)), FSessionId(std::move(SessionId)) {
  Send("Page.enable");
  Send("Page.setLifecycleEventsEnabled", {{"enabled", true}});
}

json TCdpSession::Send(const std::string& Method, const json& Params) {
  return FConnection->Send(Method, Params, FSessionId);
}

json TCdpSession::WaitForEvent(const std::string& Method, const TCdpConnection::TPredicate& Matches,
                               std::chrono::milliseconds Timeout) {
  return FConnection->WaitForEvent(Method, FSessionId, Matches, Timeout);
}

void TCdpSession::Navigate(const std::string& Url) {
  // Lifecycle events of earlier loads must not be taken for this one's.
  FConnection->DiscardEvents("Page.lifecycleEvent", FSessionId);
  const json result = Send("Page.navigate", {{"url", Url}});
  if (result.contains("errorText") && !result["errorText"].get<std::string>().empty())
    throw TBrowserError("cannot load " + Url + ": " + result["errorText"].get<std::string>());
  // A navigation within the same document has no loader and no load event.
  if (!result.contains("loaderId")) return;
  const std::string loader = result["loaderId"];
  const std::string frame = result.value("frameId", "");
  WaitForEvent(
      "Page.lifecycleEvent",
      [&](const json& Params) {
        return Params.value("name", "") == "load" && Params.value("loaderId", "") == loader &&
               Params.value("frameId", "") == frame;
      },
      FConnection->Timeout());
  FConnection->DiscardEvents("Page.lifecycleEvent", FSessionId);
}

void TCdpSession::Reload() {
  // A reload has no loader id to tell its events by; every load event from now on is its.
  FConnection->DiscardEvents("Page.loadEventFired", FSessionId);
  Send("Page.reload");
  WaitForEvent("Page.loadEventFired", {}, FConnection->Timeout());
}

json TCdpSession::Evaluate(const std::string& Expression) {
  const json result =
      Send("Runtime.evaluate",
           {{"expression", Expression}, {"awaitPromise", true}, {"returnByValue", true}});
  if (result.contains("exceptionDetails")) {
    const json& details = result["exceptionDetails"];
    std::string text = details.value("text", "exception");
    if (details.contains("exception") && details["exception"].contains("description"))
      text = details["exception"]["description"].get<std::string>();
    throw TBrowserError("evaluating " + Expression + ": " + text);
  }
  const json& value = result.value("result", json::object());
  if (value.contains("value")) return value["value"];
  // NaN, infinities, -0 and big integers have no JSON form; their text stands for them.
  if (value.contains("unserializableValue")) return value["unserializableValue"];
  return nullptr;
}

void TCdpSession::DispatchMouseEvent(const std::string& Type, double X, double Y,
                                     const std::string& Button, unsigned Buttons,
                                     unsigned Modifiers, int ClickCount) {
  Send("Input.dispatchMouseEvent", {{"type", Type},
                                    {"x", X},
                                    {"y", Y},
                                    {"button", Button},
                                    {"buttons", Buttons},
                                    {"modifiers", Modifiers},
                                    {"clickCount", ClickCount}});
}

void TCdpSession::MousePress(double X, double Y, TBrowserButton Button, unsigned Modifiers,
                             int ClickCount) {
  FHeld |= ButtonBit(Button);
  DispatchMouseEvent("mousePressed", X, Y, ButtonName(Button), FHeld, Modifiers, ClickCount);
}

void TCdpSession::MouseRelease(double X, double Y, TBrowserButton Button, unsigned Modifiers,
                               int ClickCount) {
  FHeld &= ~ButtonBit(Button);
  DispatchMouseEvent("mouseReleased", X, Y, ButtonName(Button), FHeld, Modifiers, ClickCount);
}

void TCdpSession::MouseMove(double X, double Y, unsigned Modifiers) {
  DispatchMouseEvent("mouseMoved", X, Y, HeldButtonName(FHeld), FHeld, Modifiers, 0);
}

void TCdpSession::Click(double X, double Y, TBrowserButton Button, unsigned Modifiers,
                        int ClickCount) {
  MousePress(X, Y, Button, Modifiers, ClickCount);
  MouseRelease(X, Y, Button, Modifiers, ClickCount);
}

void TCdpSession::DispatchTouchEvent(const std::string& Type,
                                     const std::vector<TTouchPoint>& Points, unsigned Modifiers) {
  json points = json::array();
  for (const auto& point : Points)
    points.push_back({{"x", point.X}, {"y", point.Y}, {"id", point.Id}});
  Send("Input.dispatchTouchEvent",
       {{"type", Type}, {"touchPoints", points}, {"modifiers", Modifiers}});
}

void TCdpSession::Tap(double X, double Y) {
  DispatchTouchEvent("touchStart", {{X, Y, 0}});
  DispatchTouchEvent("touchEnd", {});
}

TRgbImage TCdpSession::Screenshot() {
  const json result = Send("Page.captureScreenshot", {{"format", "png"}});
  return DecodePng(DecodeBase64(result.at("data").get<std::string>()));
}

void TCdpSession::SetDeviceMetrics(int Width, int Height, double DeviceScaleFactor, bool Mobile) {
  Send("Emulation.setDeviceMetricsOverride", {{"width", Width},
                                              {"height", Height},
                                              {"deviceScaleFactor", DeviceScaleFactor},
                                              {"mobile", Mobile}});
  // The page takes the new metrics with a later frame, not with the answer; a press or a
  // screenshot right after must not meet the old ones. A mobile page may lay out a viewport
  // of its own size, so there only the ratio is waited for.
  const std::string sizes = Mobile ? "true"
                                   : "innerWidth === " + std::to_string(Width) +
                                         " && innerHeight === " + std::to_string(Height);
  // Chromium keeps the ratio in a float: 0.8 comes back as 0.800000011920929.
  Evaluate(Until("Math.fround(devicePixelRatio) === Math.fround(" + json(DeviceScaleFactor).dump() +
                 ") && " + sizes));
}

void TCdpSession::ClearDeviceMetrics() { Send("Emulation.clearDeviceMetricsOverride"); }

void TCdpSession::SetOffline(bool Offline) {
  if (!FNetworkEnabled) {
    Send("Network.enable");
    FNetworkEnabled = true;
  }
  Send(
      "Network.emulateNetworkConditions",
      {{"offline", Offline}, {"latency", 0}, {"downloadThroughput", -1}, {"uploadThroughput", -1}});
}
