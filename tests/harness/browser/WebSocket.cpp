/*
 * Speaks the client side of the WebSocket protocol over a blocking TCP socket. The constructor
 * connects and carries out the HTTP upgrade; after that SendText sends masked frames through
 * SendFrame, and Receive joins the frames from ReadFrame into messages, answering pings on the
 * way. Incoming bytes gather in FIn, which Fill extends and ReadFrame consumes one whole frame at
 * a time. FCloseSent means that a close frame has gone out, FClosed that the connection is
 * finished; SendText throws when either is set. Protocol errors end in Fail, which shuts the
 * connection down and throws.
 */
#include "tests/harness/browser/WebSocket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <sstream>

#include "tests/harness/browser/Base64.h"
#include "tests/harness/browser/BrowserError.h"
#include "tests/harness/browser/SocketRead.h"

namespace {

// Applies to a single frame and also to the sum of a message's fragments.
constexpr std::uint64_t MessageLimit = 512ull * 1024 * 1024;
// Opcodes from 8 up are control frames, which ReadFrame relies on when it compares with OpClose.
// Continuation being 0 lets FMessageOpcode use 0 for no message in progress.
constexpr int OpContinuation = 0, OpText = 1, OpBinary = 2, OpClose = 8, OpPing = 9, OpPong = 10;

std::string Lower(std::string Text) {
  std::transform(Text.begin(), Text.end(), Text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return Text;
}

// getline splits at the line feed only, so header lines still end in a carriage return, which is
// stripped here with the blanks. Text of nothing but these characters gives an empty string.
std::string Trim(const std::string& Text) {
  const auto first = Text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return Text.substr(first, Text.find_last_not_of(" \t\r") - first + 1);
}

std::string RandomBytes(std::size_t Count) {
  std::string bytes(Count, '\0');
  // Failure throws instead of returning the zero-filled string, which would make a predictable key
  // or mask.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(Count)) != 1)
    throw TBrowserError("WebSocket: no random bytes for a key or mask");
  return bytes;
}

// What the server must answer for Key: the key with the protocol's fixed GUID, hashed.
std::string AcceptFor(const std::string& Key) {
  const std::string text = Key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  return EncodeBase64(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

// Whether a comma-separated header value holds Token, in any case.
bool HasToken(const std::string& Value, const std::string& Token) {
  // Only Value is lowered, so Token must be given in lower case. "keep-alive, Upgrade" splits into
  // "keep-alive" and " upgrade", and the second matches "upgrade" once trimmed.
  std::stringstream items(Lower(Value));
  std::string item;
  while (std::getline(items, item, ','))
    if (Trim(item) == Token) return true;
  return false;
}

}  // namespace

TWebSocket::TWebSocket(const std::string& Host, int Port, const std::string& Path,
                       std::chrono::milliseconds Timeout) {
  const auto deadline = std::chrono::steady_clock::now() + Timeout;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(Port);
  if (getaddrinfo(Host.c_str(), port.c_str(), &hints, &found) != 0 || !found)
    throw TBrowserError("WebSocket: cannot resolve " + Host);
  std::string reason = "no address";
  // Tries the resolved addresses in turn until one connects, as a name may have both an IPv6 and
  // an IPv4 address with a server on just one of them. reason keeps the latest connect error.
  for (addrinfo* a = found; a && FSocket < 0; a = a->ai_next) {
    FSocket = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (FSocket >= 0 && connect(FSocket, a->ai_addr, a->ai_addrlen) != 0) {
      reason = std::strerror(errno);
      close(FSocket);
      FSocket = -1;
    }
  }
  freeaddrinfo(found);
  if (FSocket < 0)
    throw TBrowserError("WebSocket: cannot connect to " + Host + ":" + port + ": " + reason);
  const int on = 1;
  // Turns off the delay that would hold back small frames to merge them with later ones.
  setsockopt(FSocket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

  const std::string key = EncodeBase64(RandomBytes(16));
  // A colon in Host marks an IPv6 address, which needs brackets to set it apart from the port: ::1
  // with port 9000 becomes [::1]:9000.
  const std::string hostHeader =
      (Host.find(':') != std::string::npos ? "[" + Host + "]" : Host) + ":" + port;
  const std::string request = "GET " + Path + " HTTP/1.1\r\nHost: " + hostHeader +
                              "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Key: " +
                              key + "\r\nSec-WebSocket-Version: 13\r\n\r\n";
  if (send(FSocket, request.data(), request.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(request.size())) {
    close(FSocket);
    throw TBrowserError("WebSocket: cannot send the handshake");
  }

  std::size_t end;
  while ((end = FIn.find("\r\n\r\n")) == std::string::npos) {
    // Asking for one byte more than is buffered waits for any new data. A head that passes 64 KiB
    // without a blank line is given up.
    if (FIn.size() > 64 * 1024 || !Fill(FIn.size() + 1, deadline)) {
      close(FSocket);
      throw TBrowserError("WebSocket: no handshake answer from " + hostHeader);
    }
  }
  std::istringstream head(FIn.substr(0, end));
  // Only the head is removed: the server may send frames right behind it, and those bytes must
  // stay for ReadFrame.
  FIn.erase(0, end + 4);
  std::string line;
  std::getline(head, line);
  const std::string status = Trim(line);
  std::string upgrade, connection, accept, extensions;
  while (std::getline(head, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = Lower(Trim(line.substr(0, colon)));
    const std::string value = Trim(line.substr(colon + 1));
    if (name == "upgrade") upgrade = value;
    if (name == "connection") connection = value;
    if (name == "sec-websocket-accept") accept = value;
    if (name == "sec-websocket-extensions") extensions = value;
  }
  std::string problem;
  if (status.rfind("HTTP/1.1 101", 0) != 0)
    problem = "the server answered " + status;
  else if (Lower(upgrade) != "websocket" || !HasToken(connection, "upgrade"))
    problem = "the server did not upgrade the connection";
  else if (accept != AcceptFor(key))
    problem = "the server's accept key is wrong";
  else if (!extensions.empty())
    problem = "the server chose extensions nobody asked for: " + extensions;
  // The checks run in order and the first failure is reported. An extension is refused because it
  // could change the meaning of frames in ways ReadFrame does not handle.
  if (!problem.empty()) {
    close(FSocket);
    FSocket = -1;
    throw TBrowserError("WebSocket: " + problem);
  }
}

TWebSocket::~TWebSocket() {
  if (FSocket < 0) return;
  if (!FClosed) {
    try {
      // Close can throw when its frame cannot be sent, and an exception leaving a destructor would
      // end the program.
      Close(1000, std::chrono::milliseconds(200));
    } catch (const TBrowserError&) {
    }
  }
  close(FSocket);
}

// Does not return, so callers need no exit of their own after it. It tries to tell the server
// first, but a failed send must not replace Reason. The descriptor is only shut down here; the
// destructor closes it.
void TWebSocket::Fail(const std::string& Reason) {
  if (!FClosed && !FCloseSent) {
    try {
      SendFrame(OpClose, std::string("\x03\xea", 2));  // 1002, a protocol error.
    } catch (const TBrowserError&) {
    }
  }
  FClosed = true;
  shutdown(FSocket, SHUT_RDWR);
  throw TBrowserError("WebSocket: " + Reason);
}

// Count is the total wanted in FIn, not the number of further bytes, and more than that may
// arrive. After a timeout the bytes read so far stay in FIn, so a later call goes on from there.
bool TWebSocket::Fill(std::size_t Count, std::chrono::steady_clock::time_point Deadline) {
  while (FIn.size() < Count) {
    const TSocketRead read = ReadSome(FSocket, FIn, Deadline);
    if (read == TSocketRead::TimedOut) return false;
    if (read == TSocketRead::Closed) {
      FClosed = true;
      throw TBrowserError("WebSocket: the connection ended");
    }
  }
  return true;
}

void TWebSocket::SendFrame(int Opcode, std::string_view Payload) {
  std::string frame;
  // The high bit marks the final frame; messages are not split when sent.
  frame += static_cast<char>(0x80 | Opcode);
  const std::uint64_t size = Payload.size();
  // The length takes the shortest of three forms, and the high bit of its first byte announces the
  // mask. A size of 5 is sent as 0x85, 300 as 0xFE 0x01 0x2C, and 65536 as 0xFF followed by eight
  // bytes, highest first.
  if (size < 126) {
    frame += static_cast<char>(0x80 | size);
  } else if (size <= 0xFFFF) {
    frame += static_cast<char>(0x80 | 126);
    frame += static_cast<char>(size >> 8);
    frame += static_cast<char>(size & 0xFF);
  } else {
    frame += static_cast<char>(0x80 | 127);
    for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>((size >> shift) & 0xFF);
  }
  // A client masks every frame, with a new unpredictable key each time.
  const std::string mask = RandomBytes(4);
  frame += mask;
  const std::size_t start = frame.size();
  frame.append(Payload);
  for (std::size_t i = 0; i < Payload.size(); ++i) frame[start + i] ^= mask[i % 4];
  std::size_t offset = 0;
  // send may accept only part of a large frame, so the rest is sent from offset on; stopping early
  // would leave the server in the middle of a frame.
  while (offset < frame.size()) {
    const ssize_t sent = send(FSocket, frame.data() + offset, frame.size() - offset, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) {
      FClosed = true;
      throw TBrowserError(std::string("WebSocket: cannot send: ") + std::strerror(errno));
    }
    offset += static_cast<std::size_t>(sent);
  }
}

void TWebSocket::SendText(std::string_view Text) {
  if (FClosed || FCloseSent) throw TBrowserError("WebSocket: sending on a closed connection");
  SendFrame(OpText, Text);
}

// Nothing is taken out of FIn until the whole frame is there. A timeout at any point thus returns
// nullopt with the frame's start intact, and the next call parses it again from its first byte.
std::optional<TWebSocket::TFrame> TWebSocket::ReadFrame(
    std::chrono::steady_clock::time_point Deadline) {
  if (!Fill(2, Deadline)) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(FIn[0]), b1 = static_cast<unsigned char>(FIn[1]);
  if (b0 & 0x70) Fail("a frame with reserved bits set");
  if (b1 & 0x80) Fail("a masked frame from the server");
  std::size_t header = 2;
  std::uint64_t size = b1 & 0x7F;
  // 126 and 127 are not sizes but announce 2 or 8 length bytes, highest first: 0x01 0x2C gives 1 *
  // 256 + 44 = 300.
  if (size == 126) {
    if (!Fill(4, Deadline)) return std::nullopt;
    size = static_cast<std::uint64_t>(static_cast<unsigned char>(FIn[2])) << 8 |
           static_cast<unsigned char>(FIn[3]);
    header = 4;
  } else if (size == 127) {
    if (!Fill(10, Deadline)) return std::nullopt;
    size = 0;
    for (int i = 2; i < 10; ++i)
      size = size << 8 | static_cast<unsigned char>(FIn[static_cast<std::size_t>(i)]);
    header = 10;
  }
  TFrame frame;
  frame.Final = b0 & 0x80;
  frame.Opcode = b0 & 0x0F;
  // Control frames may come between the fragments of a message, so they have to be short and whole
  // themselves.
  if (frame.Opcode >= OpClose && (!frame.Final || size > 125))
    Fail("a fragmented or long control frame");
  // Checked before the payload is awaited, so an announced size cannot make FIn grow past the
  // limit or overflow header + size.
  if (size > MessageLimit) Fail("a frame of " + std::to_string(size) + " bytes");
  if (!Fill(header + size, Deadline)) return std::nullopt;
  frame.Payload = FIn.substr(header, size);
  FIn.erase(0, header + size);
  return frame;
}

// One deadline covers all frames read in the call, so pings do not extend it. nullopt means that
// time ran out; fragments received by then stay in FMessage, and the next call continues the
// message. Text and binary messages are returned alike.
std::optional<std::string> TWebSocket::Receive(std::chrono::milliseconds Timeout) {
  const auto deadline = std::chrono::steady_clock::now() + Timeout;
  for (;;) {
    if (FClosed) throw TBrowserError("WebSocket: the connection is closed");
    std::optional<TFrame> frame = ReadFrame(deadline);
    if (!frame) return std::nullopt;
    switch (frame->Opcode) {
      case OpContinuation:
        if (FMessageOpcode == 0) Fail("a continuation frame outside a message");
        if (FMessage.size() + frame->Payload.size() > MessageLimit) Fail("a message too large");
        FMessage += frame->Payload;
        if (frame->Final) {
          FMessageOpcode = 0;
          // The moved-from FMessage needs no clearing, as the next fragmented message assigns it
          // anew.
          return std::move(FMessage);
        }
        break;
      case OpText:
      case OpBinary:
        if (FMessageOpcode != 0) Fail("a new message inside a fragmented one");
        // An unfragmented message is returned directly and does not touch FMessage.
        if (frame->Final) return std::move(frame->Payload);
        FMessageOpcode = frame->Opcode;
        FMessage = std::move(frame->Payload);
        break;
      case OpClose: {
        const std::string& payload = frame->Payload;
        // The code is two bytes, high one first: 0x03 0xE8 is 3 * 256 + 232 = 1000. A payload too
        // short to hold one is recorded as 1005.
        FCloseCode = payload.size() >= 2
                         ? static_cast<std::uint16_t>(static_cast<unsigned char>(payload[0]) << 8 |
                                                      static_cast<unsigned char>(payload[1]))
                         : std::uint16_t{1005};
        if (!FCloseSent) {
          try {
            // Echoes the code without the reason text. If the server has already gone, the failed
            // send is ignored so that the close code is still reported below.
            SendFrame(OpClose, payload.substr(0, 2));
          } catch (const TBrowserError&) {
          }
          FCloseSent = true;
        }
        FClosed = true;
        shutdown(FSocket, SHUT_RDWR);
        throw TBrowserError("WebSocket: the server closed the connection with code " +
                            std::to_string(*FCloseCode));
      }
      case OpPing:
        SendFrame(OpPong, frame->Payload);
        break;
      case OpPong:
        break;
      default:
        Fail("a frame of unknown opcode " + std::to_string(frame->Opcode));
    }
  }
}

// A failure to send the close frame reaches the caller, while errors during the wait for the reply
// do not. FCloseSent is set before reading, so a Fail inside ReadFrame sends no second close
// frame.
void TWebSocket::Close(std::uint16_t Code, std::chrono::milliseconds Timeout) {
  if (FClosed) return;
  if (!FCloseSent) {
    const char payload[2] = {static_cast<char>(Code >> 8), static_cast<char>(Code & 0xFF)};
    SendFrame(OpClose, std::string_view(payload, 2));
    FCloseSent = true;
  }
  // Whatever else is still on its way is dropped; only the server's close frame matters.
  const auto deadline = std::chrono::steady_clock::now() + Timeout;
  try {
    while (!FClosed) {
      std::optional<TFrame> frame = ReadFrame(deadline);
      if (!frame) break;
      if (frame->Opcode == OpClose) {
        FCloseCode =
            frame->Payload.size() >= 2
                ? static_cast<std::uint16_t>(static_cast<unsigned char>(frame->Payload[0]) << 8 |
                                             static_cast<unsigned char>(frame->Payload[1]))
                : std::uint16_t{1005};
        break;
      }
    }
  } catch (const TBrowserError&) {
  }
  // Reached after a reply, a timeout or an error alike, so the connection counts as closed even
  // when the server never answered.
  FClosed = true;
  shutdown(FSocket, SHUT_RDWR);
}
