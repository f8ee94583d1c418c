// The kit's system: drivers and outputs, the mixer, channels, channel groups and sounds.
#include "platform/audiokit/AudioKitTesting.h"
#include "platform/audiokit/src/Codec.h"
#include "platform/audiokit/src/Effects.h"
#include "platform/audiokit/src/Kit.h"
#include "platform/audiokit/src/Memory.h"
#include "platform/audiokit/src/Output.h"
#include "platform/audiokit/src/Wav.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <sched.h>

using namespace audiokit;

namespace audiokit
{

// ---------------------------------------------------------------- call journal and injected faults

namespace
{

// The level factor of a 3D channel: its roll-off at pan level 1, none at 0 (a 2D sound is not rolled
// off), in proportion between.
float rolloffAt(float panLevel, float rolloff)
{
    return 1.0f - panLevel + panLevel * rolloff;
}

std::mutex g_hookMutex;
struct Fault
{
    char call[48];
    FMOD_RESULT result;
    int count;
};
Fault g_faults[32];
int g_numFaults = 0;
std::atomic<bool> g_anyFault{false};
char g_journal[65536];
unsigned g_journalLength = 0;

} // namespace

// Records the call and answers an injected fault for it, or FMOD_OK.
FMOD_RESULT enterCall(const char* call)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    std::size_t n = std::strlen(call);
    if (g_journalLength + n + 2 <= sizeof g_journal)
    {
        std::memcpy(g_journal + g_journalLength, call, n);
        g_journalLength += unsigned(n);
        g_journal[g_journalLength++] = '\n';
        g_journal[g_journalLength] = 0;
    }
    if (!g_anyFault.load(std::memory_order_relaxed))
        return FMOD_OK;
    for (int i = 0; i < g_numFaults; ++i)
    {
        Fault& f = g_faults[i];
        if (f.count != 0 && std::strcmp(f.call, call) == 0)
        {
            if (f.count > 0)
                --f.count;
            return f.result;
        }
    }
    return FMOD_OK;
}

#define KIT_ENTER(name)                                                                                      \
    do                                                                                                       \
    {                                                                                                        \
        if (FMOD_RESULT r_ = audiokit::enterCall(name))                                                      \
            return r_;                                                                                       \
    } while (0)

bool finite(float v)
{
    return std::isfinite(v);
}

// The common tail of a getter: a null destination is refused, else the value is written.
template <class T, class V> FMOD_RESULT ReadInto(T* out, const V& value)
{
    if (!out)
        return FMOD_ERR_INVALID_PARAM;
    *out = value;
    return FMOD_OK;
}

// The common tail of a ranged float setter: a non-finite value and one outside [low, high] are refused and
// the field keeps its value.
template <class T> FMOD_RESULT StoreInRange(T& field, float value, float low, float high)
{
    if (!finite(value))
        return FMOD_ERR_INVALID_FLOAT;
    if (value < low || value > high)
        return FMOD_ERR_INVALID_PARAM;
    field = value;
    return FMOD_OK;
}

// ---------------------------------------------------------------- the system

class SystemImpl;
// The system whose block this thread is mixing, if any.
thread_local const SystemImpl* t_mixing = nullptr;

class SystemImpl final : public FMOD::System
{
public:
    int index = -1;
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
    Driver drivers[kMaxDrivers] = {};
    int numDrivers = 0;
    int driver = 0;
    FMOD_SPEAKERMODE speakerMode = FMOD_SPEAKERMODE_STEREO;
    unsigned bufferLength = kBlockFrames;
    int numBuffers = 4;
    int rate = 48000;
    int outChannels = 2;
    int maxInputChannels = 8;
    int softwareChannels = 64;
    FMOD_FILE_OPENCALLBACK fileOpen = nullptr;
    FMOD_FILE_CLOSECALLBACK fileClose = nullptr;
    FMOD_FILE_READCALLBACK fileRead = nullptr;
    FMOD_FILE_SEEKCALLBACK fileSeek = nullptr;
    unsigned streamBufferSize = 64000;
    FMOD_SYSTEM_CALLBACK systemCallback = nullptr;
    FMOD_3D_ROLLOFFCALLBACK rolloffCallback = nullptr;
    void* userData = nullptr;

    bool initialised = false;
    int maxChannels = 0;
    uint64_t playCounter = 0;
    Slot* slots = nullptr;
    Voice* voices = nullptr;
    Command* ring = nullptr;
    unsigned ringSize = 0;
    std::atomic<uint64_t> head{0}; // written by the main thread
    std::atomic<uint64_t> tail{0}; // written by the mixer
    float* block = nullptr;        // the last mixed block
    unsigned blockUsed = kBlockFrames;
    std::atomic<uint64_t> clock{0};
    uint64_t startClock = 0;
    bool threadedCapture = false;
    // Held while a capture render mixes a block (on whichever thread renders), and by the front while
    // it applies commands itself: so a flush on one thread waits for a block another thread renders,
    // and a unit it releases is never freed in the middle of that block.
    std::recursive_mutex renderMutex;
    std::atomic<uint64_t> blocks{0};
    std::atomic<bool> driversChanged{false};
    // Odd while the mixer is inside a block, even between blocks: one step at each start and end.
    std::atomic<uint64_t> epoch{0};
    // A test hook: the mixer leaves the blocks the device asks for silent and unmixed, as when a device
    // stops taking blocks.
    std::atomic<bool> holdMix{false};
    // Objects taken out whose memory commands still in the ring may reach: each is freed once the mixer
    // has applied the commands queued before it was retired (main thread).
    struct Retired
    {
        void (*free)(void*);
        void* object;
        uint64_t ticket;
        Retired* next;
    };
    Retired* retired = nullptr;

    GroupImpl* master = nullptr;
    GroupImpl* groups = nullptr;
    SoundImpl* sounds = nullptr;
    DspImpl* dsps = nullptr;
    GroupImpl* mGroups = nullptr; // the mixer's list of groups besides the master
    float* scratch = nullptr;     // one block of the widest layout
    int* order = nullptr;         // update()'s ranking of the channels
    float dopplerScale = 1.0f, distanceFactor = 1.0f, rolloffScale = 1.0f;
    FMOD_VECTOR listenerPos{0, 0, 0}, listenerVel{0, 0, 0}, listenerForward{0, 0, 1}, listenerUp{0, 1, 0};
    float* dspIn = nullptr;
    float* dryIn = nullptr; // a chain unit's input, kept for the dry path around it

    OutputDevice* device = nullptr;

    // The loader thread of non-blocking opens.
    std::mutex loadMutex;
    std::condition_variable loadWake;
    SoundImpl* loadQueue = nullptr; // oldest first
    SoundImpl* loading = nullptr;
    bool loaderRunning = false;
    bool loaderStop = false;
    bool holdLoads = false;
    pthread_t loader{};

    // The stream thread.
    std::mutex streamMutex;
    StreamState* streams = nullptr;
    std::atomic<bool> streamStop{false};
    std::atomic<bool> holdStreams{false};
    bool streamRunning = false;
    pthread_t streamer{};
    // The stream thread waits here when a pass moved nothing; the mixer wakes it once a ring it reads
    // from is half empty, rather than letting it sleep out its pause.
    std::mutex streamWaitMutex;
    std::condition_variable streamWake;
    std::atomic<bool> streamIdle{false};
    void wakeStreamer(const StreamState* st, bool starved)
    {
        if (!streamIdle.load(std::memory_order_relaxed))
            return;
        const uint64_t have = st->produced.load(std::memory_order_relaxed) -
                              std::min(st->produced.load(std::memory_order_relaxed),
                                       st->consumed.load(std::memory_order_relaxed));
        if ((starved || have < st->capacity / 2) && streamIdle.exchange(false))
        {
            // Taken between the stream thread's look at the flag and its sleep, the wake would be lost
            // and the ring left to run dry for the whole pause: the lock waits for it to be asleep.
            { std::lock_guard<std::mutex> lock(streamWaitMutex); }
            streamWake.notify_one();
        }
    }
    static void* streamMain(void* arg);
    void stopStreamer();

    static void* loaderMain(void* arg);
    FMOD_RESULT queueLoad(SoundImpl* snd);
    void stopLoader();
    void waitLoaded(SoundImpl* snd);

    // -- commands

    void push(const Command& c)
    {
        for (;;)
        {
            uint64_t h = head.load(std::memory_order_relaxed);
            if (h - tail.load(std::memory_order_acquire) < ringSize)
            {
                ring[h % ringSize] = c;
                head.store(h + 1, std::memory_order_release);
                return;
            }
            // Full: the mixer drains it at its next block, or this thread does when nothing mixes.
            if (!device || !device->mixesOnItsOwn())
            {
                std::lock_guard<std::recursive_mutex> lock(renderMutex);
                applyCommands();
            }
            else
                sched_yield();
        }
    }

    void applyCommands()
    {
        uint64_t t = tail.load(std::memory_order_relaxed);
        uint64_t h = head.load(std::memory_order_acquire);
        for (; t != h; ++t)
            apply(ring[t % ringSize]);
        tail.store(t, std::memory_order_release);
    }

    // Returns once no block of the mixer can reach what the commands queued so far took out: a block
    // that starts from now on applies them first, and a block in progress is waited for. That is at most
    // one block's work, never a wait for the device to want its next block, and it holds no lock while it
    // waits; the mixer's own thread, calling from inside its block, does not wait for itself.
    void flush()
    {
        if (!initialised || t_mixing == this)
            return;
        // Pairs with the start of mixBlock (both sequentially consistent): either that block's start sees
        // the commands pushed so far, or this load sees the block under way.
        head.fetch_add(0, std::memory_order_seq_cst);
        const uint64_t e = epoch.load(std::memory_order_seq_cst);
        if (e & 1)
            while (epoch.load(std::memory_order_acquire) == e)
                sched_yield();
        if (!device || !device->mixesOnItsOwn())
        {
            // Nothing mixes between renders: the commands are applied here unless a render has the mixer.
            std::unique_lock<std::recursive_mutex> lock(renderMutex, std::try_to_lock);
            if (lock.owns_lock())
                applyCommands();
        }
        reap();
    }

    // Frees `object` with `free` once no command still queued can reach it; at once when nothing mixes.
    void retire(void (*free)(void*), void* object)
    {
        Retired* r = initialised ? kitNew<Retired>(FMOD_MEMORY_NORMAL, "retired") : nullptr;
        if (!r)
        {
            if (initialised)
                while (tail.load(std::memory_order_acquire) < head.load(std::memory_order_relaxed))
                    sched_yield(); // out of memory: wait for the mixer to apply the commands instead
            free(object);
            return;
        }
        *r = Retired{free, object, head.load(std::memory_order_relaxed), retired};
        retired = r;
        reap();
    }

    // Frees what the mixer has applied the commands for (everything when nothing mixes).
    void reap()
    {
        const uint64_t applied = initialised ? tail.load(std::memory_order_acquire) : UINT64_MAX;
        for (Retired** p = &retired; *p;)
        {
            Retired* r = *p;
            if (r->ticket > applied)
            {
                p = &r->next;
                continue;
            }
            *p = r->next;
            r->free(r->object);
            kitDelete(r, FMOD_MEMORY_NORMAL, "retired");
        }
    }

    void apply(const Command& c)
    {
        if (c.op == Op::Spatial || c.op == Op::Virtual)
        {
            Voice& v = voices[c.slot];
            if (!v.active || v.gen != c.gen)
                return;
            if (c.op == Op::Virtual)
            {
                v.isVirtual = c.a != 0;
                return;
            }
            v.is3D = true;
            v.rolloff = c.f;
            v.panLevel = c.f2;
            v.l3 = c.f3;
            v.r3 = c.f4;
            uint32_t bits = uint32_t(c.u);
            std::memcpy(&v.doppler, &bits, sizeof bits);
            return;
        }
        if (c.op >= Op::GroupVolume)
        {
            auto* g = static_cast<GroupImpl*>(c.ptr);
            auto* d = static_cast<DspImpl*>(c.ptr);
            switch (c.op)
            {
            case Op::GroupVolume:
                g->mVolume = c.f;
                break;
            case Op::GroupPitch:
                g->mPitch = c.f;
                break;
            case Op::GroupMute:
                g->mMute = c.a != 0;
                break;
            case Op::GroupParent:
                g->mParent = reinterpret_cast<GroupImpl*>(static_cast<uintptr_t>(c.u));
                break;
            case Op::GroupAdd:
                listGroup(g);
                break;
            case Op::GroupRemove:
                for (GroupImpl** p = &mGroups; *p; p = &(*p)->mNext)
                    if (*p == g)
                    {
                        *p = g->mNext;
                        break;
                    }
                g->mListed = false;
                break;
            case Op::DspAdd:
            {
                auto* unit = reinterpret_cast<DspImpl*>(static_cast<uintptr_t>(c.u));
                if (g->mChainLength < kMaxChain)
                {
                    for (int i = g->mChainLength; i > 0; --i)
                        g->mChain[i] = g->mChain[i - 1];
                    g->mChain[0] = unit;
                    ++g->mChainLength;
                }
                break;
            }
            case Op::DspRemove:
            {
                auto* from = reinterpret_cast<GroupImpl*>(static_cast<uintptr_t>(c.u));
                int j = 0;
                for (int i = 0; i < from->mChainLength; ++i)
                    if (from->mChain[i] != d)
                        from->mChain[j++] = from->mChain[i];
                from->mChainLength = j;
                break;
            }
            case Op::DspBypass:
                d->mBypass = c.a != 0;
                break;
            case Op::DspActive:
                d->mActive = c.a != 0;
                break;
            case Op::DspInput:
            {
                auto* unit = reinterpret_cast<DspImpl*>(static_cast<uintptr_t>(c.u));
                if (c.a)
                {
                    if (d->mNumInputs < kMaxInputs)
                        d->mInputs[d->mNumInputs++] = unit;
                }
                else
                {
                    int j = 0;
                    for (int i = 0; i < d->mNumInputs; ++i)
                        if (d->mInputs[i] != unit)
                            d->mInputs[j++] = d->mInputs[i];
                    d->mNumInputs = j;
                }
                break;
            }
            case Op::DspCut:
                d->mCut = c.a != 0;
                break;
            case Op::DspMix:
                (c.a ? d->mDry : d->mWet) = c.f;
                break;
            default:
                break;
            }
            return;
        }
        Voice& v = voices[c.slot];
        if (c.op == Op::Start)
        {
            v = Voice();
            v.active = true;
            v.gen = c.gen;
            v.group = master;
            v.paused = c.a != 0;
            if (c.b)
            {
                v.dsp = static_cast<DspImpl*>(c.ptr);
                v.frequency = float(rate);
                v.mode = kDspChannelMode;
                v.sound = nullptr;
            }
            else
            {
                auto* sound = static_cast<SoundImpl*>(c.ptr);
                v.sound = sound;
                v.frequency = sound->frequency;
                v.mode = sound->mode;
                v.loopStart = sound->loopStart;
                v.loopEnd = sound->loopEnd;
            }
            return;
        }
        if (!v.active || v.gen != c.gen)
            return;
        switch (c.op)
        {
        case Op::Stop:
            v.active = false;
            break;
        case Op::Volume:
            v.volume = c.f;
            break;
        case Op::Frequency:
            v.frequency = c.f;
            break;
        case Op::Pan:
            v.pan = c.f;
            break;
        case Op::Paused:
            v.paused = c.a != 0;
            break;
        case Op::Mute:
            v.mute = c.a != 0;
            break;
        case Op::Mode:
        {
            const bool looped = loopKind(v) != 0;
            v.mode = c.a;
            v.is3D = v.is3D && (c.a & FMOD_3D); // made 2D, it leaves its 3D gains; made 3D, update() sends them
            v.turned = v.turned && (c.a & FMOD_LOOP_BIDI);
            if (v.sound && v.sound->stream && v.sound->frames)
            {
                // Looping switched off, a stream ends after the current pass; switched on, its
                // loop count (if any) holds from here.
                const uint64_t pass = streamPass(v, uint64_t(v.pos) + v.streamOrigin);
                if (!loopKind(v))
                    v.streamEndAt = streamPassEnd(v, pass);
                else
                    v.streamEndAt =
                        v.loopsLeft < 0 ? UINT64_MAX : streamPassEnd(v, pass + uint64_t(v.loopsLeft));
                if (!looped && loopKind(v))
                {
                    // Switched on, the play goes round from here as a sample does: past the loop end
                    // it is back inside the loop at once, before it at the loop end. The ring may hold
                    // the frames after the loop end, read without looping, from that frame on.
                    const uint64_t k = uint64_t(v.pos);
                    const uint64_t end = uint64_t(v.loopEnd) + 1;
                    const uint64_t at = k + v.streamOrigin >= end || v.streamOrigin >= end
                                            ? k
                                            : end - v.streamOrigin;
                    publishCut(v, at, loopedFrame(at + v.streamOrigin, v.loopStart, v.loopEnd));
                }
                else
                {
                    publishCut(v);
                }
            }
            break;
        }
        case Op::LoopCount:
            v.loopsLeft = int(c.a);
            if (v.sound && v.sound->stream && v.sound->frames)
            {
                // After the current pass and the asked loops the stream leaves its loop and plays
                // on to the end of the sound.
                const uint64_t pass = streamPass(v, uint64_t(v.pos) + v.streamOrigin);
                v.streamEndAt = v.loopsLeft < 0 ? UINT64_MAX : streamPassEnd(v, pass + uint64_t(v.loopsLeft));
                publishCut(v);
            }
            break;
        case Op::Position:
            if (v.sound && v.sound->stream)
            {
                // The stream thread refills the ring from the new frame; until then the voice waits.
                if (v.streamEndAt != UINT64_MAX && v.sound->frames)
                {
                    // Keep the loops still to make.
                    const uint64_t at = uint64_t(v.pos) + v.streamOrigin;
                    const uint64_t left =
                        v.streamEndAt > at ? streamPass(v, v.streamEndAt - 1) - streamPass(v, at) : 0;
                    v.streamEndAt = streamPassEnd(v, streamPass(v, c.u) + left);
                }
                v.pos = 0.0;
                v.streamOrigin = c.u;
                v.seekWait = c.a;
                publishCut(v, UINT64_MAX, 0, false); // the ring starts anew: nothing of it to read again
            }
            else
            {
                v.pos = double(c.u);
            }
            break;
        case Op::Delay:
            v.delay[c.a] = c.u;
            v.hasDelay[c.a] = c.b != 0;
            break;
        case Op::Group:
            v.group = static_cast<GroupImpl*>(c.ptr);
            break;
        default:
            break;
        }
    }

    void listGroup(GroupImpl* g)
    {
        if (g->mListed)
            return;
        g->mListed = true;
        g->mNext = mGroups;
        mGroups = g;
    }

    // -- the mixer

    void publishEnd(uint32_t slot, Voice& v)
    {
        v.active = false;
        slots[slot].state.store(uint64_t(v.gen) << 32 | kStateEnded, std::memory_order_release);
    }

    float frameAt(const Voice& v, const SoundImpl* s, long k, int ch) const
    {
        if (const StreamState* st = s->stream)
        {
            // Frames count from the start of play; the ring holds those not yet consumed.
            if (k < 0 || uint64_t(k) >= st->produced.load(std::memory_order_relaxed))
                return 0.0f;
            return st
                ->ring[std::size_t(uint64_t(k) % st->capacity) * std::size_t(s->channels) + std::size_t(ch)];
        }
        int kind = loopKind(v);
        if (kind == 1)
        {
            long ls = long(v.loopStart), le = long(v.loopEnd);
            long len = le - ls + 1;
            if (k > le)
                k = ls + (k - le - 1) % len;
            else if (k < 0)
                k = le - ((-k - 1) % len);
        }
        else if (kind == 2)
        {
            // A two-way loop mirrors the neighbours past its end; before its start lies the sound.
            long ls = long(v.loopStart), le = long(v.loopEnd);
            if (k > le)
                k = std::max(ls, 2 * le - k);
        }
        if (k < 0 || k >= long(s->frames))
            return 0.0f;
        return s->data[std::size_t(k) * std::size_t(s->channels) + std::size_t(ch)];
    }

    // Whether the sound has frames after its loop end (a stream's last pass plays them).
    static bool hasTail(const Voice& v)
    {
        return v.sound && v.sound->frames && uint64_t(v.loopEnd) + 1 < v.sound->frames;
    }

    // Tells the stream thread the ring frame where the voice's last pass leaves the loop. A loop that
    // ends with the sound needs none: the voice ends there, whatever the ring holds after it.
    static void publishCut(const Voice& v, uint64_t rejoinAt = UINT64_MAX, uint64_t rejoinFrame = 0,
                           bool keepRejoin = true)
    {
        StreamState* st = v.sound->stream;
        st->cutAt.store(v.streamEndAt == UINT64_MAX || !hasTail(v) ? UINT64_MAX : v.streamEndAt - v.streamOrigin,
                        std::memory_order_relaxed);
        // A rejoin the stream thread has not taken yet stays asked for with a later cut.
        const bool pending =
            st->cutDone.load(std::memory_order_acquire) != st->cutSerial.load(std::memory_order_relaxed);
        if (rejoinAt != UINT64_MAX || !pending || !keepRejoin)
        {
            st->rejoinAt.store(rejoinAt, std::memory_order_relaxed);
            st->rejoinFrame.store(rejoinFrame, std::memory_order_relaxed);
        }
        st->cutSerial.fetch_add(1, std::memory_order_release);
    }

    // 0: no loop (or its count is spent), 1: the loop jumps back to its start, 2: it turns around.
    static int loopKind(const Voice& v)
    {
        if (v.loopsLeft == 0)
            return 0;
        if (v.mode & FMOD_LOOP_BIDI)
            return 2;
        return (v.mode & FMOD_LOOP_NORMAL) ? 1 : 0;
    }

    // A stream's play, counted in frames from its origin (a frame of the sound), runs in passes: the
    // first up to the loop end, each later one over the loop region. The pass frame `u` is in:
    static uint64_t streamPass(const Voice& v, uint64_t u)
    {
        const uint64_t end = uint64_t(v.loopEnd) + 1, length = end - v.loopStart;
        return u < end ? 0 : 1 + (u - end) / length;
    }

    // Where pass `pass` of a stream's play ends (exclusive).
    static uint64_t streamPassEnd(const Voice& v, uint64_t pass)
    {
        const uint64_t end = uint64_t(v.loopEnd) + 1, length = end - v.loopStart;
        return end + pass * length;
    }

    // Keeps a looping voice between its loop points after a move of `step`, counting the loops made.
    static void wrapLoop(Voice& v, double step)
    {
        const double ls = double(v.loopStart);
        if (loopKind(v) == 2)
        {
            const double le = double(v.loopEnd);
            if (le <= ls)
            {
                v.pos = ls;
                return;
            }
            for (;;)
            {
                bool forwards = (step >= 0.0) != v.turned;
                if (forwards && v.pos > le)
                    v.pos = 2.0 * le - v.pos;
                else if (!forwards && v.pos < ls)
                    v.pos = 2.0 * ls - v.pos;
                else
                    return;
                v.turned = !v.turned;
                if (v.loopsLeft > 0 && --v.loopsLeft == 0)
                    return;
            }
        }
        const double le = double(v.loopEnd) + 1.0, len = le - ls;
        for (;;)
        {
            if (step >= 0.0 && v.pos >= le)
                v.pos -= len;
            else if (step < 0.0 && v.pos < ls)
                v.pos += len;
            else
                return;
            if (v.loopsLeft > 0 && --v.loopsLeft == 0)
                return;
        }
    }

    // 4-point, 3rd-order Hermite interpolation at fractional frame position `pos`.
    float sampleAt(const Voice& v, const SoundImpl* s, double pos, int ch) const
    {
        double fl = std::floor(pos);
        long k = long(fl);
        float x = float(pos - fl);
        float ym1, y0, y1, y2;
        long last = loopKind(v) ? long(v.loopEnd) : long(s->frames) - 1;
        if (!s->stream && k >= 1 && k + 2 <= last)
        {
            // Inside the sample: no wrapping or bounds to mind.
            const std::size_t n = std::size_t(s->channels);
            const float* p = s->data + std::size_t(k - 1) * n + std::size_t(ch);
            ym1 = p[0];
            y0 = p[n];
            y1 = p[2 * n];
            y2 = p[3 * n];
            if (x == 0.0f)
                return y0;
        }
        else
        {
            y0 = frameAt(v, s, k, ch);
            if (x == 0.0f)
                return y0;
            ym1 = frameAt(v, s, k - 1, ch);
            y1 = frameAt(v, s, k + 1, ch);
            y2 = frameAt(v, s, k + 2, ch);
        }
        float c1 = 0.5f * (y1 - ym1);
        float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
        float c3 = 0.5f * (y2 - ym1) + 1.5f * (y0 - y1);
        return ((c3 * x + c2) * x + c1) * x + y0;
    }

    // A stream voice's next `n` ring frames added to a stereo block at gains `tl` and `tr`, in the runs
    // between the ends of the ring: at the output rate on whole frames, each output frame is a ring
    // frame, as sampleAt gives it.
    static void mixStreamFrames(Voice& v, const StreamState* st, int sch, float* out, float tl, float tr,
                                unsigned n)
    {
        uint64_t k = uint64_t(v.pos);
        unsigned i = 0;
        while (i < n)
        {
            const uint64_t at = k % st->capacity;
            const unsigned run = unsigned(std::min<uint64_t>(n - i, st->capacity - at));
            const float* __restrict p = st->ring + std::size_t(at) * std::size_t(sch);
            float* __restrict o = out + std::size_t(i) * 2;
            if (sch == 1)
            {
                for (unsigned j = 0; j < run; ++j)
                {
                    o[2 * j] += p[j] * tl;
                    o[2 * j + 1] += p[j] * tr;
                }
            }
            else
            {
                for (unsigned j = 0; j < run; ++j)
                {
                    o[2 * j] += p[2 * j] * tl;
                    o[2 * j + 1] += p[2 * j + 1] * tr;
                }
            }
            i += run;
            k += run;
        }
        v.pos += double(n);
    }

    // The common case of mixVoice: a mono sample played forwards into a stereo block. The position
    // runs in 32.32 fixed point; away from the sample's ends and loop points the four Hermite points
    // are read straight from the data, elsewhere through sampleAt's wrapping.
    void mixSimple(Voice& v, const SoundImpl* s, float* out, float tl, float tr, double step, bool loop) const
    {
        constexpr double kOne = 4294967296.0;
        uint64_t fp = uint64_t(v.pos * kOne);
        const uint64_t sfp = std::max<uint64_t>(1, uint64_t(step * kOne + 0.5));
        const long last = loop ? long(v.loopEnd) : long(s->frames) - 1;
        const uint64_t leFp = (uint64_t(v.loopEnd) + 1) << 32;
        const uint64_t lenFp = (uint64_t(v.loopEnd) + 1 - uint64_t(v.loopStart)) << 32;
        // Positions below this have all four points inside the data: k - 1 >= 0, k + 2 <= last.
        const uint64_t direct = last >= 3 ? uint64_t(last - 1) << 32 : 0;
        const float* data = s->data;
        unsigned i = 0;
        while (i < kBlockFrames)
        {
            uint64_t k = fp >> 32;
            if (k >= 1 && fp < direct)
            {
                uint64_t n = (direct - fp + sfp - 1) / sfp;
                unsigned end = unsigned(std::min<uint64_t>(kBlockFrames, i + n));
                for (; i < end; ++i)
                {
                    const float* p = data + (fp >> 32) - 1;
                    const float x = float(uint32_t(fp)) * (1.0f / 4294967296.0f);
                    const float ym1 = p[0], y0 = p[1], y1 = p[2], y2 = p[3];
                    const float c1 = 0.5f * (y1 - ym1);
                    const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
                    const float c3 = 0.5f * (y2 - ym1) + 1.5f * (y0 - y1);
                    const float y = ((c3 * x + c2) * x + c1) * x + y0;
                    out[2 * std::size_t(i)] += y * tl;
                    out[2 * std::size_t(i) + 1] += y * tr;
                    fp += sfp;
                }
            }
            else
            {
                const float y = sampleAt(v, s, double(fp) / kOne, 0);
                out[2 * std::size_t(i)] += y * tl;
                out[2 * std::size_t(i) + 1] += y * tr;
                fp += sfp;
                ++i;
            }
            if (loop)
            {
                while (fp >= leFp)
                    fp -= lenFp;
            }
        }
        v.pos = double(fp) / kOne;
    }

    void mixDspVoice(Voice& v, float* out, uint64_t clock0)
    {
        if (v.paused)
            return;
        unsigned from = 0;
        if (v.hasDelay[FMOD_DELAYTYPE_DSPCLOCK_START] && v.delay[FMOD_DELAYTYPE_DSPCLOCK_START] > clock0)
        {
            uint64_t wait = v.delay[FMOD_DELAYTYPE_DSPCLOCK_START] - clock0;
            if (wait >= kBlockFrames)
                return;
            from = unsigned(wait);
        }
        DspImpl* d = v.dsp;
        std::size_t n = kBlockFrames * std::size_t(outChannels);
        std::memset(dspIn, 0, sizeof(float) * n);
        std::memset(scratch, 0, sizeof(float) * n);
        if (d->mActive && !d->mBypass && d->desc.read)
            d->desc.read(&d->state, dspIn, scratch, kBlockFrames, outChannels, outChannels);
        float gain = v.mute ? 0.0f : v.volume;
        float angle = (v.pan + 1.0f) * 0.785398163f;
        float tl = std::cos(angle) * 1.41421356f, tr = std::sin(angle) * 1.41421356f;
        if (v.is3D)
        {
            // As a sound's channel: the pan level blends the 2D pan and level with the 3D ones.
            gain *= rolloffAt(v.panLevel, v.rolloff);
            tl = (1.0f - v.panLevel) * tl + v.panLevel * v.l3 * 1.41421356f;
            tr = (1.0f - v.panLevel) * tr + v.panLevel * v.r3 * 1.41421356f;
        }
        float gl = outChannels == 1 ? gain : gain * tl;
        float gr = gain * tr;
        for (unsigned i = from; i < kBlockFrames; ++i)
        {
            float* o = out + std::size_t(i) * std::size_t(outChannels);
            const float* x = scratch + std::size_t(i) * std::size_t(outChannels);
            for (int c = 0; c < outChannels; ++c)
                o[c] += x[c] * (c == 0 ? gl : c == 1 ? gr : gain);
        }
        v.audible = true;
    }

    void mixVoice(uint32_t slot, Voice& v, uint64_t clock0)
    {
        float* out = v.group->mBuf;
        if (v.dsp)
        {
            mixDspVoice(v, out, clock0);
            return;
        }
        SoundImpl* s = v.sound;
        if (!s->stream && (!s->data || s->frames == 0))
        {
            publishEnd(slot, v);
            return;
        }
        float groupPitch = 1.0f;
        for (GroupImpl* g = v.group; g; g = g->mParent)
            groupPitch *= g->mPitch;
        float gain = v.mute ? 0.0f : v.volume;
        float tl, tr;
        if (s->channels == 1)
        {
            float angle = (v.pan + 1.0f) * 0.785398163f;
            tl = std::cos(angle);
            tr = std::sin(angle);
        }
        else
        {
            tl = v.pan > 0.0f ? 1.0f - v.pan : 1.0f;
            tr = v.pan < 0.0f ? 1.0f + v.pan : 1.0f;
        }
        if (v.is3D)
        {
            // The pan level blends the 2D pan with the 3D one, and the 2D level (no roll-off) with the
            // rolled-off one: at pan level 0 the channel is heard as a 2D sound wherever it is.
            gain *= rolloffAt(v.panLevel, v.rolloff);
            tl = (1.0f - v.panLevel) * tl + v.panLevel * v.l3;
            tr = (1.0f - v.panLevel) * tr + v.panLevel * v.r3;
        }
        tl *= gain;
        tr *= gain;
        bool ramp = v.audible && (tl != v.gainL || tr != v.gainR);
        float fromL = v.gainL, fromR = v.gainR;
        double step =
            double(v.frequency) * double(groupPitch) * double(v.is3D ? v.doppler : 1.0f) / double(rate);
        bool heard = !v.isVirtual;
        StreamState* st = s->stream;
        bool streamEnded = false;
        uint64_t streamHave = 0;
        bool starved = false;
        if (st && v.seekWait)
        {
            if (st->seekDone.load(std::memory_order_acquire) != v.seekWait)
            {
                st->starving.store(true, std::memory_order_relaxed);
                return; // the ring is being refilled from a new position: nothing of it to read
            }
            v.seekWait = 0;
        }
        if (st)
        {
            // A stream plays forwards only; the stream thread owns looping.
            step = std::max(step, 0.0);
            // The frames from a cut not yet taken on may still be those of another round of the loop.
            bool held = false;
            streamEnded = st->eof.load(std::memory_order_acquire);
            streamHave = playableFrames(*st, &held);
            streamEnded = streamEnded && !held;
        }
        const int kind = loopKind(v);
        bool loop = kind != 0;
        int och = outChannels;
        int sch = s->channels;
        bool played = false;
        // The common case, a mono voice playing forwards through the whole block with nothing timed,
        // ramped, streamed or virtual, takes a loop without the per-frame checks.
        bool simple = v.begun && !v.paused && !ramp && heard && !st && sch == 1 && och == 2 && step > 0.0 &&
                      !v.hasDelay[FMOD_DELAYTYPE_DSPCLOCK_START] &&
                      !v.hasDelay[FMOD_DELAYTYPE_DSPCLOCK_END] &&
                      !v.hasDelay[FMOD_DELAYTYPE_DSPCLOCK_PAUSE] && kind != 2 && v.loopsLeft < 0 &&
                      (loop || v.pos + step * double(kBlockFrames) < double(s->frames));
        unsigned first = 0;
        if (simple)
        {
            mixSimple(v, s, out, tl, tr, step, loop);
            played = true;
            first = kBlockFrames;
        }
        else if (st && step == 1.0 && v.begun && !v.paused && !v.turned && !ramp && heard && och == 2 && sch <= 2 &&
                 !v.hasDelay[FMOD_DELAYTYPE_DSPCLOCK_START] && !v.hasDelay[FMOD_DELAYTYPE_DSPCLOCK_END] &&
                 !v.hasDelay[FMOD_DELAYTYPE_DSPCLOCK_PAUSE] && v.pos == std::floor(v.pos) &&
                 streamHave > uint64_t(v.pos) + 2)
        {
            // A stream at the output rate on whole frames is mixed straight from its ring, up to the
            // last two frames there (the per-frame loop below finds the stream's end or its starving)
            // and short of the end of its last pass.
            uint64_t run = std::min<uint64_t>(kBlockFrames, streamHave - 2 - uint64_t(v.pos));
            const uint64_t at = uint64_t(v.pos) + v.streamOrigin;
            if (!hasTail(v) && v.streamEndAt != UINT64_MAX)
                run = std::min(run, v.streamEndAt > at ? v.streamEndAt - at : 0);
            first = unsigned(run);
            if (first)
            {
                mixStreamFrames(v, st, sch, out, tl, tr, first);
                played = true;
            }
        }
        for (unsigned i = first; i < kBlockFrames; ++i)
        {
            uint64_t t = clock0 + i;
            if (v.hasDelay[FMOD_DELAYTYPE_DSPCLOCK_END] && t >= v.delay[FMOD_DELAYTYPE_DSPCLOCK_END])
            {
                publishEnd(slot, v);
                break;
            }
            if (v.hasDelay[FMOD_DELAYTYPE_DSPCLOCK_PAUSE] && t >= v.delay[FMOD_DELAYTYPE_DSPCLOCK_PAUSE])
            {
                v.hasDelay[FMOD_DELAYTYPE_DSPCLOCK_PAUSE] = false;
                v.paused = true;
                slots[slot].state.store(uint64_t(v.gen) << 32 | kStatePaused, std::memory_order_release);
            }
            if (v.paused)
                continue;
            if (v.hasDelay[FMOD_DELAYTYPE_DSPCLOCK_START] && t < v.delay[FMOD_DELAYTYPE_DSPCLOCK_START])
                continue;
            if (st)
            {
                uint64_t k = uint64_t(v.pos);
                if ((streamEnded && k >= streamHave) || (k + v.streamOrigin >= v.streamEndAt && !hasTail(v)))
                {
                    publishEnd(slot, v);
                    break;
                }
                if (!streamEnded && k + 2 >= streamHave)
                {
                    starved = true; // silence without moving on until the stream thread catches up
                    break;
                }
            }
            if (!v.begun)
            {
                v.begun = true;
                if (step < 0.0 && v.pos == 0.0)
                    v.pos = loop ? double(v.loopEnd) : double(s->frames - 1);
            }
            float gl = tl, gr = tr;
            if (ramp)
            {
                float a = float(i + 1) / float(kBlockFrames);
                gl = fromL + (tl - fromL) * a;
                gr = fromR + (tr - fromR) * a;
            }
            float* o = out + std::size_t(i) * std::size_t(och);
            if (!heard)
            {
                // A virtual voice only moves on.
            }
            else if (sch == 1)
            {
                float x = sampleAt(v, s, v.pos, 0);
                if (och == 1)
                {
                    o[0] += x * gain;
                }
                else
                {
                    o[0] += x * gl;
                    o[1] += x * gr;
                }
            }
            else
            {
                float l = sampleAt(v, s, v.pos, 0);
                float r = sampleAt(v, s, v.pos, 1);
                if (och == 1)
                {
                    o[0] += 0.5f * (l + r) * gain;
                }
                else
                {
                    o[0] += l * gl;
                    o[1] += r * gr;
                }
            }
            played = true;
            v.pos += v.turned ? -step : step;
            if (st)
            {
                // Ends are found above, against what the stream has produced.
            }
            else if (loopKind(v))
            {
                wrapLoop(v, step);
            }
            else if (v.pos >= double(s->frames) || v.pos < 0.0)
            {
                publishEnd(slot, v);
                break;
            }
        }
        if (played || !ramp)
        {
            v.gainL = tl;
            v.gainR = tr;
        }
        v.audible = v.audible || played;
        if (st)
        {
            double keep = std::floor(v.pos) - 1.0;
            st->consumed.store(keep > 0.0 ? uint64_t(keep) : 0, std::memory_order_release);
            st->starving.store(starved, std::memory_order_relaxed);
            wakeStreamer(st, starved);
        }
        if (v.active)
        {
            double p = v.pos < 0.0 ? 0.0 : v.pos;
            if (st && s->frames)
            {
                // A stream that goes round (or did, before its loops were spent) is inside its loop
                // region past the first pass.
                const uint64_t u = uint64_t(p) + v.streamOrigin;
                // Past the loop end of its last pass it goes on through the frames after the loop.
                if (u >= v.streamEndAt)
                    p = double(uint64_t(v.loopEnd) + 1 + (u - v.streamEndAt));
                else if (loopKind(v) || v.streamEndAt != UINT64_MAX)
                    p = double(loopedFrame(u, v.loopStart, v.loopEnd));
                else
                    p = double(u % s->frames);
            }
            slots[slot].position.store(uint64_t(v.gen) << 32 | uint32_t(p), std::memory_order_release);
        }
    }

    // Runs the group's chain over its buffer. The head is the group's last unit: inactive, it silences
    // the group; an inactive unit in the chain silences what feeds it, and none of those are called.
    // Sums the units added as inputs of `d` into `buf`: each runs on silence; inactive ones are not
    // called, bypassed ones and those without a read callback pass their silence.
    void mixInputs(DspImpl* d, float* buf)
    {
        std::size_t n = kBlockFrames * std::size_t(outChannels);
        for (int k = 0; k < d->mNumInputs; ++k)
        {
            DspImpl* x = d->mInputs[k];
            if (!x->mActive || x->mBypass || !x->desc.read)
                continue;
            std::memset(dspIn, 0, sizeof(float) * n);
            std::memset(scratch, 0, sizeof(float) * n);
            x->desc.read(&x->state, dspIn, scratch, kBlockFrames, outChannels, outChannels);
            for (std::size_t i = 0; i < n; ++i)
                buf[i] += scratch[i];
        }
    }

    void runChain(GroupImpl* g)
    {
        std::size_t n = kBlockFrames * std::size_t(outChannels);
        float* buf = g->mBuf;
        DspImpl* headUnit = g->headUnit;
        if (headUnit && (!headUnit->mActive || headUnit->mCut))
        {
            // The group's own unit is off, or cut from its chain: only its added inputs are heard.
            std::memset(buf, 0, sizeof(float) * n);
            if (headUnit->mActive)
                mixInputs(headUnit, buf);
            return;
        }
        int from = 0;
        for (int i = g->mChainLength - 1; i >= 0; --i)
            if (!g->mChain[i]->mActive || g->mChain[i]->mCut)
            {
                std::memset(buf, 0, sizeof(float) * n);
                from = g->mChain[i]->mActive ? i : i + 1;
                break;
            }
        for (int i = from; i < g->mChainLength; ++i)
        {
            DspImpl* d = g->mChain[i];
            mixInputs(d, buf);
            const float wet = d->mWet, dry = d->mDry;
            if (d->mBypass || !d->desc.read)
            {
                // Passed on through both connections.
                if (wet + dry != 1.0f)
                    for (std::size_t k = 0; k < n; ++k)
                        buf[k] *= wet + dry;
                continue;
            }
            if (dry != 0.0f)
                std::memcpy(dryIn, buf, sizeof(float) * n);
            // The output starts as a copy of the input, so a unit that writes nothing passes it on.
            std::memcpy(scratch, buf, sizeof(float) * n);
            d->desc.read(&d->state, buf, scratch, kBlockFrames, outChannels, outChannels);
            if (dry != 0.0f)
                for (std::size_t k = 0; k < n; ++k)
                    buf[k] = wet * scratch[k] + dry * dryIn[k];
            else if (wet != 1.0f)
                for (std::size_t k = 0; k < n; ++k)
                    buf[k] = wet * scratch[k];
            else
                std::memcpy(buf, scratch, sizeof(float) * n);
        }
        if (headUnit)
            mixInputs(headUnit, buf);
    }

    // Adds `g`'s buffer into `out` at the group's gain, ramped over the block when it changed. The ramp
    // keeps a sound that is playing through the group from clicking; a group that carried nothing in its
    // last block has nothing to click, so its new gain holds from the first frame (a group muted as a
    // sound starts through it lets none of that sound through).
    void addGroupInto(GroupImpl* g, float* out)
    {
        float target = g->mMute ? 0.0f : g->mVolume;
        float from = g->mHeard ? g->mGain : target;
        int och = outChannels;
        const float* buf = g->mBuf;
        bool heard = false;
        for (std::size_t i = 0; i < kBlockFrames * std::size_t(och); ++i)
            heard |= buf[i] != 0.0f;
        g->mHeard = heard;
        if (from == target)
        {
            if (target != 0.0f)
                for (std::size_t i = 0; i < kBlockFrames * std::size_t(och); ++i)
                    out[i] += buf[i] * target;
        }
        else
        {
            for (unsigned i = 0; i < kBlockFrames; ++i)
            {
                float gg = from + (target - from) * (float(i + 1) / float(kBlockFrames));
                for (int c = 0; c < och; ++c)
                    out[std::size_t(i) * std::size_t(och) + std::size_t(c)] +=
                        buf[std::size_t(i) * std::size_t(och) + std::size_t(c)] * gg;
            }
        }
        g->mGain = target;
    }

    static int depthOf(const GroupImpl* g)
    {
        int d = 0;
        for (const GroupImpl* p = g->mParent; p; p = p->mParent)
            ++d;
        return d;
    }

    // Mixes one block of kBlockFrames frames into `out` (outChannels interleaved). Mixer thread only
    // (or the caller's thread when nothing else mixes); allocates nothing.
    void mixBlock(float* out)
    {
        std::size_t n = kBlockFrames * std::size_t(outChannels);
        if (holdMix.load(std::memory_order_acquire))
        {
            std::memset(out, 0, sizeof(float) * n);
            return;
        }
        epoch.fetch_add(1, std::memory_order_seq_cst);
        (void)head.load(std::memory_order_seq_cst); // pairs with flush(): applyCommands sees at least this
        const SystemImpl* outer = t_mixing;
        t_mixing = this;
        applyCommands();
        std::memset(master->mBuf, 0, sizeof(float) * n);
        int maxDepth = 0;
        for (GroupImpl* g = mGroups; g; g = g->mNext)
        {
            std::memset(g->mBuf, 0, sizeof(float) * n);
            maxDepth = std::max(maxDepth, depthOf(g));
        }
        uint64_t clock0 = clock.load(std::memory_order_relaxed);
        for (int i = 0; i < maxChannels; ++i)
        {
            if (voices[i].active)
                mixVoice(uint32_t(i), voices[i], clock0);
        }
        // Children before parents: each group's chain runs, then its mix joins its parent's.
        for (int d = maxDepth; d >= 1; --d)
            for (GroupImpl* g = mGroups; g; g = g->mNext)
                if (depthOf(g) == d)
                {
                    runChain(g);
                    addGroupInto(g, g->mParent ? g->mParent->mBuf : master->mBuf);
                }
        runChain(master);
        std::memset(out, 0, sizeof(float) * n);
        addGroupInto(master, out);
        clock.store(clock0 + kBlockFrames, std::memory_order_release);
        blocks.fetch_add(1, std::memory_order_release);
        t_mixing = outer;
        epoch.fetch_add(1, std::memory_order_release);
    }

    // -- channels

    Slot* slotOf(uint32_t slot, uint32_t gen)
    {
        if (!initialised || slot >= uint32_t(maxChannels))
            return nullptr;
        Slot& s = slots[slot];
        return s.used && s.gen == gen ? &s : nullptr;
    }

    void freeSlot(Slot& s)
    {
        s.used = false;
        s.sound = nullptr;
        s.dsp = nullptr;
        s.isVirtual = false;
        s.callback = nullptr;
        s.userData = nullptr;
        s.gen = s.gen + 1 == 0 ? 1 : s.gen + 1;
    }

    FMOD::Channel* handleOf(uint32_t slot) const;

    // Ends the channel now: the mixer drops it at its next block, the end callback runs before this
    // returns, and the handle answers FMOD_ERR_INVALID_HANDLE from then on.
    void stopSlot(uint32_t index)
    {
        Slot& s = slots[index];
        Command c{Op::Stop, index, s.gen, nullptr, 0.0f, 0, 0, 0};
        push(c);
        FMOD_CHANNEL_CALLBACK cb = s.callback;
        FMOD::Channel* handle = handleOf(index);
        // The callback may ask about the channel: it stays valid until the callback returns.
        s.callback = nullptr;
        if (cb)
            cb(reinterpret_cast<FMOD_CHANNEL*>(handle), FMOD_CHANNEL_CALLBACKTYPE_END, nullptr, nullptr);
        freeSlot(s);
    }

    void stopAll()
    {
        for (int i = 0; i < maxChannels; ++i)
            if (slots[i].used)
                stopSlot(uint32_t(i));
    }

    // -- 3D and voice ranking, run by update() on the main thread

    bool ended(const Slot& slot) const
    {
        uint64_t st = slot.state.load(std::memory_order_acquire);
        return uint32_t(st >> 32) == slot.gen && (uint32_t(st) & kStateEnded);
    }

    static FMOD_VECTOR sub(FMOD_VECTOR a, FMOD_VECTOR b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    static float dot(FMOD_VECTOR a, FMOD_VECTOR b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static FMOD_VECTOR cross(FMOD_VECTOR a, FMOD_VECTOR b)
    {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }

    // Roll-off (the callback's answer, or the inverse law), the 3D pan with spread, and Doppler
    // for every 3D channel; sent to the mixer for its next block.
    void spatialise()
    {
        FMOD_VECTOR right = cross(listenerUp, listenerForward);
        float rl = std::sqrt(dot(right, right));
        if (rl > 0.0f)
            right = {right.x / rl, right.y / rl, right.z / rl};
        const float c = 340.0f * distanceFactor;
        for (int i = 0; i < maxChannels; ++i)
        {
            Slot& slot = slots[i];
            if (!slot.used || !(slot.mode & FMOD_3D) || ended(slot))
                continue;
            FMOD_VECTOR d = sub(slot.pos3d, listenerPos);
            float distance = std::sqrt(dot(d, d));
            float rolloff;
            if (rolloffCallback)
            {
                rolloff = rolloffCallback(reinterpret_cast<FMOD_CHANNEL*>(handleOf(uint32_t(i))), distance);
                if (!std::isfinite(rolloff))
                    rolloff = 0.0f;
            }
            else
            {
                float dd = std::clamp(distance, slot.minDistance, slot.maxDistance);
                rolloff = slot.minDistance / (slot.minDistance + rolloffScale * (dd - slot.minDistance));
            }
            slot.rolloff = rolloff;
            float side = distance > 0.0f ? dot(d, right) / distance : 0.0f;
            float angle = (std::clamp(side, -1.0f, 1.0f) + 1.0f) * 0.785398163f;
            float share = std::clamp(slot.spread, 0.0f, 360.0f) / 360.0f;
            float l3 = (1.0f - share) * std::cos(angle) + share * 0.70710677f;
            float r3 = (1.0f - share) * std::sin(angle) + share * 0.70710677f;
            float doppler = 1.0f;
            if (distance > 0.0f && c > 0.0f)
            {
                FMOD_VECTOR toListener = {-d.x / distance, -d.y / distance, -d.z / distance};
                float vs = dot(slot.vel3d, toListener);   // source speed towards the listener
                float vl = -dot(listenerVel, toListener); // listener speed towards the source
                vs = std::min(vs, c * 0.99f);
                float raw = (c + vl) / (c - vs);
                doppler = std::max(0.0f, 1.0f + (raw - 1.0f) * dopplerScale * slot.dopplerLevel);
            }
            uint32_t bits;
            std::memcpy(&bits, &doppler, sizeof bits);
            Command cmd{Op::Spatial, uint32_t(i), slot.gen,      nullptr, rolloff, bits,
                        0,           0,           slot.panLevel, l3,      r3};
            push(cmd);
        }
    }

    float audibility(const Slot& slot) const
    {
        const float level = (slot.mode & FMOD_3D) ? rolloffAt(slot.panLevel, slot.rolloff) : 1.0f;
        float a = slot.mute ? 0.0f : slot.volume * level;
        for (const GroupImpl* g = slot.group; g; g = g->parent)
            a *= g->mute ? 0.0f : g->volume;
        return a;
    }

    // The software channel count of voices are real: by priority (0 first), then audibility, then
    // age; the rest go virtual and keep advancing. Changes reach the channel callbacks (type 1).
    void rankVoices()
    {
        int n = 0;
        for (int i = 0; i < maxChannels; ++i)
            if (slots[i].used && !ended(slots[i]))
                order[n++] = i;
        std::sort(order, order + n,
                  [this](int a, int b)
                  {
                      const Slot& x = slots[a];
                      const Slot& y = slots[b];
                      if (x.priority != y.priority)
                          return x.priority < y.priority;
                      float ax = audibility(x), ay = audibility(y);
                      if (ax != ay)
                          return ax > ay;
                      return x.playOrder < y.playOrder;
                  });
        for (int k = 0; k < n; ++k)
        {
            int i = order[k];
            Slot& slot = slots[i];
            bool virt = k >= softwareChannels;
            if (virt == slot.isVirtual)
                continue;
            slot.isVirtual = virt;
            Command cmd{Op::Virtual, uint32_t(i), slot.gen, nullptr, 0.0f, 0, virt ? 1u : 0u, 0};
            push(cmd);
            if (slot.callback)
                slot.callback(reinterpret_cast<FMOD_CHANNEL*>(handleOf(uint32_t(i))),
                              FMOD_CHANNEL_CALLBACKTYPE_VIRTUALVOICE,
                              reinterpret_cast<void*>(uintptr_t(virt)), nullptr);
        }
    }

    // -- drivers and output

    void listDrivers()
    {
        Driver keep[kMaxDrivers];
        int nKeep = 0;
        for (int i = 0; i < numDrivers; ++i)
            if (drivers[i].test)
                keep[nKeep++] = drivers[i];
        numDrivers = 0;
        char names[kMaxDrivers][64];
        int n = outputDriverNames(effectiveOutput(), names, kMaxDrivers);
        for (int i = 0; i < n && numDrivers < kMaxDrivers; ++i)
            addDriver(names[i], false, false);
        for (int i = 0; i < nKeep && numDrivers < kMaxDrivers; ++i)
            drivers[numDrivers++] = keep[i];
        if (driver >= numDrivers)
            driver = 0;
    }

    void addDriver(const char* name, bool failing, bool test)
    {
        Driver& d = drivers[numDrivers++];
        std::memset(&d, 0, sizeof d);
        std::size_t n = strnlen(name, sizeof d.name - 1); // names are cut to 63 bytes
        std::memcpy(d.name, name, n);
        d.name[n] = 0;
        // The identifier is a hash of the name: the same device keeps it across runs.
        uint64_t h1 = 1469598103934665603ull, h2 = 1099511628211ull * 31;
        for (const char* p = d.name; *p; ++p)
        {
            h1 = (h1 ^ uint8_t(*p)) * 1099511628211ull;
            h2 = (h2 ^ uint8_t(*p)) * 0x100000001b3ull + 0x9e3779b97f4a7c15ull;
        }
        d.guid.Data1 = uint32_t(h1);
        d.guid.Data2 = uint16_t(h1 >> 32);
        d.guid.Data3 = uint16_t(h1 >> 48);
        for (int i = 0; i < 8; ++i)
            d.guid.Data4[i] = uint8_t(h2 >> (8 * i));
        d.failing = failing;
        d.test = test;
    }

    FMOD_OUTPUTTYPE effectiveOutput() const
    {
        return output == FMOD_OUTPUTTYPE_AUTODETECT ? defaultOutput() : output;
    }

    FMOD_RESULT openDevice()
    {
        if (numDrivers > 0 && drivers[driver].failing)
            return FMOD_ERR_OUTPUT_INIT;
        const char* name = numDrivers > 0 && !drivers[driver].test ? drivers[driver].name : nullptr;
        return createOutputDevice(
            effectiveOutput(), name, rate, outChannels,
            [](void* self, float* out) { static_cast<SystemImpl*>(self)->mixBlock(out); }, this,
            threadedCapture, &device);
    }

    void closeDevice()
    {
        if (device)
        {
            destroyOutputDevice(device);
            device = nullptr;
        }
    }

    void freeRunState()
    {
        kitArrayFree(slots, std::size_t(maxChannels), FMOD_MEMORY_NORMAL, "channels");
        kitArrayFree(voices, std::size_t(maxChannels), FMOD_MEMORY_NORMAL, "voices");
        kitArrayFree(ring, ringSize, FMOD_MEMORY_NORMAL, "command ring");
        kitArrayFree(block, kBlockFrames * std::size_t(outChannels), FMOD_MEMORY_DSPBUFFER, "block");
        kitArrayFree(scratch, kBlockFrames * std::size_t(outChannels), FMOD_MEMORY_DSPBUFFER, "scratch");
        kitArrayFree(dspIn, kBlockFrames * std::size_t(outChannels), FMOD_MEMORY_DSPBUFFER, "dsp input");
        kitArrayFree(dryIn, kBlockFrames * std::size_t(outChannels), FMOD_MEMORY_DSPBUFFER, "dry input");
        kitArrayFree(order, std::size_t(maxChannels), FMOD_MEMORY_NORMAL, "ranking");
        order = nullptr;
        dryIn = nullptr;
        scratch = nullptr;
        dspIn = nullptr;
        slots = nullptr;
        voices = nullptr;
        ring = nullptr;
        block = nullptr;
        maxChannels = 0;
        ringSize = 0;
    }
};

GroupImpl* newGroup(SystemImpl* s, const char* name)
{
    GroupImpl* g = kitNew<GroupImpl>(FMOD_MEMORY_NORMAL, "channel group");
    if (!g)
        return nullptr;
    g->mBuf = kitArray<float>(kBlockFrames * kMaxMixChannels, FMOD_MEMORY_DSPBUFFER, "group mix");
    g->headUnit = kitNew<DspImpl>(FMOD_MEMORY_NORMAL, "group head");
    if (!g->mBuf || !g->headUnit)
    {
        kitArrayFree(g->mBuf, kBlockFrames * kMaxMixChannels, FMOD_MEMORY_DSPBUFFER, "group mix");
        kitDelete(g->headUnit, FMOD_MEMORY_NORMAL, "group head");
        kitDelete(g, FMOD_MEMORY_NORMAL, "channel group");
        return nullptr;
    }
    g->system = s;
    if (name)
        std::snprintf(g->name, sizeof g->name, "%s", name);
    g->mGain = 1.0f;
    DspImpl* h = g->headUnit;
    h->system = s;
    h->head = true;
    h->group = g;
    h->active = h->mActive = true;
    h->state.instance = reinterpret_cast<FMOD_DSP*>(static_cast<FMOD::DSP*>(h));
    std::snprintf(h->desc.name, sizeof h->desc.name, "%s", "ChannelGroup");
    return g;
}

void deleteGroup(GroupImpl* g)
{
    if (!g)
        return;
    kitArrayFree(g->mBuf, kBlockFrames * kMaxMixChannels, FMOD_MEMORY_DSPBUFFER, "group mix");
    kitDelete(g->headUnit, FMOD_MEMORY_NORMAL, "group head");
    kitDelete(g, FMOD_MEMORY_NORMAL, "channel group");
}

// Systems by index: channel handles carry the index of their system.
std::atomic<SystemImpl*> g_systems[64];

// Handle layout: bits 56-63 system index + 1, bits 24-55 generation, bits 0-23 slot.
FMOD::Channel* SystemImpl::handleOf(uint32_t slot) const
{
    uint64_t v = uint64_t(index + 1) << 56 | uint64_t(slots[slot].gen) << 24 | slot;
    return reinterpret_cast<FMOD::Channel*>(static_cast<uintptr_t>(v));
}

struct Resolved
{
    SystemImpl* system = nullptr;
    Slot* slot = nullptr;
    uint32_t index = 0;
};

Resolved resolve(const FMOD::Channel* channel)
{
    Resolved r;
    uint64_t v = reinterpret_cast<uintptr_t>(channel);
    uint64_t sys = v >> 56;
    if (sys == 0 || sys > 64)
        return r;
    SystemImpl* s = g_systems[sys - 1].load(std::memory_order_acquire);
    if (!s)
        return r;
    uint32_t index = uint32_t(v & 0xffffff);
    Slot* slot = s->slotOf(index, uint32_t(v >> 24));
    if (!slot)
        return r;
    r.system = s;
    r.slot = slot;
    r.index = index;
    return r;
}

SystemImpl* impl(FMOD::System* s)
{
    return static_cast<SystemImpl*>(s);
}

// ---------------------------------------------------------------- file access

struct FileAccess
{
    FMOD_FILE_OPENCALLBACK open;
    FMOD_FILE_CLOSECALLBACK close;
    FMOD_FILE_READCALLBACK read;
    FMOD_FILE_SEEKCALLBACK seek;
};

FMOD_RESULT stdOpen(const char* name, int, unsigned int* filesize, void** handle, void**)
{
    FILE* f = std::fopen(name, "rb");
    if (!f)
        return FMOD_ERR_FILE_NOTFOUND;
    if (std::fseek(f, 0, SEEK_END) != 0)
    {
        std::fclose(f);
        return FMOD_ERR_FILE_BAD;
    }
    long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    if (size < 0 || size > 0x7fffffffL)
    {
        std::fclose(f);
        return FMOD_ERR_FILE_BAD;
    }
    *filesize = unsigned(size);
    *handle = f;
    return FMOD_OK;
}

FMOD_RESULT stdClose(void* handle, void*)
{
    std::fclose(static_cast<FILE*>(handle));
    return FMOD_OK;
}

FMOD_RESULT stdRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    std::size_t n = std::fread(buffer, 1, size, static_cast<FILE*>(handle));
    *read = unsigned(n);
    return n < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT stdSeek(void* handle, unsigned int pos, void*)
{
    return std::fseek(static_cast<FILE*>(handle), long(pos), SEEK_SET) == 0 ? FMOD_OK
                                                                            : FMOD_ERR_FILE_COULDNOTSEEK;
}

// Reads bytes [offset, offset + length) of the named file (length 0: to the end) into a kit block.
FMOD_RESULT readFile(const FileAccess& fa, const char* name, unsigned offset, unsigned length,
                     unsigned char** out, std::size_t* outSize)
{
    unsigned fileSize = 0;
    void* handle = nullptr;
    void* user = nullptr;
    FMOD_RESULT r = fa.open(name, 0, &fileSize, &handle, &user);
    if (r != FMOD_OK)
        return r;
    unsigned char* buf = nullptr;
    std::size_t want = 0;
    if (offset > fileSize)
    {
        r = FMOD_ERR_FILE_COULDNOTSEEK;
    }
    else if (length && uint64_t(offset) + length > fileSize)
    {
        r = FMOD_ERR_FILE_EOF; // the asked slice runs past the end of the file
    }
    else
    {
        want = length ? std::min<std::size_t>(length, fileSize - offset) : fileSize - offset;
        if (offset && fa.seek)
            r = fa.seek(handle, offset, user);
        else if (offset)
            r = FMOD_ERR_FILE_COULDNOTSEEK;
    }
    if (r == FMOD_OK)
    {
        buf = static_cast<unsigned char*>(kitAlloc(want ? want : 1, FMOD_MEMORY_NORMAL, "file bytes"));
        if (!buf)
            r = FMOD_ERR_MEMORY;
    }
    std::size_t got = 0;
    while (r == FMOD_OK && got < want)
    {
        unsigned chunk = unsigned(std::min<std::size_t>(want - got, 65536));
        unsigned n = 0;
        FMOD_RESULT rr = fa.read(handle, buf + got, chunk, &n, user);
        if (n > chunk)
            n = chunk;
        got += n;
        if (rr == FMOD_ERR_FILE_EOF || (rr == FMOD_OK && n == 0))
            break;
        if (rr != FMOD_OK)
            r = rr == FMOD_ERR_NOTREADY ? FMOD_ERR_FILE_BAD : rr;
    }
    if (fa.close)
        fa.close(handle, user);
    if (r != FMOD_OK)
    {
        kitFree(buf, FMOD_MEMORY_NORMAL, "file bytes");
        return r;
    }
    *out = buf;
    *outSize = got;
    return FMOD_OK;
}

// Fills the sound with `frames` frames converted from `bytes` of `format`.
FMOD_RESULT fillSound(SoundImpl* s, const unsigned char* bytes, std::size_t frames, int channels,
                      FMOD_SOUND_FORMAT format)
{
    if (frames > 0x7fffffff / std::size_t(channels))
        return FMOD_ERR_MEMORY;
    std::size_t samples = frames * std::size_t(channels);
    s->data = static_cast<float*>(
        kitAlloc(sizeof(float) * (samples ? samples : 1), FMOD_MEMORY_SAMPLEDATA, "sample"));
    if (!s->data)
        return FMOD_ERR_MEMORY;
    if (bytes)
        toFloat(bytes, format, samples, s->data);
    s->frames = unsigned(frames);
    s->channels = channels;
    s->format = format;
    s->bits = bytesPerSample(format) * 8;
    s->loopStart = 0;
    s->loopEnd = s->frames ? s->frames - 1 : 0;
    return FMOD_OK;
}

// A user sound's read callback is asked for a whole number of float frames (4 bytes a channel), since
// its callers fill float arrays of length / 4 elements and copy length bytes back: the frames of the
// sound's own format that make such a number.
std::size_t floatFrameUnit(int channels, FMOD_SOUND_FORMAT format)
{
    std::size_t frameBytes = std::size_t(channels) * std::size_t(bytesPerSample(format));
    std::size_t floatBytes = std::size_t(channels) * 4, a = frameBytes, b = floatBytes;
    while (b)
    {
        std::size_t t = a % b;
        a = b;
        b = t;
    }
    return floatBytes / a; // lcm(frameBytes, floatBytes) / frameBytes
}

std::size_t roundToFloatFrames(std::size_t frames, int channels, FMOD_SOUND_FORMAT format)
{
    std::size_t unit = floatFrameUnit(channels, format);
    return (frames + unit - 1) / unit * unit;
}

bool validRaw(const FMOD_CREATESOUNDEXINFO* info)
{
    return info && info->numchannels >= 1 && info->numchannels <= 8 && info->defaultfrequency > 0 &&
           bytesPerSample(info->format) > 0;
}

FMOD_RESULT loadUser(SoundImpl* s, FMOD_CREATESOUNDEXINFO* info)
{
    if (!validRaw(info) || info->length == 0)
        return FMOD_ERR_INVALID_PARAM;
    std::size_t frameBytes = std::size_t(info->numchannels) * std::size_t(bytesPerSample(info->format));
    std::size_t frames = info->length / frameBytes;
    s->frequency = float(info->defaultfrequency);
    s->type = FMOD_SOUND_TYPE_USER;
    FMOD_RESULT r = fillSound(s, nullptr, frames, info->numchannels, info->format);
    if (r != FMOD_OK || !info->pcmreadcallback)
    {
        if (r == FMOD_OK)
            std::memset(s->data, 0, sizeof(float) * frames * std::size_t(info->numchannels));
        return r;
    }
    // The callback is asked for whole float frames (see floatFrameUnit), at most 16384 bytes at a time,
    // into a kit buffer.
    const std::size_t unit = floatFrameUnit(info->numchannels, info->format);
    std::size_t chunkFrames = std::max<std::size_t>(unit, 16384 / frameBytes / unit * unit);
    auto* buf =
        static_cast<unsigned char*>(kitAlloc(chunkFrames * frameBytes, FMOD_MEMORY_NORMAL, "user read"));
    if (!buf)
        return FMOD_ERR_MEMORY;
    std::size_t done = 0;
    while (done < frames)
    {
        std::size_t n = std::min(chunkFrames, frames - done);
        const std::size_t ask = roundToFloatFrames(n, info->numchannels, info->format);
        std::memset(buf, 0, ask * frameBytes);
        info->pcmreadcallback(reinterpret_cast<FMOD_SOUND*>(static_cast<FMOD::Sound*>(s)), buf,
                              unsigned(ask * frameBytes));
        toFloat(buf, info->format, n * std::size_t(info->numchannels),
                s->data + done * std::size_t(info->numchannels));
        done += n;
    }
    kitFree(buf, FMOD_MEMORY_NORMAL, "user read");
    return FMOD_OK;
}

// The codec the bytes show; MPEG audio without a recognisable head is still tried when the caller
// says it is MPEG or asks for a search for its first frame.
FMOD_SOUND_TYPE codecTypeOf(const unsigned char* head, std::size_t size, FMOD_MODE mode,
                            const FMOD_CREATESOUNDEXINFO* info)
{
    FMOD_SOUND_TYPE kind = detectType(head, size);
    if (kind == FMOD_SOUND_TYPE_UNKNOWN &&
        ((mode & FMOD_MPEGSEARCH) || (info && info->suggestedsoundtype == FMOD_SOUND_TYPE_MPEG)))
        kind = FMOD_SOUND_TYPE_MPEG;
    return kind;
}

// A compressed sound held in memory as decoded floats (samples and compressed samples alike).
FMOD_RESULT loadCompressed(SoundImpl* s, FMOD_SOUND_TYPE kind, const ByteSource& src, FMOD_MODE mode)
{
    Decoder* d = nullptr;
    FMOD_RESULT r = openDecoder(kind, src, mode, &d);
    if (r == FMOD_ERR_NOTREADY)
        r = FMOD_ERR_FORMAT; // the whole file is at hand: headers that do not come are not there
    if (r != FMOD_OK)
        return r;
    float* data = nullptr;
    unsigned frames = 0;
    r = decodeAll(d, &data, &frames);
    if (r == FMOD_OK)
    {
        s->data = data;
        s->frames = frames;
        s->channels = d->channels;
        s->frequency = float(d->rate);
        s->type = d->type;
        s->format = FMOD_SOUND_FORMAT_PCMFLOAT;
        s->bits = 32;
        s->loopStart = 0;
        s->loopEnd = frames ? frames - 1 : 0;
    }
    closeDecoder(d);
    return r;
}

FMOD_RESULT openStream(SystemImpl* sys, SoundImpl* s, const char* name, FMOD_MODE mode,
                       FMOD_CREATESOUNDEXINFO* info);
FMOD_RESULT openUserStream(SystemImpl* sys, SoundImpl* s, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* info);
FMOD_RESULT startStreaming(SystemImpl* sys, SoundImpl* s);
void freeStream(StreamState* st);

FMOD_RESULT loadSound(SystemImpl* sys, SoundImpl* s, const char* name, FMOD_MODE mode,
                      FMOD_CREATESOUNDEXINFO* info)
{
    if ((mode & FMOD_OPENUSER) && (mode & FMOD_CREATESTREAM) && info && info->pcmreadcallback)
    {
        FMOD_RESULT r = openUserStream(sys, s, mode, info);
        if (r == FMOD_OK && (r = startStreaming(sys, s)) != FMOD_OK)
        {
            freeStream(s->stream);
            s->stream = nullptr;
        }
        return r;
    }
    if (mode & FMOD_OPENUSER)
        return loadUser(s, info);
    // Sample banks and tracker modules are not read by this kit; asked for one, it says so before
    // touching the file, and a caller retrying without the type has the bytes detected.
    if (!(mode & FMOD_OPENRAW) && info && refusedType(info->suggestedsoundtype))
        return FMOD_ERR_FORMAT;
    if ((mode & FMOD_CREATESTREAM) && !(mode & FMOD_OPENMEMORY))
    {
        FMOD_RESULT r = openStream(sys, s, name, mode, info);
        if (r == FMOD_OK && (r = startStreaming(sys, s)) != FMOD_OK)
        {
            freeStream(s->stream);
            s->stream = nullptr;
        }
        return r;
    }
    unsigned char* bytes = nullptr;
    std::size_t size = 0;
    bool owned = true;
    FMOD_RESULT r;
    if (mode & FMOD_OPENMEMORY)
    {
        if (!info || info->length == 0)
            return FMOD_ERR_INVALID_PARAM;
        bytes = reinterpret_cast<unsigned char*>(const_cast<char*>(name)) + info->fileoffset;
        size = info->length;
        owned = false;
        r = FMOD_OK;
    }
    else
    {
        FileAccess fa{stdOpen, stdClose, stdRead, stdSeek};
        if (info && info->useropen && info->userread)
            fa = FileAccess{info->useropen, info->userclose, info->userread, info->userseek};
        else if (sys->fileOpen && sys->fileRead && !(info && info->ignoresetfilesystem))
            fa = FileAccess{sys->fileOpen, sys->fileClose, sys->fileRead, sys->fileSeek};
        r = readFile(fa, name, info ? info->fileoffset : 0, info ? info->length : 0, &bytes, &size);
        if (r != FMOD_OK)
            return r;
    }
    if (mode & FMOD_OPENRAW)
    {
        if (!validRaw(info))
        {
            r = FMOD_ERR_INVALID_PARAM;
        }
        else
        {
            std::size_t frameBytes =
                std::size_t(info->numchannels) * std::size_t(bytesPerSample(info->format));
            s->frequency = float(info->defaultfrequency);
            s->type = FMOD_SOUND_TYPE_RAW;
            r = fillSound(s, bytes, size / frameBytes, info->numchannels, info->format);
        }
    }
    else
    {
        // The suggested type is only a hint: the bytes say what they are.
        FMOD_SOUND_TYPE kind = codecTypeOf(bytes, size, mode, info);
        PcmLayout layout;
        r = kind == FMOD_SOUND_TYPE_WAV ? parseWav(bytes, size, &layout) : FMOD_ERR_FORMAT;
        if (kind == FMOD_SOUND_TYPE_OGGVORBIS || kind == FMOD_SOUND_TYPE_MPEG)
        {
            ByteSource src;
            src.memory = bytes;
            src.length = size;
            r = loadCompressed(s, kind, src, mode);
        }
        else if (r == FMOD_OK)
        {
            std::size_t frameBytes = std::size_t(layout.channels) * std::size_t(layout.bits / 8);
            s->frequency = float(layout.rate);
            s->type = FMOD_SOUND_TYPE_WAV;
            r = fillSound(s, bytes + layout.dataOffset, layout.dataBytes / frameBytes, layout.channels,
                          layout.format);
        }
    }
    if (owned)
        kitFree(bytes, FMOD_MEMORY_NORMAL, "file bytes");
    return r;
}

void stopStreaming(SystemImpl* sys, SoundImpl* s);

void freeSoundData(SoundImpl* s)
{
    stopStreaming(s->system, s);
    kitFree(s->data, FMOD_MEMORY_SAMPLEDATA, "sample");
    s->data = nullptr;
}

// Moves the stream's source to `frame` of the sound: a file seek, or for a user stream the
// set-position callback (when it has one; its reads simply go on otherwise).
bool seekSource(StreamState* st, uint64_t frame)
{
    if (st->decoder)
        return st->decoder->seek(frame);
    if (st->pcmRead)
    {
        if (st->pcmSetPosition && frame <= 0xffffffffu)
            st->pcmSetPosition(st->owner, 0, unsigned(frame), FMOD_TIMEUNIT_PCM);
        return true;
    }
    uint64_t at = uint64_t(st->dataStart) + frame * st->frameBytes;
    return st->seek && at <= 0xffffffffu && st->seek(st->handle, unsigned(at), st->user) == FMOD_OK;
}

// The frame the stream reads up to in this pass (0: the end is not known): a looping stream that has
// not read past its loop end stops there, before the end of the samples, unless this is its last pass.
uint64_t readEnd(const StreamState* st)
{
    const uint64_t total = st->dataBytes / st->frameBytes;
    const uint64_t loopEnd = uint64_t(st->loopEnd) + 1;
    if (st->loop && !st->lastPass && total && loopEnd < total &&
        st->readBytes / st->frameBytes <= loopEnd)
        return loopEnd;
    return total;
}

// Moves the source of a looping stream back to its loop start.
bool seekLoopStart(StreamState* st)
{
    if (!seekSource(st, st->loopStart))
        return false;
    st->readBytes = uint64_t(st->loopStart) * st->frameBytes;
    return true;
}

// The end of this pass was read: a looping stream reads on from its loop start, another ends. At the
// loop end of its last pass it reads on to the end of the sound instead.
void endOfSamples(StreamState* st)
{
    if (st->loop && !st->lastPass && st->produced.load(std::memory_order_relaxed) >= st->cutKnown)
    {
        st->lastPass = true;
        const uint64_t total = st->dataBytes / st->frameBytes;
        if (!total || st->readBytes / st->frameBytes < total)
            return;
    }
    if (st->loop && !st->lastPass && st->readBytes > uint64_t(st->loopStart) * st->frameBytes &&
        seekLoopStart(st))
        return;
    st->ended = true;
    st->eof.store(true, std::memory_order_release);
}

// A compressed stream: decodes straight into the ring, at most the decode buffer's frames a pass.
void fillDecoded(StreamState* st)
{
    const uint64_t p = st->produced.load(std::memory_order_relaxed);
    const uint64_t c = st->consumed.load(std::memory_order_acquire);
    const uint64_t room = st->capacity - (p - c);
    const uint64_t at = p % st->capacity;
    uint64_t frames = std::min<uint64_t>({room, st->decodeFrames, st->capacity - at});
    const uint64_t total = readEnd(st);
    const uint64_t done = st->readBytes / st->frameBytes;
    if (total)
        frames = std::min(frames, total > done ? total - done : 0);
    bool atEnd = total && done >= total;
    if (!atEnd && frames < 64 && room < st->capacity / 4 && st->capacity - at >= 64)
        return; // nearly full: wait for room
    unsigned got = 0;
    FMOD_RESULT r = FMOD_OK;
    if (!atEnd && frames > 0)
    {
        r = st->decoder->read(st->ring + std::size_t(at) * std::size_t(st->channels), unsigned(frames), &got);
        got = std::min<unsigned>(got, unsigned(frames));
        st->readBytes += uint64_t(got) * st->frameBytes;
        st->produced.store(p + got, std::memory_order_release);
        if (r == FMOD_ERR_NOTREADY)
            return; // starving, not ended: the bytes are still arriving
        if (r != FMOD_OK)
        {
            // Bad data or a changed layout: the stream ends where it stands.
            st->ended = true;
            st->eof.store(true, std::memory_order_release);
            return;
        }
        atEnd = got == 0 || (total && st->readBytes / st->frameBytes >= total);
    }
    if (atEnd)
        endOfSamples(st);
}

// Takes the cut the mixer last set. A stream thread that went round the loop past it already reads
// the ring again from there, with the frames after the loop end.
void takeCut(StreamState* st)
{
    const uint32_t serial = st->cutSerial.load(std::memory_order_acquire);
    if (serial == st->cutDone.load(std::memory_order_relaxed))
        return;
    const uint64_t cut = st->cutAt.load(std::memory_order_relaxed);
    const uint64_t rejoinAt = st->rejoinAt.load(std::memory_order_relaxed);
    st->cutKnown = cut;
    if (rejoinAt != UINT64_MAX && rejoinAt <= st->produced.load(std::memory_order_relaxed))
    {
        // Read past the loop end without going round: read the ring again from there, in the loop.
        const uint64_t frame = st->rejoinFrame.load(std::memory_order_relaxed);
        const bool ok = seekSource(st, frame);
        st->produced.store(rejoinAt, std::memory_order_relaxed);
        st->readBytes = frame * st->frameBytes;
        st->lastPass = false;
        st->ended = false;
        st->eof.store(!ok, std::memory_order_relaxed);
    }
    else if (!st->lastPass && cut < st->produced.load(std::memory_order_relaxed))
    {
        const uint64_t after = uint64_t(st->loopEnd) + 1;
        const bool ok = seekSource(st, after);
        st->produced.store(cut, std::memory_order_relaxed);
        st->readBytes = after * st->frameBytes;
        st->lastPass = true;
        st->ended = false;
        // A failed seek ends the stream at the cut rather than playing another round.
        st->eof.store(!ok, std::memory_order_relaxed);
    }
    st->cutDone.store(serial, std::memory_order_release);
}

// Reads what fits into the ring: whole frames, at most the raw buffer's bytes. A read answering
// FMOD_ERR_NOTREADY leaves the stream starving until a later read; the end of the samples loops
// back or ends the stream.
void fillStream(StreamState* st)
{
    if (st->seekPending)
    {
        // The mixer holds the channel, so the ring can restart at the asked frame. A looping stream
        // moved past its loop end goes on inside the loop, as the mixer counts it.
        st->seekPending = false;
        if (st->loop)
            st->seekFrame = loopedFrame(st->seekFrame, st->loopStart, st->loopEnd);
        bool ok = seekSource(st, st->seekFrame);
        st->produced.store(0, std::memory_order_relaxed);
        st->consumed.store(0, std::memory_order_relaxed);
        st->readBytes = ok ? st->seekFrame * st->frameBytes : 0;
        st->startFrame = ok ? st->seekFrame : 0;
        st->ended = false;
        st->lastPass = false;
        st->cutKnown = st->cutAt.load(std::memory_order_relaxed);
        // A failed seek ends the stream: the channel stops rather than playing the wrong place.
        st->eof.store(!ok, std::memory_order_relaxed);
        if (ok)
            fillStream(st);
        st->seekDone.store(st->seekSerial, std::memory_order_release);
        return;
    }
    takeCut(st);
    if (st->eof.load(std::memory_order_relaxed))
    {
        // A channel switched to looping after the end was read: read on from the loop start.
        if (!(st->ended && st->loop && !st->lastPass && seekLoopStart(st)))
            return;
        st->ended = false;
        st->eof.store(false, std::memory_order_release);
    }
    if (st->decoder)
    {
        fillDecoded(st);
        return;
    }
    uint64_t p = st->produced.load(std::memory_order_relaxed);
    uint64_t c = st->consumed.load(std::memory_order_acquire);
    uint64_t room = st->capacity - (p - c);
    uint64_t frames = std::min<uint64_t>(room, st->rawBytes / st->frameBytes);
    const uint64_t end = readEnd(st), done = st->readBytes / st->frameBytes;
    if (end)
        frames = std::min<uint64_t>(frames, end > done ? end - done : 0);
    if (st->pcmRead)
    {
        // A user stream is asked for whole chunks of 16384 bytes (less only at the end of its length),
        // once the ring has room for one.
        const uint64_t unit = floatFrameUnit(st->channels, st->format);
        uint64_t chunk = std::max<uint64_t>(unit, 16384 / st->frameBytes / unit * unit);
        uint64_t left = end ? (end > done ? end - done : 0) : chunk;
        if (room < std::min(chunk, left))
            return;
        frames = std::min(frames, chunk);
        if (frames > unit)
            frames = frames / unit * unit;
    }
    if (frames == 0 && end && done >= end)
    {
        // At the end of the samples.
    }
    else if (frames < 64 && room < st->capacity / 4)
    {
        return; // nearly full: wait for room
    }
    unsigned got = 0;
    FMOD_RESULT r = FMOD_OK;
    if (frames > 0)
    {
        unsigned want = unsigned(frames) * st->frameBytes;
        if (st->pcmRead)
        {
            // Whole float frames are asked for; past the end of the length the frames are dropped.
            const unsigned ask = unsigned(roundToFloatFrames(frames, st->channels, st->format)) * st->frameBytes;
            std::memset(st->raw, 0, ask);
            r = st->pcmRead(st->owner, st->raw, ask);
            got = want;
        }
        else
        {
            r = st->read(st->handle, st->raw, want, &got, st->user);
            got = std::min(got, want);
        }
        if (r == FMOD_ERR_NOTREADY)
            return; // starving, not ended
        unsigned whole = got / st->frameBytes;
        std::size_t ch = std::size_t(st->channels);
        for (unsigned i = 0; i < whole; ++i)
        {
            std::size_t at = std::size_t((p + i) % st->capacity) * ch;
            toFloat(st->raw + std::size_t(i) * st->frameBytes, st->format, ch, st->ring + at);
        }
        st->readBytes += uint64_t(whole) * st->frameBytes;
        st->produced.store(p + whole, std::memory_order_release);
        if (r != FMOD_OK && r != FMOD_ERR_FILE_EOF)
        {
            st->eof.store(true, std::memory_order_release);
            return;
        }
        if (!st->pcmRead && got < want &&
            uint64_t(st->dataStart) + st->readBytes + (got % st->frameBytes) < st->fileBytes)
        {
            // A short read before the file's size: the file is still arriving (a download read while
            // it runs), so the stream starves instead of ending. A frame cut in two is read again
            // whole once the rest of it is there.
            if (got % st->frameBytes != 0 && !seekSource(st, st->readBytes / st->frameBytes))
                st->eof.store(true, std::memory_order_release);
            return;
        }
    }
    bool atEnd =
        (end && st->readBytes / st->frameBytes >= end) || r == FMOD_ERR_FILE_EOF || (frames > 0 && got == 0);
    if (atEnd)
        endOfSamples(st);
}

void* SystemImpl::streamMain(void* arg)
{
    auto* s = static_cast<SystemImpl*>(arg);
    while (!s->streamStop.load(std::memory_order_acquire))
    {
        // A pass that moved some stream on is followed by another at once (a decoder catching up with a
        // drained ring), without giving up the processor: on a busy machine a yield after every packet
        // left the ring starving for whole time slices. The lock is let go between passes, so the main
        // thread's calls get in. A pass that moved none waits for the mixer to make room.
        bool moved = false;
        if (!s->holdStreams.load(std::memory_order_acquire))
        {
            std::lock_guard<std::mutex> lock(s->streamMutex);
            for (StreamState* st = s->streams; st; st = st->next)
            {
                const uint64_t before = st->produced.load(std::memory_order_relaxed);
                fillStream(st);
                moved = moved || st->produced.load(std::memory_order_relaxed) != before;
            }
        }
        if (moved)
            continue;
        std::unique_lock<std::mutex> lock(s->streamWaitMutex);
        s->streamIdle.store(true);
        s->streamWake.wait_for(lock, std::chrono::milliseconds(2), [s]
                               { return !s->streamIdle.load() || s->streamStop.load(std::memory_order_acquire); });
        s->streamIdle.store(false);
    }
    return nullptr;
}

void SystemImpl::stopStreamer()
{
    if (!streamRunning)
        return;
    streamStop.store(true);
    pthread_join(streamer, nullptr);
    streamRunning = false;
    streamStop.store(false);
}

void freeStream(StreamState* st)
{
    if (!st)
        return;
    closeDecoder(st->decoder);
    st->decoder = nullptr;
    if (st->close && st->handle)
        st->close(st->handle, st->user);
    kitFree(st->raw, FMOD_MEMORY_STREAM_FILE, "stream bytes");
    kitFree(st->ring, FMOD_MEMORY_STREAM_FILE, "stream ring");
    kitDelete(st, FMOD_MEMORY_NORMAL, "stream");
}

FMOD_RESULT finishStreamOpen(SoundImpl* s, StreamState* st, FMOD_MODE mode);

// A user stream: the samples come from the sound's read callback, asked by the stream thread for
// whole frames as the ring drains (the first buffer here); its length is the record's, in bytes of
// the record's format.
FMOD_RESULT openUserStream(SystemImpl* sys, SoundImpl* s, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* info)
{
    if (!validRaw(info) || info->length == 0)
        return FMOD_ERR_INVALID_PARAM;
    StreamState* st = kitNew<StreamState>(FMOD_MEMORY_NORMAL, "stream");
    if (!st)
        return FMOD_ERR_MEMORY;
    st->pcmRead = info->pcmreadcallback;
    st->pcmSetPosition = info->pcmsetposcallback;
    st->owner = reinterpret_cast<FMOD_SOUND*>(static_cast<FMOD::Sound*>(s));
    st->channels = info->numchannels;
    st->format = info->format;
    const unsigned frameBytes = unsigned(st->channels * bytesPerSample(st->format));
    st->dataStart = 0;
    st->dataBytes = uint64_t(info->length) / frameBytes * frameBytes;
    if (st->dataBytes == 0)
    {
        freeStream(st);
        return FMOD_ERR_INVALID_PARAM;
    }
    st->rawBytes = std::max(4096u, sys->streamBufferSize);
    // Room for the last read rounded up to whole float frames.
    st->raw = static_cast<unsigned char*>(kitAlloc(st->rawBytes + 128, FMOD_MEMORY_STREAM_FILE, "stream bytes"));
    if (!st->raw)
    {
        freeStream(st);
        return FMOD_ERR_MEMORY;
    }
    s->frequency = float(info->defaultfrequency);
    s->type = FMOD_SOUND_TYPE_USER;
    return finishStreamOpen(s, st, mode);
}

// The decoder of a compressed stream, reading the slice [offset, offset + total) of the opened file.
FMOD_RESULT openDecodedStream(SystemImpl*, SoundImpl* s, StreamState* st, FMOD_SOUND_TYPE kind,
                              unsigned offset, uint64_t total, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* info)
{
    // The head already read is read again by the decoder.
    if (!st->seek || st->seek(st->handle, offset, st->user) != FMOD_OK)
        return FMOD_ERR_FILE_COULDNOTSEEK;
    ByteSource src;
    src.read = st->read;
    src.seek = st->seek;
    src.handle = st->handle;
    src.user = st->user;
    src.base = offset;
    src.length = total;
    Decoder* d = nullptr;
    FMOD_RESULT r = openDecoder(kind, src, mode, &d);
    if (r == FMOD_ERR_NOTREADY)
        r = FMOD_ERR_FORMAT; // its headers must be there when it opens
    if (r != FMOD_OK)
        return r;
    st->decoder = d;
    if (info && info->decodebuffersize)
        st->decodeFrames = std::max(64u, std::min(info->decodebuffersize, 1u << 20));
    st->channels = d->channels;
    st->format = FMOD_SOUND_FORMAT_PCMFLOAT;
    st->dataStart = 0;
    st->dataBytes = d->frames * uint64_t(d->channels) * sizeof(float);
    s->frequency = float(d->rate);
    s->type = d->type;
    return FMOD_OK;
}

// Opens a WAV or raw file for streaming: the head is read here, the samples by the stream thread.
FMOD_RESULT openStream(SystemImpl* sys, SoundImpl* s, const char* name, FMOD_MODE mode,
                       FMOD_CREATESOUNDEXINFO* info)
{
    FileAccess fa{stdOpen, stdClose, stdRead, stdSeek};
    if (info && info->useropen && info->userread)
        fa = FileAccess{info->useropen, info->userclose, info->userread, info->userseek};
    else if (sys->fileOpen && sys->fileRead && !(info && info->ignoresetfilesystem))
        fa = FileAccess{sys->fileOpen, sys->fileClose, sys->fileRead, sys->fileSeek};
    StreamState* st = kitNew<StreamState>(FMOD_MEMORY_NORMAL, "stream");
    if (!st)
        return FMOD_ERR_MEMORY;
    st->close = fa.close;
    st->read = fa.read;
    st->seek = fa.seek;
    st->owner = reinterpret_cast<FMOD_SOUND*>(static_cast<FMOD::Sound*>(s));
    unsigned fileSize = 0;
    FMOD_RESULT r = fa.open(name, 0, &fileSize, &st->handle, &st->user);
    if (r != FMOD_OK)
    {
        st->handle = nullptr;
        freeStream(st);
        return r;
    }
    st->fileBytes = fileSize;
    unsigned offset = info ? info->fileoffset : 0;
    if (offset > fileSize || (offset && (!fa.seek || fa.seek(st->handle, offset, st->user) != FMOD_OK)))
    {
        freeStream(st);
        return FMOD_ERR_FILE_COULDNOTSEEK;
    }
    if (info && info->length && uint64_t(offset) + info->length > fileSize)
    {
        freeStream(st);
        return FMOD_ERR_FILE_EOF; // the asked slice runs past the end of the file
    }
    uint64_t total =
        info && info->length ? std::min<uint64_t>(info->length, fileSize - offset) : fileSize - offset;
    st->rawBytes = std::max(4096u, sys->streamBufferSize);
    st->raw = static_cast<unsigned char*>(kitAlloc(st->rawBytes, FMOD_MEMORY_STREAM_FILE, "stream bytes"));
    if (!st->raw)
    {
        freeStream(st);
        return FMOD_ERR_MEMORY;
    }
    if (mode & FMOD_OPENRAW)
    {
        if (!validRaw(info))
        {
            freeStream(st);
            return FMOD_ERR_INVALID_PARAM;
        }
        st->channels = info->numchannels;
        st->format = info->format;
        s->frequency = float(info->defaultfrequency);
        s->type = FMOD_SOUND_TYPE_RAW;
        st->dataStart = offset;
        st->dataBytes = total;
    }
    else
    {
        unsigned want = unsigned(std::min<uint64_t>(total, st->rawBytes)), got = 0;
        r = fa.read(st->handle, st->raw, want, &got, st->user);
        got = std::min(got, want);
        FMOD_SOUND_TYPE kind = codecTypeOf(st->raw, got, mode, info);
        if ((r == FMOD_OK || r == FMOD_ERR_FILE_EOF || r == FMOD_ERR_NOTREADY) &&
            (kind == FMOD_SOUND_TYPE_OGGVORBIS || kind == FMOD_SOUND_TYPE_MPEG))
        {
            r = openDecodedStream(sys, s, st, kind, offset, total, mode, info);
            if (r != FMOD_OK)
            {
                freeStream(st);
                return r;
            }
            return finishStreamOpen(s, st, mode);
        }
        PcmLayout layout;
        if ((r != FMOD_OK && r != FMOD_ERR_FILE_EOF) || !looksLikeWav(st->raw, got) ||
            parseWavHead(st->raw, got, std::size_t(total), &layout) != FMOD_OK)
        {
            freeStream(st);
            return r != FMOD_OK && r != FMOD_ERR_FILE_EOF ? r : FMOD_ERR_FORMAT;
        }
        st->channels = layout.channels;
        st->format = layout.format;
        s->frequency = float(layout.rate);
        s->type = FMOD_SOUND_TYPE_WAV;
        st->dataStart = offset + unsigned(layout.dataOffset);
        st->dataBytes = layout.dataBytes;
        if (!fa.seek || fa.seek(st->handle, st->dataStart, st->user) != FMOD_OK)
        {
            freeStream(st);
            return FMOD_ERR_FILE_COULDNOTSEEK;
        }
    }
    return finishStreamOpen(s, st, mode);
}

// The ring and the sound's description of an opened stream, then its first buffer.
FMOD_RESULT finishStreamOpen(SoundImpl* s, StreamState* st, FMOD_MODE mode)
{
    st->frameBytes = unsigned(st->channels * bytesPerSample(st->format));
    st->capacity = std::max(4096u, st->rawBytes / st->frameBytes);
    // A decoded stream holds two decode buffers, one played while the next is decoded: a ring of fewer
    // frames than a decode buffer would be filled a packet at a time and run dry whenever the stream
    // thread waits for a processor.
    if (st->decoder)
        st->capacity = unsigned(std::min<uint64_t>(1u << 21, std::max<uint64_t>(st->capacity, 2ull * st->decodeFrames)));
    st->ring = kitArray<float>(std::size_t(st->capacity) * std::size_t(st->channels), FMOD_MEMORY_STREAM_FILE,
                               "stream ring");
    if (!st->ring)
    {
        freeStream(st);
        return FMOD_ERR_MEMORY;
    }
    // A stream is read forwards only: a two-way loop on it jumps back to the start like a plain one.
    st->loop = (mode & (FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) != 0;
    s->channels = st->channels;
    s->format = st->format;
    s->bits = bytesPerSample(st->format) * 8;
    s->frames = unsigned(std::min<uint64_t>(st->dataBytes / st->frameBytes, 0xffffffffu));
    s->loopStart = 0;
    s->loopEnd = s->frames ? s->frames - 1 : 0;
    st->loopStart = s->loopStart;
    st->loopEnd = s->loopEnd;
    s->stream = st;
    fillStream(st); // the first buffer is ready before the sound is handed out
    return FMOD_OK;
}

FMOD_RESULT startStreaming(SystemImpl* sys, SoundImpl* s)
{
    std::lock_guard<std::mutex> lock(sys->streamMutex);
    if (!sys->streamRunning)
    {
        if (pthread_create(&sys->streamer, nullptr, &SystemImpl::streamMain, sys) != 0)
            return FMOD_ERR_MEMORY;
        sys->streamRunning = true;
    }
    s->stream->next = sys->streams;
    sys->streams = s->stream;
    return FMOD_OK;
}

void stopStreaming(SystemImpl* sys, SoundImpl* s)
{
    if (!s->stream)
        return;
    {
        std::lock_guard<std::mutex> lock(sys->streamMutex);
        for (StreamState** p = &sys->streams; *p; p = &(*p)->next)
            if (*p == s->stream)
            {
                *p = s->stream->next;
                break;
            }
    }
    freeStream(s->stream);
    s->stream = nullptr;
}

// Takes the sound's stream from the stream thread and closes its file; its buffers stay until the sound
// is freed.
void closeStream(SystemImpl* sys, SoundImpl* s)
{
    StreamState* st = s->stream;
    if (!st)
        return;
    {
        std::lock_guard<std::mutex> lock(sys->streamMutex);
        for (StreamState** p = &sys->streams; *p; p = &(*p)->next)
            if (*p == st)
            {
                *p = st->next;
                break;
            }
    }
    if (st->close && st->handle)
        st->close(st->handle, st->user);
    st->handle = nullptr;
}

void finishLoad(SoundImpl* snd, FMOD_RESULT r)
{
    kitFree(snd->ownedName, FMOD_MEMORY_NORMAL, "sound name");
    snd->ownedName = nullptr;
    snd->loadName = nullptr;
    if (r != FMOD_OK)
        freeSoundData(snd);
    snd->openState.store(r == FMOD_OK ? FMOD_OPENSTATE_READY : FMOD_OPENSTATE_ERROR,
                         std::memory_order_release);
}

void* SystemImpl::loaderMain(void* arg)
{
    auto* s = static_cast<SystemImpl*>(arg);
    std::unique_lock<std::mutex> lock(s->loadMutex);
    for (;;)
    {
        s->loadWake.wait(lock,
                         [s] { return (s->loadQueue && !s->holdLoads) || (s->loaderStop && !s->loadQueue); });
        if (!s->loadQueue)
            return nullptr;
        SoundImpl* snd = s->loadQueue;
        s->loadQueue = snd->nextLoad;
        snd->nextLoad = nullptr;
        s->loading = snd;
        lock.unlock();
        FMOD_CREATESOUNDEXINFO* info = snd->hasLoadInfo ? &snd->loadInfo : nullptr;
        FMOD_RESULT r = loadSound(s, snd, snd->loadName, snd->mode, info);
        FMOD_SOUND_NONBLOCKCALLBACK done = info ? info->nonblockcallback : nullptr;
        finishLoad(snd, r);
        if (done)
            done(reinterpret_cast<FMOD_SOUND*>(static_cast<FMOD::Sound*>(snd)), r);
        lock.lock();
        s->loading = nullptr;
        s->loadWake.notify_all();
    }
}

FMOD_RESULT SystemImpl::queueLoad(SoundImpl* snd)
{
    std::lock_guard<std::mutex> lock(loadMutex);
    if (!loaderRunning)
    {
        loaderStop = false;
        if (pthread_create(&loader, nullptr, &SystemImpl::loaderMain, this) != 0)
            return FMOD_ERR_MEMORY;
        loaderRunning = true;
    }
    SoundImpl** tail = &loadQueue;
    while (*tail)
        tail = &(*tail)->nextLoad;
    *tail = snd;
    loadWake.notify_all();
    return FMOD_OK;
}

// Returns once the sound's open has ended (ready or failed).
void SystemImpl::waitLoaded(SoundImpl* snd)
{
    std::unique_lock<std::mutex> lock(loadMutex);
    holdLoads = false; // a held open would never end
    loadWake.notify_all();
    loadWake.wait(lock,
                  [&]
                  {
                      if (loading == snd)
                          return false;
                      for (SoundImpl* q = loadQueue; q; q = q->nextLoad)
                          if (q == snd)
                              return false;
                      return true;
                  });
}

// Lets every queued open end, then stops the loader thread.
void SystemImpl::stopLoader()
{
    {
        std::lock_guard<std::mutex> lock(loadMutex);
        if (!loaderRunning)
            return;
        loaderStop = true;
        holdLoads = false;
        loadWake.notify_all();
    }
    pthread_join(loader, nullptr);
    loaderRunning = false;
}

} // namespace audiokit

// ---------------------------------------------------------------- test hooks

void FMOD::Testing::holdOpens(System* system, bool hold)
{
    if (!system)
        return;
    SystemImpl* s = impl(system);
    std::lock_guard<std::mutex> lock(s->loadMutex);
    s->holdLoads = hold;
    s->loadWake.notify_all();
}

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
            std::lock_guard<std::recursive_mutex> lock(s->renderMutex);
            if (!s->device->stepBlock(s->block))
                s->mixBlock(s->block);
            s->blockUsed = 0;
        }
        unsigned n = std::min(frames, kBlockFrames - s->blockUsed);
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
        if (s->drivers[i].test && std::strcmp(s->drivers[i].name, name) == 0)
        {
            for (int j = i + 1; j < s->numDrivers; ++j)
                s->drivers[j - 1] = s->drivers[j];
            --s->numDrivers;
            if (s->driver >= s->numDrivers)
                s->driver = 0;
            s->driversChanged.store(true);
            return FMOD_OK;
        }
    }
    return FMOD_ERR_INVALID_PARAM;
}

void FMOD::Testing::setFault(const char* call, FMOD_RESULT result, int count)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    if (g_numFaults >= 32)
        return;
    Fault& f = g_faults[g_numFaults++];
    std::snprintf(f.call, sizeof f.call, "%s", call);
    f.result = result;
    f.count = count;
    g_anyFault.store(true);
}

void FMOD::Testing::clearFaults()
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_numFaults = 0;
    g_anyFault.store(false);
}

unsigned int FMOD::Testing::journal(char* out, unsigned int capacity)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    if (out && capacity)
    {
        unsigned n = std::min(capacity - 1, g_journalLength);
        std::memcpy(out, g_journal, n);
        out[n] = 0;
    }
    return g_journalLength + 1;
}

void FMOD::Testing::clearJournal()
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_journalLength = 0;
    g_journal[0] = 0;
}

FMOD_RESULT FMOD::Testing::processDSP(DSP* dsp, const float* in, float* out, unsigned int frames, int channels)
{
    if (!dsp || (frames && (!in || !out)) || channels < 1 || channels > kMaxMixChannels)
        return FMOD_ERR_INVALID_PARAM;
    auto* d = static_cast<DspImpl*>(dsp);
    if (d->head || d->group || d->feeds)
        return FMOD_ERR_INVALID_PARAM;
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
    audiokit::restartSdlAudio();
}

unsigned long long FMOD::Testing::mixedBlocks(System* system)
{
    return system ? impl(system)->blocks.load() : 0;
}

// ---------------------------------------------------------------- System

namespace FMOD
{

FMOD_RESULT System_Create(System** system)
{
    KIT_ENTER("System_Create");
    if (!system)
        return FMOD_ERR_INVALID_PARAM;
    *system = nullptr;
    int index = -1;
    for (int i = 0; i < 64; ++i)
        if (!g_systems[i].load())
        {
            index = i;
            break;
        }
    if (index < 0)
        return FMOD_ERR_MEMORY;
    SystemImpl* s = kitNew<SystemImpl>(FMOD_MEMORY_NORMAL, "system");
    if (!s)
        return FMOD_ERR_MEMORY;
    s->master = newGroup(s, "master");
    if (!s->master)
    {
        kitDelete(s, FMOD_MEMORY_NORMAL, "system");
        return FMOD_ERR_MEMORY;
    }
    s->index = index;
    s->listDrivers();
    g_systems[index].store(s);
    *system = s;
    return FMOD_OK;
}

FMOD_RESULT System::release()
{
    KIT_ENTER("System::release");
    SystemImpl* s = impl(this);
    close();
    while (s->sounds)
        s->sounds->release();
    while (s->groups)
        s->groups->release();
    while (s->dsps)
        s->dsps->release();
    deleteGroup(s->master);
    g_systems[s->index].store(nullptr);
    kitDelete(s, FMOD_MEMORY_NORMAL, "system");
    return FMOD_OK;
}

FMOD_RESULT System::setOutput(FMOD_OUTPUTTYPE output)
{
    KIT_ENTER("System::setOutput");
    SystemImpl* s = impl(this);
    if (output < FMOD_OUTPUTTYPE_AUTODETECT || output >= FMOD_OUTPUTTYPE_MAX ||
        output == FMOD_OUTPUTTYPE_UNKNOWN)
        return FMOD_ERR_INVALID_PARAM;
    if (s->initialised)
        return FMOD_ERR_INITIALIZED;
    s->output = output;
    s->listDrivers();
    return FMOD_OK;
}

FMOD_RESULT System::getOutput(FMOD_OUTPUTTYPE* output)
{
    KIT_ENTER("System::getOutput");
    if (!output)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = impl(this);
    *output = s->device ? s->device->kind() : s->output;
    return FMOD_OK;
}

FMOD_RESULT System::getNumDrivers(int* numdrivers)
{
    KIT_ENTER("System::getNumDrivers");
    return ReadInto(numdrivers, impl(this)->numDrivers);
}

FMOD_RESULT System::getDriverInfo(int id, char* name, int namelen, FMOD_GUID* guid)
{
    KIT_ENTER("System::getDriverInfo");
    SystemImpl* s = impl(this);
    if (id < 0 || id >= s->numDrivers || (name && namelen <= 0))
        return FMOD_ERR_INVALID_PARAM;
    if (name)
    {
        std::size_t n = std::min<std::size_t>(std::strlen(s->drivers[id].name), std::size_t(namelen - 1));
        std::memcpy(name, s->drivers[id].name, n);
        name[n] = 0;
    }
    if (guid)
        *guid = s->drivers[id].guid;
    return FMOD_OK;
}

FMOD_RESULT System::setDriver(int driver)
{
    KIT_ENTER("System::setDriver");
    SystemImpl* s = impl(this);
    if (driver < -1 || driver >= s->numDrivers || (driver >= 0 && s->numDrivers == 0))
        return FMOD_ERR_INVALID_PARAM;
    if (driver == -1)
        driver = 0;
    if (!s->initialised)
    {
        s->driver = driver;
        return FMOD_OK;
    }
    // Switching while running: the mixer goes on over the new device; a device that fails to open
    // leaves the old one playing.
    if (s->drivers[driver].failing)
        return FMOD_ERR_OUTPUT_INIT;
    int old = s->driver;
    s->closeDevice();
    s->driver = driver;
    if (s->openDevice() != FMOD_OK)
    {
        s->driver = old;
        s->openDevice();
        return FMOD_ERR_OUTPUT_INIT;
    }
    return FMOD_OK;
}

FMOD_RESULT System::getDriver(int* driver)
{
    KIT_ENTER("System::getDriver");
    return ReadInto(driver, impl(this)->driver);
}

FMOD_RESULT System::setSpeakerMode(FMOD_SPEAKERMODE speakermode)
{
    KIT_ENTER("System::setSpeakerMode");
    SystemImpl* s = impl(this);
    if (speakermode < FMOD_SPEAKERMODE_RAW || speakermode >= FMOD_SPEAKERMODE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    if (s->initialised)
        return FMOD_ERR_INITIALIZED;
    s->speakerMode = speakermode;
    if (speakermode == FMOD_SPEAKERMODE_MONO)
        s->outChannels = 1;
    else if (speakermode == FMOD_SPEAKERMODE_STEREO)
        s->outChannels = 2;
    return FMOD_OK;
}

FMOD_RESULT System::getSpeakerMode(FMOD_SPEAKERMODE* speakermode)
{
    KIT_ENTER("System::getSpeakerMode");
    return ReadInto(speakermode, impl(this)->speakerMode);
}

FMOD_RESULT System::setDSPBufferSize(unsigned int bufferlength, int numbuffers)
{
    KIT_ENTER("System::setDSPBufferSize");
    SystemImpl* s = impl(this);
    if (s->initialised)
        return FMOD_ERR_INITIALIZED;
    if (bufferlength == 0 || numbuffers < 2 || numbuffers > 16)
        return FMOD_ERR_INVALID_PARAM;
    // The mixer always works in blocks of 1024 frames; the numbers asked for are kept for the getter.
    s->bufferLength = bufferlength;
    s->numBuffers = numbuffers;
    return FMOD_OK;
}

FMOD_RESULT System::getDSPBufferSize(unsigned int* bufferlength, int* numbuffers)
{
    KIT_ENTER("System::getDSPBufferSize");
    SystemImpl* s = impl(this);
    if (bufferlength)
        *bufferlength = s->bufferLength;
    if (numbuffers)
        *numbuffers = s->numBuffers;
    return FMOD_OK;
}

FMOD_RESULT System::setSoftwareFormat(int samplerate, FMOD_SOUND_FORMAT format, int numoutputchannels,
                                      int maxinputchannels, FMOD_DSP_RESAMPLER resamplemethod)
{
    KIT_ENTER("System::setSoftwareFormat");
    SystemImpl* s = impl(this);
    if (s->initialised)
        return FMOD_ERR_INITIALIZED;
    if (samplerate < 8000 || samplerate > 192000 || numoutputchannels < 0 || numoutputchannels > 8 ||
        maxinputchannels < 0 || maxinputchannels > 8 || format < FMOD_SOUND_FORMAT_NONE ||
        format >= FMOD_SOUND_FORMAT_MAX || resamplemethod < 0 || resamplemethod >= FMOD_DSP_RESAMPLER_MAX)
        return FMOD_ERR_INVALID_PARAM;
    s->rate = samplerate;
    if (numoutputchannels > 0)
        s->outChannels = numoutputchannels;
    if (maxinputchannels > 0)
        s->maxInputChannels = maxinputchannels;
    return FMOD_OK;
}

FMOD_RESULT System::getSoftwareFormat(int* samplerate, FMOD_SOUND_FORMAT* format, int* numoutputchannels,
                                      int* maxinputchannels, FMOD_DSP_RESAMPLER* resamplemethod, int* bits)
{
    KIT_ENTER("System::getSoftwareFormat");
    SystemImpl* s = impl(this);
    if (samplerate)
        *samplerate = s->rate;
    if (format)
        *format = FMOD_SOUND_FORMAT_PCMFLOAT;
    if (numoutputchannels)
        *numoutputchannels = s->outChannels;
    if (maxinputchannels)
        *maxinputchannels = s->maxInputChannels;
    if (resamplemethod)
        *resamplemethod = FMOD_DSP_RESAMPLER_SPLINE;
    if (bits)
        *bits = 32;
    return FMOD_OK;
}

FMOD_RESULT System::setSoftwareChannels(int numsoftwarechannels)
{
    KIT_ENTER("System::setSoftwareChannels");
    SystemImpl* s = impl(this);
    if (s->initialised)
        return FMOD_ERR_INITIALIZED;
    if (numsoftwarechannels < 0 || numsoftwarechannels > kMaxChannelsLimit)
        return FMOD_ERR_INVALID_PARAM;
    s->softwareChannels = numsoftwarechannels;
    return FMOD_OK;
}

FMOD_RESULT System::getSoftwareChannels(int* numsoftwarechannels)
{
    KIT_ENTER("System::getSoftwareChannels");
    return ReadInto(numsoftwarechannels, impl(this)->softwareChannels);
}

FMOD_RESULT System::setFileSystem(FMOD_FILE_OPENCALLBACK useropen, FMOD_FILE_CLOSECALLBACK userclose,
                                  FMOD_FILE_READCALLBACK userread, FMOD_FILE_SEEKCALLBACK userseek, int)
{
    KIT_ENTER("System::setFileSystem");
    SystemImpl* s = impl(this);
    if ((useropen == nullptr) != (userread == nullptr))
        return FMOD_ERR_INVALID_PARAM;
    s->fileOpen = useropen;
    s->fileClose = userclose;
    s->fileRead = userread;
    s->fileSeek = userseek;
    return FMOD_OK;
}

FMOD_RESULT System::setStreamBufferSize(unsigned int filebuffersize, FMOD_TIMEUNIT filebuffersizetype)
{
    KIT_ENTER("System::setStreamBufferSize");
    if (filebuffersize == 0 ||
        (filebuffersizetype != FMOD_TIMEUNIT_PCMBYTES && filebuffersizetype != FMOD_TIMEUNIT_MS &&
         filebuffersizetype != FMOD_TIMEUNIT_PCM && filebuffersizetype != 8))
        return FMOD_ERR_INVALID_PARAM;
    impl(this)->streamBufferSize = filebuffersize;
    return FMOD_OK;
}

FMOD_RESULT System::setCallback(FMOD_SYSTEM_CALLBACK callback)
{
    KIT_ENTER("System::setCallback");
    impl(this)->systemCallback = callback;
    return FMOD_OK;
}

FMOD_RESULT System::set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback)
{
    KIT_ENTER("System::set3DRolloffCallback");
    impl(this)->rolloffCallback = callback;
    return FMOD_OK;
}

FMOD_RESULT System::init(int maxchannels, FMOD_INITFLAGS, void*)
{
    KIT_ENTER("System::init");
    SystemImpl* s = impl(this);
    if (s->initialised)
        return FMOD_ERR_INITIALIZED;
    if (maxchannels < 0 || maxchannels > kMaxChannelsLimit)
        return FMOD_ERR_INVALID_PARAM;
    s->listDrivers();
    s->maxChannels = maxchannels;
    s->ringSize = 4096;
    s->slots = kitArray<Slot>(std::size_t(maxchannels), FMOD_MEMORY_NORMAL, "channels");
    s->voices = kitArray<Voice>(std::size_t(maxchannels), FMOD_MEMORY_NORMAL, "voices");
    s->ring = kitArray<Command>(s->ringSize, FMOD_MEMORY_NORMAL, "command ring");
    s->block = kitArray<float>(kBlockFrames * std::size_t(s->outChannels), FMOD_MEMORY_DSPBUFFER, "block");
    s->scratch =
        kitArray<float>(kBlockFrames * std::size_t(s->outChannels), FMOD_MEMORY_DSPBUFFER, "scratch");
    s->dspIn =
        kitArray<float>(kBlockFrames * std::size_t(s->outChannels), FMOD_MEMORY_DSPBUFFER, "dsp input");
    s->dryIn =
        kitArray<float>(kBlockFrames * std::size_t(s->outChannels), FMOD_MEMORY_DSPBUFFER, "dry input");
    s->order = kitArray<int>(std::size_t(maxchannels), FMOD_MEMORY_NORMAL, "ranking");
    if (!s->slots || !s->voices || !s->ring || !s->block || !s->scratch || !s->dspIn || !s->dryIn || !s->order)
    {
        s->freeRunState();
        return FMOD_ERR_MEMORY;
    }
    s->head.store(0);
    s->tail.store(0);
    s->clock.store(s->startClock);
    s->blocks.store(0);
    s->blockUsed = kBlockFrames;
    // Nothing mixes yet: the mixer's view of the groups is set up directly.
    s->mGroups = nullptr;
    for (GroupImpl* g = s->groups; g; g = g->nextGroup)
    {
        g->mListed = false;
        s->listGroup(g);
    }
    s->initialised = true;
    FMOD_RESULT r = s->openDevice();
    if (r != FMOD_OK)
    {
        s->initialised = false;
        s->freeRunState();
        return r;
    }
    return FMOD_OK;
}

FMOD_RESULT System::close()
{
    KIT_ENTER("System::close");
    SystemImpl* s = impl(this);
    s->stopLoader(); // every open under way ends first
    if (!s->initialised)
        return FMOD_OK;
    s->stopAll();
    s->closeDevice();
    s->stopStreamer();
    s->applyCommands();
    s->initialised = false;
    s->reap();
    s->freeRunState();
    return FMOD_OK;
}

FMOD_RESULT System::update()
{
    KIT_ENTER("System::update");
    SystemImpl* s = impl(this);
    if (!s->initialised)
        return FMOD_ERR_UNINITIALIZED;
    if (s->device && s->device->takeDeviceListChange())
    {
        s->listDrivers();
        s->driversChanged.store(true);
    }
    s->spatialise();
    s->rankVoices();
    for (int i = 0; i < s->maxChannels; ++i)
    {
        Slot& slot = s->slots[i];
        if (!slot.used)
            continue;
        uint64_t st = slot.state.load(std::memory_order_acquire);
        if (uint32_t(st >> 32) != slot.gen || !(uint32_t(st) & kStateEnded))
            continue;
        FMOD_CHANNEL_CALLBACK cb = slot.callback;
        FMOD::Channel* handle = s->handleOf(uint32_t(i));
        slot.callback = nullptr;
        if (cb)
            cb(reinterpret_cast<FMOD_CHANNEL*>(handle), FMOD_CHANNEL_CALLBACKTYPE_END, nullptr, nullptr);
        s->freeSlot(slot);
    }
    s->reap();
    if (s->driversChanged.exchange(false) && s->systemCallback)
        s->systemCallback(reinterpret_cast<FMOD_SYSTEM*>(this), FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED,
                          nullptr, nullptr);
    return FMOD_OK;
}

FMOD_RESULT System::getDSPClock(unsigned int* hi, unsigned int* lo)
{
    KIT_ENTER("System::getDSPClock");
    if (!hi || !lo)
        return FMOD_ERR_INVALID_PARAM;
    uint64_t c = impl(this)->clock.load(std::memory_order_acquire);
    *hi = unsigned(c >> 32);
    *lo = unsigned(c);
    return FMOD_OK;
}

FMOD_RESULT System::getMasterChannelGroup(ChannelGroup** channelgroup)
{
    KIT_ENTER("System::getMasterChannelGroup");
    return ReadInto(channelgroup, impl(this)->master);
}

FMOD_RESULT System::createChannelGroup(const char* name, ChannelGroup** channelgroup)
{
    KIT_ENTER("System::createChannelGroup");
    if (!channelgroup)
        return FMOD_ERR_INVALID_PARAM;
    *channelgroup = nullptr;
    SystemImpl* s = impl(this);
    GroupImpl* g = newGroup(s, name);
    if (!g)
        return FMOD_ERR_MEMORY;
    g->parent = s->master;
    g->mParent = s->master; // the mixer cannot reach the group before the command below
    g->nextGroup = s->groups;
    s->groups = g;
    if (s->initialised)
    {
        Command c{Op::GroupAdd, 0, 0, g, 0.0f, 0, 0, 0};
        s->push(c);
    }
    *channelgroup = g;
    return FMOD_OK;
}

FMOD_RESULT System::createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                                Sound** sound)
{
    KIT_ENTER("System::createSound");
    if (!sound)
        return FMOD_ERR_INVALID_PARAM;
    *sound = nullptr;
    SystemImpl* s = impl(this);
    if (exinfo && exinfo->cbsize != int(sizeof(FMOD_CREATESOUNDEXINFO)))
        return FMOD_ERR_INVALID_PARAM;
    if (!(mode & FMOD_OPENUSER) && !name_or_data)
        return FMOD_ERR_INVALID_PARAM;
    if (!s->initialised)
        return FMOD_ERR_UNINITIALIZED;
    SoundImpl* snd = kitNew<SoundImpl>(FMOD_MEMORY_NORMAL, "sound");
    if (!snd)
        return FMOD_ERR_MEMORY;
    snd->system = s;
    snd->mode = mode;
    if (exinfo)
        snd->userData = exinfo->userdata;
    if (!(snd->mode & (FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)))
        snd->mode |= FMOD_LOOP_OFF;
    if (mode & FMOD_NONBLOCKING)
    {
        // The loader thread opens it; until then the sound answers FMOD_ERR_NOTREADY to playSound.
        // With file callbacks in the record, or bytes in memory, the name is the caller's pointer;
        // a file name is copied.
        bool opaque = (exinfo && exinfo->useropen) || (mode & (FMOD_OPENMEMORY | FMOD_OPENUSER));
        if (!opaque)
        {
            std::size_t n = std::strlen(name_or_data) + 1;
            snd->ownedName = static_cast<char*>(kitAlloc(n, FMOD_MEMORY_NORMAL, "sound name"));
            if (!snd->ownedName)
            {
                kitDelete(snd, FMOD_MEMORY_NORMAL, "sound");
                return FMOD_ERR_MEMORY;
            }
            std::memcpy(snd->ownedName, name_or_data, n);
            snd->ownedNameSize = n;
        }
        snd->loadName = opaque ? name_or_data : snd->ownedName;
        if (exinfo)
        {
            snd->loadInfo = *exinfo;
            snd->hasLoadInfo = true;
        }
        snd->openState.store(FMOD_OPENSTATE_LOADING);
        FMOD_RESULT q = s->queueLoad(snd);
        if (q != FMOD_OK)
        {
            kitFree(snd->ownedName, FMOD_MEMORY_NORMAL, "sound name");
            kitDelete(snd, FMOD_MEMORY_NORMAL, "sound");
            return q;
        }
        snd->nextSound = s->sounds;
        s->sounds = snd;
        *sound = snd;
        return FMOD_OK;
    }
    FMOD_RESULT r = loadSound(s, snd, name_or_data, mode, exinfo);
    if (r != FMOD_OK)
    {
        freeSoundData(snd);
        kitDelete(snd, FMOD_MEMORY_NORMAL, "sound");
        return r;
    }
    snd->nextSound = s->sounds;
    s->sounds = snd;
    *sound = snd;
    return FMOD_OK;
}

FMOD_RESULT System::createStream(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                                 Sound** sound)
{
    return createSound(name_or_data, mode | FMOD_CREATESTREAM, exinfo, sound);
}

FMOD_RESULT System::playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel)
{
    KIT_ENTER("System::playSound");
    SystemImpl* s = impl(this);
    if (channel)
        *channel = nullptr;
    if (!sound || (channelid != FMOD_CHANNEL_FREE && channelid != FMOD_CHANNEL_REUSE))
        return FMOD_ERR_INVALID_PARAM;
    if (!s->initialised)
        return FMOD_ERR_UNINITIALIZED;
    auto* snd = static_cast<SoundImpl*>(sound);
    if (snd->system != s)
        return FMOD_ERR_INVALID_PARAM;
    if (snd->openState.load() != FMOD_OPENSTATE_READY)
        return FMOD_ERR_NOTREADY;
    if (StreamState* st = snd->stream)
    {
        // A stream plays on one channel at a time: a new play takes it over from the start.
        for (int i = 0; i < s->maxChannels; ++i)
            if (s->slots[i].used && s->slots[i].sound == snd)
                s->stopSlot(uint32_t(i));
        s->flush();
        std::lock_guard<std::mutex> lock(s->streamMutex);
        st->loop = (snd->mode & (FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) != 0; // a channel may have changed it
        // The ring is read again from the start when it was read with other loop points, or past
        // the loop end without going round.
        const bool otherLoop = st->loopStart != snd->loopStart || st->loopEnd != snd->loopEnd ||
                               (st->loop && st->produced.load() > uint64_t(snd->loopEnd) + 1);
        st->loopStart = snd->loopStart;
        st->loopEnd = snd->loopEnd;
        // The new play loops without end until its channel is told otherwise.
        const bool wasCut = st->lastPass;
        st->lastPass = false;
        st->cutKnown = UINT64_MAX;
        st->cutAt.store(UINT64_MAX);
        st->rejoinAt.store(UINT64_MAX);
        st->cutDone.store(st->cutSerial.load());
        if (wasCut || st->consumed.load() > 0 || st->eof.load() ||
            st->readBytes < st->produced.load() * st->frameBytes || st->seekPending || st->startFrame != 0 ||
            otherLoop)
        {
            st->seekPending = false;
            st->startFrame = 0;
            if (seekSource(st, 0))
            {
                st->readBytes = 0;
                st->produced.store(0);
                st->consumed.store(0);
                st->eof.store(false);
                st->ended = false;
                fillStream(st);
            }
        }
    }
    int index = -1;
    for (int i = 0; i < s->maxChannels; ++i)
        if (!s->slots[i].used)
        {
            index = i;
            break;
        }
    if (index < 0)
        return FMOD_ERR_CHANNEL_ALLOC;
    Slot& slot = s->slots[index];
    slot.used = true;
    slot.sound = snd;
    slot.dsp = nullptr;
    slot.group = s->master;
    slot.volume = 1.0f;
    slot.frequency = snd->frequency;
    slot.pan = 0.0f;
    slot.paused = paused;
    slot.mute = false;
    slot.priority = 128;
    slot.mode = snd->mode;
    slot.loopCount = -1;
    for (int d = 0; d < 4; ++d)
    {
        slot.delay[d] = 0;
        slot.hasDelay[d] = false;
    }
    slot.callback = nullptr;
    slot.userData = nullptr;
    slot.isVirtual = false;
    slot.pos3d = slot.vel3d = FMOD_VECTOR{0, 0, 0};
    slot.minDistance = 1.0f;
    slot.maxDistance = 10000.0f;
    slot.panLevel = 1.0f;
    slot.spread = 0.0f;
    slot.dopplerLevel = 1.0f;
    slot.rolloff = 1.0f;
    slot.coneInside = slot.coneOutside = 360.0f;
    slot.coneOutsideVolume = 1.0f;
    slot.reverb = FMOD_REVERB_CHANNELPROPERTIES{};
    slot.playOrder = ++s->playCounter;
    Command c{Op::Start, uint32_t(index), slot.gen, snd, 0.0f, 0, paused ? 1u : 0u, 0};
    s->push(c);
    if (channel)
        *channel = s->handleOf(uint32_t(index));
    return FMOD_OK;
}

FMOD_RESULT System::getChannelsPlaying(int* channels)
{
    KIT_ENTER("System::getChannelsPlaying");
    if (!channels)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = impl(this);
    int n = 0;
    for (int i = 0; i < s->maxChannels; ++i)
        n += s->slots[i].used ? 1 : 0;
    *channels = n;
    return FMOD_OK;
}

FMOD_RESULT System::setUserData(void* userdata)
{
    impl(this)->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT System::getUserData(void** userdata)
{
    return ReadInto(userdata, impl(this)->userData);
}

// ---------------------------------------------------------------- Sound

namespace
{
SoundImpl* simpl(Sound* s)
{
    return static_cast<SoundImpl*>(s);
}
} // namespace

FMOD_RESULT Sound::release()
{
    KIT_ENTER("Sound::release");
    SoundImpl* snd = simpl(this);
    SystemImpl* s = snd->system;
    s->waitLoaded(snd);
    if (s->initialised)
    {
        for (int i = 0; i < s->maxChannels; ++i)
            if (s->slots[i].used && s->slots[i].sound == snd)
                s->stopSlot(uint32_t(i));
        s->flush(); // no block the mixer runs from now on reaches this sound
    }
    for (SoundImpl** p = &s->sounds; *p; p = &(*p)->nextSound)
        if (*p == snd)
        {
            *p = snd->nextSound;
            break;
        }
    closeStream(s, snd);
    // Commands still queued (a play, a loop change) may read it: its memory goes once they are applied.
    s->retire(
        [](void* p)
        {
            auto* x = static_cast<SoundImpl*>(p);
            freeSoundData(x);
            kitDelete(x, FMOD_MEMORY_NORMAL, "sound");
        },
        snd);
    return FMOD_OK;
}

FMOD_RESULT Sound::getOpenState(FMOD_OPENSTATE* openstate, unsigned int* percentbuffered, bool* starving)
{
    KIT_ENTER("Sound::getOpenState");
    if (openstate)
        *openstate = FMOD_OPENSTATE(simpl(this)->openState.load());
    SoundImpl* snd = simpl(this);
    StreamState* st =
        snd->openState.load(std::memory_order_acquire) == FMOD_OPENSTATE_READY ? snd->stream : nullptr;
    if (percentbuffered)
    {
        *percentbuffered = 100;
        if (st && !st->eof.load())
        {
            const uint64_t playable = playableFrames(*st);
            uint64_t have = playable - std::min(playable, st->consumed.load());
            *percentbuffered = unsigned(std::min<uint64_t>(100, have * 100 / st->capacity));
        }
    }
    if (starving)
        *starving = st && st->starving.load();
    return FMOD_OK;
}

FMOD_RESULT Sound::getSubSound(int, Sound** subsound)
{
    KIT_ENTER("Sound::getSubSound");
    if (subsound)
        *subsound = nullptr;
    return FMOD_ERR_INVALID_PARAM; // no sound of this kit has sub-sounds
}

FMOD_RESULT Sound::getLength(unsigned int* length, FMOD_TIMEUNIT lengthtype)
{
    KIT_ENTER("Sound::getLength");
    if (simpl(this)->openState.load(std::memory_order_acquire) == FMOD_OPENSTATE_LOADING)
        return FMOD_ERR_NOTREADY;
    if (!length)
        return FMOD_ERR_INVALID_PARAM;
    SoundImpl* s = simpl(this);
    switch (lengthtype)
    {
    case FMOD_TIMEUNIT_PCM:
        *length = s->frames;
        return FMOD_OK;
    case FMOD_TIMEUNIT_MS:
        *length = unsigned(double(s->frames) * 1000.0 / double(s->frequency));
        return FMOD_OK;
    case FMOD_TIMEUNIT_PCMBYTES:
        *length = s->frames * unsigned(s->channels) * unsigned(s->bits / 8);
        return FMOD_OK;
    default:
        return FMOD_ERR_INVALID_PARAM;
    }
}

FMOD_RESULT Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    KIT_ENTER("Sound::getDefaults");
    if (simpl(this)->openState.load(std::memory_order_acquire) == FMOD_OPENSTATE_LOADING)
        return FMOD_ERR_NOTREADY;
    if (frequency)
        *frequency = simpl(this)->frequency;
    if (volume)
        *volume = 1.0f;
    if (pan)
        *pan = 0.0f;
    if (priority)
        *priority = 128;
    return FMOD_OK;
}

FMOD_RESULT Sound::getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int* channels, int* bits)
{
    KIT_ENTER("Sound::getFormat");
    if (simpl(this)->openState.load(std::memory_order_acquire) == FMOD_OPENSTATE_LOADING)
        return FMOD_ERR_NOTREADY;
    SoundImpl* s = simpl(this);
    if (type)
        *type = s->type;
    if (format)
        *format = s->format;
    if (channels)
        *channels = s->channels;
    if (bits)
        *bits = s->bits;
    return FMOD_OK;
}

namespace
{
bool toFrames(const SoundImpl* s, unsigned value, FMOD_TIMEUNIT unit, unsigned* frames)
{
    switch (unit)
    {
    case FMOD_TIMEUNIT_PCM:
        *frames = value;
        return true;
    case FMOD_TIMEUNIT_MS:
        *frames = unsigned(double(value) * double(s->frequency) / 1000.0);
        return true;
    case FMOD_TIMEUNIT_PCMBYTES:
        *frames = value / unsigned(s->channels * (s->bits / 8 ? s->bits / 8 : 1));
        return true;
    default:
        return false;
    }
}
} // namespace

FMOD_RESULT Sound::setLoopPoints(unsigned int loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int loopend,
                                 FMOD_TIMEUNIT loopendtype)
{
    KIT_ENTER("Sound::setLoopPoints");
    if (simpl(this)->openState.load(std::memory_order_acquire) == FMOD_OPENSTATE_LOADING)
        return FMOD_ERR_NOTREADY;
    SoundImpl* s = simpl(this);
    unsigned a, b;
    if (!toFrames(s, loopstart, loopstarttype, &a) || !toFrames(s, loopend, loopendtype, &b))
        return FMOD_ERR_INVALID_PARAM;
    if (s->frames == 0 || a >= b || b >= s->frames)
        return FMOD_ERR_INVALID_PARAM;
    // Channels take the loop points when they start.
    s->loopStart = a;
    s->loopEnd = b;
    return FMOD_OK;
}

FMOD_RESULT Sound::getLoopPoints(unsigned int* loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int* loopend,
                                 FMOD_TIMEUNIT loopendtype)
{
    KIT_ENTER("Sound::getLoopPoints");
    SoundImpl* s = simpl(this);
    if ((loopstart && loopstarttype != FMOD_TIMEUNIT_PCM) || (loopend && loopendtype != FMOD_TIMEUNIT_PCM))
        return FMOD_ERR_INVALID_PARAM;
    if (loopstart)
        *loopstart = s->loopStart;
    if (loopend)
        *loopend = s->loopEnd;
    return FMOD_OK;
}

FMOD_RESULT Sound::getMode(FMOD_MODE* mode)
{
    KIT_ENTER("Sound::getMode");
    return ReadInto(mode, simpl(this)->mode);
}

FMOD_RESULT Sound::setUserData(void* userdata)
{
    simpl(this)->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT Sound::getUserData(void** userdata)
{
    return ReadInto(userdata, simpl(this)->userData);
}

FMOD_RESULT Sound::getSystemObject(System** system)
{
    return ReadInto(system, simpl(this)->system);
}

// ---------------------------------------------------------------- Channel

#define CHANNEL_ENTER(name)                                                                                  \
    KIT_ENTER(name);                                                                                         \
    Resolved rc = resolve(this);                                                                             \
    if (!rc.slot)                                                                                            \
        return FMOD_ERR_INVALID_HANDLE;                                                                      \
    SystemImpl* sys = rc.system;                                                                             \
    Slot& slot = *rc.slot;                                                                                   \
    (void)sys;                                                                                               \
    (void)slot

namespace
{
void send(SystemImpl* sys, const Resolved& rc, Op op, float f = 0.0f, uint64_t u = 0, uint32_t a = 0,
          uint32_t b = 0, void* ptr = nullptr)
{
    Command c{op, rc.index, rc.slot->gen, ptr, f, u, a, b};
    sys->push(c);
}
} // namespace

FMOD_RESULT Channel::stop()
{
    CHANNEL_ENTER("Channel::stop");
    sys->stopSlot(rc.index);
    return FMOD_OK;
}

FMOD_RESULT Channel::isPlaying(bool* isplaying)
{
    CHANNEL_ENTER("Channel::isPlaying");
    if (!isplaying)
        return FMOD_ERR_INVALID_PARAM;
    uint64_t st = slot.state.load(std::memory_order_acquire);
    *isplaying = !(uint32_t(st >> 32) == slot.gen && (uint32_t(st) & kStateEnded));
    return FMOD_OK;
}

FMOD_RESULT Channel::isVirtual(bool* isvirtual)
{
    CHANNEL_ENTER("Channel::isVirtual");
    return ReadInto(isvirtual, slot.isVirtual);
}

FMOD_RESULT Channel::setPaused(bool paused)
{
    CHANNEL_ENTER("Channel::setPaused");
    slot.paused = paused;
    send(sys, rc, Op::Paused, 0.0f, 0, paused ? 1 : 0);
    return FMOD_OK;
}

FMOD_RESULT Channel::getPaused(bool* paused)
{
    CHANNEL_ENTER("Channel::getPaused");
    if (!paused)
        return FMOD_ERR_INVALID_PARAM;
    uint64_t st = slot.state.load(std::memory_order_acquire);
    bool pausedByClock = uint32_t(st >> 32) == slot.gen && (uint32_t(st) & kStatePaused);
    *paused = slot.paused || pausedByClock;
    return FMOD_OK;
}

FMOD_RESULT Channel::setVolume(float volume)
{
    CHANNEL_ENTER("Channel::setVolume");
    if (!finite(volume))
        return FMOD_ERR_INVALID_FLOAT;
    volume = std::clamp(volume, 0.0f, 1.0f);
    slot.volume = volume;
    send(sys, rc, Op::Volume, volume);
    return FMOD_OK;
}

FMOD_RESULT Channel::getVolume(float* volume)
{
    CHANNEL_ENTER("Channel::getVolume");
    return ReadInto(volume, slot.volume);
}

FMOD_RESULT Channel::setFrequency(float frequency)
{
    CHANNEL_ENTER("Channel::setFrequency");
    if (!finite(frequency))
        return FMOD_ERR_INVALID_FLOAT;
    slot.frequency = frequency;
    send(sys, rc, Op::Frequency, frequency);
    return FMOD_OK;
}

FMOD_RESULT Channel::getFrequency(float* frequency)
{
    CHANNEL_ENTER("Channel::getFrequency");
    return ReadInto(frequency, slot.frequency);
}

FMOD_RESULT Channel::setPan(float pan)
{
    CHANNEL_ENTER("Channel::setPan");
    if (!finite(pan))
        return FMOD_ERR_INVALID_FLOAT;
    pan = std::clamp(pan, -1.0f, 1.0f);
    slot.pan = pan;
    send(sys, rc, Op::Pan, pan);
    return FMOD_OK;
}

FMOD_RESULT Channel::getPan(float* pan)
{
    CHANNEL_ENTER("Channel::getPan");
    return ReadInto(pan, slot.pan);
}

FMOD_RESULT Channel::setMute(bool mute)
{
    CHANNEL_ENTER("Channel::setMute");
    slot.mute = mute;
    send(sys, rc, Op::Mute, 0.0f, 0, mute ? 1 : 0);
    return FMOD_OK;
}

FMOD_RESULT Channel::getMute(bool* mute)
{
    CHANNEL_ENTER("Channel::getMute");
    return ReadInto(mute, slot.mute);
}

FMOD_RESULT Channel::setPriority(int priority)
{
    CHANNEL_ENTER("Channel::setPriority");
    if (priority < 0 || priority > 256)
        return FMOD_ERR_INVALID_PARAM;
    slot.priority = priority;
    return FMOD_OK;
}

FMOD_RESULT Channel::getPriority(int* priority)
{
    CHANNEL_ENTER("Channel::getPriority");
    return ReadInto(priority, slot.priority);
}

FMOD_RESULT Channel::setMode(FMOD_MODE mode)
{
    CHANNEL_ENTER("Channel::setMode");
    // 2D or 3D (3D when both are given) and software or hardware mixing; the kit mixes everything in
    // software, so the latter is only kept.
    const FMOD_MODE space = mode & (FMOD_2D | FMOD_3D), mixing = mode & (FMOD_HARDWARE | FMOD_SOFTWARE);
    if (space || mixing)
    {
        if (space)
            slot.mode = (slot.mode & ~(FMOD_2D | FMOD_3D)) | ((space & FMOD_3D) ? FMOD_3D : FMOD_2D);
        if (mixing)
            slot.mode = (slot.mode & ~(FMOD_HARDWARE | FMOD_SOFTWARE)) | mixing;
        send(sys, rc, Op::Mode, 0.0f, 0, slot.mode);
    }
    FMOD_MODE loop = mode & (FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI);
    if (loop)
    {
        slot.mode = (slot.mode & ~(FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) | loop;
        bool loopedOn = false;
        if (StreamState* st = slot.sound ? slot.sound->stream : nullptr)
        {
            // The stream thread reads on from the loop start only for a looping channel.
            std::lock_guard<std::mutex> lock(sys->streamMutex);
            loopedOn = !st->loop && (loop & (FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) != 0;
            st->loop = (loop & (FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) != 0;
            // The end was read already: read on from the loop start before the mixer ends it.
            if (st->loop && st->ended)
                fillStream(st);
        }
        send(sys, rc, Op::Mode, 0.0f, 0, slot.mode);
        // The mixer tells the stream thread where the ring must go round the loop from: handed over
        // now rather than at the next block, the stream thread can read it again before that block.
        if (loopedOn)
            sys->flush();
    }
    return FMOD_OK;
}

FMOD_RESULT Channel::getMode(FMOD_MODE* mode)
{
    CHANNEL_ENTER("Channel::getMode");
    return ReadInto(mode, slot.mode);
}

FMOD_RESULT Channel::setLoopCount(int loopcount)
{
    CHANNEL_ENTER("Channel::setLoopCount");
    if (loopcount < -1)
        return FMOD_ERR_INVALID_PARAM;
    slot.loopCount = loopcount;
    send(sys, rc, Op::LoopCount, 0.0f, 0, uint32_t(loopcount));
    return FMOD_OK;
}

FMOD_RESULT Channel::setPosition(unsigned int position, FMOD_TIMEUNIT postype)
{
    CHANNEL_ENTER("Channel::setPosition");
    if (!slot.sound)
        return FMOD_OK; // a unit's channel has no position to move
    unsigned frames;
    if (!toFrames(slot.sound, position, postype, &frames))
        return FMOD_ERR_INVALID_PARAM;
    if (frames >= slot.sound->frames)
        return FMOD_ERR_INVALID_POSITION;
    if (StreamState* st = slot.sound->stream)
    {
        if (!st->pcmRead && !st->seek)
            return FMOD_ERR_FILE_COULDNOTSEEK;
        // The mixer first stops reading the ring (the command, then the flush), then the stream
        // thread refills it from the new frame and the mixer goes on from there.
        uint32_t serial = ++st->seekAsked;
        if (serial == 0)
            serial = ++st->seekAsked;
        send(sys, rc, Op::Position, 0.0f, frames, serial);
        sys->flush();
        std::lock_guard<std::mutex> lock(sys->streamMutex);
        st->seekSerial = serial;
        st->seekFrame = frames;
        st->seekPending = true;
        if (!sys->streamRunning)
            fillStream(st);
    }
    else
    {
        send(sys, rc, Op::Position, 0.0f, frames);
    }
    // Until the mixer has taken the new position, the published one belongs to the old.
    slot.position.store(uint64_t(slot.gen) << 32 | frames, std::memory_order_relaxed);
    return FMOD_OK;
}

FMOD_RESULT Channel::getPosition(unsigned int* position, FMOD_TIMEUNIT postype)
{
    CHANNEL_ENTER("Channel::getPosition");
    if (!position)
        return FMOD_ERR_INVALID_PARAM;
    if (!slot.sound)
    {
        *position = 0;
        return FMOD_OK;
    }
    uint64_t p = slot.position.load(std::memory_order_acquire);
    unsigned frames = uint32_t(p >> 32) == slot.gen ? uint32_t(p) : 0;
    const SoundImpl* s = slot.sound;
    switch (postype)
    {
    case FMOD_TIMEUNIT_PCM:
        *position = frames;
        return FMOD_OK;
    case FMOD_TIMEUNIT_MS:
        *position = unsigned(double(frames) * 1000.0 / double(s->frequency));
        return FMOD_OK;
    case FMOD_TIMEUNIT_PCMBYTES:
        *position = frames * unsigned(s->channels) * unsigned(s->bits / 8);
        return FMOD_OK;
    default:
        return FMOD_ERR_INVALID_PARAM;
    }
}

FMOD_RESULT Channel::setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo)
{
    CHANNEL_ENTER("Channel::setDelay");
    if (delaytype < FMOD_DELAYTYPE_END_MS || delaytype >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    uint64_t at = uint64_t(delayhi) << 32 | delaylo;
    bool on = true;
    if (delaytype == FMOD_DELAYTYPE_END_MS)
    {
        // A delay in milliseconds after the end of the sound is kept but has nothing to wait on.
        on = false;
    }
    else if (delaytype != FMOD_DELAYTYPE_DSPCLOCK_START)
    {
        on = at != 0; // 0 clears an end or pause time
    }
    slot.delay[delaytype] = at;
    slot.hasDelay[delaytype] = on;
    send(sys, rc, Op::Delay, 0.0f, at, uint32_t(delaytype), on ? 1 : 0);
    return FMOD_OK;
}

FMOD_RESULT Channel::getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo)
{
    CHANNEL_ENTER("Channel::getDelay");
    if (delaytype < FMOD_DELAYTYPE_END_MS || delaytype >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    if (delayhi)
        *delayhi = unsigned(slot.delay[delaytype] >> 32);
    if (delaylo)
        *delaylo = unsigned(slot.delay[delaytype]);
    return FMOD_OK;
}

FMOD_RESULT Channel::setChannelGroup(ChannelGroup* channelgroup)
{
    CHANNEL_ENTER("Channel::setChannelGroup");
    auto* g = channelgroup ? static_cast<GroupImpl*>(channelgroup) : sys->master;
    if (g->system != sys)
        return FMOD_ERR_INVALID_PARAM;
    slot.group = g;
    send(sys, rc, Op::Group, 0.0f, 0, 0, 0, g);
    return FMOD_OK;
}

FMOD_RESULT Channel::getChannelGroup(ChannelGroup** channelgroup)
{
    CHANNEL_ENTER("Channel::getChannelGroup");
    return ReadInto(channelgroup, slot.group);
}

FMOD_RESULT Channel::getCurrentSound(Sound** sound)
{
    CHANNEL_ENTER("Channel::getCurrentSound");
    return ReadInto(sound, slot.sound);
}

FMOD_RESULT Channel::setCallback(FMOD_CHANNEL_CALLBACK callback)
{
    CHANNEL_ENTER("Channel::setCallback");
    slot.callback = callback;
    return FMOD_OK;
}

FMOD_RESULT Channel::setUserData(void* userdata)
{
    CHANNEL_ENTER("Channel::setUserData");
    slot.userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT Channel::getUserData(void** userdata)
{
    CHANNEL_ENTER("Channel::getUserData");
    return ReadInto(userdata, slot.userData);
}

FMOD_RESULT Channel::getSystemObject(System** system)
{
    CHANNEL_ENTER("Channel::getSystemObject");
    return ReadInto(system, sys);
}

FMOD_RESULT Channel::getIndex(int* index)
{
    CHANNEL_ENTER("Channel::getIndex");
    return ReadInto(index, int(rc.index));
}

namespace
{
bool finiteVector(const FMOD_VECTOR* v)
{
    return !v || (finite(v->x) && finite(v->y) && finite(v->z));
}
} // namespace

FMOD_RESULT System::set3DSettings(float dopplerscale, float distancefactor, float rolloffscale)
{
    KIT_ENTER("System::set3DSettings");
    if (!finite(dopplerscale) || !finite(distancefactor) || !finite(rolloffscale))
        return FMOD_ERR_INVALID_FLOAT;
    if (dopplerscale < 0.0f || distancefactor <= 0.0f || rolloffscale < 0.0f)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = impl(this);
    s->dopplerScale = dopplerscale;
    s->distanceFactor = distancefactor;
    s->rolloffScale = rolloffscale;
    return FMOD_OK;
}

FMOD_RESULT System::get3DSettings(float* dopplerscale, float* distancefactor, float* rolloffscale)
{
    KIT_ENTER("System::get3DSettings");
    SystemImpl* s = impl(this);
    if (dopplerscale)
        *dopplerscale = s->dopplerScale;
    if (distancefactor)
        *distancefactor = s->distanceFactor;
    if (rolloffscale)
        *rolloffscale = s->rolloffScale;
    return FMOD_OK;
}

FMOD_RESULT System::set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel,
                                            const FMOD_VECTOR* forward, const FMOD_VECTOR* up)
{
    KIT_ENTER("System::set3DListenerAttributes");
    if (listener != 0)
        return FMOD_ERR_INVALID_PARAM;
    if (!finiteVector(pos) || !finiteVector(vel) || !finiteVector(forward) || !finiteVector(up))
        return FMOD_ERR_INVALID_FLOAT;
    SystemImpl* s = impl(this);
    if (pos)
        s->listenerPos = *pos;
    if (vel)
        s->listenerVel = *vel;
    if (forward)
        s->listenerForward = *forward;
    if (up)
        s->listenerUp = *up;
    return FMOD_OK;
}

FMOD_RESULT System::get3DListenerAttributes(int listener, FMOD_VECTOR* pos, FMOD_VECTOR* vel,
                                            FMOD_VECTOR* forward, FMOD_VECTOR* up)
{
    KIT_ENTER("System::get3DListenerAttributes");
    if (listener != 0)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = impl(this);
    if (pos)
        *pos = s->listenerPos;
    if (vel)
        *vel = s->listenerVel;
    if (forward)
        *forward = s->listenerForward;
    if (up)
        *up = s->listenerUp;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel)
{
    CHANNEL_ENTER("Channel::set3DAttributes");
    if (!finiteVector(pos) || !finiteVector(vel))
        return FMOD_ERR_INVALID_FLOAT;
    if (pos)
        slot.pos3d = *pos;
    if (vel)
        slot.vel3d = *vel;
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DAttributes(FMOD_VECTOR* pos, FMOD_VECTOR* vel)
{
    CHANNEL_ENTER("Channel::get3DAttributes");
    if (pos)
        *pos = slot.pos3d;
    if (vel)
        *vel = slot.vel3d;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DMinMaxDistance(float mindistance, float maxdistance)
{
    CHANNEL_ENTER("Channel::set3DMinMaxDistance");
    if (!finite(mindistance) || !finite(maxdistance))
        return FMOD_ERR_INVALID_FLOAT;
    if (mindistance < 0.0f || maxdistance < mindistance)
        return FMOD_ERR_INVALID_PARAM;
    slot.minDistance = mindistance;
    slot.maxDistance = maxdistance;
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DMinMaxDistance(float* mindistance, float* maxdistance)
{
    CHANNEL_ENTER("Channel::get3DMinMaxDistance");
    if (mindistance)
        *mindistance = slot.minDistance;
    if (maxdistance)
        *maxdistance = slot.maxDistance;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume)
{
    CHANNEL_ENTER("Channel::set3DConeSettings");
    if (!finite(insideconeangle) || !finite(outsideconeangle) || !finite(outsidevolume))
        return FMOD_ERR_INVALID_FLOAT;
    if (insideconeangle < 0.0f || outsideconeangle < insideconeangle || outsideconeangle > 360.0f ||
        outsidevolume < 0.0f || outsidevolume > 1.0f)
        return FMOD_ERR_INVALID_PARAM;
    slot.coneInside = insideconeangle;
    slot.coneOutside = outsideconeangle;
    slot.coneOutsideVolume = outsidevolume;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DConeOrientation(FMOD_VECTOR* orientation)
{
    CHANNEL_ENTER("Channel::set3DConeOrientation");
    if (!orientation)
        return FMOD_ERR_INVALID_PARAM;
    if (!finiteVector(orientation))
        return FMOD_ERR_INVALID_FLOAT;
    slot.coneOrientation = *orientation;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DSpread(float angle)
{
    CHANNEL_ENTER("Channel::set3DSpread");
    return StoreInRange(slot.spread, angle, 0.0f, 360.0f);
}

FMOD_RESULT Channel::get3DSpread(float* angle)
{
    CHANNEL_ENTER("Channel::get3DSpread");
    return ReadInto(angle, slot.spread);
}

FMOD_RESULT Channel::set3DPanLevel(float level)
{
    CHANNEL_ENTER("Channel::set3DPanLevel");
    return StoreInRange(slot.panLevel, level, 0.0f, 1.0f);
}

FMOD_RESULT Channel::get3DPanLevel(float* level)
{
    CHANNEL_ENTER("Channel::get3DPanLevel");
    return ReadInto(level, slot.panLevel);
}

FMOD_RESULT Channel::set3DDopplerLevel(float level)
{
    CHANNEL_ENTER("Channel::set3DDopplerLevel");
    return StoreInRange(slot.dopplerLevel, level, 0.0f, 5.0f);
}

FMOD_RESULT Channel::get3DDopplerLevel(float* level)
{
    CHANNEL_ENTER("Channel::get3DDopplerLevel");
    return ReadInto(level, slot.dopplerLevel);
}

FMOD_RESULT Channel::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* prop)
{
    CHANNEL_ENTER("Channel::setReverbProperties");
    if (!prop)
        return FMOD_ERR_INVALID_PARAM;
    slot.reverb = *prop; // kept for the getter: the kit has no reverb yet
    return FMOD_OK;
}

FMOD_RESULT Channel::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* prop)
{
    CHANNEL_ENTER("Channel::getReverbProperties");
    return ReadInto(prop, slot.reverb);
}

// ---------------------------------------------------------------- ChannelGroup

namespace
{
GroupImpl* gimpl(ChannelGroup* g)
{
    return static_cast<GroupImpl*>(g);
}

void sendGroup(GroupImpl* g, Op op, float f, uint32_t a = 0, uint64_t u = 0)
{
    SystemImpl* s = g->system;
    if (!s->initialised)
    {
        // Nothing mixes: the mixer's copy can be set directly.
        Command c{op, 0, 0, g, f, u, a, 0};
        s->apply(c);
        return;
    }
    Command c{op, 0, 0, g, f, u, a, 0};
    s->push(c);
}
} // namespace

namespace
{
void unfeed(DspImpl* x);
void unfeedAll(DspImpl* d);
} // namespace

FMOD_RESULT ChannelGroup::release()
{
    KIT_ENTER("ChannelGroup::release");
    GroupImpl* g = gimpl(this);
    SystemImpl* s = g->system;
    if (g == s->master)
        return FMOD_ERR_BADCOMMAND;
    // Children and channels move to the master group before the group goes.
    for (GroupImpl* c = s->groups; c; c = c->nextGroup)
        if (c->parent == g)
        {
            c->parent = s->master;
            sendGroup(c, Op::GroupParent, 0.0f, 0, reinterpret_cast<uintptr_t>(s->master));
        }
    for (int i = 0; i < s->maxChannels; ++i)
    {
        Slot& slot = s->slots[i];
        if (slot.used && slot.group == g)
        {
            slot.group = s->master;
            Command c{Op::Group, uint32_t(i), slot.gen, s->master, 0.0f, 0, 0, 0};
            s->push(c);
        }
    }
    // Its units leave with it and stay alive until released.
    while (g->chainLength > 0)
        g->chain[0]->remove();
    if (g->headUnit)
        unfeedAll(g->headUnit);
    if (s->initialised)
    {
        Command c{Op::GroupRemove, 0, 0, g, 0.0f, 0, 0, 0};
        s->push(c);
        s->flush(); // no block the mixer runs from now on reaches the group
    }
    for (GroupImpl** p = &s->groups; *p; p = &(*p)->nextGroup)
        if (*p == g)
        {
            *p = g->nextGroup;
            break;
        }
    s->retire([](void* p) { deleteGroup(static_cast<GroupImpl*>(p)); }, g);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setVolume(float volume)
{
    KIT_ENTER("ChannelGroup::setVolume");
    if (!finite(volume))
        return FMOD_ERR_INVALID_FLOAT;
    GroupImpl* g = gimpl(this);
    g->volume = volume;
    sendGroup(g, Op::GroupVolume, volume);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getVolume(float* volume)
{
    KIT_ENTER("ChannelGroup::getVolume");
    return ReadInto(volume, gimpl(this)->volume);
}

FMOD_RESULT ChannelGroup::setPitch(float pitch)
{
    KIT_ENTER("ChannelGroup::setPitch");
    if (!finite(pitch))
        return FMOD_ERR_INVALID_FLOAT;
    if (pitch < 0.0f)
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* g = gimpl(this);
    g->pitch = pitch;
    sendGroup(g, Op::GroupPitch, pitch);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getPitch(float* pitch)
{
    KIT_ENTER("ChannelGroup::getPitch");
    return ReadInto(pitch, gimpl(this)->pitch);
}

FMOD_RESULT ChannelGroup::setMute(bool mute)
{
    KIT_ENTER("ChannelGroup::setMute");
    GroupImpl* g = gimpl(this);
    g->mute = mute;
    sendGroup(g, Op::GroupMute, 0.0f, mute ? 1 : 0);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getMute(bool* mute)
{
    KIT_ENTER("ChannelGroup::getMute");
    return ReadInto(mute, gimpl(this)->mute);
}

FMOD_RESULT ChannelGroup::addGroup(ChannelGroup* group)
{
    KIT_ENTER("ChannelGroup::addGroup");
    GroupImpl* g = gimpl(this);
    GroupImpl* child = group ? gimpl(group) : nullptr;
    if (!child || child->system != g->system || child == g->system->master)
        return FMOD_ERR_INVALID_PARAM;
    for (GroupImpl* p = g; p; p = p->parent)
        if (p == child)
            return FMOD_ERR_INVALID_PARAM; // would make a cycle
    child->parent = g;                     // re-parents: a group has one parent
    sendGroup(child, Op::GroupParent, 0.0f, 0, reinterpret_cast<uintptr_t>(g));
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getParentGroup(ChannelGroup** group)
{
    KIT_ENTER("ChannelGroup::getParentGroup");
    return ReadInto(group, gimpl(this)->parent);
}

FMOD_RESULT ChannelGroup::getNumGroups(int* numgroups)
{
    KIT_ENTER("ChannelGroup::getNumGroups");
    GroupImpl* g = gimpl(this);
    int n = 0;
    for (GroupImpl* c = g->system->groups; c; c = c->nextGroup)
        n += c->parent == g ? 1 : 0;
    return ReadInto(numgroups, n);
}

FMOD_RESULT ChannelGroup::getGroup(int index, ChannelGroup** group)
{
    KIT_ENTER("ChannelGroup::getGroup");
    if (!group)
        return FMOD_ERR_INVALID_PARAM;
    *group = nullptr;
    GroupImpl* g = gimpl(this);
    for (GroupImpl* c = g->system->groups; c; c = c->nextGroup)
        if (c->parent == g && index-- == 0)
        {
            *group = c;
            return FMOD_OK;
        }
    return FMOD_ERR_INVALID_PARAM;
}

FMOD_RESULT ChannelGroup::getNumChannels(int* numchannels)
{
    KIT_ENTER("ChannelGroup::getNumChannels");
    if (!numchannels)
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* g = gimpl(this);
    SystemImpl* s = g->system;
    int n = 0;
    for (int i = 0; i < s->maxChannels; ++i)
        n += s->slots[i].used && s->slots[i].group == g ? 1 : 0;
    *numchannels = n;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::stop()
{
    KIT_ENTER("ChannelGroup::stop");
    GroupImpl* g = gimpl(this);
    SystemImpl* s = g->system;
    for (int i = 0; i < s->maxChannels; ++i)
    {
        if (!s->slots[i].used)
            continue;
        for (GroupImpl* p = s->slots[i].group; p; p = p->parent)
            if (p == g)
            {
                s->stopSlot(uint32_t(i));
                break;
            }
    }
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setUserData(void* userdata)
{
    gimpl(this)->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getUserData(void** userdata)
{
    return ReadInto(userdata, gimpl(this)->userData);
}

// ---------------------------------------------------------------- DSP units

namespace
{
DspImpl* dimpl(DSP* d)
{
    return static_cast<DspImpl*>(d);
}

void sendDsp(DspImpl* d, Op op, uint32_t a, uint64_t u = 0, void* ptr = nullptr, float f = 0.0f)
{
    SystemImpl* s = d->system;
    Command c{op, 0, 0, ptr ? ptr : d, f, u, a, 0};
    if (!s->initialised)
        s->apply(c); // nothing mixes: the mixer's copy is set directly
    else
        s->push(c);
}

// The mix of the unit's output (wet) or of the dry path around it as the mixer uses it.
void sendDspMix(DspImpl* d, bool dry, float mix)
{
    sendDsp(d, Op::DspMix, dry ? 1 : 0, 0, nullptr, mix);
}
} // namespace

namespace
{
// A unit of `description`, listed in the system. `plugindata` is a built-in effect's state, handed to
// the unit instead of running a create callback.
FMOD_RESULT newDsp(SystemImpl* s, const FMOD_DSP_DESCRIPTION& description, void* plugindata, DSP** dsp)
{
    DspImpl* d = kitNew<DspImpl>(FMOD_MEMORY_NORMAL, "dsp");
    if (!d)
        return FMOD_ERR_MEMORY;
    d->system = s;
    d->desc = description;
    d->desc.name[sizeof d->desc.name - 1] = 0;
    d->state.instance = reinterpret_cast<FMOD_DSP*>(static_cast<DSP*>(d));
    d->state.plugindata = plugindata;
    d->userData = description.userdata;
    if (!plugindata && d->desc.create)
    {
        FMOD_RESULT r = d->desc.create(&d->state);
        if (r != FMOD_OK)
        {
            kitDelete(d, FMOD_MEMORY_NORMAL, "dsp");
            return r;
        }
    }
    d->nextDsp = s->dsps;
    s->dsps = d;
    *dsp = d;
    return FMOD_OK;
}
} // namespace

FMOD_RESULT System::createDSP(FMOD_DSP_DESCRIPTION* description, DSP** dsp)
{
    KIT_ENTER("System::createDSP");
    if (!description || !dsp)
        return FMOD_ERR_INVALID_PARAM;
    *dsp = nullptr;
    if (description->numparameters < 0 || (description->numparameters > 0 && !description->paramdesc))
        return FMOD_ERR_INVALID_PARAM;
    return newDsp(impl(this), *description, nullptr, dsp);
}

FMOD_RESULT System::createDSPByType(FMOD_DSP_TYPE type, DSP** dsp)
{
    KIT_ENTER("System::createDSPByType");
    if (!dsp)
        return FMOD_ERR_INVALID_PARAM;
    *dsp = nullptr;
    SystemImpl* s = impl(this);
    FMOD_DSP_DESCRIPTION description{};
    void* state = nullptr;
    FMOD_RESULT r = makeBuiltInEffect(type, s->rate, s->outChannels, &description, &state);
    if (r != FMOD_OK)
        return r;
    r = newDsp(s, description, state, dsp);
    if (r != FMOD_OK)
    {
        FMOD_DSP_STATE unit{};
        unit.plugindata = state;
        description.release(&unit);
    }
    return r;
}

FMOD_RESULT System::playDSP(FMOD_CHANNELINDEX channelid, DSP* dsp, bool paused, Channel** channel)
{
    KIT_ENTER("System::playDSP");
    SystemImpl* s = impl(this);
    if (channel)
        *channel = nullptr;
    if (!dsp || (channelid != FMOD_CHANNEL_FREE && channelid != FMOD_CHANNEL_REUSE))
        return FMOD_ERR_INVALID_PARAM;
    if (!s->initialised)
        return FMOD_ERR_UNINITIALIZED;
    DspImpl* d = dimpl(dsp);
    if (d->system != s || d->head)
        return FMOD_ERR_INVALID_PARAM;
    int index = -1;
    for (int i = 0; i < s->maxChannels; ++i)
        if (!s->slots[i].used)
        {
            index = i;
            break;
        }
    if (index < 0)
        return FMOD_ERR_CHANNEL_ALLOC;
    if (!d->active)
    {
        d->active = true;
        sendDsp(d, Op::DspActive, 1);
    }
    Slot& slot = s->slots[index];
    slot.used = true;
    slot.sound = nullptr;
    slot.dsp = d;
    slot.group = s->master;
    slot.volume = 1.0f;
    slot.frequency = float(s->rate);
    slot.pan = 0.0f;
    slot.paused = paused;
    slot.mute = false;
    slot.priority = 128;
    slot.mode = kDspChannelMode;
    for (int k = 0; k < 4; ++k)
    {
        slot.delay[k] = 0;
        slot.hasDelay[k] = false;
    }
    slot.callback = nullptr;
    slot.userData = nullptr;
    slot.isVirtual = false;
    slot.pos3d = slot.vel3d = FMOD_VECTOR{0, 0, 0};
    slot.minDistance = 1.0f;
    slot.maxDistance = 10000.0f;
    slot.panLevel = 1.0f;
    slot.spread = 0.0f;
    slot.dopplerLevel = 1.0f;
    slot.rolloff = 1.0f;
    slot.coneInside = slot.coneOutside = 360.0f;
    slot.coneOutsideVolume = 1.0f;
    slot.reverb = FMOD_REVERB_CHANNELPROPERTIES{};
    slot.playOrder = ++s->playCounter;
    Command c{Op::Start, uint32_t(index), slot.gen, d, 0.0f, 0, paused ? 1u : 0u, 1};
    s->push(c);
    if (channel)
        *channel = s->handleOf(uint32_t(index));
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::addDSP(DSP* dsp, DSPConnection** connection)
{
    KIT_ENTER("ChannelGroup::addDSP");
    if (connection)
        *connection = nullptr;
    GroupImpl* g = gimpl(this);
    if (!dsp)
        return FMOD_ERR_INVALID_PARAM;
    DspImpl* d = dimpl(dsp);
    if (d->system != g->system || d->head)
        return FMOD_ERR_INVALID_PARAM;
    if (d->group || d->feeds)
        return FMOD_ERR_DSP_CONNECTION; // a unit sits in one place; remove it first
    if (g->chainLength >= kMaxChain)
        return FMOD_ERR_DSP_TOOMANYCONNECTIONS;
    for (int i = g->chainLength; i > 0; --i)
        g->chain[i] = g->chain[i - 1];
    g->chain[0] = d;
    ++g->chainLength;
    d->group = g;
    if (!d->active)
    {
        d->active = true;
        sendDsp(d, Op::DspActive, 1);
    }
    sendDsp(d, Op::DspAdd, 0, reinterpret_cast<uintptr_t>(d), g);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getDSPHead(DSP** dsp)
{
    KIT_ENTER("ChannelGroup::getDSPHead");
    return ReadInto(dsp, gimpl(this)->headUnit);
}

FMOD_RESULT DSP::remove()
{
    KIT_ENTER("DSP::remove");
    DspImpl* d = dimpl(this);
    GroupImpl* g = d->group;
    if (d->feeds)
    {
        unfeed(d);
        d->system->flush(); // from here on no block runs the unit as an input
        return FMOD_OK;
    }
    if (!g || d->head)
        return FMOD_OK;
    int j = 0;
    for (int i = 0; i < g->chainLength; ++i)
        if (g->chain[i] != d)
            g->chain[j++] = g->chain[i];
    for (int i = j; i < g->chainLength; ++i)
        g->chain[i] = nullptr;
    g->chainLength = j;
    d->group = nullptr;
    if (d->cut)
    {
        d->cut = false; // out of the chain, so nothing before it to be cut from
        sendDsp(d, Op::DspCut, 0);
    }
    // Out of the chain, its connections there are gone.
    if (d->dryLinked || d->wetConnection.mix != 1.0f)
    {
        d->dryLinked = false;
        d->dryConnection.mix = 1.0f;
        d->wetConnection.mix = 1.0f;
        sendDspMix(d, false, 1.0f);
        sendDspMix(d, true, 0.0f);
    }
    sendDsp(d, Op::DspRemove, 0, reinterpret_cast<uintptr_t>(g));
    d->system->flush(); // from here on no block calls the unit from that chain
    return FMOD_OK;
}

FMOD_RESULT DSP::release()
{
    KIT_ENTER("DSP::release");
    DspImpl* d = dimpl(this);
    if (d->head)
        return FMOD_ERR_BADCOMMAND;
    SystemImpl* s = d->system;
    unfeed(d);
    unfeedAll(d);
    remove();
    if (s->initialised)
    {
        for (int i = 0; i < s->maxChannels; ++i)
            if (s->slots[i].used && s->slots[i].dsp == d)
                s->stopSlot(uint32_t(i));
        s->flush(); // no block the mixer runs from now on calls the unit
    }
    if (d->desc.release)
        d->desc.release(&d->state);
    for (DspImpl** p = &s->dsps; *p; p = &(*p)->nextDsp)
        if (*p == d)
        {
            *p = d->nextDsp;
            break;
        }
    // Commands still queued (a bypass, a move) may write to it: its memory goes once they are applied.
    s->retire([](void* p) { kitDelete(static_cast<DspImpl*>(p), FMOD_MEMORY_NORMAL, "dsp"); }, d);
    return FMOD_OK;
}

FMOD_RESULT DSP::setParameter(int index, float value)
{
    KIT_ENTER("DSP::setParameter");
    DspImpl* d = dimpl(this);
    if (index < 0 || index >= d->desc.numparameters)
        return FMOD_ERR_INVALID_PARAM;
    if (!finite(value))
        return FMOD_ERR_INVALID_FLOAT;
    const FMOD_DSP_PARAMETERDESC& p = d->desc.paramdesc[index];
    if (value < p.min || value > p.max)
        return FMOD_ERR_INVALID_PARAM;
    if (!d->desc.setparameter)
        return FMOD_ERR_UNSUPPORTED;
    return d->desc.setparameter(&d->state, index, value);
}

FMOD_RESULT DSP::getParameter(int index, float* value, char* valuestr, int valuestrlen)
{
    KIT_ENTER("DSP::getParameter");
    DspImpl* d = dimpl(this);
    if (index < 0 || index >= d->desc.numparameters)
        return FMOD_ERR_INVALID_PARAM;
    if (!d->desc.getparameter)
        return FMOD_ERR_UNSUPPORTED;
    char text[32] = {};
    float v = 0.0f;
    FMOD_RESULT r = d->desc.getparameter(&d->state, index, &v, text);
    if (value)
        *value = v;
    if (valuestr && valuestrlen > 0)
        std::snprintf(valuestr, std::size_t(valuestrlen), "%.*s", int(sizeof text - 1), text);
    return r;
}

FMOD_RESULT DSP::getNumParameters(int* numparams)
{
    return ReadInto(numparams, dimpl(this)->desc.numparameters);
}

FMOD_RESULT DSP::setBypass(bool bypass)
{
    KIT_ENTER("DSP::setBypass");
    DspImpl* d = dimpl(this);
    d->bypass = bypass;
    sendDsp(d, Op::DspBypass, bypass ? 1 : 0);
    return FMOD_OK;
}

FMOD_RESULT DSP::getBypass(bool* bypass)
{
    return ReadInto(bypass, dimpl(this)->bypass);
}

FMOD_RESULT DSP::setActive(bool active)
{
    KIT_ENTER("DSP::setActive");
    DspImpl* d = dimpl(this);
    d->active = active;
    sendDsp(d, Op::DspActive, active ? 1 : 0);
    return FMOD_OK;
}

FMOD_RESULT DSP::getActive(bool* active)
{
    return ReadInto(active, dimpl(this)->active);
}

FMOD_RESULT DSP::reset()
{
    KIT_ENTER("DSP::reset");
    DspImpl* d = dimpl(this);
    return d->desc.reset ? d->desc.reset(&d->state) : FMOD_OK;
}

FMOD_RESULT DSP::getInfo(char* name, unsigned int* version, int* channels, int* configwidth,
                         int* configheight)
{
    DspImpl* d = dimpl(this);
    if (name)
        std::memcpy(name, d->desc.name, sizeof d->desc.name);
    if (version)
        *version = d->desc.version;
    if (channels)
        *channels = d->desc.channels;
    if (configwidth)
        *configwidth = d->desc.configwidth;
    if (configheight)
        *configheight = d->desc.configheight;
    return FMOD_OK;
}

// The graph of a group: units in processing order, then the group's head, whose output is the head
// of the parent group. A unit's input is the unit before it.
namespace
{
DspImpl* inputOf(DspImpl* d)
{
    GroupImpl* g = d->group;
    if (!g || d->cut)
        return nullptr;
    if (d->head)
        return g->chainLength ? g->chain[g->chainLength - 1] : nullptr;
    for (int i = 1; i < g->chainLength; ++i)
        if (g->chain[i] == d)
            return g->chain[i - 1];
    return nullptr;
}

DspImpl* outputOf(DspImpl* d)
{
    if (d->feeds)
        return d->feeds;
    GroupImpl* g = d->group;
    if (!g)
        return nullptr;
    if (d->head)
        return g->parent ? g->parent->headUnit : nullptr;
    for (int i = 0; i < g->chainLength; ++i)
        if (g->chain[i] == d)
        {
            DspImpl* next = i + 1 < g->chainLength ? g->chain[i + 1] : g->headUnit;
            return next && !next->cut ? next : nullptr;
        }
    return nullptr;
}

// Inputs in order: the unit before it in its chain, if connected, then the units added to it.
int numInputsOf(DspImpl* d)
{
    return (inputOf(d) ? 1 : 0) + d->numInputs;
}

DspImpl* inputAt(DspImpl* d, int index)
{
    DspImpl* chained = inputOf(d);
    if (chained && index-- == 0)
        return chained;
    return index >= 0 && index < d->numInputs ? d->inputs[index] : nullptr;
}

// Takes `x` out of the inputs of the unit it was added to.
void unfeed(DspImpl* x)
{
    DspImpl* d = x->feeds;
    if (!d)
        return;
    int j = 0;
    for (int i = 0; i < d->numInputs; ++i)
        if (d->inputs[i] != x)
            d->inputs[j++] = d->inputs[i];
    for (int i = j; i < d->numInputs; ++i)
        d->inputs[i] = nullptr;
    d->numInputs = j;
    x->feeds = nullptr;
    sendDsp(d, Op::DspInput, 0, reinterpret_cast<uintptr_t>(x));
}

// Takes every unit added to `d` out of its inputs.
void unfeedAll(DspImpl* d)
{
    while (d->numInputs > 0)
        unfeed(d->inputs[d->numInputs - 1]);
}
} // namespace

FMOD_RESULT DSP::getNumInputs(int* numinputs)
{
    KIT_ENTER("DSP::getNumInputs");
    return ReadInto(numinputs, numInputsOf(dimpl(this)));
}

FMOD_RESULT DSP::getNumOutputs(int* numoutputs)
{
    KIT_ENTER("DSP::getNumOutputs");
    return ReadInto(numoutputs, outputOf(dimpl(this)) ? 1 : 0);
}

FMOD_RESULT DSP::getInput(int index, DSP** input, DSPConnection** inputconnection)
{
    KIT_ENTER("DSP::getInput");
    DspImpl* d = dimpl(this);
    DspImpl* in = inputAt(d, index);
    if (inputconnection)
        *inputconnection = in && in == inputOf(d) ? &in->wetConnection : nullptr;
    return ReadInto(input, in);
}

FMOD_RESULT DSP::getOutput(int index, DSP** output, DSPConnection** outputconnection)
{
    KIT_ENTER("DSP::getOutput");
    DspImpl* d = dimpl(this);
    DspImpl* out = index == 0 ? outputOf(d) : nullptr;
    if (outputconnection)
        *outputconnection = out && !d->feeds && !d->head ? &d->wetConnection : nullptr;
    return ReadInto(output, out);
}

FMOD_RESULT DSP::addInput(DSP* target, DSPConnection** connection)
{
    KIT_ENTER("DSP::addInput");
    if (connection)
        *connection = nullptr;
    if (!target)
        return FMOD_ERR_INVALID_PARAM;
    DspImpl* d = dimpl(this);
    DspImpl* x = dimpl(target);
    if (x->system != d->system || x->head)
        return FMOD_ERR_INVALID_PARAM;
    if (DspImpl* between = inputOf(d); between && !between->head && x->group && inputOf(between) == x)
    {
        // The unit before the one before: the dry path around the unit between them.
        if (!between->dryLinked)
        {
            between->dryLinked = true;
            between->dryConnection.mix = 1.0f;
            sendDspMix(between, true, 1.0f);
        }
        if (connection)
            *connection = &between->dryConnection;
        return FMOD_OK;
    }
    // An added unit has one output and no chain; one level deep, so the graph has no cycles.
    if (x == d || x->group || x->feeds || x->numInputs > 0 || d->feeds)
        return FMOD_ERR_DSP_CONNECTION;
    if (numInputsOf(d) >= kMaxInputs)
        return FMOD_ERR_DSP_TOOMANYCONNECTIONS;
    d->inputs[d->numInputs++] = x;
    x->feeds = d;
    if (!x->active)
    {
        x->active = true;
        sendDsp(x, Op::DspActive, 1);
    }
    sendDsp(d, Op::DspInput, 1, reinterpret_cast<uintptr_t>(x));
    return FMOD_OK;
}

FMOD_RESULT DSP::disconnectAll(bool inputs, bool outputs)
{
    KIT_ENTER("DSP::disconnectAll");
    DspImpl* d = dimpl(this);
    if (outputs && d->head)
        return FMOD_ERR_UNSUPPORTED; // a group's own unit always feeds its parent group
    if (outputs)
    {
        if (d->feeds)
            unfeed(d);
        else if (d->group)
            remove(); // out of its chain: nothing hears it any more
    }
    if (inputs)
    {
        unfeedAll(d);
        if ((d->group || d->head) && !d->cut)
        {
            d->cut = true;
            sendDsp(d, Op::DspCut, 1);
        }
    }
    d->system->flush(); // from here on no block runs a unit through a connection that is gone
    return FMOD_OK;
}

FMOD_RESULT DSP::setUserData(void* userdata)
{
    dimpl(this)->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT DSP::getUserData(void** userdata)
{
    return ReadInto(userdata, dimpl(this)->userData);
}

FMOD_RESULT DSP::getSystemObject(System** system)
{
    return ReadInto(system, dimpl(this)->system);
}

// -- connections

namespace
{
ConnectionImpl* cimpl(FMOD::DSPConnection* c)
{
    return static_cast<ConnectionImpl*>(c);
}
} // namespace

FMOD_RESULT DSPConnection::setMix(float volume)
{
    KIT_ENTER("DSPConnection::setMix");
    if (!(volume == volume))
        return FMOD_ERR_INVALID_FLOAT;
    ConnectionImpl* c = cimpl(this);
    if (c->dry && !c->unit->dryLinked)
        return FMOD_ERR_INVALID_HANDLE;
    c->mix = volume;
    sendDspMix(c->unit, c->dry, volume);
    return FMOD_OK;
}

FMOD_RESULT DSPConnection::getMix(float* volume)
{
    KIT_ENTER("DSPConnection::getMix");
    return ReadInto(volume, cimpl(this)->mix);
}

FMOD_RESULT DSPConnection::getInput(DSP** input)
{
    KIT_ENTER("DSPConnection::getInput");
    ConnectionImpl* c = cimpl(this);
    return ReadInto(input, c->dry ? inputOf(c->unit) : c->unit);
}

FMOD_RESULT DSPConnection::getOutput(DSP** output)
{
    KIT_ENTER("DSPConnection::getOutput");
    return ReadInto(output, outputOf(cimpl(this)->unit));
}

} // namespace FMOD
