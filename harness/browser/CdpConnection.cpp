/*
 * Speaks the DevTools protocol over a socket, as JSON messages that each end in a zero byte. Send
 * and WaitForEvent share one pattern: look in the mailbox, and if the wanted message is not there,
 * let ReadMessages block for more and look again. Because ReadMessages files whatever arrives, an
 * event that comes while Send waits is kept for a later WaitForEvent. There is no reading in the
 * background, so messages are taken in only during these two calls.
 */
#include "harness/browser/CdpConnection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "harness/browser/BrowserError.h"

using nlohmann::json;

namespace {

enum class TSocketRead { Data, TimedOut, Closed };

// Appends what has arrived on the socket to Buffer, waiting for something until Deadline.
TSocketRead ReadSome(int Socket, std::string& Buffer,
                     std::chrono::steady_clock::time_point Deadline) {
  for (;;) {
    // Worked out anew on each round, so that an interrupted poll does not start the full wait
    // again. A deadline already past is raised to 0, because a negative timeout would make poll
    // wait forever; with 0 it still picks up data that is already there.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        Deadline - std::chrono::steady_clock::now());
    pollfd watched{Socket, POLLIN, 0};
    const int ready = poll(
        &watched, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count())));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return TSocketRead::TimedOut;
    char chunk[65536];
    const ssize_t got = recv(Socket, chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return TSocketRead::Closed;
    Buffer.append(chunk, static_cast<std::size_t>(got));
    return TSocketRead::Data;
  }
}

}  // namespace

// The connection takes over the descriptor and closes it in the destructor.
TCdpConnection::TCdpConnection(int Socket) : FSocket(Socket) {}

TCdpConnection::~TCdpConnection() {
  if (FSocket >= 0) close(FSocket);
}

std::string TCdpConnection::Context() const {
  return FDiagnostics ? "\n" + FDiagnostics() : std::string();
}

void TCdpConnection::Write(const std::string& Text) {
  std::string message = Text;
  // The zero byte marks the end of the message. It cannot occur inside one, since JSON text writes
  // control characters as escapes.
  message += '\0';
  std::size_t offset = 0;
  while (offset < message.size()) {
    // MSG_NOSIGNAL turns a write to a closed socket into an error return, where SIGPIPE would end
    // the test process. The socket may accept only part of the message, so the loop goes on from
    // offset.
    const ssize_t sent =
        send(FSocket, message.data() + offset, message.size() - offset, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      throw TBrowserError(std::string("DevTools pipe: cannot write: ") + std::strerror(errno) +
                          Context());
    }
    offset += static_cast<std::size_t>(sent);
  }
}

bool TCdpConnection::ReadMessages(std::chrono::steady_clock::time_point Deadline) {
  for (;;) {
    const TSocketRead read = ReadSome(FSocket, FBuffer, Deadline);
    if (read == TSocketRead::TimedOut) return false;
    if (read == TSocketRead::Closed)
      throw TBrowserError("DevTools pipe: the browser closed it" + Context());
    bool any = false;
    std::size_t start = 0;
    // One read may bring several messages or a piece of one. If the buffer holds A, zero, B, zero
    // and half of C, then A and B are filed, and start ends up at the first byte of C.
    for (std::size_t end; (end = FBuffer.find('\0', start)) != std::string::npos; start = end + 1) {
      json message =
          json::parse(FBuffer.begin() + static_cast<std::ptrdiff_t>(start),
                      FBuffer.begin() + static_cast<std::ptrdiff_t>(end), nullptr, false);
      // The last argument of parse turns exceptions off, so bad input comes back as a discarded
      // value.
      if (message.is_discarded())
        throw TBrowserError("DevTools pipe: a message that is not JSON" + Context());
      any = true;
      // An answer carries the id of its command, while an event has a method and no id. An event
      // without a sessionId is filed under the empty session.
      if (message.contains("id")) {
        FMailbox.PutAnswer(std::move(message));
      } else if (message.contains("method")) {
        FMailbox.PutEvent(message["method"].get<std::string>(), message.value("sessionId", ""),
                          message.value("params", json::object()));
      }
    }
    // Drops the finished messages and keeps the unfinished rest for the next read to complete.
    FBuffer.erase(0, start);
    // When only a fragment came, there is nothing new for the caller to look for, so reading goes
    // on under the same deadline.
    if (any) return true;
  }
}

json TCdpConnection::Send(const std::string& Method, const json& Params,
                          const std::string& SessionId) {
  // Ids are not reused on a connection, so a late answer to a command that timed out cannot be
  // taken for the answer to a newer one.
  const std::int64_t id = FNextId++;
  json message = {{"id", id}, {"method", Method}, {"params", Params}};
  if (!SessionId.empty()) message["sessionId"] = SessionId;
  Write(message.dump());
  // Fixed once, before the loop, so a steady stream of unrelated events cannot prolong the wait.
  const auto deadline = std::chrono::steady_clock::now() + FTimeout;
  for (;;) {
    if (std::optional<json> found = FMailbox.TakeAnswer(id)) {
      const json& answer = *found;
      if (answer.contains("error")) {
        const json& error = answer["error"];
        std::string text = error.value("message", "");
        if (error.contains("data")) text += " (" + error["data"].dump() + ")";
        // The code is a JSON number and dump makes it text: -32000 becomes "-32000".
        throw TProtocolError(Method, error.contains("code") ? error["code"].dump() : "", text);
      }
      return answer.value("result", json::object());
    }
    if (!ReadMessages(deadline))
      throw TTimeoutError("DevTools: no answer to " + Method + " within " +
                          std::to_string(FTimeout.count()) + " ms" + Context());
  }
}

json TCdpConnection::WaitForEvent(const std::string& Method, const std::string& SessionId,
                                  const TPredicate& Matches, std::chrono::milliseconds Timeout) {
  const auto deadline = std::chrono::steady_clock::now() + Timeout;
  for (;;) {
    // The mailbox comes first, so an event that arrived before this call is found without reading
    // from the socket.
    if (std::optional<json> params = FMailbox.TakeEvent(Method, SessionId, Matches))
      return std::move(*params);
    if (!ReadMessages(deadline))
      throw TTimeoutError("DevTools: no " + Method + " event within " +
                          std::to_string(Timeout.count()) + " ms" + Context());
  }
}

void TCdpConnection::DiscardEvents(const std::string& Method, const std::string& SessionId) {
  FMailbox.DiscardEvents(Method, SessionId);
}
