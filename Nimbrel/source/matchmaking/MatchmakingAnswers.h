#pragma once
// Reading the matchmaking service's answers: the stored attributes, the accounts of a match, the lobby
// list and a lobby match. Each reader keeps what it read before a failure.
#include "Nimbrel/source/core/Variant.h"

#include <string>
#include <vector>

namespace hxn::matchmaking
{

// The service both matchmakers call.
inline constexpr const char* kServiceName = "matchmaking";
inline constexpr const char* kServiceVersion = "1.0";

// {"attributes": {...}}: the member when it is an object, else an empty map. False for text that is
// not a JSON object.
bool readAttributes(const std::string& body, VariantMap& attributes);
// {"accounts": [{"id": "..."}...]}: false (and no ids) when "accounts" or an "id" is missing or mistyped.
bool readMatchedAccounts(const std::string& body, std::vector<std::string>& ids);
// {"lobbyRooms": [{"name": "..."}...]}: false on the first problem, with the names read before it.
bool readLobbies(const std::string& body, std::vector<std::string>& names);
// {"flow": {"flowId": "..."}, "accounts": [{"id": "..."}...]}: "flow" counts only as an object; false
// on the first problem, with the flow id and the ids read before it.
bool readLobbyMatch(const std::string& body, std::vector<std::string>& ids, std::string& flowId);

} // namespace hxn::matchmaking
