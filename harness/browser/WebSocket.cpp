#include "harness/browser/WebSocket.h"

#include <libwebsockets.h>

#include <deque>
#include <functional>
#include <mutex>

#include "harness/browser/BrowserError.h"

using TClock = std::chrono::steady_clock;

struct TWebSocket::TState {
  lws_context* Context = nullptr;
  lws* Connection = nullptr;
  std::chrono::milliseconds Timeout{};
  bool Open = false, Closed = false, Closing = false;
  // Why the connection has ended, once it has.
  std::string Ending;
  std::string Partial;
  std::deque<std::string> Received;
  // Each with the room libwebsockets needs before the payload.
  std::deque<std::string> Unsent;
  lws_sorted_usec_list_t Wake{};

  // Lets libwebsockets read, write and call back until Done holds or Deadline has passed, at
  // least once, so that what has already come in is read.
  bool ServiceUntil(TClock::time_point Deadline, const std::function<bool()>& Done) {
    do {
      // The service waits for the next scheduled event, of which the deadline is made one.
      // An event due by the time the service starts is run before it waits, not ending the
      // wait, so a deadline that close is not scheduled: the service is told not to wait.
      const auto left =
          std::chrono::duration_cast<std::chrono::microseconds>(Deadline - TClock::now());
      if (left > std::chrono::milliseconds(5))
        lws_sul_schedule(
            Context, 0, &Wake, [](lws_sorted_usec_list_t*) {}, left.count());
      else
        lws_cancel_service(Context);
      lws_service(Context, 0);
    } while (!Done() && TClock::now() < Deadline);
    lws_sul_cancel(&Wake);
    return Done();
  }
};

namespace {

int Callback(lws* Connection, lws_callback_reasons Reason, void* User, void* In, size_t Length) {
  auto* state = static_cast<TWebSocket::TState*>(lws_context_user(lws_get_context(Connection)));
  switch (Reason) {
    case LWS_CALLBACK_CLIENT_ESTABLISHED:
      state->Open = true;
      break;
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
      state->Ending = In ? static_cast<const char*>(In) : "no answer";
      state->Closed = true;
      state->Connection = nullptr;
      break;
    case LWS_CALLBACK_CLIENT_RECEIVE:
      state->Partial.append(static_cast<const char*>(In), Length);
      if (lws_is_final_fragment(Connection)) {
        state->Received.push_back(std::move(state->Partial));
        state->Partial.clear();
      }
      break;
    case LWS_CALLBACK_CLIENT_WRITEABLE: {
      if (state->Closing) return -1;
      if (state->Unsent.empty()) break;
      std::string& message = state->Unsent.front();
      const std::size_t size = message.size() - LWS_PRE;
      if (lws_write(Connection, reinterpret_cast<unsigned char*>(message.data()) + LWS_PRE, size,
                    LWS_WRITE_TEXT) < static_cast<int>(size)) {
        state->Ending = "cannot send";
        return -1;
      }
      state->Unsent.pop_front();
      if (!state->Unsent.empty()) lws_callback_on_writable(Connection);
      break;
    }
    case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE: {
      const auto* code = static_cast<const unsigned char*>(In);
      state->Ending = "the server closed the connection with code " +
                      (Length >= 2 ? std::to_string(code[0] << 8 | code[1]) : "none");
      break;
    }
    case LWS_CALLBACK_CLIENT_CLOSED:
      if (state->Ending.empty()) state->Ending = "the connection ended";
      state->Closed = true;
      state->Connection = nullptr;
      break;
    default:
      break;
  }
  return lws_callback_http_dummy(Connection, Reason, User, In, Length);
}

// Messages come in pieces of this size and are joined here.
const lws_protocols Protocols[] = {{"rasterline", Callback, 0, 1 << 16, 0, nullptr, 0},
                                   {nullptr, nullptr, 0, 0, 0, nullptr, 0}};

}  // namespace

TWebSocket::TWebSocket(const std::string& Host, int Port, const std::string& Path,
                       std::chrono::milliseconds Timeout)
    : F(std::make_unique<TState>()) {
  // Whatever goes wrong reaches the caller in an exception, with the library's own words.
  static std::once_flag quiet;
  std::call_once(quiet, [] { lws_set_log_level(0, nullptr); });
  F->Timeout = Timeout;
  lws_context_creation_info info{};
  info.port = CONTEXT_PORT_NO_LISTEN;
  info.protocols = Protocols;
  info.gid = -1;
  info.uid = -1;
  info.user = F.get();
  F->Context = lws_create_context(&info);
  if (!F->Context) throw TBrowserError("WebSocket: cannot set up libwebsockets");

  const std::string host = Host + ":" + std::to_string(Port);
  lws_client_connect_info connect{};
  connect.context = F->Context;
  connect.address = Host.c_str();
  connect.port = Port;
  connect.path = Path.c_str();
  connect.host = host.c_str();
  connect.local_protocol_name = Protocols[0].name;
  connect.ietf_version_or_minus_one = -1;
  connect.pwsi = &F->Connection;
  // A connection that fails at once has said why through the callback already.
  if (!lws_client_connect_via_info(&connect)) F->Closed = true;
  if (!F->Closed) F->ServiceUntil(TClock::now() + Timeout, [this] { return F->Open || F->Closed; });
  if (!F->Open) {
    const std::string why = F->Ending.empty() ? "no answer" : F->Ending;
    lws_context_destroy(F->Context);
    throw TBrowserError("WebSocket: cannot connect to ws://" + host + Path + ": " + why);
  }
}

TWebSocket::~TWebSocket() {
  if (!F->Closed) {
    lws_close_reason(F->Connection, LWS_CLOSE_STATUS_NORMAL, nullptr, 0);
    F->Closing = true;
    lws_callback_on_writable(F->Connection);
    F->ServiceUntil(TClock::now() + std::chrono::milliseconds(200), [this] { return F->Closed; });
  }
  lws_context_destroy(F->Context);
}

void TWebSocket::SendText(std::string_view Text) {
  if (F->Closed) throw TBrowserError("WebSocket: sending on a closed connection: " + F->Ending);
  std::string message(LWS_PRE, '\0');
  message += Text;
  F->Unsent.push_back(std::move(message));
  lws_callback_on_writable(F->Connection);
  if (!F->ServiceUntil(TClock::now() + F->Timeout,
                       [this] { return F->Unsent.empty() || F->Closed; }))
    throw TBrowserError("WebSocket: cannot send within " + std::to_string(F->Timeout.count()) +
                        " ms");
  if (!F->Unsent.empty()) throw TBrowserError("WebSocket: cannot send: " + F->Ending);
}

std::optional<std::string> TWebSocket::Receive(std::chrono::milliseconds Timeout) {
  if (F->Received.empty() && !F->Closed)
    F->ServiceUntil(TClock::now() + Timeout, [this] { return !F->Received.empty() || F->Closed; });
  if (!F->Received.empty()) {
    std::string message = std::move(F->Received.front());
    F->Received.pop_front();
    return message;
  }
  if (F->Closed) throw TBrowserError("WebSocket: " + F->Ending);
  return std::nullopt;
}
