#include "harness/browser/BidiConnection.h"

#include <algorithm>

#include "harness/browser/BrowserError.h"

using nlohmann::json;

namespace {

std::chrono::milliseconds Remaining(std::chrono::steady_clock::time_point Deadline) {
  return std::max(std::chrono::milliseconds(0),
                  std::chrono::duration_cast<std::chrono::milliseconds>(
                      Deadline - std::chrono::steady_clock::now()));
}

}  // namespace

TBidiConnection::TBidiConnection(const std::string& Host, int Port,
                                 std::chrono::milliseconds Timeout)
    : FSocket(std::make_unique<TWebSocket>(Host, Port, "/session", Timeout)), FTimeout(Timeout) {}

std::string TBidiConnection::Context() const {
  return FDiagnostics ? "\n" + FDiagnostics() : std::string();
}

bool TBidiConnection::ReadMessage(std::chrono::steady_clock::time_point Deadline) {
  std::optional<std::string> text;
  try {
    text = FSocket->Receive(Remaining(Deadline));
  } catch (const TBrowserError& error) {
    throw TBrowserError(error.what() + Context());
  }
  if (!text) return false;
  json message = json::parse(*text, nullptr, false);
  if (message.is_discarded()) throw TBrowserError("BiDi: a message that is not JSON" + Context());
  const std::string type = message.value("type", "");
  if (type == "event") {
    FMailbox.PutEvent(message.value("method", ""), {}, message.value("params", json::object()));
  } else if (message.contains("id")) {
    FMailbox.PutAnswer(std::move(message));
  } else if (type == "error") {
    // An error the browser could not tie to a command: a command it could not even read.
    throw TProtocolError("BiDi", message.value("error", ""), message.value("message", ""));
  }
  return true;
}

json TBidiConnection::Send(const std::string& Method, const json& Params) {
  const std::int64_t id = FNextId++;
  try {
    FSocket->SendText(json{{"id", id}, {"method", Method}, {"params", Params}}.dump());
  } catch (const TBrowserError& error) {
    throw TBrowserError(error.what() + Context());
  }
  const auto deadline = std::chrono::steady_clock::now() + FTimeout;
  for (;;) {
    if (std::optional<json> found = FMailbox.TakeAnswer(id)) {
      const json& answer = *found;
      if (answer.value("type", "") == "error")
        throw TProtocolError(Method, answer.value("error", ""), answer.value("message", ""));
      return answer.value("result", json::object());
    }
    if (!ReadMessage(deadline))
      throw TTimeoutError("BiDi: no answer to " + Method + " within " +
                          std::to_string(FTimeout.count()) + " ms" + Context());
  }
}

json TBidiConnection::WaitForEvent(const std::string& Method, const TPredicate& Matches,
                                   std::chrono::milliseconds Timeout) {
  const auto deadline = std::chrono::steady_clock::now() + Timeout;
  for (;;) {
    if (std::optional<json> params = FMailbox.TakeEvent(Method, {}, Matches))
      return std::move(*params);
    if (!ReadMessage(deadline))
      throw TTimeoutError("BiDi: no " + Method + " event within " +
                          std::to_string(Timeout.count()) + " ms" + Context());
  }
}

void TBidiConnection::Subscribe(const std::vector<std::string>& Events) {
  Send("session.subscribe", {{"events", Events}});
}
