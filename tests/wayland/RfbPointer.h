#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// A VNC client that only points: it connects to a server's unix socket, does the RFB 3.8
// handshake with no security, and then sends pointer events. It never asks for the screen.
class TRfbPointer {
 public:
  // RFB's button mask bits.
  static constexpr std::uint8_t Left = 1, Middle = 2, Right = 4;

  // Retries the connection until the server listens, up to Timeout; throws std::runtime_error
  // when it does not, or when the handshake fails.
  TRfbPointer(const std::string& SocketPath, std::chrono::milliseconds Timeout);
  TRfbPointer(const TRfbPointer&) = delete;
  TRfbPointer& operator=(const TRfbPointer&) = delete;
  ~TRfbPointer();

  // The server's framebuffer: positions are in its pixels.
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }

  // One PointerEvent: the buttons held and the position.
  void Send(std::uint8_t Buttons, int X, int Y);

 private:
  void Read(void* Buffer, std::size_t Size);
  void Write(const void* Buffer, std::size_t Size);
  std::uint32_t ReadU32();

  int FSocket = -1;
  int FWidth = 0, FHeight = 0;
  std::chrono::steady_clock::time_point FDeadline;
};
