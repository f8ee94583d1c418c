/*
 * Turns the JSON text of matchmaking answers into maps, strings and vectors for the two
 * matchmakers. Each reader empties its outputs, parses inside a try block and turns a
 * std::exception into false, so a caller tests one bool instead of handling parse errors.
 */
#include "Nimbrel/source/matchmaking/MatchmakingAnswers.h"

#include "Vortel/modules/util/Json.h"

namespace hxn::matchmaking
{

namespace
{

// Appends the "id" of each element of the "accounts" array; throws on the first problem.
void appendIds(const util::JSON& answer, std::vector<std::string>& ids)
{
    for (const util::JSON& element : answer.at("accounts").getArray())
        ids.push_back(element.at("id").getString());
}

} // namespace

bool readAttributes(const std::string& body, VariantMap& attributes)
{
    attributes.clear();
    try
    {
        const util::JSON answer = util::JSON::parse(body);
        if (answer.type() != util::JSON::Type::Object)
            return false;
        // The object goes back to text because jsonToMapOfVariant takes a string. A null pointer
        // here leaves the map empty and still counts as success.
        if (const util::JSON* members = answer.tryGetObject("attributes"))
            attributes = Utils::jsonToMapOfVariant(members->toString());
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool readMatchedAccounts(const std::string& body, std::vector<std::string>& ids)
{
    ids.clear();
    try
    {
        // Ids land in the caller's vector one by one: if the third of three accounts has no id,
        // two are already stored when the exception arrives.
        appendIds(util::JSON::parse(body), ids);
        return true;
    }
    catch (const std::exception&)
    {
        ids.clear(); // no partial list
        return false;
    }
}

bool readLobbies(const std::string& body, std::vector<std::string>& names)
{
    names.clear();
    try
    {
        const util::JSON answer = util::JSON::parse(body);
        for (const util::JSON& room : answer.at("lobbyRooms").getArray())
            names.push_back(room.at("name").getString());
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool readLobbyMatch(const std::string& body, std::vector<std::string>& ids, std::string& flowId)
{
    ids.clear();
    flowId.clear();
    try
    {
        const util::JSON answer = util::JSON::parse(body);
        // Read before the accounts, so a bad account list still leaves the flow id filled in.
        if (const util::JSON* flow = answer.tryGetObject("flow"))
            flowId = flow->at("flowId").getString();
        appendIds(answer, ids);
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

} // namespace hxn::matchmaking
