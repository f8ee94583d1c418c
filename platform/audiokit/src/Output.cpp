/*
 * Carries mixed blocks to one of three outputs, and picks, lists, opens and closes those outputs.
 * createOutputDevice builds a device with kitNew and calls its start; if that fails, the
 * half-started object goes through destroyOutputDevice, so a destructor has to cope with every
 * stage at which start can stop. The silent and SDL devices run a mixer thread that calls MixFn on
 * a kit-allocated buffer, while the threaded capture device mixes into the caller's buffer and
 * only on request. MixFn and its self pointer stay in use until the destructor has joined the
 * thread, so what self points to must outlive the device.
 */
#include "platform/audiokit/src/Output.h"

#include "platform/audiokit/src/Kit.h"
#include "platform/audiokit/src/Memory.h"

#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <pthread.h>

namespace audiokit
{

namespace
{

// Asking SDL_WasInit first means a reference to SDL's audio subsystem is added only when it is
// down, so repeated calls do not pile up references that the single quit in restartSdlAudio would
// leave behind.
bool sdlAudioUp()
{
    if (SDL_WasInit(SDL_INIT_AUDIO))
        return true;
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

// Carries whole seconds out of tv_nsec, because clock_nanosleep rejects a nanosecond field of
// 1000000000 or more. For example 990000000 plus 20000000 becomes one more second and 10000000 ns.
// There is no borrow, so ns must not be negative.
void addNanoseconds(timespec& t, long ns)
{
    t.tv_nsec += ns;
    while (t.tv_nsec >= 1000000000L)
    {
        t.tv_nsec -= 1000000000L;
        ++t.tv_sec;
    }
}

// A mixer thread paced by the monotonic clock, one block per block period.
class NoSoundDevice final : public OutputDevice
{
public:
    NoSoundDevice(int rate, int channels, MixFn mix, void* self)
        : m_rate(rate), m_channels(channels), m_mix(mix), m_self(self)
    {
    }

    bool start()
    {
        m_block = static_cast<float*>(kitAlloc(sizeof(float) * kBlockFrames * std::size_t(m_channels),
                                               FMOD_MEMORY_DSPBUFFER, "nosound block"));
        if (!m_block)
            return false;
        // Set before the thread exists, since run leaves its loop as soon as it reads false.
        m_running.store(true);
        if (pthread_create(&m_thread, nullptr, &NoSoundDevice::run, this) != 0)
        {
            m_running.store(false);
            return false;
        }
        // Records that m_thread names a real thread, which the destructor needs to know before
        // joining.
        m_started = true;
        return true;
    }

    // The thread is joined before the block is freed, as it may be in the middle of mixing into
    // it. This can take about one block period, because a sleeping thread looks at m_running only
    // after its deadline.
    ~NoSoundDevice() override
    {
        m_running.store(false);
        if (m_started)
            pthread_join(m_thread, nullptr);
        kitFree(m_block, FMOD_MEMORY_DSPBUFFER, "nosound block");
    }

    bool hasBlock() const { return m_block != nullptr; }
    FMOD_OUTPUTTYPE kind() const override { return FMOD_OUTPUTTYPE_NOSOUND; }
    bool threaded() const override { return true; }

private:
    static void* run(void* arg)
    {
        auto* d = static_cast<NoSoundDevice*>(arg);
        // An absolute deadline that moves on by one period per block, so time spent mixing does
        // not add to the interval. After a slow mix the deadline may already have passed; the
        // sleep then returns at once and the next blocks catch up.
        timespec next;
        clock_gettime(CLOCK_MONOTONIC, &next);
        // Nanoseconds per block, cut to a whole number: a block of 480 frames at 48000 Hz would
        // give 10000000.
        long period = long(1000000000.0 * kBlockFrames / d->m_rate);
        while (d->m_running.load(std::memory_order_acquire))
        {
            d->m_mix(d->m_self, d->m_block);
            addNanoseconds(next, period);
            // A signal can end the sleep early. As the deadline is absolute, sleeping again with
            // the same value does not stretch the wait.
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR)
            {
            }
        }
        return nullptr;
    }

    int m_rate;
    int m_channels;
    MixFn m_mix;
    void* m_self;
    float* m_block = nullptr;
    std::atomic<bool> m_running{false};
    bool m_started = false;
    pthread_t m_thread{};
};

// Blocks are rendered on the caller's thread (captureRender), or by a mixer thread of the device's
// own that mixes one block each time the caller asks and hands it over.
class CaptureDevice final : public OutputDevice
{
public:
    CaptureDevice(bool threaded, MixFn mix, void* self) : m_threaded(threaded), m_mix(mix), m_self(self) {}

    bool start()
    {
        if (!m_threaded)
            return true;
        if (pthread_create(&m_thread, nullptr, &CaptureDevice::run, this) != 0)
            return false;
        m_started = true;
        return true;
    }

    // The flag changes under the mutex so that run cannot test its condition, miss the change and
    // then sleep through the notify. A block already being mixed is finished before the join
    // returns.
    ~CaptureDevice() override
    {
        if (m_started)
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_stop = true;
            }
            m_wake.notify_all();
            pthread_join(m_thread, nullptr);
        }
    }

    FMOD_OUTPUTTYPE kind() const override { return FMOD_OUTPUTTYPE_CAPTURE; }
    bool threaded() const override { return m_threaded; }
    bool mixesOnItsOwn() const override { return false; }

    // Posts a request by raising m_asked, then sleeps until run has raised m_done to match, so the
    // block is complete on return and `out` need only stay valid for the call. m_out holds a
    // single pointer, so this is for one caller at a time.
    bool stepBlock(float* out) override
    {
        if (!m_threaded)
            return false;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_out = out;
        ++m_asked;
        m_wake.notify_all();
        // Both sides wait on m_wake, so a wake-up may be meant for the other one; the predicate
        // sorts that out. Waiting also releases the mutex that run needs to take the request.
        m_wake.wait(lock, [this] { return m_done == m_asked; });
        return true;
    }

private:
    static void* run(void* arg)
    {
        auto* d = static_cast<CaptureDevice*>(arg);
        std::unique_lock<std::mutex> lock(d->m_mutex);
        for (;;)
        {
            d->m_wake.wait(lock, [d] { return d->m_stop || d->m_asked != d->m_done; });
            if (d->m_stop)
                return nullptr;
            float* out = d->m_out;
            // The mutex is not held while mixing; m_out was copied first, while the lock still
            // covered it.
            lock.unlock();
            d->m_mix(d->m_self, out);
            lock.lock();
            ++d->m_done;
            d->m_wake.notify_all();
        }
    }

    bool m_threaded;
    MixFn m_mix;
    void* m_self;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Blocks requested and blocks finished, equal when idle. With 5 asked and 4 done, run has one
    // block to mix and stepBlock is waiting for it.
    uint64_t m_asked = 0, m_done = 0;
    float* m_out = nullptr;
    bool m_stop = false;
    bool m_started = false;
    pthread_t m_thread{};
};

// An SDL audio device fed from a ring of blocks that the kit's mixer thread keeps full.
class SdlDevice final : public OutputDevice
{
public:
    SdlDevice(int channels, MixFn mix, void* self) : m_channels(channels), m_mix(mix), m_self(self) {}

    bool start(const char* name, int rate)
    {
        std::size_t samples = kBlockFrames * std::size_t(m_channels);
        m_ring = static_cast<float*>(
            kitAlloc(sizeof(float) * samples * kRingBlocks, FMOD_MEMORY_DSPBUFFER, "sdl ring"));
        if (!m_ring)
            return false;
        SDL_AudioSpec want{};
        want.freq = rate;
        want.format = AUDIO_F32SYS;
        want.channels = Uint8(m_channels);
        want.samples = Uint16(kBlockFrames);
        want.callback = &SdlDevice::pull;
        want.userdata = this;
        SDL_AudioSpec have{};
        // The final 0 allows no changes to the format, so SDL converts for hardware that differs
        // and pull can count on float samples in the requested channel count. The device opens
        // paused, so pull is not called until the unpause below.
        m_id = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
        if (m_id == 0)
            return false;
        m_running.store(true);
        if (pthread_create(&m_thread, nullptr, &SdlDevice::run, this) != 0)
        {
            m_running.store(false);
            return false;
        }
        m_started = true;
        SDL_PauseAudioDevice(m_id, 0);
        return true;
    }

    // The mixer thread writes the ring and pull reads it, so both the join and the device close
    // come before the ring is freed. m_started and m_id tell how far start got.
    ~SdlDevice() override
    {
        m_running.store(false);
        if (m_started)
            pthread_join(m_thread, nullptr);
        if (m_id)
            SDL_CloseAudioDevice(m_id);
        kitFree(m_ring, FMOD_MEMORY_DSPBUFFER, "sdl ring");
    }

    bool hasBlock() const { return m_ring != nullptr; }
    FMOD_OUTPUTTYPE kind() const override { return FMOD_OUTPUTTYPE_SDL; }
    bool threaded() const override { return true; }

    bool takeDeviceListChange() override
    {
        // Pumping lets SDL post its hot-plug events. The loop then drains every added and removed
        // event and leaves other types queued, so several changes since the last call give a
        // single true.
        SDL_PumpEvents();
        SDL_Event e;
        bool changed = false;
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_AUDIODEVICEADDED, SDL_AUDIODEVICEREMOVED) > 0)
            changed = true;
        return changed;
    }

private:
    // How many blocks the mixer may run ahead: a larger ring rides out longer stalls but adds
    // latency.
    static constexpr unsigned kRingBlocks = 4;

    static void* run(void* arg)
    {
        auto* d = static_cast<SdlDevice*>(arg);
        std::size_t samples = kBlockFrames * std::size_t(d->m_channels);
        while (d->m_running.load(std::memory_order_acquire))
        {
            uint64_t w = d->m_written.load(std::memory_order_relaxed);
            // With 6 blocks written and 3 read, 3 are waiting, so there is room and the next block
            // goes to slot 6 % 4 = 2. Acquire pairs with the release store in pull, so a slot is
            // reused only after its samples were copied out.
            if (w - d->m_read.load(std::memory_order_acquire) < kRingBlocks)
            {
                d->m_mix(d->m_self, d->m_ring + (w % kRingBlocks) * samples);
                d->m_written.store(w + 1, std::memory_order_release);
            }
            else
            {
                // The ring is full. pull never signals, it only moves m_read, so this thread looks
                // again after 2 ms.
                timespec t{0, 2000000};
                nanosleep(&t, nullptr);
            }
        }
        return nullptr;
    }

    // Runs as SDL's audio callback and takes no lock. The length is in bytes and need not match a
    // block, so m_offset remembers how much of the current block is gone. With 1024 floats in a
    // block and 700 of them gone, a request for 1000 copies 324, moves to the next block and
    // copies 676.
    static void pull(void* arg, Uint8* stream, int len)
    {
        auto* d = static_cast<SdlDevice*>(arg);
        std::size_t samples = kBlockFrames * std::size_t(d->m_channels);
        auto* out = reinterpret_cast<float*>(stream);
        std::size_t want = std::size_t(len) / sizeof(float);
        while (want > 0)
        {
            uint64_t r = d->m_read.load(std::memory_order_relaxed);
            if (r == d->m_written.load(std::memory_order_acquire))
            {
                std::memset(out, 0, want * sizeof(float)); // the mixer fell behind: silence
                return;
            }
            std::size_t n = std::min(want, samples - d->m_offset);
            std::memcpy(out, d->m_ring + (r % kRingBlocks) * samples + d->m_offset, n * sizeof(float));
            out += n;
            want -= n;
            d->m_offset += n;
            if (d->m_offset == samples)
            {
                // The slot is given back only after its last float is copied; moving m_read
                // earlier would let run overwrite samples still being read.
                d->m_offset = 0;
                d->m_read.store(r + 1, std::memory_order_release);
            }
        }
    }

    int m_channels;
    MixFn m_mix;
    void* m_self;
    float* m_ring = nullptr;
    // Floats already taken from the block at m_read. Only pull touches it, so it is not atomic.
    std::size_t m_offset = 0;
    // Running totals of blocks, not slot indexes. Only run advances m_written and only pull
    // advances m_read; equal totals mean an empty ring, a difference of kRingBlocks a full one.
    std::atomic<uint64_t> m_written{0};
    std::atomic<uint64_t> m_read{0};
    SDL_AudioDeviceID m_id = 0;
    std::atomic<bool> m_running{false};
    bool m_started = false;
    pthread_t m_thread{};
};

} // namespace

// Only takes the subsystem down; the next sdlAudioUp brings it up again. Quitting closes SDL's
// open audio devices, so an SdlDevice should be destroyed before this is called.
void restartSdlAudio()
{
    if (SDL_WasInit(SDL_INIT_AUDIO))
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// An unrecognised value of the variable acts as if it were unset. SDL_GetNumAudioDevices returns
// -1 when it cannot list devices, which leads to NOSOUND just as 0 does. Probing leaves SDL audio
// initialised.
FMOD_OUTPUTTYPE defaultOutput()
{
    const char* env = std::getenv("TORVO_AUDIO_OUTPUT");
    if (env && std::strcmp(env, "nosound") == 0)
        return FMOD_OUTPUTTYPE_NOSOUND;
    if (env && std::strcmp(env, "capture") == 0)
        return FMOD_OUTPUTTYPE_CAPTURE;
    if (env && std::strcmp(env, "sdl") == 0)
        return FMOD_OUTPUTTYPE_SDL;
    if (sdlAudioUp() && SDL_GetNumAudioDevices(0) > 0)
        return FMOD_OUTPUTTYPE_SDL;
    return FMOD_OUTPUTTYPE_NOSOUND;
}

int outputDriverNames(FMOD_OUTPUTTYPE type, char (*names)[64], int max)
{
    int n = 0;
    switch (type)
    {
    case FMOD_OUTPUTTYPE_NOSOUND:
        std::snprintf(names[n++], 64, "%s", "No sound");
        break;
    case FMOD_OUTPUTTYPE_CAPTURE:
        std::snprintf(names[n++], 64, "%s", "Capture");
        break;
    case FMOD_OUTPUTTYPE_SDL:
        if (!sdlAudioUp())
            return 0;
        for (int i = 0; i < SDL_GetNumAudioDevices(0) && n < max; ++i)
        {
            // A null name still takes up an entry, as an empty string, so that position i in the
            // list stays SDL's device index i.
            const char* name = SDL_GetAudioDeviceName(i, 0);
            std::snprintf(names[n++], 64, "%s", name ? name : "");
        }
        break;
    default:
        break;
    }
    return n;
}

FMOD_RESULT createOutputDevice(FMOD_OUTPUTTYPE type, const char* driver, int rate, int channels, MixFn mix,
                               void* self, bool threadedCapture, OutputDevice** device)
{
    *device = nullptr;
    switch (type)
    {
    case FMOD_OUTPUTTYPE_NOSOUND:
    {
        auto* d = kitNew<NoSoundDevice>(FMOD_MEMORY_NORMAL, "output", rate, channels, mix, self);
        if (!d)
            return FMOD_ERR_MEMORY;
        if (!d->start())
        {
            // Read before the device is destroyed. A missing block means the allocation failed; a
            // present one means a later step of start did.
            bool memory = !d->hasBlock();
            destroyOutputDevice(d);
            return memory ? FMOD_ERR_MEMORY : FMOD_ERR_OUTPUT_INIT;
        }
        *device = d;
        return FMOD_OK;
    }
    case FMOD_OUTPUTTYPE_CAPTURE:
    {
        auto* d = kitNew<CaptureDevice>(FMOD_MEMORY_NORMAL, "output", threadedCapture, mix, self);
        if (!d)
            return FMOD_ERR_MEMORY;
        if (!d->start())
        {
            destroyOutputDevice(d);
            return FMOD_ERR_OUTPUT_INIT;
        }
        *device = d;
        return FMOD_OK;
    }
    case FMOD_OUTPUTTYPE_SDL:
    {
        if (!sdlAudioUp())
            return FMOD_ERR_OUTPUT_INIT;
        auto* d = kitNew<SdlDevice>(FMOD_MEMORY_NORMAL, "output", channels, mix, self);
        if (!d)
            return FMOD_ERR_MEMORY;
        if (!d->start(driver, rate))
        {
            bool memory = !d->hasBlock();
            destroyOutputDevice(d);
            return memory ? FMOD_ERR_MEMORY : FMOD_ERR_OUTPUT_INIT;
        }
        *device = d;
        return FMOD_OK;
    }
    default:
        return FMOD_ERR_OUTPUT_INIT;
    }
}

// Joins the device's thread if it has one, so it must not be called from inside MixFn on that
// thread. The pointer must not be null.
void destroyOutputDevice(OutputDevice* device)
{
    // Deleting through the base: every device was made with kitNew of its own type, and all are
    // destroyed the same way.
    device->~OutputDevice();
    kitFree(device, FMOD_MEMORY_NORMAL, "output");
}

} // namespace audiokit
