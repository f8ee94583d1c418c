// The hooks the tests reach the system's inside by: held opens, stream reads and mixing, captured
// renders, test drivers, a unit run on its own.
#include "platform/audiokit/src/SystemImpl.h"

using namespace audiokit;

void FMOD::Testing::holdOpens(System* system, bool hold)
{
    if (!system)
        return;
    SystemImpl* s = impl(system);
    // The flag changes under loadMutex and the wake follows, so a thread waiting on loadWake looks
    // at it again; without the wake a released hold could go unnoticed.
    std::lock_guard<std::mutex> lock(s->loadMutex);
    s->holdLoads = hold;
    s->loadWake.notify_all();
}

// Hands out mixed audio in any length although mixing goes by whole blocks: what a call leaves of
// the last block stays in s->block for the next one. Starting with a used-up block, a request for
// a block and a half mixes two and keeps half of the second.
FMOD_RESULT FMOD::Testing::captureRender(System* system, float* out, unsigned int frames)
{
    if (!system || (!out && frames))
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = impl(system);
    if (!s->initialised)
        return FMOD_ERR_UNINITIALIZED;
    if (!s->device || s->device->kind() != FMOD_OUTPUTTYPE_CAPTURE)
        return FMOD_ERR_UNSUPPORTED;
    unsigned och = unsigned(s->outChannels);
    while (frames > 0)
    {
        if (s->blockUsed == kBlockFrames)
        {
            // Held for the mixing alone, so a flush on another thread waits for this block but not
            // for the copying below.
            std::lock_guard<std::recursive_mutex> lock(s->renderMutex);
            // When the device answers false, the block is mixed here on the calling thread.
            if (!s->device->stepBlock(s->block))
                s->mixBlock(s->block);
            s->blockUsed = 0;
        }
        unsigned n = std::min(frames, kBlockFrames - s->blockUsed);
        // blockUsed counts frames while the block holds interleaved floats: in stereo, frame 100
        // starts at float 200.
        std::memcpy(out, s->block + std::size_t(s->blockUsed) * och, sizeof(float) * n * och);
        s->blockUsed += n;
        out += std::size_t(n) * och;
        frames -= n;
    }
    return FMOD_OK;
}

FMOD_RESULT FMOD::Testing::addTestDriver(System* system, const char* name, bool failing)
{
    if (!system || !name)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = impl(system);
    if (s->numDrivers >= kMaxDrivers)
        return FMOD_ERR_MEMORY;
    s->addDriver(name, failing, true);
    s->driversChanged.store(true);
    return FMOD_OK;
}

FMOD_RESULT FMOD::Testing::removeTestDriver(System* system, const char* name)
{
    if (!system || !name)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = impl(system);
    for (int i = 0; i < s->numDrivers; ++i)
    {
        // A driver not added by a test is left alone even if its name matches.
        if (s->drivers[i].test && std::strcmp(s->drivers[i].name, name) == 0)
        {
            for (int j = i + 1; j < s->numDrivers; ++j)
                s->drivers[j - 1] = s->drivers[j];
            --s->numDrivers;
            // The selection must stay inside the shortened list: with three drivers and driver 2
            // selected, a removal leaves two, so the selection falls back to 0.
            if (s->driver >= s->numDrivers)
                s->driver = 0;
            s->driversChanged.store(true);
            return FMOD_OK;
        }
    }
    return FMOD_ERR_INVALID_PARAM;
}

FMOD_RESULT FMOD::Testing::processDSP(DSP* dsp, const float* in, float* out, unsigned int frames, int channels)
{
    if (!dsp || (frames && (!in || !out)) || channels < 1 || channels > kMaxMixChannels)
        return FMOD_ERR_INVALID_PARAM;
    auto* d = static_cast<DspImpl*>(dsp);
    // A unit tied to a group or feeding another is refused, as the mixer could be running it too.
    if (d->head || d->group || d->feeds)
        return FMOD_ERR_INVALID_PARAM;
    // Copying first lets a unit without a read callback pass its input through; equal pointers
    // process in place.
    if (out != in)
        std::memcpy(out, in, sizeof(float) * frames * std::size_t(channels));
    return d->desc.read ? d->desc.read(&d->state, const_cast<float*>(in), out, frames, channels, channels) : FMOD_OK;
}

void FMOD::Testing::holdMixing(System* system, bool hold)
{
    if (system)
        impl(system)->holdMix.store(hold, std::memory_order_release);
}

void FMOD::Testing::holdStreamReads(System* system, bool hold)
{
    if (!system)
        return;
    SystemImpl* s = impl(system);
    // Taking the lock waits out a fill under way: once this returns, no read runs until released.
    std::lock_guard<std::mutex> lock(s->streamMutex);
    s->holdStreams.store(hold);
}

void FMOD::Testing::setThreadedCapture(System* system, bool threaded)
{
    if (system)
        impl(system)->threadedCapture = threaded;
}

void FMOD::Testing::setStartClock(System* system, unsigned long long clock)
{
    if (system)
        impl(system)->startClock = clock;
}

void FMOD::Testing::restartSdlAudio()
{
    // The qualification matters: the bare name would find this member first and recurse without
    // end.
    audiokit::restartSdlAudio();
}

unsigned long long FMOD::Testing::mixedBlocks(System* system)
{
    return system ? impl(system)->blocks.load() : 0;
}
