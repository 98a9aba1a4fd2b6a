/*
 * Exchanges DevTools messages with a browser over a socket, each one JSON text ended by a zero
 * byte. Send and WaitForEvent both pull input through ReadMessages, which sorts it into FAnswers
 * and FEvents, so whatever one call reads but does not want stays queued for a later one. Nothing
 * is read between calls. Failures are thrown as exceptions, most of them with the text of
 * FDiagnostics added when it is set.
 */
#include "tests/harness/browser/CdpConnection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tests/harness/browser/BrowserError.h"

using nlohmann::json;

namespace {

// Events nobody waits for (lifecycle steps, console lines) would otherwise pile up for the
// whole life of the browser.
constexpr std::size_t KeptEventLimit = 10000;

// Never negative, because poll takes a negative timeout as waiting without end. Once the deadline
// has passed, the 0 still lets poll report input that is already there.
int RemainingMs(std::chrono::steady_clock::time_point Deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      Deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

}  // namespace

// Takes ownership of the descriptor, which the destructor closes.
TCdpConnection::TCdpConnection(int Socket) : FSocket(Socket) {}

TCdpConnection::~TCdpConnection() {
  if (FSocket >= 0) close(FSocket);
}

std::string TCdpConnection::Context() const {
  return FDiagnostics ? "\n" + FDiagnostics() : std::string();
}

// The zero byte is part of what is sent, since it marks the message's end for the reader. One send
// may take only part of the bytes, so the loop goes on from offset. MSG_NOSIGNAL turns a closed
// peer into an error here instead of a SIGPIPE that could end the test process.
void TCdpConnection::Write(const std::string& Text) {
  std::string message = Text;
  message += '\0';
  std::size_t offset = 0;
  while (offset < message.size()) {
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

// Returns true once at least one whole message has been taken in, and false when the deadline
// passes first. A message may arrive over several reads, so an incomplete one does not end the
// loop.
bool TCdpConnection::ReadMessages(std::chrono::steady_clock::time_point Deadline) {
  for (;;) {
    pollfd watched{FSocket, POLLIN, 0};
    const int ready = poll(&watched, 1, RemainingMs(Deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char chunk[65536];
    const ssize_t got = recv(FSocket, chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw TBrowserError("DevTools pipe: the browser closed it" + Context());
    FBuffer.append(chunk, static_cast<std::size_t>(got));
    bool any = false;
    std::size_t start = 0;
    // With "A", zero, "B", zero, "C" in the buffer, A and B are parsed, start ends at 4, and the
    // erase below leaves "C" to be completed by the next read.
    for (std::size_t end; (end = FBuffer.find('\0', start)) != std::string::npos; start = end + 1) {
      json message =
          json::parse(FBuffer.begin() + static_cast<std::ptrdiff_t>(start),
                      FBuffer.begin() + static_cast<std::ptrdiff_t>(end), nullptr, false);
      if (message.is_discarded())
        throw TBrowserError("DevTools pipe: a message that is not JSON" + Context());
      any = true;
      // An answer carries the id of its command and an event has none, so id is looked at first.
      if (message.contains("id")) {
        FAnswers.push_back(std::move(message));
      } else if (message.contains("method")) {
        FEvents.push_back({message["method"].get<std::string>(), message.value("sessionId", ""),
                           message.value("params", json::object())});
        if (FEvents.size() > KeptEventLimit) FEvents.pop_front();
      }
    }
    FBuffer.erase(0, start);
    if (any) return true;
  }
}

json TCdpConnection::Send(const std::string& Method, const json& Params,
                          const std::string& SessionId) {
  // Ids only grow, so an answer with a lower id belongs to an earlier command.
  const std::int64_t id = FNextId++;
  json message = {{"id", id}, {"method", Method}, {"params", Params}};
  if (!SessionId.empty()) message["sessionId"] = SessionId;
  Write(message.dump());
  const auto deadline = std::chrono::steady_clock::now() + FTimeout;
  for (;;) {
    // Answers to commands that timed out earlier are dropped here as they come.
    for (auto it = FAnswers.begin(); it != FAnswers.end();) {
      if (!(*it)["id"].is_number_integer() || (*it)["id"].get<std::int64_t>() < id) {
        it = FAnswers.erase(it);
        continue;
      }
      if ((*it)["id"].get<std::int64_t>() != id) {
        ++it;
        continue;
      }
      // The answer is moved out before the erase, which destroys the queued element.
      json answer = std::move(*it);
      FAnswers.erase(it);
      if (answer.contains("error")) {
        const json& error = answer["error"];
        std::string text = error.value("message", "");
        if (error.contains("data")) text += " (" + error["data"].dump() + ")";
        throw TProtocolError(Method, error.contains("code") ? error["code"].dump() : "", text);
      }
      return answer.value("result", json::object());
    }
    if (!ReadMessages(deadline))
      throw TTimeoutError("DevTools: no answer to " + Method + " within " +
                          std::to_string(FTimeout.count()) + " ms" + Context());
  }
}

// An event already queued before the call counts too, and the queue is searched before the
// deadline matters. The session must match exactly, so an empty SessionId finds only events that
// carry none. An empty Matches accepts the first event of that method, and the event returned
// leaves the queue.
json TCdpConnection::WaitForEvent(const std::string& Method, const std::string& SessionId,
                                  const TPredicate& Matches, std::chrono::milliseconds Timeout) {
  const auto deadline = std::chrono::steady_clock::now() + Timeout;
  // Events before this index have been turned down already, so a new read normally leads only to
  // the new ones being tested.
  std::size_t checked = 0;
  for (;;) {
    for (; checked < FEvents.size(); ++checked) {
      const TEvent& event = FEvents[checked];
      if (event.Method != Method || event.SessionId != SessionId) continue;
      if (Matches && !Matches(event.Params)) continue;
      json params = std::move(FEvents[checked].Params);
      FEvents.erase(FEvents.begin() + static_cast<std::ptrdiff_t>(checked));
      return params;
    }
    // Trimming the oldest events shifts the rest; look at all of them again then.
    const std::size_t before = FEvents.size();
    if (!ReadMessages(deadline))
      throw TTimeoutError("DevTools: no " + Method + " event within " +
                          std::to_string(Timeout.count()) + " ms" + Context());
    if (FEvents.size() <= before && before >= KeptEventLimit) checked = 0;
  }
}

// Useful before an action whose event is to be awaited, since WaitForEvent would otherwise accept
// an older one still queued. It drops only what has been read so far, not what still waits in the
// socket.
void TCdpConnection::DiscardEvents(const std::string& Method, const std::string& SessionId) {
  std::erase_if(FEvents, [&](const TEvent& event) {
    return event.Method == Method && event.SessionId == SessionId;
  });
}
