/*
 * Records the audio mix in memory, paced by a caller's clock, and writes it out as a WAV file.
 * StartAudioCapture creates the single global capture, PumpAudioCapture appends the frames that
 * have come due, and FinishAudioCapture writes and frees it. Start has to run before the kit does,
 * because the output is chosen through an environment variable.
 */
#include "engine/audio/AudioCapture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/audio/AudioManager.h"
#include "platform/audiokit/AudioKitTesting.h"

namespace
{
struct Capture
{
    std::string path;
    uint64_t (*now)() = nullptr;
    bool started = false;
    uint64_t startNanoseconds = 0;
    uint64_t framesRendered = 0;
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;
    std::vector<float> block;
};
Capture* s_Capture = nullptr;

int16_t ToPcm16(float x)
{
    // NaN fails to equal itself and becomes silence; other values are clamped. 0.5 gives 16384,
    // and -1.0 gives -32767, so -32768 never occurs.
    if (!(x == x))
        return 0;
    const float clamped = std::clamp(x, -1.0f, 1.0f);
    return static_cast<int16_t>(std::lround(clamped * 32767.0f));
}

void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}
} // namespace

void StartAudioCapture(const std::string& path, uint64_t (*nowNanoseconds)())
{
    // An unfinished capture is discarded here without being written.
    delete s_Capture;
    s_Capture = new Capture();
    s_Capture->path = path;
    s_Capture->now = nowNanoseconds;
    // The kit picks its output from the environment when it starts.
    setenv("TORVO_AUDIO_OUTPUT", "capture", 1);
}

void PumpAudioCapture()
{
    if (s_Capture == nullptr || s_Capture->now == nullptr)
        return;
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::System* kit = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    if (kit == nullptr)
        return;
    Capture& c = *s_Capture;
    const uint64_t now = c.now();
    if (!c.started)
    {
        int speakers = 0;
        if (kit->getSoftwareFormat(&c.rate, nullptr, &speakers, nullptr, nullptr, nullptr) != FMOD_OK ||
            c.rate <= 0 || speakers <= 0)
            return;
        c.channels = speakers;
        c.started = true;
        // The first successful pump only sets time zero: elapsed is then 0 and nothing is
        // rendered.
        c.startNanoseconds = now;
    }
    const uint64_t elapsed = now > c.startNanoseconds ? now - c.startNanoseconds : 0;
    // Computed from the total time, so rounding does not add up. At 48000 Hz, 16666667 ns gives
    // 800 frames.
    const uint64_t due = static_cast<uint64_t>((static_cast<long double>(elapsed) * c.rate) / 1e9L);
    if (due <= c.framesRendered)
        return;
    // Frames beyond the cap of 1048576 stay due for the next pump.
    const unsigned frames = static_cast<unsigned>(std::min<uint64_t>(due - c.framesRendered, 1u << 20));
    c.block.resize(size_t(frames) * size_t(c.channels));
    // On failure framesRendered stays put, so the same frames are due again.
    if (FMOD::Testing::captureRender(kit, c.block.data(), frames) != FMOD_OK)
        return;
    c.samples.reserve(c.samples.size() + c.block.size());
    for (float x : c.block)
        c.samples.push_back(ToPcm16(x));
    c.framesRendered += frames;
}

bool FinishAudioCapture(std::string& summary)
{
    if (s_Capture == nullptr)
    {
        summary.clear();
        return true;
    }
    Capture& c = *s_Capture;
    // Without a started capture these defaults still give a complete header with no samples.
    const int channels = c.started ? c.channels : 2;
    const int rate = c.started ? c.rate : 48000;
    const uint32_t dataBytes = static_cast<uint32_t>(c.samples.size() * sizeof(int16_t));
    std::vector<uint8_t> header;
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    // The header is 44 bytes, and this size leaves out the first 8.
    PutLE(header, 36 + dataBytes, 4);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLE(header, 16, 4);
    PutLE(header, 1, 2); // PCM
    PutLE(header, uint32_t(channels), 2);
    PutLE(header, uint32_t(rate), 4);
    PutLE(header, uint32_t(rate * channels * 2), 4);
    PutLE(header, uint32_t(channels * 2), 2);
    PutLE(header, 16, 2);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    PutLE(header, dataBytes, 4);

    bool written = false;
    if (FILE* f = std::fopen(c.path.c_str(), "wb"))
    {
        std::vector<uint8_t> body;
        body.reserve(c.samples.size() * 2);
        for (int16_t s : c.samples)
            PutLE(body, uint16_t(s), 2);
        written = std::fwrite(header.data(), 1, header.size(), f) == header.size() &&
                  std::fwrite(body.data(), 1, body.size(), f) == body.size();
        // fclose comes first so that the file is closed even after a failed write, and a failed
        // final flush counts as failure.
        written = std::fclose(f) == 0 && written;
    }
    char line[512];
    if (written)
        std::snprintf(line, sizeof(line), "Audio captured: %llu frames at %d Hz, %d channels, to %s",
                      (unsigned long long)c.framesRendered, rate, channels, c.path.c_str());
    else
        std::snprintf(line, sizeof(line), "Audio capture: could not write %s", c.path.c_str());
    summary = line;
    // Freed even when writing failed, so a second call finds no capture and returns true.
    delete s_Capture;
    s_Capture = nullptr;
    return written;
}
