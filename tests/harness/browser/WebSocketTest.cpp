#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/sha.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "tests/harness/browser/Base64.h"
#include "tests/harness/browser/BrowserError.h"
#include "tests/harness/browser/WebSocket.h"

namespace {

using namespace std::chrono_literals;

// One frame as the server side reads it.
struct TFrame {
  bool Final = false, Masked = false;
  int Opcode = -1;
  std::string Payload;
};

// The server side of one connection, played by the test in a thread of its own: it answers
// the handshake and then sends and reads raw frames.
class TPeer {
 public:
  explicit TPeer(int Socket) : FSocket(Socket) {}
  ~TPeer() { close(FSocket); }

  // Reads the client's request; answers with the right accept key unless told otherwise.
  std::string Handshake(const std::optional<std::string>& Accept = std::nullopt) {
    std::string request;
    while (request.find("\r\n\r\n") == std::string::npos) {
      char c;
      if (recv(FSocket, &c, 1, 0) != 1) return request;
      request += c;
    }
    const auto at = request.find("Sec-WebSocket-Key: ") + 19;
    const std::string key = request.substr(at, request.find("\r\n", at) - at);
    const std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    const std::string answer =
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: " +
        Accept.value_or(EncodeBase64(std::string(reinterpret_cast<char*>(digest), 20))) +
        "\r\n\r\n";
    Write(answer);
    return request;
  }

  void Send(int Opcode, const std::string& Payload, bool Final = true, bool Mask = false) {
    std::string frame(1, static_cast<char>((Final ? 0x80 : 0) | Opcode));
    const std::uint64_t size = Payload.size();
    const char maskBit = Mask ? static_cast<char>(0x80) : 0;
    if (size < 126) {
      frame += static_cast<char>(maskBit | static_cast<char>(size));
    } else if (size <= 0xFFFF) {
      frame += static_cast<char>(maskBit | 126);
      frame += static_cast<char>(size >> 8);
      frame += static_cast<char>(size);
    } else {
      frame += static_cast<char>(maskBit | 127);
      for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>(size >> shift);
    }
    if (Mask) frame += std::string(4, '\0');
    Write(frame + Payload);
  }

  TFrame Read() {
    TFrame frame;
    std::string head = ReadExactly(2);
    if (head.size() < 2) return frame;
    frame.Final = head[0] & 0x80;
    frame.Opcode = head[0] & 0x0F;
    frame.Masked = head[1] & 0x80;
    std::uint64_t size = head[1] & 0x7F;
    if (size >= 126) {
      const std::string extended = ReadExactly(size == 126 ? 2 : 8);
      size = 0;
      for (char c : extended) size = size << 8 | static_cast<unsigned char>(c);
    }
    const std::string mask = frame.Masked ? ReadExactly(4) : std::string(4, '\0');
    frame.Payload = ReadExactly(size);
    for (std::size_t i = 0; i < frame.Payload.size(); ++i) frame.Payload[i] ^= mask[i % 4];
    return frame;
  }

 private:
  void Write(const std::string& Bytes) {
    std::size_t offset = 0;
    while (offset < Bytes.size()) {
      const ssize_t sent =
          send(FSocket, Bytes.data() + offset, Bytes.size() - offset, MSG_NOSIGNAL);
      if (sent <= 0) return;
      offset += static_cast<std::size_t>(sent);
    }
  }
  std::string ReadExactly(std::uint64_t Count) {
    std::string out;
    while (out.size() < Count) {
      char buffer[65536];
      const auto want = std::min<std::uint64_t>(sizeof buffer, Count - out.size());
      const ssize_t got = recv(FSocket, buffer, want, 0);
      if (got <= 0) break;
      out.append(buffer, static_cast<std::size_t>(got));
    }
    return out;
  }
  int FSocket;
};

// A listening socket on 127.0.0.1 whose one connection Script plays in a thread.
class TServer {
 public:
  explicit TServer(std::function<void(TPeer&)> Script) {
    FListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(FListener, 1);
    getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length);
    FPort = ntohs(address.sin_port);
    FThread = std::thread([this, Script] {
      const int client = accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      TPeer peer(client);
      Script(peer);
    });
  }
  ~TServer() {
    shutdown(FListener, SHUT_RDWR);
    FThread.join();
    close(FListener);
  }
  int Port() const { return FPort; }

 private:
  int FListener = -1, FPort = 0;
  std::thread FThread;
};

}  // namespace

TEST(WebSocket, SendsMaskedFramesAndJoinsFragmentsAnsweringPingsBetween) {
  std::string request;
  TFrame hello, pong;
  {
    TServer server([&](TPeer& peer) {
      request = peer.Handshake();
      hello = peer.Read();
      peer.Send(1, "frag", false);
      peer.Send(9, "are you there");  // A control frame may come between fragments.
      peer.Send(0, "men", false);
      peer.Send(0, "ted", true);
      pong = peer.Read();
      peer.Read();  // The client's close.
    });
    TWebSocket socket("127.0.0.1", server.Port(), "/session", 2s);
    socket.SendText("hello");
    EXPECT_EQ(socket.Receive(2s), "fragmented");
  }  // The server's script has ended here.
  EXPECT_NE(request.find("GET /session HTTP/1.1\r\n"), std::string::npos) << request;
  EXPECT_NE(request.find("\r\nUpgrade: websocket\r\n"), std::string::npos) << request;
  EXPECT_NE(request.find("\r\nSec-WebSocket-Version: 13\r\n"), std::string::npos) << request;
  EXPECT_TRUE(hello.Final);
  EXPECT_TRUE(hello.Masked);
  EXPECT_EQ(hello.Opcode, 1);
  EXPECT_EQ(hello.Payload, "hello");
  EXPECT_EQ(pong.Opcode, 10);
  EXPECT_TRUE(pong.Masked);
  EXPECT_EQ(pong.Payload, "are you there");
}

TEST(WebSocket, CarriesMessagesOfEveryLengthEncoding) {
  // Each side of each boundary between the 7-bit, 16-bit and 64-bit lengths.
  const std::size_t sizes[] = {0, 1, 125, 126, 127, 65535, 65536, 300000};
  TServer server([&](TPeer& peer) {
    peer.Handshake();
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
      const TFrame frame = peer.Read();
      peer.Send(1, frame.Masked ? frame.Payload : "unmasked");
    }
    peer.Read();
  });
  TWebSocket socket("127.0.0.1", server.Port(), "/", 2s);
  for (std::size_t size : sizes) {
    std::string message(size, '\0');
    for (std::size_t i = 0; i < size; ++i) message[i] = static_cast<char>('a' + i % 26);
    socket.SendText(message);
    const std::optional<std::string> echoed = socket.Receive(5s);
    ASSERT_TRUE(echoed) << size;
    EXPECT_EQ(echoed->size(), size);
    EXPECT_TRUE(*echoed == message) << size;
  }
}

TEST(WebSocket, ClosesWithTheClosingHandshakeEitherWay) {
  TFrame clientClose, echoedClose;
  {
    TServer first([&](TPeer& peer) {
      peer.Handshake();
      clientClose = peer.Read();
      peer.Send(8, clientClose.Payload);
    });
    TWebSocket socket("127.0.0.1", first.Port(), "/", 2s);
    socket.Close(1000);
    EXPECT_TRUE(socket.Closed());
    EXPECT_EQ(socket.CloseCode(), 1000);
    EXPECT_THROW(socket.SendText("too late"), TBrowserError);
  }
  EXPECT_EQ(clientClose.Opcode, 8);
  EXPECT_EQ(clientClose.Payload, std::string("\x03\xe8", 2));

  {
    TServer second([&](TPeer& peer) {
      peer.Handshake();
      peer.Send(8, std::string("\x03\xe9", 2));  // 1001, going away.
      echoedClose = peer.Read();
    });
    TWebSocket socket("127.0.0.1", second.Port(), "/", 2s);
    EXPECT_THROW(socket.Receive(2s), TBrowserError);
    EXPECT_EQ(socket.CloseCode(), 1001);
    EXPECT_THROW(socket.Receive(0s), TBrowserError);
  }
  EXPECT_EQ(echoedClose.Opcode, 8);
  EXPECT_TRUE(echoedClose.Masked);
  EXPECT_EQ(echoedClose.Payload, std::string("\x03\xe9", 2));
}

TEST(WebSocket, RefusesAWrongAcceptKeyAndFramesAServerMustNotSend) {
  TServer wrongKey([](TPeer& peer) { peer.Handshake("dGhlIHNhbXBsZSBub25jZQ=="); });
  EXPECT_THROW(TWebSocket("127.0.0.1", wrongKey.Port(), "/", 2s), TBrowserError);

  const struct {
    const char* Name;
    std::function<void(TPeer&)> Send;
  } cases[] = {
      {"masked", [](TPeer& peer) { peer.Send(1, "hidden", true, true); }},
      {"continuation first", [](TPeer& peer) { peer.Send(0, "orphan"); }},
      {"fragmented ping", [](TPeer& peer) { peer.Send(9, "ping", false); }},
      {"unknown opcode", [](TPeer& peer) { peer.Send(3, "what"); }},
  };
  for (const auto& c : cases) {
    TFrame close;
    {
      TServer server([&](TPeer& peer) {
        peer.Handshake();
        c.Send(peer);
        close = peer.Read();
      });
      TWebSocket socket("127.0.0.1", server.Port(), "/", 2s);
      EXPECT_THROW(socket.Receive(2s), TBrowserError) << c.Name;
    }
    EXPECT_EQ(close.Opcode, 8) << c.Name;
    EXPECT_EQ(close.Payload, std::string("\x03\xea", 2)) << c.Name;  // 1002, protocol error.
  }
}

TEST(WebSocket, ReceiveWaitsNoLongerThanItIsTold) {
  TServer server([](TPeer& peer) {
    peer.Handshake();
    peer.Read();
  });
  TWebSocket socket("127.0.0.1", server.Port(), "/", 2s);
  EXPECT_EQ(socket.Receive(10ms), std::nullopt);
  EXPECT_FALSE(socket.Closed());
}
