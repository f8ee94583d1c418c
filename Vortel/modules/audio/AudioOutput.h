#pragma once
// Playback requests of SDK sounds on eight tracks, and the pull renderer that mixes them: each call of
// render takes the playbacks requested since the last one, reads every playback through its own cursor,
// and drops those that were stopped or have finished. No device is opened here; a platform output (or a
// test's AudioCapture) pulls the mixed frames.
#include "Vortel/modules/lang/Object.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace audio
{

class AudioClip;

class AudioOutput
{
public:
    static constexpr int TRACK_COUNT = 8;

    // Mixes 16-bit signed interleaved frames of this many channels at this rate. Every track allows one
    // playback at a time until setTrackLimit says otherwise. The output starts disabled.
    explicit AudioOutput(int sampleRate = 44100, int channels = 2);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    void setEnabled(bool enabled);
    bool isEnabled() const;
    // The largest number of simultaneous playbacks of a track (out-of-range tracks raise, as activeCount).
    void setTrackLimit(int track, int limit);

    // Requests a playback; answers its id, or -1 when the output is disabled, the track is full or the
    // clip is empty. loop restarts the clip at its end; volume scales the samples; pitch, pan, the int
    // and the last two floats are kept with the record for the platform output. Raises lang::Exception
    // for a track outside 0 to 7.
    int play(const lang::Ptr<AudioClip>& clip, bool loop, int track, int priority, float volume, float pitch,
             float pan, float f4, float f5);
    // Marks every playback of the clip stopped, requested or in progress.
    void stop(const lang::Ptr<AudioClip>& clip);
    // Playbacks of the track not marked stopped, requested or in progress.
    int activeCount(int track);

    // Mixes frames into out (frames * channels samples, cleared first). Clips of another channel count
    // are mapped (mono to every channel, else channel by channel); frames are taken 1:1, so a clip of
    // another rate plays at the output's rate. Answers the number of playbacks that contributed.
    int render(int16_t* out, int frames);
    // Playbacks the renderer has taken and not yet dropped.
    size_t playingCount() const;

    int sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }

private:
    struct Playback;
    int activeCountLocked(int track) const;
    bool mix(Playback& p, int32_t* acc, int frames);

    const int m_sampleRate;
    const int m_channels;
    mutable std::recursive_mutex m_mutex;
    bool m_enabled = false;
    int m_trackLimits[TRACK_COUNT];
    int m_nextId = 0;
    std::vector<std::shared_ptr<Playback>> m_playing;
    std::vector<std::shared_ptr<Playback>> m_requested;
    std::vector<uint8_t> m_scratch;
};

// Test capture: pulls the output's mix into memory, as a device would in blocks.
class AudioCapture
{
public:
    explicit AudioCapture(AudioOutput& output) : m_output(output) {}
    // Renders frames in blocks of up to blockFrames and appends them to samples().
    void pull(int frames, int blockFrames = 512);
    const std::vector<int16_t>& samples() const { return m_samples; }
    void clear() { m_samples.clear(); }

private:
    AudioOutput& m_output;
    std::vector<int16_t> m_samples;
};

} // namespace audio
