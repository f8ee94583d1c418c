// Reads arbitrary bytes as every answer of the matchmaking service and of the flow router: a reader
// either succeeds or reports failure (the router's readers throw a standard exception); a failed match
// keeps no ids.
#include "Nimbrel/source/flow/FlowProtocol.h"
#include "Nimbrel/source/flow/FlowRouterAnswers.h"
#include "Nimbrel/source/matchmaking/MatchmakingAnswers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string body(reinterpret_cast<const char*>(data), size);
    hxn::VariantMap attributes;
    if (!hxn::matchmaking::readAttributes(body, attributes) && !attributes.empty())
        std::abort();
    std::vector<std::string> ids, names;
    if (!hxn::matchmaking::readMatchedAccounts(body, ids) && !ids.empty())
        std::abort();
    (void)hxn::matchmaking::readLobbies(body, names);
    std::string flowId;
    (void)hxn::matchmaking::readLobbyMatch(body, ids, flowId);
    try
    {
        const hxn::flow::FlowInfo info = hxn::flow::readFlowInfo(body);
        (void)hxn::flow::parseRouterAddress(info.address);
    }
    catch (const std::exception&)
    {
    }
    try
    {
        (void)hxn::flow::readSessionId(body);
        (void)hxn::flow::readCreatedFlowId(body);
    }
    catch (const std::exception&)
    {
    }
    return 0;
}
