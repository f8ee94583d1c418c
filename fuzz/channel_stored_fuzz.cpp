// Reads arbitrary bytes as a saved channel model and as a disk-cache entry: the model starts from them
// or empty, the entry reader accepts only a whole entry, and what either accepted writes back the same.
#include "reelwix/channel/CachedURLProtocol.h"
#include "reelwix/channel/ChannelModel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    lang::Ptr<reelwix::ChannelModel> model(new reelwix::ChannelModel(text));
    const std::string saved = model->toString();
    lang::Ptr<reelwix::ChannelModel> reloaded(new reelwix::ChannelModel(saved));
    if (reloaded->toString() != saved)
        std::abort();
    reelwix::CachedURLEntry entry;
    if (reelwix::parseCachedURLEntry(text, entry))
    {
        reelwix::CachedURLEntry again;
        if (!reelwix::parseCachedURLEntry(reelwix::serializeCachedURLEntry(entry), again) ||
            again.body != entry.body || again.headers != entry.headers || again.url != entry.url)
            std::abort();
    }
    return 0;
}
