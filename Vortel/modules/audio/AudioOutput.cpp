/*
 * Queues sound requests and mixes them when frames are pulled, so play itself decodes nothing.
 * Requests wait in m_requested until render moves them to m_playing, has mix add each live one to
 * a 32-bit accumulator, drops the ended ones and clamps the sums to 16 bits. Stopping only sets a
 * flag, which a later render acts on. One recursive mutex guards the lists, limits and scratch
 * buffer; render holds it while decoding, so play and stop wait meanwhile.
 */
#include "Vortel/modules/audio/AudioOutput.h"
#include "Vortel/modules/audio/AudioClip.h"
#include "Vortel/modules/lang/Exception.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace audio
{

struct AudioOutput::Playback
{
    lang::Ptr<AudioClip> clip;
    lang::Ptr<AudioClipCursor> cursor;
    float params[6] = {};
    int id = 0;
    int track = 0;
    bool loop = false;
    // Set once the renderer has taken the playback from the requested list.
    bool started = false;
    std::atomic<bool> stopped{false};
    int priority = 0;
    // Set by the renderer when the clip has no more data.
    bool finished = false;
};

namespace
{

void checkTrack(int track)
{
    if (track < 0 || track >= AudioOutput::TRACK_COUNT)
        throw lang::Exception(
            lang::Format("Track {0} out of bounds! Range [0-{1}]", track, AudioOutput::TRACK_COUNT - 1));
}

} // namespace

AudioOutput::AudioOutput(int sampleRate, int channels)
    : m_sampleRate(sampleRate), m_channels(channels < 1 ? 1 : channels)
{
    std::fill(std::begin(m_trackLimits), std::end(m_trackLimits), 1);
}

AudioOutput::~AudioOutput() = default;

// Gates new requests only: render does not look at the flag, so playbacks already accepted go on
// after disabling.
void AudioOutput::setEnabled(bool enabled)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_enabled = enabled;
}

bool AudioOutput::isEnabled() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_enabled;
}

void AudioOutput::setTrackLimit(int track, int limit)
{
    checkTrack(track);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_trackLimits[track] = limit;
}

// The caller must hold m_mutex, since both lists are walked. Leaving out stopped playbacks frees
// their slot at once, before render has removed them.
int AudioOutput::activeCountLocked(int track) const
{
    int n = 0;
    for (const auto* list : {&m_playing, &m_requested})
        for (const auto& p : *list)
            if (p->track == track && !p->stopped.load(std::memory_order_relaxed))
                ++n;
    return n;
}

int AudioOutput::activeCount(int track)
{
    checkTrack(track);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return activeCountLocked(track);
}

int AudioOutput::play(const lang::Ptr<AudioClip>& clip, bool loop, int track, int priority, float volume,
                      float pitch, float pan, float f4, float f5)
{
    // Held from the track count to the append, so simultaneous requests cannot exceed the limit.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // This test precedes the track check, so an out-of-range track raises only while the output is
    // enabled.
    if (!m_enabled)
        return -1;
    // activeCount locks m_mutex again on this thread, which works only because the mutex is
    // recursive. A limit of 0 or less refuses every request.
    if (activeCount(track) >= m_trackLimits[track])
        return -1;
    if (!clip || clip->isEmpty())
        return -1;
    auto p = std::make_shared<Playback>();
    p->clip = clip;
    p->cursor = lang::Ptr<AudioClipCursor>(new AudioClipCursor);
    p->params[0] = volume;
    p->params[1] = pitch;
    p->params[2] = pan;
    p->params[3] = pan;
    p->params[4] = f4;
    p->params[5] = f5;
    p->id = m_nextId++;
    p->track = track;
    p->loop = loop;
    p->priority = priority;
    m_requested.push_back(std::move(p));
    return m_requested.back()->id;
}

void AudioOutput::stop(const lang::Ptr<AudioClip>& clip)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Clips are matched by identity. Entries stay in their lists, because only render erases them.
    for (auto* list : {&m_playing, &m_requested})
        for (auto& p : *list)
            if (p->clip.get() == clip.get())
                p->stopped.store(true, std::memory_order_relaxed);
}

size_t AudioOutput::playingCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_playing.size();
}

// Adds up to frames frames to acc and answers whether the playback goes on. On false, frames
// already added stay in the mix, so a clip's last partial block is still heard.
bool AudioOutput::mix(Playback& p, int32_t* acc, int frames)
{
    AudioClip& clip = *p.clip;
    const int bits = clip.getBitsPerSample();
    const int clipChannels = clip.getChannels();
    const int align = clip.getBlockAlign();
    // Only 8- and 16-bit PCM with a consistent frame size is mixed; anything else ends at once.
    if ((bits != 8 && bits != 16) || clipChannels < 1 || align != clipChannels * bits / 8)
        return false;
    const float volume = p.params[0];
    int done = 0;
    bool rewound = false;
    while (done < frames)
    {
        const int want = (frames - done) * align;
        if (m_scratch.size() < size_t(want))
            m_scratch.resize(size_t(want));
        // Whole frames only: a tail of 3 bytes with a 4-byte frame gives 0 and counts as the end.
        // The format test above keeps align from being zero here.
        const int got = clip.read(m_scratch.data(), want, *p.cursor) / align;
        if (got == 0)
        {
            // At the end: a looping playback starts again (once per block, so an empty clip cannot spin).
            if (!p.loop || rewound)
                return false;
            p.cursor->position = 0;
            rewound = true;
            continue;
        }
        // Data since the last rewind permits another, so a looping clip of 100 frames fills a
        // 512-frame block with five rewinds.
        rewound = false;
        for (int f = 0; f < got; ++f)
        {
            const uint8_t* frame = m_scratch.data() + size_t(f) * size_t(align);
            for (int c = 0; c < m_channels; ++c)
            {
                const int source = clipChannels == 1 ? 0 : c;
                if (source >= clipChannels)
                    continue;
                int sample;
                // 16-bit samples are signed little-endian, so bytes 00 80 give -32768. 8-bit
                // samples are unsigned around 128 and are scaled up: 128 becomes 0 and 255 becomes
                // 32512.
                if (bits == 16)
                    sample = int16_t(uint16_t(frame[source * 2]) | uint16_t(frame[source * 2 + 1]) << 8);
                else
                    sample = (int(frame[source]) - 128) << 8;
                acc[size_t(done + f) * size_t(m_channels) + size_t(c)] += int32_t(float(sample) * volume);
            }
        }
        done += got;
    }
    return true;
}

int AudioOutput::render(int16_t* out, int frames)
{
    // Returns before the lists are touched: pending requests stay pending and out is not written.
    if (frames <= 0)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (auto& p : m_requested)
    {
        p->started = true;
        m_playing.push_back(std::move(p));
    }
    m_requested.clear();

    std::vector<int32_t> acc(size_t(frames) * size_t(m_channels), 0);
    int contributed = 0;
    for (auto& p : m_playing)
    {
        if (p->stopped.load(std::memory_order_relaxed))
            continue;
        // Counted before mixing, so a playback that ends in this block, even without adding a
        // frame, is included.
        contributed++;
        if (!mix(*p, acc.data(), frames))
            p->finished = true;
    }
    m_playing.erase(std::remove_if(m_playing.begin(), m_playing.end(),
                                   [](const std::shared_ptr<Playback>& p)
                                   { return p->finished || p->stopped.load(std::memory_order_relaxed); }),
                    m_playing.end());
    // Clamping waits until all playbacks are summed: 30000 + 10000 becomes 32767 instead of
    // wrapping negative, and opposite peaks can still cancel.
    for (size_t i = 0; i < acc.size(); ++i)
        out[i] = int16_t(std::clamp<int32_t>(acc[i], -32768, 32767));
    return contributed;
}

void AudioCapture::pull(int frames, int blockFrames)
{
    const int channels = m_output.channels();
    std::vector<int16_t> block(size_t(blockFrames) * size_t(channels));
    while (frames > 0)
    {
        // The last block may be shorter: 1200 frames in blocks of 512 are pulled as 512, 512 and
        // 176, and only the rendered part of the buffer is appended.
        const int n = std::min(frames, blockFrames);
        m_output.render(block.data(), n);
        m_samples.insert(m_samples.end(), block.begin(), block.begin() + size_t(n) * size_t(channels));
        frames -= n;
    }
}

} // namespace audio
