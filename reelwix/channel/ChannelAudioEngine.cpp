/*
 * Keeps audio clips by identifier and plays or stops them on a borrowed output. A clip has to be
 * loaded before it can be played; an unknown identifier, an unrecognised file type or a bad track
 * ends in a log line and no sound. Without an output, clips are still loaded and released.
 */
#include "reelwix/channel/ChannelAudioEngine.h"

#include "Vortel/modules/audio/AudioClip.h"
#include "Vortel/modules/audio/AudioOutput.h"
#include "Vortel/modules/io/BundleInputStream.h"
#include "Vortel/modules/io/FileType.h"
#include "Vortel/modules/io/PathName.h"
#include "Vortel/modules/lang/Log.h"

namespace reelwix
{

namespace
{
constexpr const char* kEngineTag = "ChannelVortelAudioEngine";
}

ChannelVortelAudioEngine::ChannelVortelAudioEngine(audio::AudioOutput* output) : m_output(output) {}

ChannelVortelAudioEngine::~ChannelVortelAudioEngine() = default;

void ChannelVortelAudioEngine::loadAudio(const std::string& file, const std::string& identifier)
{
    const io::PathName normalised(file);
    const io::PathName path(std::string_view(), normalised.path());
    // A failed load leaves nothing under the identifier, so that playing it logs rather than plays the
    // sound it used to name.
    m_clips.erase(identifier);
    lang::Ptr<io::InputStream> stream(new io::BundleInputStream(path.str()));
    // The clip below is built on this same stream, so loading relies on the detection leaving it
    // usable.
    const io::FileType type = io::detectFileType(stream);
    if (type == io::FILE_TYPE_UNKNOWN)
    {
        LANG_LOG(kEngineTag, lang::log::ERROR, "Unknown audio file type: %s", path.path());
        return;
    }
    m_clips[identifier] = lang::Ptr<audio::AudioClip>(new audio::AudioClip(stream, type));
}

void ChannelVortelAudioEngine::unloadAudio(const std::string& identifier)
{
    auto it = m_clips.find(identifier);
    if (it == m_clips.end())
        return;
    // Stopping comes before the erase, which would invalidate the iterator that names the clip.
    if (m_output)
        m_output->stop(it->second);
    m_clips.erase(it);
}

void ChannelVortelAudioEngine::playAudio(const std::string& identifier)
{
    // Shares the checks of the track version, which is why the log lines there name playAudio for
    // both.
    playAudioOnTrack(identifier, 0);
}

void ChannelVortelAudioEngine::playAudioOnTrack(const std::string& identifier, int track)
{
    // The identifier is checked before the track, so a request wrong in both logs only the
    // identifier.
    auto it = m_clips.find(identifier);
    if (it == m_clips.end())
    {
        lang::log::print(kEngineTag, __FILE__, "playAudio", __LINE__, lang::log::ERROR,
                         "Error when playing audioClip with id: %s", identifier.c_str());
        return;
    }
    // The output raises for a track it does not have; a sound request is never worth an exception.
    if (track < 0 || track >= audio::AudioOutput::TRACK_COUNT)
    {
        lang::log::print(kEngineTag, __FILE__, "playAudio", __LINE__, lang::log::ERROR,
                         "Track %d out of bounds! Range [0-%d]", track, audio::AudioOutput::TRACK_COUNT - 1);
        return;
    }
    // The output is tested last, so that wrong requests are logged even when there is none.
    if (m_output)
        m_output->play(it->second, false, track, 0, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
}

} // namespace reelwix
