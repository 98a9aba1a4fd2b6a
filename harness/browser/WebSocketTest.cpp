#include <gtest/gtest.h>
#include <libwebsockets.h>

#include <atomic>
#include <deque>
#include <optional>
#include <string>
#include <thread>

#include "harness/Process.h"
#include "harness/browser/BrowserError.h"
#include "harness/browser/StaticServer.h"
#include "harness/browser/WebSocket.h"

namespace {

using namespace std::chrono_literals;

// A WebSocket server on 127.0.0.1, libwebsockets' own, served from a thread of its own. It
// sends every message back; "fragmented" comes back in three fragments, and "close CODE" makes
// it close the connection with that code.
class TEchoServer {
 public:
  TEchoServer() {
    lws_set_log_level(0, nullptr);
    lws_context_creation_info info{};
    info.port = 0;
    info.iface = "127.0.0.1";
    info.protocols = Protocols;
    info.gid = -1;
    info.uid = -1;
    info.user = this;
    FContext = lws_create_context(&info);
    FPort = lws_get_vhost_listen_port(lws_get_vhost_by_name(FContext, "default"));
    FThread = std::thread([this] {
      while (!FStop) lws_service(FContext, 0);
    });
  }
  ~TEchoServer() {
    FStop = true;
    lws_cancel_service(FContext);
    FThread.join();
    lws_context_destroy(FContext);
  }
  int Port() const { return FPort; }

 private:
  struct TFrame {
    std::string Bytes;  // With the room libwebsockets needs before the payload.
    int Kind;
  };

  static TFrame Frame(const std::string& Payload, int Kind) {
    return {std::string(LWS_PRE, '\0') + Payload, Kind};
  }

  static int Callback(lws* Connection, lws_callback_reasons Reason, void* User, void* In,
                      size_t Length) {
    auto* server = static_cast<TEchoServer*>(lws_context_user(lws_get_context(Connection)));
    switch (Reason) {
      case LWS_CALLBACK_RECEIVE:
        server->FMessage.append(static_cast<const char*>(In), Length);
        if (!lws_is_final_fragment(Connection)) break;
        if (server->FMessage.rfind("close ", 0) == 0) {
          server->FCloseCode = std::stoi(server->FMessage.substr(6));
        } else if (server->FMessage == "fragmented") {
          server->FFrames.push_back(Frame("frag", LWS_WRITE_TEXT | LWS_WRITE_NO_FIN));
          server->FFrames.push_back(Frame("men", LWS_WRITE_CONTINUATION | LWS_WRITE_NO_FIN));
          server->FFrames.push_back(Frame("ted", LWS_WRITE_CONTINUATION));
        } else {
          server->FFrames.push_back(Frame(server->FMessage, LWS_WRITE_TEXT));
        }
        server->FMessage.clear();
        lws_callback_on_writable(Connection);
        break;
      case LWS_CALLBACK_SERVER_WRITEABLE:
        if (server->FCloseCode) {
          lws_close_reason(Connection, static_cast<lws_close_status>(*server->FCloseCode), nullptr,
                           0);
          return -1;
        }
        if (!server->FFrames.empty()) {
          TFrame& frame = server->FFrames.front();
          lws_write(Connection, reinterpret_cast<unsigned char*>(frame.Bytes.data()) + LWS_PRE,
                    frame.Bytes.size() - LWS_PRE, static_cast<lws_write_protocol>(frame.Kind));
          server->FFrames.pop_front();
          if (!server->FFrames.empty()) lws_callback_on_writable(Connection);
        }
        break;
      default:
        break;
    }
    return lws_callback_http_dummy(Connection, Reason, User, In, Length);
  }

  static constexpr lws_protocols Protocols[] = {{"echo", Callback, 0, 1 << 16, 0, nullptr, 0},
                                                {nullptr, nullptr, 0, 0, 0, nullptr, 0}};

  lws_context* FContext = nullptr;
  int FPort = 0;
  std::atomic<bool> FStop = false;
  std::thread FThread;
  std::string FMessage;
  std::deque<TFrame> FFrames;
  std::optional<int> FCloseCode;
};

}  // namespace

TEST(WebSocket, CarriesWholeMessagesOfEveryLength) {
  TEchoServer server;
  TWebSocket socket("127.0.0.1", server.Port(), "/", 5s);
  // Each side of the frame's length encodings and of the pieces a message is read in, and a
  // screenshot's worth.
  for (std::size_t size : {0u, 1u, 125u, 126u, 65535u, 65536u, 65537u, 300000u, 4u << 20}) {
    std::string message(size, '\0');
    for (std::size_t i = 0; i < size; ++i) message[i] = static_cast<char>('a' + i % 26);
    socket.SendText(message);
    const std::optional<std::string> echoed = socket.Receive(10s);
    ASSERT_TRUE(echoed) << size;
    EXPECT_EQ(echoed->size(), size);
    EXPECT_TRUE(*echoed == message) << size;
  }
  socket.SendText("fragmented");
  EXPECT_EQ(socket.Receive(5s), "fragmented");
}

TEST(WebSocket, ReceiveWaitsNoLongerThanItIsToldAndTheConnectionStaysUsable) {
  TEchoServer server;
  TWebSocket socket("127.0.0.1", server.Port(), "/", 5s);
  EXPECT_EQ(socket.Receive(0ms), std::nullopt);
  EXPECT_EQ(socket.Receive(20ms), std::nullopt);
  socket.SendText("still there");
  EXPECT_EQ(socket.Receive(5s), "still there");
}

TEST(WebSocket, SaysHowTheServerClosedItAndRefusesToSendAfterwards) {
  TEchoServer server;
  TWebSocket socket("127.0.0.1", server.Port(), "/", 5s);
  socket.SendText("close 1001");
  try {
    socket.Receive(5s);
    ADD_FAILURE() << "no error";
  } catch (const TBrowserError& error) {
    EXPECT_NE(std::string(error.what()).find("1001"), std::string::npos) << error.what();
  }
  EXPECT_THROW(socket.Receive(0ms), TBrowserError);
  EXPECT_THROW(socket.SendText("too late"), TBrowserError);
}

TEST(WebSocket, RefusesWhatIsNoWebSocketServer) {
  TScratchFolder folder("websocket-test");
  TStaticServer http(folder.Path());
  EXPECT_THROW(TWebSocket("127.0.0.1", http.Port(), "/session", 5s), TBrowserError);
  http.Stop();
  EXPECT_THROW(TWebSocket("127.0.0.1", http.Port(), "/session", 5s), TBrowserError);
}
