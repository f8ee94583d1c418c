#pragma once
// The game-facing channel: the object through which the game opens the video channel, with the result and
// audio-action values of its callbacks and the record of one opening; and the interface through which the
// channel core reports its outcomes to its owner.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace audio
{
class AudioOutput;
}

namespace hxn
{

class Ads;
class IdentitySessionBase;

// The game-facing channel. Main thread only; every result reaches the game through the callback of the
// last open, inside the call that caused it or from a later pump. The channel's watch history is kept in
// the local storage "channel.data". The types below are shared with the core and the view.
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

    using AudioCallback =
        std::function<void(const AudioAction& action, const std::string& path, const std::string& identifier)>;
    using LoadCallback = std::function<void(const LoadResult& result)>;

    // Raises hxn::Exception "ChannelCore: Identity is null." for a null session. With an audio output the
    // channel plays its own sounds; without one it asks the game through the audio callback.
    explicit Channel(std::shared_ptr<IdentitySessionBase> session, const std::string& clientId = "",
                     audio::AudioOutput* audioOutput = nullptr);
    // May be called inside the game's own result callback: the channel finishes that call first.
    virtual ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    void setClientId(const std::string& clientId);
    void setAudioCallback(AudioCallback callback);
    // Clicked advertisements whose deep link begins with "OpenReelwix" open the channel.
    void setAds(Ads& ads);
    // Replaces the result callback of any earlier open.
    void open(const Params& params, LoadCallback callback);
    // Results go to the callback of the last open (nowhere before the first); reserved is not used.
    void openLink(const std::string& link, int32_t width, int32_t height, const std::string& locale = "",
                  const std::string& opening = "", const std::string& entryPoint = "", bool playerFlag = false,
                  const std::string& reserved = "", const std::string& backTarget = "");
    // True when a loading channel was closed.
    bool close();
    // True while the channel holds a view, from its creation until its release after closing.
    bool isOpen() const;
    void onBackPressed();

    class Impl;

private:
    std::unique_ptr<Impl> impl;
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
