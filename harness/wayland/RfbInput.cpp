#include "harness/wayland/RfbInput.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

TRfbInput::TRfbInput(const std::string& SocketPath, std::chrono::milliseconds Timeout)
    : FDeadline(std::chrono::steady_clock::now() + Timeout) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (SocketPath.size() >= sizeof address.sun_path)
    throw std::runtime_error("socket path too long: " + SocketPath);
  std::memcpy(address.sun_path, SocketPath.c_str(), SocketPath.size() + 1);
  for (;;) {
    FSocket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FSocket < 0) throw std::runtime_error("socket failed");
    if (connect(FSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
    close(FSocket);
    FSocket = -1;
    if (std::chrono::steady_clock::now() >= FDeadline)
      throw std::runtime_error("nothing listens on " + SocketPath);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  try {
    char version[12];
    Read(version, sizeof version);
    if (std::memcmp(version, "RFB 003.", 8) != 0)
      throw std::runtime_error("not an RFB server: " + std::string(version, sizeof version));
    Write("RFB 003.008\n", 12);
    std::uint8_t count = 0;
    Read(&count, 1);
    if (count == 0) {
      throw std::runtime_error("the RFB server refused: " + ReadText());
    }
    std::vector<std::uint8_t> types(count);
    Read(types.data(), types.size());
    bool none = false;
    for (std::uint8_t type : types) none = none || type == 1;
    if (!none) throw std::runtime_error("the RFB server insists on authentication");
    const std::uint8_t chosen = 1;
    Write(&chosen, 1);
    if (const std::uint32_t result = ReadU32(); result != 0) {
      throw std::runtime_error("RFB security failed: " + ReadText());
    }
    const std::uint8_t shared = 1;
    Write(&shared, 1);
    // ServerInit: the framebuffer's size, its pixel format and the desktop's name.
    std::uint8_t init[20];
    Read(init, sizeof init);
    FWidth = init[0] << 8 | init[1];
    FHeight = init[2] << 8 | init[3];
    ReadText();  // The desktop's name.
  } catch (...) {
    close(FSocket);
    throw;
  }
}

TRfbInput::~TRfbInput() { close(FSocket); }

void TRfbInput::Send(std::uint8_t Buttons, int X, int Y) {
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight)
    throw std::out_of_range("pointer position off the framebuffer");
  const auto x = static_cast<std::uint16_t>(X), y = static_cast<std::uint16_t>(Y);
  const std::uint8_t event[6] = {5,
                                 Buttons,
                                 static_cast<std::uint8_t>(x >> 8),
                                 static_cast<std::uint8_t>(x & 0xFF),
                                 static_cast<std::uint8_t>(y >> 8),
                                 static_cast<std::uint8_t>(y & 0xFF)};
  Write(event, sizeof event);
}

void TRfbInput::Key(std::uint32_t KeySym, bool Down) {
  const std::uint8_t event[8] = {4,
                                 static_cast<std::uint8_t>(Down ? 1 : 0),
                                 0,
                                 0,
                                 static_cast<std::uint8_t>(KeySym >> 24),
                                 static_cast<std::uint8_t>((KeySym >> 16) & 0xFF),
                                 static_cast<std::uint8_t>((KeySym >> 8) & 0xFF),
                                 static_cast<std::uint8_t>(KeySym & 0xFF)};
  Write(event, sizeof event);
}

void TRfbInput::Read(void* Buffer, std::size_t Size) {
  auto* at = static_cast<char*>(Buffer);
  while (Size > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        FDeadline - std::chrono::steady_clock::now());
    pollfd pending{FSocket, POLLIN, 0};
    if (left.count() <= 0 || poll(&pending, 1, static_cast<int>(left.count())) <= 0)
      throw std::runtime_error("the RFB server did not answer in time");
    const ssize_t got = recv(FSocket, at, Size, 0);
    if (got <= 0) throw std::runtime_error("the RFB server closed the connection");
    at += got;
    Size -= static_cast<std::size_t>(got);
  }
}

void TRfbInput::Write(const void* Buffer, std::size_t Size) {
  const auto* at = static_cast<const char*>(Buffer);
  while (Size > 0) {
    const ssize_t sent = send(FSocket, at, Size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) throw std::runtime_error("cannot send to the RFB server");
    at += sent;
    Size -= static_cast<std::size_t>(sent);
  }
}

std::uint32_t TRfbInput::ReadU32() {
  std::uint8_t bytes[4];
  Read(bytes, sizeof bytes);
  return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
         static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

std::string TRfbInput::ReadText() {
  const std::uint32_t length = ReadU32();
  if (length > 65536)
    throw std::runtime_error("the RFB server sent a text of " + std::to_string(length) + " bytes");
  std::string text(length, '\0');
  Read(text.data(), text.size());
  return text;
}
