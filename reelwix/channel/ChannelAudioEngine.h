#pragma once
// The channel's interface sounds by identifier: loaded from files of the application bundle and played on
// the audio output the game gave the channel. ChannelVortelAudioEngine is the implementation over the
// SDK's audio module. Main thread only; the output takes its own lock.
#include "Vortel/modules/lang/Object.h"

#include <map>
#include <string>

namespace audio
{
class AudioClip;
class AudioOutput;
} // namespace audio

namespace reelwix
{

// The sound set of the channel view: files below "reelwixdata/audio/" by identifier.
inline constexpr const char* kAudioFolder = "reelwixdata/audio/";
inline constexpr const char* kSoundToggleButton = "channel_toggle_button";
inline constexpr const char* kSoundSwipe = "channel_swipe";
inline constexpr const char* kSoundTransition = "reelwix_transition";

class ChannelAudioEngine
{
public:
    virtual ~ChannelAudioEngine() = default;
    virtual void loadAudio(const std::string& file, const std::string& identifier) = 0;
    virtual void unloadAudio(const std::string& identifier) = 0;
    virtual void playAudio(const std::string& identifier) = 0;
};

class ChannelVortelAudioEngine : public ChannelAudioEngine, public lang::Object
{
public:
    // The output is borrowed; it may be null (nothing then plays or stops).
    explicit ChannelVortelAudioEngine(audio::AudioOutput* output);
    ~ChannelVortelAudioEngine() override;

    // Normalises the bundle path, opens and types the file and keeps a clip of it under the identifier (a
    // clip kept before under it is released, its playing sound left alone). A file that cannot be opened
    // throws io::IOException; one whose type is not recognised keeps nothing, and playing the identifier
    // then logs. Either way no clip is left under the identifier.
    void loadAudio(const std::string& file, const std::string& identifier) override;
    // Stops every sound of the clip on the output, then releases it; an unknown identifier does nothing.
    void unloadAudio(const std::string& identifier) override;
    // Plays the clip on track 0 with the default play values; an unknown identifier logs one ERROR line.
    void playAudio(const std::string& identifier) override;
    // The same on a given track: a track outside the output's 0 to 7 logs and plays nothing.
    void playAudioOnTrack(const std::string& identifier, int track);

    bool hasAudio(const std::string& identifier) const { return m_clips.count(identifier) != 0; }

private:
    audio::AudioOutput* const m_output;
    std::map<std::string, lang::Ptr<audio::AudioClip>> m_clips;
};

} // namespace reelwix
