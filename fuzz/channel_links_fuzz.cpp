// Reads arbitrary bytes as a deep link, an ads link, a web-page message and a playback address; the
// parsers never fail except the playback re-issue, which refuses with hxn::Exception.
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "reelwix/channel/ChannelDeepLinkHandler.h"
#include "reelwix/channel/ChannelModel.h"
#include "reelwix/channel/ChannelRequests.h"
#include "reelwix/channel/ChannelUtils.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

// Passes one text of at most 4096 bytes through the link and query helpers in turn and drops their
// results, so what counts is that each call returns. Only the playback request sits in a try
// block; an exception from an earlier call would escape and end the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string videoId, groupId;
    reelwix::ChannelDeepLinkHandler::parseVideoLink(text, videoId, groupId);
    (void)reelwix::ChannelDeepLinkHandler::extractGroupId(text);
    (void)reelwix::ChannelDeepLinkHandler::extractChannelId(text);
    reelwix::AdsLink ads;
    (void)reelwix::ChannelDeepLinkHandler::parseAdsLink(text, ads);
    lang::Ptr<reelwix::ChannelModel> model(new reelwix::ChannelModel(""));
    lang::Ptr<reelwix::ChannelDeepLinkHandler> links(new reelwix::ChannelDeepLinkHandler(model.get()));
    bool promotions = true, other = false;
    (void)links->getVideoInfoFromLink(text, promotions, other, 2048, 1536);
    (void)links->getChannelInfoFromLink(text);

    // The first half serves as the marker and the rest as the text searched: "ab(abx)" has half =
    // 3, so "ab(" is looked for in "abx)".
    const size_t half = size / 2;
    (void)reelwix::textBetween(text.substr(half), text.substr(0, half), ')');
    std::map<std::string, std::string> parameters;
    reelwix::parseQueryParameters(text, parameters);
    // Works on a copy because replaceAll() edits its argument, and text is still needed below.
    std::string replaced = text;
    reelwix::replaceAll(replaced, "%2F", "/");
    try
    {
        (void)reelwix::ChannelRequests::playbackRequest(reelwix::ChannelRequests::appendEventParameter(text, "Q25"));
    }
    catch (const hxn::Exception&)
    {
    }
    return 0;
}
