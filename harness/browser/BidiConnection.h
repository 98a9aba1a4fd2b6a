#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "harness/browser/ProtocolMailbox.h"
#include "harness/browser/WebSocket.h"

// WebDriver BiDi over a WebSocket: commands wait for their own answer; events that arrive in
// the meantime are kept, in order, for a later WaitForEvent. For one thread at a time.
class TBidiConnection {
 public:
  using TPredicate = TProtocolMailbox::TPredicate;

  // Connects to ws://Host:Port/session.
  TBidiConnection(const std::string& Host, int Port, std::chrono::milliseconds Timeout);

  // The command's result. Throws TProtocolError when the browser answers with an error,
  // TTimeoutError when it does not answer within Timeout(), TBrowserError when it has gone.
  nlohmann::json Send(const std::string& Method,
                      const nlohmann::json& Params = nlohmann::json::object());
  // The parameters of the first event of this method for which Matches (when given) holds,
  // kept or still to come. Events come only for what session.subscribe asked for.
  nlohmann::json WaitForEvent(const std::string& Method, const TPredicate& Matches,
                              std::chrono::milliseconds Timeout);
  void Subscribe(const std::vector<std::string>& Events);

  std::chrono::milliseconds Timeout() const { return FTimeout; }
  void SetTimeout(std::chrono::milliseconds Timeout) { FTimeout = Timeout; }
  void SetDiagnostics(std::function<std::string()> Diagnostics) {
    FDiagnostics = std::move(Diagnostics);
  }

 private:
  bool ReadMessage(std::chrono::steady_clock::time_point Deadline);
  std::string Context() const;

  std::unique_ptr<TWebSocket> FSocket;
  std::int64_t FNextId = 1;
  TProtocolMailbox FMailbox;
  std::chrono::milliseconds FTimeout;
  std::function<std::string()> FDiagnostics;
};
