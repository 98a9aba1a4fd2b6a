#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// A VNC client that only sends input: it connects to a server's unix socket, does the RFB 3.8
// handshake with no security, and then sends pointer and key events. It never asks for the
// screen.
class TRfbInput {
 public:
  // RFB's button mask bits.
  static constexpr std::uint8_t Left = 1, Middle = 2, Right = 4;

  // Retries the connection until the server listens, up to Timeout; throws std::runtime_error
  // when it does not, or when the handshake fails.
  TRfbInput(const std::string& SocketPath, std::chrono::milliseconds Timeout);
  TRfbInput(const TRfbInput&) = delete;
  TRfbInput& operator=(const TRfbInput&) = delete;
  ~TRfbInput();

  // The server's framebuffer: positions are in its pixels.
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }

  // One PointerEvent: the buttons held and the position.
  void Send(std::uint8_t Buttons, int X, int Y);
  // One KeyEvent: an X keysym going down or up.
  void Key(std::uint32_t KeySym, bool Down);

 private:
  void Read(void* Buffer, std::size_t Size);
  void Write(const void* Buffer, std::size_t Size);
  std::uint32_t ReadU32();
  // A length and that many bytes, as the server's reasons for refusing come.
  std::string ReadText();

  int FSocket = -1;
  int FWidth = 0, FHeight = 0;
  std::chrono::steady_clock::time_point FDeadline;
};
