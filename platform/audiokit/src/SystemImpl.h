// What the files of the system share: the call journal's entry and the common tails of getters and
// setters, the system object (its command ring, mixer, channel slots and drivers: its members are
// defined in SystemImpl.cpp, the mixer's in Mixer.cpp), the lookups from handles, and the loading and
// streaming of sounds.
#pragma once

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

namespace audiokit
{

// The level factor of a 3D channel: its roll-off at pan level 1, none at 0 (a 2D sound is not rolled
// off), in proportion between.
inline float rolloffAt(float panLevel, float rolloff)
{
    return 1.0f - panLevel + panLevel * rolloff;
}

// Records the call and answers an injected fault for it, or FMOD_OK.
FMOD_RESULT enterCall(const char* call);

#define KIT_ENTER(name)                                                                                      \
    do                                                                                                       \
    {                                                                                                        \
        if (FMOD_RESULT r_ = audiokit::enterCall(name))                                                      \
            return r_;                                                                                       \
    } while (0)

inline bool finite(float v)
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

class SystemImpl;
// The system whose block this thread is mixing, if any.
extern thread_local const SystemImpl* t_mixing;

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
    void wakeStreamer(const StreamState* st, bool starved);
    static void* streamMain(void* arg);
    void stopStreamer();
    static void* loaderMain(void* arg);
    FMOD_RESULT queueLoad(SoundImpl* snd);
    void stopLoader();
    void waitLoaded(SoundImpl* snd);

    // -- commands

    void push(const Command& c);
    void applyCommands();

    // Returns once no block of the mixer can reach what the commands queued so far took out: a block
    // that starts from now on applies them first, and a block in progress is waited for. That is at most
    // one block's work, never a wait for the device to want its next block, and it holds no lock while it
    // waits; the mixer's own thread, calling from inside its block, does not wait for itself.
    void flush();

    // Frees `object` with `free` once no command still queued can reach it; at once when nothing mixes.
    void retire(void (*free)(void*), void* object);

    // Frees what the mixer has applied the commands for (everything when nothing mixes).
    void reap();
    void apply(const Command& c);
    void listGroup(GroupImpl* g);

    // -- the mixer

    void publishEnd(uint32_t slot, Voice& v);
    float frameAt(const Voice& v, const SoundImpl* s, long k, int ch) const;

    // Whether the sound has frames after its loop end (a stream's last pass plays them).
    static bool hasTail(const Voice& v);

    // Tells the stream thread the ring frame where the voice's last pass leaves the loop. A loop that
    // ends with the sound needs none: the voice ends there, whatever the ring holds after it.
    static void publishCut(const Voice& v, uint64_t rejoinAt = UINT64_MAX, uint64_t rejoinFrame = 0,
                           bool keepRejoin = true);

    // 0: no loop (or its count is spent), 1: the loop jumps back to its start, 2: it turns around.
    static int loopKind(const Voice& v);

    // A stream's play, counted in frames from its origin (a frame of the sound), runs in passes: the
    // first up to the loop end, each later one over the loop region. The pass frame `u` is in:
    static uint64_t streamPass(const Voice& v, uint64_t u);

    // Where pass `pass` of a stream's play ends (exclusive).
    static uint64_t streamPassEnd(const Voice& v, uint64_t pass);

    // Keeps a looping voice between its loop points after a move of `step`, counting the loops made.
    static void wrapLoop(Voice& v, double step);

    // 4-point, 3rd-order Hermite interpolation at fractional frame position `pos`.
    float sampleAt(const Voice& v, const SoundImpl* s, double pos, int ch) const;

    // A stream voice's next `n` ring frames added to a stereo block at gains `tl` and `tr`, in the runs
    // between the ends of the ring: at the output rate on whole frames, each output frame is a ring
    // frame, as sampleAt gives it.
    static void mixStreamFrames(Voice& v, const StreamState* st, int sch, float* out, float tl, float tr,
                                unsigned n);

    // The common case of mixVoice: a mono sample played forwards into a stereo block. The position
    // runs in 32.32 fixed point; away from the sample's ends and loop points the four Hermite points
    // are read straight from the data, elsewhere through sampleAt's wrapping.
    void mixSimple(Voice& v, const SoundImpl* s, float* out, float tl, float tr, double step,
                   bool loop) const;
    void mixDspVoice(Voice& v, float* out, uint64_t clock0);
    void mixVoice(uint32_t slot, Voice& v, uint64_t clock0);

    // Sums the units added as inputs of `d` into `buf`: each runs on silence; inactive ones are not
    // called, bypassed ones and those without a read callback pass their silence.
    void mixInputs(DspImpl* d, float* buf);

    // Runs the group's chain over its buffer. The head is the group's last unit: inactive, it silences
    // the group; an inactive unit in the chain silences what feeds it, and none of those are called.
    void runChain(GroupImpl* g);

    // Adds `g`'s buffer into `out` at the group's gain, ramped over the block when it changed. The ramp
    // keeps a sound that is playing through the group from clicking; a group that carried nothing in its
    // last block has nothing to click, so its new gain holds from the first frame (a group muted as a
    // sound starts through it lets none of that sound through).
    void addGroupInto(GroupImpl* g, float* out);
    static int depthOf(const GroupImpl* g);

    // Mixes one block of kBlockFrames frames into `out` (outChannels interleaved). Mixer thread only
    // (or the caller's thread when nothing else mixes); allocates nothing.
    void mixBlock(float* out);

    // -- channels

    Slot* slotOf(uint32_t slot, uint32_t gen);

    // Takes the free slot `index` for a new play of `sound` or `dsp` (the other null): every setting a
    // channel can change starts from its default, the 3D ones included.
    Slot& startSlot(uint32_t index, SoundImpl* sound, DspImpl* dsp, float frequency, FMOD_MODE mode,
                    bool paused);
    void freeSlot(Slot& s);
    FMOD::Channel* handleOf(uint32_t slot) const;

    // Ends the channel now: the mixer drops it at its next block, the end callback runs before this
    // returns, and the handle answers FMOD_ERR_INVALID_HANDLE from then on.
    void stopSlot(uint32_t index);
    void stopAll();

    // -- 3D and voice ranking, run by update() on the main thread

    bool ended(const Slot& slot) const;
    static FMOD_VECTOR sub(FMOD_VECTOR a, FMOD_VECTOR b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    static float dot(FMOD_VECTOR a, FMOD_VECTOR b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static FMOD_VECTOR cross(FMOD_VECTOR a, FMOD_VECTOR b);

    // Roll-off (the callback's answer, or the inverse law), the 3D pan with spread, and Doppler
    // for every 3D channel; sent to the mixer for its next block.
    void spatialise();
    float audibility(const Slot& slot) const;

    // The software channel count of voices are real: by priority (0 first), then audibility, then
    // age; the rest go virtual and keep advancing. Changes reach the channel callbacks (type 1).
    void rankVoices();

    // -- drivers and output

    void listDrivers();
    void addDriver(const char* name, bool failing, bool test);
    FMOD_OUTPUTTYPE effectiveOutput() const;
    FMOD_RESULT openDevice();
    void closeDevice();
    void freeRunState();
};

GroupImpl* newGroup(SystemImpl* s, const char* name);
void deleteGroup(GroupImpl* g);

// Systems by index: channel handles carry the index of their system.
extern std::atomic<SystemImpl*> g_systems[64];

struct Resolved
{
    SystemImpl* system = nullptr;
    Slot* slot = nullptr;
    uint32_t index = 0;
};

Resolved resolve(const FMOD::Channel* channel);

inline SystemImpl* impl(FMOD::System* s)
{
    return static_cast<SystemImpl*>(s);
}

inline GroupImpl* gimpl(FMOD::ChannelGroup* g)
{
    return static_cast<GroupImpl*>(g);
}

// -- loading (SoundLoad.cpp)

struct FileAccess
{
    FMOD_FILE_OPENCALLBACK open;
    FMOD_FILE_CLOSECALLBACK close;
    FMOD_FILE_READCALLBACK read;
    FMOD_FILE_SEEKCALLBACK seek;
};

// The standard file calls, used when neither the sound nor the system has its own.
FMOD_RESULT stdOpen(const char* name, int, unsigned int* filesize, void** handle, void**);
FMOD_RESULT stdClose(void* handle, void*);
FMOD_RESULT stdRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*);
FMOD_RESULT stdSeek(void* handle, unsigned int pos, void*);
std::size_t floatFrameUnit(int channels, FMOD_SOUND_FORMAT format);
std::size_t roundToFloatFrames(std::size_t frames, int channels, FMOD_SOUND_FORMAT format);
bool validRaw(const FMOD_CREATESOUNDEXINFO* info);
FMOD_SOUND_TYPE codecTypeOf(const unsigned char* head, std::size_t size, FMOD_MODE mode,
                            const FMOD_CREATESOUNDEXINFO* info);
FMOD_RESULT loadSound(SystemImpl* sys, SoundImpl* s, const char* name, FMOD_MODE mode,
                      FMOD_CREATESOUNDEXINFO* info);
void freeSoundData(SoundImpl* s);

// -- streams (Stream.cpp)

bool seekSource(StreamState* st, uint64_t frame);
void fillStream(StreamState* st);
void freeStream(StreamState* st);
FMOD_RESULT openUserStream(SystemImpl* sys, SoundImpl* s, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* info);
FMOD_RESULT openStream(SystemImpl* sys, SoundImpl* s, const char* name, FMOD_MODE mode,
                       FMOD_CREATESOUNDEXINFO* info);
FMOD_RESULT startStreaming(SystemImpl* sys, SoundImpl* s);
void stopStreaming(SystemImpl* sys, SoundImpl* s);
void closeStream(SystemImpl* sys, SoundImpl* s);

// A length or position in `unit` as frames of the sound; false for a unit it has no frames in.
bool toFrames(const SoundImpl* s, unsigned value, FMOD_TIMEUNIT unit, unsigned* frames);

// Takes `x` out of the inputs of the unit it was added to.
void unfeed(DspImpl* x);
// Takes every unit added to `d` out of its inputs.
void unfeedAll(DspImpl* d);

} // namespace audiokit
