/*
 * Takes apart the channel's text messages: a message is matched to a known name, and that name
 * then marks where its argument begins in the same text. Further helpers read video addresses, log
 * events and paths, and nothing is kept between calls.
 */
#include "reelwix/channel/ChannelBridge.h"

#include "Vortel/modules/lang/String.h"
#include "reelwix/channel/ChannelUtils.h"

#include <exception>

namespace reelwix
{

// A name may stand anywhere in the message and the first table entry found wins, so a name
// contained in another must come after it in kBridgeMessageNames.
BridgeMessage matchBridgeMessage(std::string_view message)
{
    for (const BridgeMessageName& entry : kBridgeMessageNames)
        if (message.find(entry.name) != std::string_view::npos)
            return entry.message;
    return BridgeMessage::None;
}

std::string_view bridgeMessageName(BridgeMessage message)
{
    for (const BridgeMessageName& entry : kBridgeMessageNames)
        if (entry.message == message)
            return entry.name;
    return std::string_view();
}

std::string bridgeTextArgument(const std::string& message, BridgeMessage name)
{
    return textBetween(message, std::string(bridgeMessageName(name)) + "(\"", '"');
}

// The start mark has no quote, unlike that of the text form, so NAME({"a":"b"}) gives {"a":"b"}.
std::string bridgeJsonArgument(const std::string& message, BridgeMessage name)
{
    return textBetween(message, std::string(bridgeMessageName(name)) + "(", ')');
}

VideoInfo readBridgeVideoAddress(const std::string& address)
{
    VideoInfo video;
    video.contentUrl = address;
    std::map<std::string, std::string> query;
    parseQueryParameters(address, query);
    if (auto it = query.find("id"); it != query.end())
        video.id = it->second;
    if (auto it = query.find("name"); it != query.end())
        video.title = it->second;
    // Only the presence of the key counts: "noAds=0" sets the flag too.
    video.noAds = query.count("noAds") != 0;
    return video;
}

// False means only that the text is not JSON; a parsed value that is no object gives true and
// leaves both outputs untouched. Members of params that are not strings are left out:
// {"a":"1","b":2} adds only a.
bool readBridgeLogEvent(const std::string& argument, std::string& name, std::map<std::string, std::string>& params)
{
    util::JSON value;
    try
    {
        value = util::JSON::parse(argument);
    }
    catch (const std::exception&)
    {
        return false;
    }
    if (value.type() != util::JSON::Type::Object)
        return true;
    if (const util::JSON* n = value.tryGetString("name"))
        name = n->getString();
    if (const util::JSON* p = value.tryGetObject("params"))
        for (const auto& [key, member] : p->getObject())
            if (member.type() == util::JSON::Type::String)
                params[key] = member.getString();
    return true;
}

std::string lastPathPiece(const std::string& path)
{
    const std::vector<std::string> pieces = lang::split(path, "/");
    // Calling back() on an empty vector is undefined, hence the test.
    return pieces.empty() ? std::string() : pieces.back();
}

} // namespace reelwix
