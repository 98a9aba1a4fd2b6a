#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "harness/Png.h"
#include "harness/browser/BrowserInput.h"
#include "harness/browser/CdpConnection.h"

// One touch point of a touch event, in CSS pixels of the viewport.
struct TTouchPoint {
  double X = 0, Y = 0;
  int Id = 0;
};

// A page of the browser, attached with flat sessions: every command carries the session's id.
// Input goes through the browser's input pipeline, so the page sees trusted events.
class TCdpSession {
 public:
  TCdpSession(TCdpConnection& Connection, std::string TargetId, std::string SessionId);

  const std::string& TargetId() const { return FTargetId; }
  const std::string& SessionId() const { return FSessionId; }

  nlohmann::json Send(const std::string& Method,
                      const nlohmann::json& Params = nlohmann::json::object());
  nlohmann::json WaitForEvent(const std::string& Method,
                              const TCdpConnection::TPredicate& Matches = {},
                              std::chrono::milliseconds Timeout = std::chrono::milliseconds(10000));

  // Loads Url and waits for its load event. Throws TBrowserError when the navigation fails.
  void Navigate(const std::string& Url);
  // Reloads the page and waits for its load event.
  void Reload();
  // The value of a JavaScript expression, a promise awaited, as JSON (undefined is null).
  // Throws TBrowserError with the page's message when it throws.
  nlohmann::json Evaluate(const std::string& Expression);

  // Input.dispatchMouseEvent with every field given. Type: mousePressed, mouseReleased or
  // mouseMoved; Button: "left", "middle", "right" or "none"; Buttons: the bits of the buttons
  // held once the event has happened.
  void DispatchMouseEvent(const std::string& Type, double X, double Y, const std::string& Button,
                          unsigned Buttons, unsigned Modifiers = 0, int ClickCount = 0);
  // Presses, releases and moves that keep the buttons held: a move while a button is held
  // names that button, for Chromium drops the pointer capture on a move with none.
  void MousePress(double X, double Y, TBrowserButton Button = TBrowserButton::Left,
                  unsigned Modifiers = 0, int ClickCount = 1);
  void MouseRelease(double X, double Y, TBrowserButton Button = TBrowserButton::Left,
                    unsigned Modifiers = 0, int ClickCount = 1);
  void MouseMove(double X, double Y, unsigned Modifiers = 0);
  void Click(double X, double Y, TBrowserButton Button = TBrowserButton::Left,
             unsigned Modifiers = 0, int ClickCount = 1);
  unsigned HeldButtons() const { return FHeld; }

  // Input.dispatchTouchEvent: touchStart, touchMove, touchEnd or touchCancel with the points
  // still touching (none for touchEnd).
  void DispatchTouchEvent(const std::string& Type, const std::vector<TTouchPoint>& Points,
                          unsigned Modifiers = 0);
  void Tap(double X, double Y);

  // What the viewport shows, in device pixels.
  TRgbImage Screenshot();

  // The viewport's size in CSS pixels and the device pixels to a CSS pixel, until cleared;
  // returns once the page sees them. Clearing takes effect with a later frame of the page.
  void SetDeviceMetrics(int Width, int Height, double DeviceScaleFactor, bool Mobile = false);
  void ClearDeviceMetrics();
  // Every request of the page fails as without a network while Offline holds.
  void SetOffline(bool Offline);

 private:
  TCdpConnection* FConnection;
  std::string FTargetId, FSessionId;
  unsigned FHeld = 0;
  bool FNetworkEnabled = false;
};
