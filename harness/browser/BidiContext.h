#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "harness/Png.h"
#include "harness/browser/BidiConnection.h"
#include "harness/browser/BrowserInput.h"

// One step of a pointer's action sequence. Positions are CSS pixels of the viewport; Firefox
// rounds them to whole pixels.
struct TPointerStep {
  enum class TKind { Move, Down, Up, Pause };
  TKind Kind = TKind::Pause;
  double X = 0, Y = 0;
  TBrowserButton Button = TBrowserButton::Left;
  int DurationMs = 0;

  static TPointerStep Move(double X, double Y, int DurationMs = 0) {
    return {TKind::Move, X, Y, TBrowserButton::Left, DurationMs};
  }
  static TPointerStep Down(TBrowserButton Button = TBrowserButton::Left) {
    return {TKind::Down, 0, 0, Button, 0};
  }
  static TPointerStep Up(TBrowserButton Button = TBrowserButton::Left) {
    return {TKind::Up, 0, 0, Button, 0};
  }
};

// A top-level browsing context (a tab) driven over WebDriver BiDi. Input goes through the
// browser's own event dispatch, so the page sees trusted events.
class TBidiContext {
 public:
  TBidiContext(TBidiConnection& Connection, std::string Context);

  const std::string& Id() const { return FContext; }

  // Loads Url, or the page again, and waits until the document is complete.
  void Navigate(const std::string& Url);
  void Reload();
  // The value of a JavaScript expression, a promise awaited, as JSON (undefined is null;
  // NaN, infinities and -0 are their names as text). Throws TBrowserError when it throws.
  nlohmann::json Evaluate(const std::string& Expression);

  // input.performActions with sources as the protocol has them.
  void PerformActions(const nlohmann::json& Sources);
  // One mouse's steps, with the modifier keys (ModifierShift ...) held from before the first
  // step to after the last.
  void PerformPointer(const std::vector<TPointerStep>& Steps, unsigned Modifiers = 0,
                      const std::string& PointerType = "mouse");
  // A move to X, Y, a press and a release of Button there.
  void Click(double X, double Y, TBrowserButton Button = TBrowserButton::Left,
             unsigned Modifiers = 0);
  // Lets go of every key and button the actions left held.
  void ReleaseActions();

  // What the viewport shows, in device pixels.
  TRgbImage Screenshot();
  // The viewport's size in CSS pixels and the device pixels to a CSS pixel.
  void SetViewport(int Width, int Height, double DevicePixelRatio);

 private:
  TBidiConnection* FConnection;
  std::string FContext;
};

// A script.RemoteValue as plain JSON: arrays as arrays, objects and maps with string keys as
// objects, anything without a JSON form (functions, nodes, windows) as null.
nlohmann::json PlainValue(const nlohmann::json& RemoteValue);
