#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The client side of a WebSocket (RFC 6455) over plain TCP: the opening handshake with its
// key checked, masked frames out, whole messages in (fragments joined, pings answered on the
// way), and the closing handshake.
class TWebSocket {
 public:
  // Connects to Host:Port and asks for Path. Throws TBrowserError when that fails or the
  // server does not switch protocols.
  TWebSocket(const std::string& Host, int Port, const std::string& Path,
             std::chrono::milliseconds Timeout);
  TWebSocket(const TWebSocket&) = delete;
  TWebSocket& operator=(const TWebSocket&) = delete;
  ~TWebSocket();

  void SendText(std::string_view Text);
  // The next whole message, text or binary, or nothing when none has come within Timeout.
  // Throws TBrowserError once the connection is closed, by either side.
  std::optional<std::string> Receive(std::chrono::milliseconds Timeout);
  // Sends a close frame and waits up to Timeout for the server's.
  void Close(std::uint16_t Code = 1000,
             std::chrono::milliseconds Timeout = std::chrono::milliseconds(1000));
  bool Closed() const { return FClosed; }
  // The status code of the server's close frame, once it has sent one.
  std::optional<std::uint16_t> CloseCode() const { return FCloseCode; }

 private:
  struct TFrame {
    bool Final = false;
    int Opcode = 0;
    std::string Payload;
  };
  std::optional<TFrame> ReadFrame(std::chrono::steady_clock::time_point Deadline);
  bool Fill(std::size_t Count, std::chrono::steady_clock::time_point Deadline);
  void SendFrame(int Opcode, std::string_view Payload);
  [[noreturn]] void Fail(const std::string& Reason);

  int FSocket = -1;
  std::string FIn;
  std::string FMessage;
  int FMessageOpcode = 0;
  bool FClosed = false, FCloseSent = false;
  std::optional<std::uint16_t> FCloseCode;
};
