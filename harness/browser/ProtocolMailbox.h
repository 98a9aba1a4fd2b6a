#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// What a protocol connection has read and no caller has taken yet: the answers to its
// commands, by their ids, and the events in the order they came. Events nobody waits for
// (lifecycle steps, console lines) would otherwise pile up for the whole life of the browser:
// the oldest are forgotten once very many wait.
class TProtocolMailbox {
 public:
  using TPredicate = std::function<bool(const nlohmann::json& Params)>;

  void PutAnswer(nlohmann::json Answer) { FAnswers.push_back(std::move(Answer)); }
  void PutEvent(std::string Method, std::string Session, nlohmann::json Params);

  // The answer to the command Id, once it has come. Answers to earlier commands, which nobody
  // waits for any more, are dropped on the way.
  std::optional<nlohmann::json> TakeAnswer(std::int64_t Id);
  // The parameters of the first event of this method and session for which Matches (when
  // given) holds.
  std::optional<nlohmann::json> TakeEvent(const std::string& Method, const std::string& Session,
                                          const TPredicate& Matches);
  void DiscardEvents(const std::string& Method, const std::string& Session);

 private:
  struct TEvent {
    std::string Method, Session;
    nlohmann::json Params;
  };
  static constexpr std::size_t KeptEventLimit = 10000;

  std::deque<nlohmann::json> FAnswers;
  std::deque<TEvent> FEvents;
};
