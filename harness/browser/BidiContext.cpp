/*
 * Turns calls on one browsing context into WebDriver BiDi commands that carry its id, and each
 * call blocks in the connection's Send until the browser answers. Pointer input is built in
 * layers: Click makes steps, PerformPointer lays them out tick by tick beside the modifier keys,
 * and PerformActions sends the result. Script results arrive as typed remote values, which
 * PlainValue unwraps recursively. The context keeps a plain pointer to the connection, so the
 * connection must outlive it.
 */
#include "harness/browser/BidiContext.h"

#include "harness/browser/Base64.h"
#include "harness/browser/BrowserError.h"

using nlohmann::json;

namespace {

// These are the numbers of the DOM's MouseEvent.button, not the bits of ButtonBit: Right is 2 in
// both, but Middle is 1 here and 4 there.
int ButtonNumber(TBrowserButton Button) {
  switch (Button) {
    case TBrowserButton::Left:
      return 0;
    case TBrowserButton::Middle:
      return 1;
    case TBrowserButton::Right:
      return 2;
  }
  return 0;
}

// The WebDriver key values of the modifier keys held for Modifiers.
std::vector<std::string> ModifierKeys(unsigned Modifiers) {
  // The order here is the order of pressing: Modifiers 10 (Shift 8 and Control 2) gives Shift,
  // then Control. Each string is one code point in UTF-8, since a key action takes a single key.
  std::vector<std::string> keys;
  if (Modifiers & ModifierShift) keys.push_back("\xEE\x80\x88");    // U+E008 Shift
  if (Modifiers & ModifierControl) keys.push_back("\xEE\x80\x89");  // U+E009 Control
  if (Modifiers & ModifierAlt) keys.push_back("\xEE\x80\x8A");      // U+E00A Alt
  if (Modifiers & ModifierMeta) keys.push_back("\xEE\x80\xBD");     // U+E03D Meta
  return keys;
}

// A pause without a duration fills one tick and adds no waiting time of its own.
json Pause() { return {{"type", "pause"}}; }

}  // namespace

json PlainValue(const json& RemoteValue) {
  const std::string type = RemoteValue.value("type", "");
  // A container may come without its value, for instance when the browser cut off the nesting. The
  // null used then has nothing to iterate over, so the result is an empty array or object.
  const json& value = RemoteValue.contains("value") ? RemoteValue["value"] : json();
  if (type == "string" || type == "boolean" || type == "number" || type == "bigint" ||
      type == "date")
    return value;
  if (type == "array" || type == "set") {
    json out = json::array();
    for (const auto& item : value) out.push_back(PlainValue(item));
    return out;
  }
  if (type == "object" || type == "map") {
    json out = json::object();
    // Entries are pairs of key and remote value: [["a", {"type": "number", "value": 1}]] becomes
    // {"a": 1}. A map key that is not a string arrives as a remote value itself, and its entry is
    // skipped.
    for (const auto& pair : value) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string()) continue;
      out[pair[0].get<std::string>()] = PlainValue(pair[1]);
    }
    return out;
  }
  return nullptr;
}

TBidiContext::TBidiContext(TBidiConnection& Connection, std::string Context)
    : FConnection(&Connection), FContext(std::move(Context)) {}

void TBidiContext::Navigate(const std::string& Url) {
  // With "complete" the browser answers after the page has loaded, so the connection's Timeout()
  // has to cover the whole load.
  FConnection->Send("browsingContext.navigate",
                    {{"context", FContext}, {"url", Url}, {"wait", "complete"}});
}

void TBidiContext::Reload() {
  FConnection->Send("browsingContext.reload", {{"context", FContext}, {"wait", "complete"}});
}

json TBidiContext::Evaluate(const std::string& Expression) {
  // The browser answers once a returned promise has settled, so one that stays pending ends in
  // Send's timeout. Ownership "none" asks for no handle to the result, which leaves nothing to
  // release afterwards.
  const json result = FConnection->Send("script.evaluate", {{"expression", Expression},
                                                            {"target", {{"context", FContext}}},
                                                            {"awaitPromise", true},
                                                            {"resultOwnership", "none"}});
  // A script that throws is still a successful command in the protocol, so Send returns normally
  // and the exception has to be recognised here.
  if (result.value("type", "") == "exception") {
    const json& details = result.value("exceptionDetails", json::object());
    throw TBrowserError("evaluating " + Expression + ": " + details.value("text", "exception"));
  }
  return PlainValue(result.value("result", json::object()));
}

void TBidiContext::PerformActions(const json& Sources) {
  FConnection->Send("input.performActions", {{"context", FContext}, {"actions", Sources}});
}

void TBidiContext::PerformPointer(const std::vector<TPointerStep>& Steps, unsigned Modifiers,
                                  const std::string& PointerType) {
  // Sources advance together one tick at a time, so each pauses while the other acts: the
  // keys go down first, the pointer acts, and the keys come up last.
  const std::vector<std::string> keys = ModifierKeys(Modifiers);
  // Both action lists must have keys + steps + keys entries to stay aligned. A click with Shift
  // takes five ticks: the pointer does pause, move, down, up, pause while the keys do keyDown,
  // pause, pause, pause, keyUp.
  json pointer = json::array();
  for (std::size_t i = 0; i < keys.size(); ++i) pointer.push_back(Pause());
  for (const TPointerStep& step : Steps) {
    switch (step.Kind) {
      case TPointerStep::TKind::Move:
        pointer.push_back({{"type", "pointerMove"},
                           {"x", step.X},
                           {"y", step.Y},
                           {"origin", "viewport"},
                           {"duration", step.DurationMs}});
        break;
      case TPointerStep::TKind::Down:
        pointer.push_back({{"type", "pointerDown"}, {"button", ButtonNumber(step.Button)}});
        break;
      case TPointerStep::TKind::Up:
        pointer.push_back({{"type", "pointerUp"}, {"button", ButtonNumber(step.Button)}});
        break;
      case TPointerStep::TKind::Pause:
        pointer.push_back({{"type", "pause"}, {"duration", step.DurationMs}});
        break;
    }
  }
  for (std::size_t i = 0; i < keys.size(); ++i) pointer.push_back(Pause());
  json sources = json::array();
  // The browser keeps a source's state, such as its position and pressed buttons, under this id
  // between calls, so a later call can go on from an earlier one. Putting the pointer type into
  // the id keeps a mouse and a touch pointer from sharing one source.
  sources.push_back({{"type", "pointer"},
                     {"id", "rasterline-" + PointerType},
                     {"parameters", {{"pointerType", PointerType}}},
                     {"actions", pointer}});
  if (!keys.empty()) {
    json keyActions = json::array();
    for (const auto& key : keys) keyActions.push_back({{"type", "keyDown"}, {"value", key}});
    // One pause for each step, whatever its kind, holds the keys down until the last step is done.
    for (std::size_t i = 0; i < Steps.size(); ++i) keyActions.push_back(Pause());
    for (const auto& key : keys) keyActions.push_back({{"type", "keyUp"}, {"value", key}});
    sources.push_back({{"type", "key"}, {"id", "rasterline-keys"}, {"actions", keyActions}});
  }
  PerformActions(sources);
}

void TBidiContext::Click(double X, double Y, TBrowserButton Button, unsigned Modifiers) {
  PerformPointer({TPointerStep::Move(X, Y), TPointerStep::Down(Button), TPointerStep::Up(Button)},
                 Modifiers);
}

void TBidiContext::ReleaseActions() {
  FConnection->Send("input.releaseActions", {{"context", FContext}});
}

TRgbImage TBidiContext::Screenshot() {
  // The origin "viewport" limits the picture to the visible part, where "document" would take in
  // the whole page. The image comes back as Base64 text inside the JSON answer.
  const json result = FConnection->Send(
      "browsingContext.captureScreenshot",
      {{"context", FContext}, {"origin", "viewport"}, {"format", {{"type", "image/png"}}}});
  return DecodePng(DecodeBase64(result.at("data").get<std::string>()));
}

void TBidiContext::SetViewport(int Width, int Height, double DevicePixelRatio) {
  FConnection->Send("browsingContext.setViewport",
                    {{"context", FContext},
                     {"viewport", {{"width", Width}, {"height", Height}}},
                     {"devicePixelRatio", DevicePixelRatio}});
}
