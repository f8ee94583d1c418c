// Inner objects of the kit. The main thread owns the front state of every object (what the getters
// answer); the mixer owns its own copy, changed only by commands that reach it through a
// single-producer ring at the start of its next block.
#pragma once

#include "platform/audiokit/AudioKit.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <pthread.h>

namespace audiokit
{

class SystemImpl;
class Decoder;

constexpr unsigned kBlockFrames = 1024;
constexpr int kMaxChannelsLimit = 4093;
constexpr int kMaxDrivers = 16;

// A sound read while it plays: the stream thread keeps a ring of decoded frames ahead of the mixer.
struct StreamState
{
    FMOD_FILE_CLOSECALLBACK close = nullptr;
    FMOD_FILE_READCALLBACK read = nullptr;
    FMOD_FILE_SEEKCALLBACK seek = nullptr;
    void* handle = nullptr;
    void* user = nullptr;
    FMOD_SOUND_PCMREADCALLBACK pcmRead = nullptr; // user streams
    FMOD_SOUND_PCMSETPOSCALLBACK pcmSetPosition = nullptr; // user streams, may be null
    FMOD_SOUND* owner = nullptr;
    // Compressed streams (Ogg Vorbis, MPEG): frames come decoded to floats, at most `decodeFrames` a read.
    Decoder* decoder = nullptr;
    unsigned decodeFrames = 16384;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    int channels = 1;
    unsigned frameBytes = 1;
    unsigned dataStart = 0; // in the file
    uint64_t fileBytes = 0; // the file's size as its open gave it
    uint64_t dataBytes = 0; // of the sound's samples
    uint64_t readBytes = 0; // of those, read in this pass (stream thread)
    unsigned char* raw = nullptr;
    unsigned rawBytes = 0;
    float* ring = nullptr;
    unsigned capacity = 0; // frames
    bool loop = false;
    bool ended = false; // the end of the samples was read without looping (not a failed read)
    // The loop points taken from the sound when it starts to play (loopEnd inclusive): a looping
    // stream reads on from loopStart once it has read the frame at loopEnd.
    unsigned loopStart = 0;
    unsigned loopEnd = 0;
    std::atomic<uint64_t> produced{0}; // frames written, counted from the start of play
    std::atomic<uint64_t> consumed{0}; // frames the mixer no longer needs
    std::atomic<bool> eof{false};
    std::atomic<bool> starving{false};
    // A move of the play position, asked by the main thread and carried out by the stream thread
    // (both under the stream mutex): the ring then restarts at `startFrame` of the sound. The mixer
    // holds the channel silent until `seekDone` shows the serial it was sent.
    bool seekPending = false;
    uint32_t seekSerial = 0;
    uint32_t seekAsked = 0; // main thread: the last serial handed out
    uint64_t seekFrame = 0;
    uint64_t startFrame = 0; // the sound frame that ring frame 0 holds
    std::atomic<uint32_t> seekDone{0};
    // The last pass of a looping play (a loop count spent, or looping switched off): from ring frame
    // `cutAt` on, the ring holds the frames after the loop end up to the end of the sound, as a sample
    // plays them. The mixer sets it and bumps `cutSerial`; the stream thread reads it again from there
    // if it had gone round already, then shows the serial in `cutDone`. Until then the mixer reads no
    // frame at or past `cutAt`.
    std::atomic<uint64_t> cutAt{UINT64_MAX};
    // Looping switched on while the ring holds frames read without looping: from ring frame
    // `rejoinAt` on it must hold sound frame `rejoinFrame` and those after it, going round the loop.
    // Sent with the cut, under the same serial; the mixer reads no frame at or past it until taken.
    std::atomic<uint64_t> rejoinAt{UINT64_MAX};
    std::atomic<uint64_t> rejoinFrame{0};
    std::atomic<uint32_t> cutSerial{0};
    std::atomic<uint32_t> cutDone{0};
    uint64_t cutKnown = UINT64_MAX; // stream thread: the cut it has taken
    bool lastPass = false;          // stream thread: reading past the loop end to the end of the sound
    StreamState* next = nullptr;
};

// The ring frames the mixer may read: those produced, short of a cut the stream thread has not taken
// yet (`held` then tells so). The taken serial is read first, so that a cut taken comes with the
// ring count the stream thread left.
inline uint64_t playableFrames(const StreamState& st, bool* held = nullptr)
{
    const bool pending =
        st.cutDone.load(std::memory_order_acquire) != st.cutSerial.load(std::memory_order_relaxed);
    uint64_t have = st.produced.load(std::memory_order_acquire);
    const uint64_t at = pending ? std::min(st.cutAt.load(std::memory_order_relaxed),
                                           st.rejoinAt.load(std::memory_order_relaxed))
                                : UINT64_MAX;
    if (held)
        *held = at < have;
    return std::min(have, at);
}

// Where frame `u` of a play that loops between `loopStart` and `loopEnd` (inclusive) lies in the
// sound: frames past the loop end go round the loop region.
inline uint64_t loopedFrame(uint64_t u, unsigned loopStart, unsigned loopEnd)
{
    if (u <= loopEnd || loopEnd < loopStart)
        return u;
    return loopStart + (u - loopEnd - 1) % (uint64_t(loopEnd) + 1 - loopStart);
}

struct SoundImpl final : FMOD::Sound
{
    SystemImpl* system = nullptr;
    float* data = nullptr; // interleaved frames
    unsigned frames = 0;
    int channels = 1;
    float frequency = 48000.0f;
    FMOD_MODE mode = 0;
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    int bits = 0;
    unsigned loopStart = 0;
    unsigned loopEnd = 0; // inclusive
    void* userData = nullptr;
    std::atomic<int> openState{FMOD_OPENSTATE_READY};
    SoundImpl* nextSound = nullptr;
    StreamState* stream = nullptr;
    // A non-blocking open waiting for the loader thread: what createSound was given.
    SoundImpl* nextLoad = nullptr;
    const char* loadName = nullptr;
    char* ownedName = nullptr; // a copy of a file name, freed after the load
    std::size_t ownedNameSize = 0;
    FMOD_CREATESOUNDEXINFO loadInfo{};
    bool hasLoadInfo = false;
};

// A unit's channel (System::playDSP): software mixed, 3D, looping; it runs at the output rate.
constexpr FMOD_MODE kDspChannelMode = FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_NORMAL;

constexpr int kMaxChain = 16;
constexpr int kMaxInputs = 8;
constexpr int kMaxMixChannels = 8;

struct GroupImpl;

struct DspImpl;

// One of a unit's two connections: its output (wet) or the dry path around it.
struct ConnectionImpl final : FMOD::DSPConnection
{
    DspImpl* unit = nullptr;
    bool dry = false;
    float mix = 1.0f; // front state
};

struct DspImpl final : FMOD::DSP
{
    DspImpl()
    {
        wetConnection.unit = this;
        dryConnection.unit = this;
        dryConnection.dry = true;
    }

    SystemImpl* system = nullptr;
    FMOD_DSP_DESCRIPTION desc{};
    FMOD_DSP_STATE state{};
    void* userData = nullptr;
    bool head = false; // a group's own unit
    // Front state.
    GroupImpl* group = nullptr; // the chain it is in
    bool bypass = false;
    bool active = false;
    // Units added as inputs (DSP::addInput): each runs on silence and its output is summed into
    // this unit's input. An added unit sits in no chain and has no added inputs of its own.
    DspImpl* inputs[kMaxInputs] = {};
    int numInputs = 0;
    DspImpl* feeds = nullptr; // the unit this one was added to as an input
    bool cut = false;         // its inputs were disconnected: what comes before it in the chain is not heard
    ConnectionImpl wetConnection;
    ConnectionImpl dryConnection;
    bool dryLinked = false; // the dry path around it exists
    DspImpl* nextDsp = nullptr;
    // Mixer state.
    bool mBypass = false;
    bool mActive = false;
    DspImpl* mInputs[kMaxInputs] = {};
    int mNumInputs = 0;
    bool mCut = false;
    float mWet = 1.0f;
    float mDry = 0.0f; // 0 while there is no dry path
};

struct GroupImpl final : FMOD::ChannelGroup
{
    SystemImpl* system = nullptr;
    // Front state.
    GroupImpl* parent = nullptr;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool mute = false;
    void* userData = nullptr;
    char name[64] = {};
    GroupImpl* nextGroup = nullptr;
    DspImpl* chain[kMaxChain] = {}; // in processing order: the unit added last first
    int chainLength = 0;
    DspImpl* headUnit = nullptr;
    // Mixer state.
    GroupImpl* mParent = nullptr;
    float mVolume = 1.0f;
    float mPitch = 1.0f;
    bool mMute = false;
    DspImpl* mChain[kMaxChain] = {};
    int mChainLength = 0;
    float* mBuf = nullptr; // the group's mix of one block
    float mGain = 0.0f;    // applied at the end of the last block
    bool mHeard = false;   // the last block carried sound into the group (before its gain)
    bool mListed = false;  // in the mixer's list
    GroupImpl* mNext = nullptr;
};

// What a channel's play can change, at the values a new play starts from (SystemImpl::startSlot).
struct ChannelSettings
{
    GroupImpl* group = nullptr;
    float volume = 1.0f;
    float frequency = 48000.0f;
    float pan = 0.0f;
    bool paused = false;
    bool mute = false;
    int priority = 128;
    FMOD_MODE mode = 0;
    int loopCount = -1;
    uint64_t delay[4] = {};
    bool hasDelay[4] = {};
    FMOD_CHANNEL_CALLBACK callback = nullptr;
    void* userData = nullptr;
    bool isVirtual = false;
    FMOD_VECTOR pos3d{0, 0, 0};
    FMOD_VECTOR vel3d{0, 0, 0};
    float minDistance = 1.0f;
    float maxDistance = 10000.0f;
    float panLevel = 1.0f;
    float spread = 0.0f;
    float dopplerLevel = 1.0f;
    float coneInside = 360.0f, coneOutside = 360.0f, coneOutsideVolume = 1.0f;
    FMOD_VECTOR coneOrientation{0, 0, 1};
    FMOD_REVERB_CHANNELPROPERTIES reverb{};
    float rolloff = 1.0f; // from the last update()
};

// One channel slot, front side: its settings and what outlives a play (the generation, the mixer's
// published position and state).
struct Slot : ChannelSettings
{
    uint32_t gen = 1;
    bool used = false;
    SoundImpl* sound = nullptr;
    DspImpl* dsp = nullptr;
    uint64_t playOrder = 0;
    // Published by the mixer: generation in the high half, frame position or flags in the low half.
    std::atomic<uint64_t> position{0};
    std::atomic<uint64_t> state{0};
};

enum : uint32_t
{
    kStateEnded = 1,
    kStatePaused = 2
};

// One channel slot, mixer side.
struct Voice
{
    bool active = false;
    uint32_t gen = 0;
    SoundImpl* sound = nullptr;
    DspImpl* dsp = nullptr;
    GroupImpl* group = nullptr;
    double pos = 0.0;
    float volume = 1.0f;
    float frequency = 48000.0f;
    float pan = 0.0f;
    bool paused = false;
    bool mute = false;
    FMOD_MODE mode = 0;
    unsigned loopStart = 0;
    unsigned loopEnd = 0;
    uint64_t delay[4] = {};
    bool hasDelay[4] = {};
    bool begun = false;
    float gainL = 0.0f, gainR = 0.0f; // applied at the end of the last block
    bool audible = false;
    bool isVirtual = false; // advances without being heard
    // 3D, from the last update(): roll-off gain, pan level, the 3D side gains and the Doppler factor.
    bool is3D = false;
    float rolloff = 1.0f;
    float panLevel = 1.0f;
    float l3 = 0.70710677f, r3 = 0.70710677f;
    float doppler = 1.0f;
    // Streams: the sound frame at ring frame 0, and the seek the voice waits for (0: none).
    uint64_t streamOrigin = 0;
    uint32_t seekWait = 0;
    // Loops still to make at the loop points (-1: without end), and for a two-way loop whether it
    // currently runs against the sign of the frequency.
    int loopsLeft = -1;
    bool turned = false;
    // A looping stream with a loop count leaves its loop where its position (counted across loops
    // from the stream origin: the sound's frames up to its loop end, then the loop region again and
    // again) reaches this, and plays on to the end of the sound.
    uint64_t streamEndAt = UINT64_MAX;
};

enum class Op : uint8_t
{
    Start,
    Stop,
    Volume,
    Frequency,
    Pan,
    Paused,
    Mute,
    Mode,
    LoopCount,
    Position,
    Delay,
    Group,
    GroupVolume,
    GroupPitch,
    GroupMute,
    GroupParent,
    GroupAdd,
    GroupRemove,
    DspAdd,
    DspRemove,
    DspBypass,
    DspActive,
    DspInput,
    DspCut,
    DspMix,
    Spatial,
    Virtual,
};

struct Command
{
    Op op;
    uint32_t slot;
    uint32_t gen;
    void* ptr;
    float f;
    uint64_t u;
    uint32_t a;
    uint32_t b;
    float f2 = 0.0f, f3 = 0.0f, f4 = 0.0f;
};

struct Driver
{
    char name[64];
    FMOD_GUID guid;
    bool failing;
    bool test;
};

} // namespace audiokit
