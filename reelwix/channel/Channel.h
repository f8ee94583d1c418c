#pragma once
// The channel's public types: the result and audio-action values of the game's callbacks, the record of
// one opening, and the interface through which the channel core reports its outcomes to its owner.
#include <cstdint>
#include <string>

namespace hxn
{

// The game-facing channel. These are the types its callbacks and its opening share with the core and
// the view.
class Channel
{
public:
    // The argument of the game's result callback.
    enum LoadResult : int32_t
    {
        LOADED = 0,     // the channel page is ready and on screen
        CANCELLED = 1,  // closed while the page was still loading
        REDIRECTED = 2, // switched off for the group; its redirect address was opened instead
        FAILED = 3,
        CLOSED = 4 // closed by the user after it was shown
    };

    // The first argument of the game's audio callback.
    enum AudioAction : int32_t
    {
        LOAD = 0,   // load the file (second argument) under the identifier (third)
        PLAY = 1,   // play the identifier
        UNLOAD = 2, // unload the identifier
    };

    // The default group, also given to the game as a read-only constant.
    static constexpr const char* kDefaultGroupId = "reelwix";

    struct Params
    {
        std::string locale = "en_EN"; // empty: the device locale
        int32_t width = 0;            // device pixels; 0 in either: the screen's size for both
        int32_t height = 0;
        std::string opening;    // JSON text handed to the web front end
        std::string entryPoint; // reported to analytics
        bool playerFlag = false;
        std::string groupId = kDefaultGroupId; // empty: the configured default group
        std::string channel;
        std::string videoId; // set: play this video of the group instead of the front page
    };
};

} // namespace hxn

namespace reelwix
{

// What the channel core tells its owner; the core holds it as a borrowed pointer.
class ChannelListener
{
public:
    virtual ~ChannelListener() = default;
    virtual void onLoadFailed() = 0;
    virtual void onChannelLoaded() = 0;
    virtual void onShowCredits() = 0;
    virtual void onChannelClosed() = 0;
    virtual void onLoadCancelled() = 0;
    virtual void onRedirected() = 0;
    virtual std::string loadChannelData() = 0;
    virtual void saveChannelData(const std::string& data) = 0;
};

} // namespace reelwix
