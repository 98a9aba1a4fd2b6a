#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "harness/browser/ProtocolMailbox.h"

// The DevTools protocol over Chromium's debugging pipe: JSON messages, each ended by a NUL
// byte, on one connected socket. Commands wait for their own answer; events that arrive in the
// meantime are kept, in order, for a later WaitForEvent. For one thread at a time.
class TCdpConnection {
 public:
  using TPredicate = TProtocolMailbox::TPredicate;

  // Takes over Socket.
  explicit TCdpConnection(int Socket);
  TCdpConnection(const TCdpConnection&) = delete;
  TCdpConnection& operator=(const TCdpConnection&) = delete;
  ~TCdpConnection();

  // The command's result. Throws TProtocolError when the browser answers with an error,
  // TTimeoutError when it does not answer within Timeout(), TBrowserError when it has gone.
  // SessionId empty addresses the browser itself.
  nlohmann::json Send(const std::string& Method,
                      const nlohmann::json& Params = nlohmann::json::object(),
                      const std::string& SessionId = {});
  // The parameters of the first event of this method and session (empty: the browser's own)
  // for which Matches (when given) holds, kept or still to come; it is taken out of the kept
  // events. Throws TTimeoutError when none comes within Timeout.
  nlohmann::json WaitForEvent(const std::string& Method, const std::string& SessionId,
                              const TPredicate& Matches, std::chrono::milliseconds Timeout);
  // Forgets the kept events of this method and session.
  void DiscardEvents(const std::string& Method, const std::string& SessionId);

  std::chrono::milliseconds Timeout() const { return FTimeout; }
  void SetTimeout(std::chrono::milliseconds Timeout) { FTimeout = Timeout; }
  // Text added to the message of every error, such as what the browser last wrote.
  void SetDiagnostics(std::function<std::string()> Diagnostics) {
    FDiagnostics = std::move(Diagnostics);
  }

 private:
  // Reads until at least one whole message has arrived or the deadline passes; false then.
  bool ReadMessages(std::chrono::steady_clock::time_point Deadline);
  void Write(const std::string& Text);
  std::string Context() const;

  int FSocket = -1;
  std::int64_t FNextId = 1;
  std::string FBuffer;
  TProtocolMailbox FMailbox;
  std::chrono::milliseconds FTimeout{10000};
  std::function<std::string()> FDiagnostics;
};
