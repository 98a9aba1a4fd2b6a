#include "harness/browser/ProtocolMailbox.h"

#include <algorithm>
#include <utility>

using nlohmann::json;

void TProtocolMailbox::PutEvent(std::string Method, std::string Session, json Params) {
  FEvents.push_back({std::move(Method), std::move(Session), std::move(Params)});
  if (FEvents.size() > KeptEventLimit) FEvents.pop_front();
}

std::optional<json> TProtocolMailbox::TakeAnswer(std::int64_t Id) {
  for (auto it = FAnswers.begin(); it != FAnswers.end();) {
    const json& id = (*it)["id"];
    if (!id.is_number_integer() || id.get<std::int64_t>() < Id) {
      it = FAnswers.erase(it);
    } else if (id.get<std::int64_t>() == Id) {
      json answer = std::move(*it);
      FAnswers.erase(it);
      return answer;
    } else {
      ++it;
    }
  }
  return std::nullopt;
}

std::optional<json> TProtocolMailbox::TakeEvent(const std::string& Method,
                                                const std::string& Session,
                                                const TPredicate& Matches) {
  const auto found = std::find_if(FEvents.begin(), FEvents.end(), [&](const TEvent& event) {
    return event.Method == Method && event.Session == Session &&
           (!Matches || Matches(event.Params));
  });
  if (found == FEvents.end()) return std::nullopt;
  json params = std::move(found->Params);
  FEvents.erase(found);
  return params;
}

void TProtocolMailbox::DiscardEvents(const std::string& Method, const std::string& Session) {
  std::erase_if(FEvents, [&](const TEvent& event) {
    return event.Method == Method && event.Session == Session;
  });
}
