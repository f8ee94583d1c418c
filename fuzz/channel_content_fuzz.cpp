// Reads arbitrary bytes as a group content answer and as a single-video answer: the model stores or
// refuses them and the readers raise only standard exceptions, as their callers expect.
#include "Vortel/modules/util/Json.h"
#include "reelwix/channel/ChannelDeepLinkHandler.h"
#include "reelwix/channel/ChannelModel.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (256u << 10))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    lang::Ptr<reelwix::ChannelModel> model(new reelwix::ChannelModel(text));
    (void)model->setGroupContent("g1", text, "1700000000");
    for (const util::JSON& entry : model->getVideos("g1"))
        try
        {
            (void)reelwix::parseVideoInfo("g1", entry, true, 2048, 1536);
            (void)reelwix::parseVideoInfo("g1", entry, false, 2048, 1536);
        }
        catch (const std::exception&)
        {
        }
    for (const util::JSON& entry : model->getCategories("g1"))
        try
        {
            (void)reelwix::ChannelDeepLinkHandler::parseChannelInfo(entry);
        }
        catch (const std::exception&)
        {
        }
    bool promotions = true, other = false;
    lang::Ptr<reelwix::ChannelDeepLinkHandler> links(new reelwix::ChannelDeepLinkHandler(model.get()));
    (void)links->videoInfoFromText("g1", text, promotions, other, 2048, 1536);
    // What the model saved reads back.
    lang::Ptr<reelwix::ChannelModel> reloaded(new reelwix::ChannelModel(model->toString()));
    (void)reloaded->getLastContentUpdateTimestamp("g1");
    return 0;
}
