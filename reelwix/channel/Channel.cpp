/*
 * Carries the game's calls to the channel core and brings the core's outcomes back to the game. A
 * forwarded call runs on the core, which answers through the listener overrides of Impl; each
 * outcome that has a LoadResult goes through report to the stored callback. The game may destroy
 * the channel inside that callback, so calls that can lead to a result hold their own reference to
 * the core and touch no member afterwards.
 */
#include "reelwix/channel/Channel.h"

#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/Services.h"
#include "Nimbrel/source/session/LocalStorage.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/lang/Log.h"
#include "reelwix/channel/ChannelConstants.h"
#include "reelwix/channel/ChannelCore.h"

#include <vector>

namespace hxn
{

// The local storage that keeps the channel's watch history.
static constexpr const char* kChannelDataFile = "channel.data";

// The facade's work: it owns the core, is its listener, turns the core's outcomes into the game's one
// result callback, keeps the channel data in local storage and wakes or pauses the core with the
// application.
class Channel::Impl : public reelwix::ChannelListener
{
public:
    // The core gets this pointer before loadCallback and links are constructed, because core is
    // the first member. Its constructor must therefore not report a result.
    Impl(std::shared_ptr<IdentitySessionBase> session, const std::string& clientId, audio::AudioOutput* audioOutput)
        : core(new reelwix::ChannelCore(this, std::move(session), clientId, audioOutput))
    {
        lang::event::EventProcessor& processor = lang::event::EventProcessor::getDefault();
        links.push_back(processor.listen(core::foregroundEvent(), std::function<void()>(
                                                                       [this]
                                                                       {
                                                                           if (core)
                                                                               core->activate(true);
                                                                       })));
        links.push_back(processor.listen(core::backgroundEvent(), std::function<void()>(
                                                                       [this]
                                                                       {
                                                                           if (core)
                                                                               core->activate(false);
                                                                       })));
    }

    ~Impl() override
    {
        // Both handlers capture this, so they are cut off before anything they use goes away.
        for (const lang::Ptr<lang::event::Link>& link : links)
            link->disconnect();
        links.clear();
        // Cleared before the core is released: a result reported during the release then stops at
        // the test in report instead of reaching the game.
        loadCallback = nullptr;
        // Inside one of the core's own calls the core outlives this object: it saves now and calls no more.
        core->releaseListener();
        // Drops only this reference. A forwarding method still on the stack keeps the core alive
        // until it returns.
        core = nullptr;
    }

    void report(LoadResult result)
    {
        // Empty when openLink ran before any open, and during destruction.
        if (!loadCallback)
            return;
        // A copy: the game may destroy the facade, and with it loadCallback, inside the call.
        const LoadCallback callback = loadCallback;
        // This object may be gone when the call returns, so nothing may follow that uses a member.
        callback(result);
    }

    void onLoadFailed() override { report(FAILED); }
    void onChannelLoaded() override { report(LOADED); }
    // No LoadResult value stands for the credits, so the game is not told.
    void onShowCredits() override {}
    void onChannelClosed() override { report(CLOSED); }
    void onLoadCancelled() override { report(CANCELLED); }
    void onRedirected() override { report(REDIRECTED); }

    std::string loadChannelData() override
    {
        // An unreadable storage counts as an empty history, so the core can still start.
        // Exceptions of other types pass through to the core.
        try
        {
            LocalStorage storage(kChannelDataFile);
            return storage.getData();
        }
        catch (const Exception&)
        {
            lang::log::print(reelwix::kLogTag, __FILE__, "loadChannelData", __LINE__, lang::log::WARNING,
                             "Channel: the saved data could not be read; starting empty.");
            return std::string();
        }
    }

    void saveChannelData(const std::string& data) override
    {
        try
        {
            // Opening reads the existing file first: when it cannot be read nothing is saved.
            LocalStorage storage(kChannelDataFile);
            storage.setData(data);
            storage.save();
        }
        catch (const Exception&)
        {
        }
    }

    lang::Ptr<reelwix::ChannelCore> core;
    // Replaced by each open and kept after a result, since one opening can bring several, such as
    // LOADED and later CLOSED.
    LoadCallback loadCallback;
    std::vector<lang::Ptr<lang::event::Link>> links;
};

// An exception from the core's constructor leaves through make_unique, so no Channel comes into
// being.
Channel::Channel(std::shared_ptr<IdentitySessionBase> session, const std::string& clientId,
                 audio::AudioOutput* audioOutput)
    : impl(std::make_unique<Impl>(std::move(session), clientId, audioOutput))
{
}

// Defined here because unique_ptr can delete Impl only where its definition is visible.
Channel::~Channel() = default;

void Channel::setClientId(const std::string& clientId)
{
    impl->core->setClientId(clientId);
}

void Channel::setAudioCallback(AudioCallback callback)
{
    impl->core->setAudioCallback(std::move(callback));
}

void Channel::setAds(Ads& ads)
{
    impl->core->setAds(ads);
}

void Channel::open(const Params& params, LoadCallback callback)
{
    // Stored before the core starts, as the result may arrive inside core->open; set afterwards,
    // that result would go to the callback of the earlier open.
    impl->loadCallback = std::move(callback);
    // Keeps the core alive to the end of the call even if the callback destroys this Channel and
    // its impl.
    const lang::Ptr<reelwix::ChannelCore> core = impl->core;
    core->open(params);
}

void Channel::openLink(const std::string& link, int32_t width, int32_t height, const std::string& locale,
                       const std::string& opening, const std::string& entryPoint, bool playerFlag,
                       const std::string& reserved, const std::string& backTarget)
{
    (void)reserved;
    // Leaves loadCallback as it is, but needs the same local reference as open.
    const lang::Ptr<reelwix::ChannelCore> core = impl->core;
    core->openLink(link, width, height, locale, opening, entryPoint, playerFlag, backTarget);
}

bool Channel::close()
{
    // The answer comes from the core through the local reference, so it can be returned even when
    // impl is already destroyed.
    const lang::Ptr<reelwix::ChannelCore> core = impl->core;
    return core->close();
}

bool Channel::isOpen() const
{
    return impl->core->isOpen();
}

void Channel::onBackPressed()
{
    const lang::Ptr<reelwix::ChannelCore> core = impl->core;
    core->onBackPressed();
}

} // namespace hxn
