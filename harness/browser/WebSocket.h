#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// A WebSocket client connection over libwebsockets, for one thread: whole text messages out,
// whole messages in, no call waiting longer than it is told. Closed politely when it goes.
class TWebSocket {
 public:
  // Connects to ws://Host:Port followed by Path within Timeout, which also bounds every send.
  // Throws TBrowserError when there is no WebSocket server to answer there.
  TWebSocket(const std::string& Host, int Port, const std::string& Path,
             std::chrono::milliseconds Timeout);
  TWebSocket(const TWebSocket&) = delete;
  TWebSocket& operator=(const TWebSocket&) = delete;
  ~TWebSocket();

  void SendText(std::string_view Text);
  // The next whole message, text or binary, or nothing when none has come within Timeout.
  // Throws TBrowserError once the connection is closed, by either side, with what it knows of
  // why.
  std::optional<std::string> Receive(std::chrono::milliseconds Timeout);

  // What the library's callbacks change: declared here for them to reach.
  struct TState;

 private:
  std::unique_ptr<TState> F;
};
