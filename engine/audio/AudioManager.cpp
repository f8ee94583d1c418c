/*
 * Runs the kit's system object through its whole life and drives it once a frame. AfterLoad starts
 * the kit, restarts it or leaves it running, depending on which settings differ from those in
 * force. Update then advances mixers, scheduled sources, listeners and sources before the kit
 * itself, and last handles a requested restart and the change notification. Components enter and
 * leave through the Add and Remove methods, so the lists are walked as copies. CloseFMOD keeps the
 * system object for InitFMOD to reuse, and CleanupBeforeDestroy releases it.
 */
#include "engine/audio/AudioManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioCustomFilter.h"
#include "engine/audio/AudioErrors.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioPluginEffect.h"
#include "engine/audio/AudioScriptingClasses.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/mixer/AudioMixer.h"
#include "engine/audio/mixer/AudioMixerGroup.h"
#include "engine/audio/sound/SoundChannel.h"
#include "engine/audio/sound/SoundManager.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/CommandLine.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/files/FileAccessor.h"
#include "engine/files/FileSystem.h"
#include "engine/objects/ApplicationPause.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PersistentManager.h"
#include "engine/interfaces/PlayerSettings.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/ScriptingInvocation.h"
#include "engine/scripting/ScriptingManager.h"

TORVO_IMPLEMENT_CLASS(AudioManager, "AudioManager")

namespace
{
// Shared between the main thread, which stores rate, buffer length and flags, and the master DSP,
// which advances the clock while mixing. The DSP receives this object's address, so it has static
// lifetime and outlasts each kit restart.
AudioHostState s_HostState;
AudioManager* s_AudioManager = nullptr;

constexpr unsigned int kStreamFileBufferBytes = 64000;
constexpr int kMaxInputChannels = 8;

template <class T> T Clamp(T v, T lo, T hi)
{
    // NaN stays as it is: comparisons with it are false.
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return v;
}

bool SameGUID(const FMOD_GUID& a, const FMOD_GUID& b)
{
    // FMOD_GUID is 4 + 2 + 2 + 8 bytes without padding, so comparing the raw bytes is the same as
    // comparing the fields.
    return std::memcmp(&a, &b, sizeof(FMOD_GUID)) == 0;
}

bool IsZeroGUID(const FMOD_GUID& g)
{
    const FMOD_GUID zero{};
    return SameGUID(g, zero);
}

// Kit memory: the low 16 bits of the memory type pick the label of the block, by kind: stream buffers,
// sample data and DSP buffers have labels of their own, everything else the kit's general one.
MemoryLabel LabelForKitMemory(FMOD_MEMORY_TYPE type)
{
    // The switch compares the whole masked value, so a type that combines several kinds matches no
    // case and takes the general label.
    switch (type & 0xFFFFu)
    {
    case FMOD_MEMORY_STREAM_FILE:
        return kMemFMODStream;
    case FMOD_MEMORY_SAMPLEDATA:
        return kMemFMODSample;
    case FMOD_MEMORY_DSPBUFFER:
        return kMemFMODExtraDSP;
    default:
        return kMemFMOD;
    }
}

void* KitAlloc(unsigned int size, FMOD_MEMORY_TYPE type, const char*)
{
    // The 16-byte alignment suits SIMD loads in mixing code. Allocation, reallocation and release
    // each derive the label from the type they are given, so a block's type has to map to the same
    // label in all three.
    return TORVO_MALLOC_ALIGNED(LabelForKitMemory(type), size, 16);
}
void* KitRealloc(void* ptr, unsigned int size, FMOD_MEMORY_TYPE type, const char*)
{
    return TORVO_REALLOC(LabelForKitMemory(type), ptr, size);
}
void KitFree(void* ptr, FMOD_MEMORY_TYPE type, const char*)
{
    TORVO_FREE(LabelForKitMemory(type), ptr);
}

// The master DSP's process callback: counts the mixed frames on the host clock and passes its input on.
int MasterDSPProcess(EffectPluginState* state, float* in, float* out, unsigned int length, int inChannels,
                     int)
{
    // effectData is the host state that InitFMOD passes when it creates the DSP. The addition is
    // atomic because mixing runs beside the main thread, and relaxed order is enough since the
    // counter guards no other data.
    AudioHostState* host = static_cast<AudioHostState*>(state->effectData);
    host->dspClock.fetch_add(length, std::memory_order_relaxed);
    // An in-place call needs no copy, and memcpy must not be given overlapping buffers. For 1024
    // frames of 2 channels 8192 bytes are copied. A negative channel count becomes 0, since
    // converting it to unsigned would give an enormous size.
    if (in != out)
        std::memcpy(out, in, sizeof(float) * length * static_cast<unsigned int>(std::max(inChannels, 0)));
    return 0;
}

EffectPluginDefinition MakeMasterDSPDefinition()
{
    EffectPluginDefinition definition{};
    definition.structSize = sizeof(EffectPluginDefinition);
    definition.parameterStructSize = sizeof(EffectPluginParameter);
    // Copying at most one byte less than the field holds leaves the zero from the value
    // initialisation in place as terminator.
    std::strncpy(definition.name, "MasterDSP", sizeof(definition.name) - 1);
    definition.process = &MasterDSPProcess;
    return definition;
}

// The file a kit sound names: an absolute path (or one the file system mounts) as it is; a relative one,
// as a clip's resource file is stored, below the data folder, and nothing for one that climbs out of it.
std::string KitFilePath(const char* name)
{
    // An empty result stands for "no such file", and AudioKitFileOpen turns it into
    // FMOD_ERR_FILE_NOTFOUND.
    if (name == nullptr || name[0] == '\0')
        return std::string();
    FileSystem* fileSystem = GetFileSystem();
    // The leading slash is tested first, so such a path is accepted even when there is no file
    // system to ask.
    if (name[0] == '/' || (fileSystem != nullptr && fileSystem->IsAbsolute(name)))
        return name;
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr ? manager->ResolveFileNamedPath(name) : std::string(name);
}

// Kit file callbacks: the kit reads the files it streams through the engine's file system.
FMOD_RESULT AudioKitFileOpen(const char* name, int, unsigned int* filesize, void** handle, void**)
{
    const std::string path = KitFilePath(name);
    if (path.empty())
        return FMOD_ERR_FILE_NOTFOUND;
    // The accessor is the kit's opaque handle from here until AudioKitFileClose deletes it. A
    // failed open deletes it at once and leaves *handle unwritten. The nothrow form turns lack of
    // memory into a result code, so no exception passes through the kit.
    FileAccessor* file = new (std::nothrow) FileAccessor();
    if (file == nullptr)
        return FMOD_ERR_MEMORY;
    if (!file->OpenPath(path.c_str(), kFileOpenRead))
    {
        delete file;
        return FMOD_ERR_FILE_NOTFOUND;
    }
    const uint64_t size = file->Size();
    // The kit counts file sizes in 32 bits, so larger ones saturate. A file of 5368709120 bytes is
    // reported as 4294967295, where plain truncation would report 1073741824.
    if (filesize != nullptr)
        *filesize = size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned int>(size);
    *handle = file;
    return FMOD_OK;
}

FMOD_RESULT AudioKitFileClose(void* handle, void*)
{
    if (handle == nullptr)
        return FMOD_ERR_FILE_BAD;
    FileAccessor* file = static_cast<FileAccessor*>(handle);
    // The accessor is deleted even when closing fails, so the handle is dead after this call
    // whatever the result says.
    const bool closed = file->Close();
    delete file;
    return closed ? FMOD_OK : FMOD_ERR_FILE_BAD;
}

FMOD_RESULT AudioKitFileRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread,
                             void*)
{
    if (handle == nullptr)
        return FMOD_ERR_INTERNAL;
    uint64_t count = 0;
    if (!static_cast<FileAccessor*>(handle)->Read(sizebytes, buffer, &count))
        return FMOD_ERR_FILE_BAD;
    if (bytesread != nullptr)
        *bytesread = static_cast<unsigned int>(count);
    // A short read still delivers its bytes. With 4096 requested and 1000 left, bytesread becomes
    // 1000 and the result is FMOD_ERR_FILE_EOF, so the caller has to look at the count as well as
    // the result.
    return count < sizebytes ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT AudioKitFileSeek(void* handle, unsigned int pos, void*)
{
    if (handle == nullptr)
        return FMOD_ERR_INTERNAL;
    return static_cast<FileAccessor*>(handle)->Seek(pos, kFileOriginBegin) ? FMOD_OK : FMOD_ERR_FILE_BAD;
}

int ReadDebugLevel()
{
    const std::string value = GetFirstArgumentValue("fmoddebuglevel");
    if (value.empty())
        return 0;
    // Text that does not start with a number gives 0, the same as a missing option.
    return static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
}

// Visits every loaded object of a class.
template <class T, class F> void ForEachObjectOfClass(F&& visit)
{
    // The objects are gathered before the first visit, so an object that a visitor creates is not
    // visited in the same pass.
    dynamic_array<Object*, alignof(Object*)> objects;
    Object::FindObjectsOfType(T::kClassID, objects, false);
    for (Object* object : objects)
    {
        if (T* typed = dynamic_instanceID_cast<T>(object))
            visit(*typed);
    }
}
} // namespace

AudioHostState& GetAudioHostState()
{
    return s_HostState;
}

bool ReportFMODResult(FMOD_RESULT result, const char* sourcePath, int line, const char* callText)
{
    // True means success, which lets callers use the check directly as a guard around the steps
    // that depend on the call.
    if (result == FMOD_OK)
        return true;
    const std::string message =
        Format("%s(%d) : Error executing %s (%s)", sourcePath, line, callText, FMOD_ErrorString(result));
    ReportLogEntry(message, "", 16, kLogModeError);
    return false;
}

bool AssertAudioMainThread(const char* signature)
{
    // Off the main thread the error is logged and the process then traps, except under native
    // tests. There the function returns false, so the caller needs to test the result and leave.
    if (CurrentThread::IsMainThread())
        return true;
    ReportLogEntry(Format("Function %s may only be called from main thread!", signature), "", 16,
                   kLogModeError);
    if (!IsRunningNativeTests())
        __builtin_trap();
    return false;
}

AudioScriptingClasses GetAudioScriptingClasses()
{
    AudioScriptingClasses classes;
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    classes.invokeOnAudioConfigurationChanged = common.audioSettingsInvokeOnAudioConfigurationChanged;
    classes.invokePCMReaderCallback = common.audioClipInvokePCMReaderCallback;
    classes.invokePCMSetPositionCallback = common.audioClipInvokePCMSetPositionCallback;
    return classes;
}

AudioManager* GetAudioManagerPtr()
{
    return dynamic_instanceID_cast<AudioManager>(GetManagerFromContext(kAudioManager));
}

AudioManager& GetAudioManager()
{
    // Dereferences without a test, so this form is for callers that know a manager is registered.
    // Others use GetAudioManagerPtr and handle null.
    return *GetAudioManagerPtr();
}

SoundManager* GetSoundManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetSoundManager() : nullptr;
}

bool IsAudioDisabledBySettings()
{
    AudioManager* manager = GetAudioManagerPtr();
    // Without a manager the answer is false, so true means that the setting itself was read and is
    // on.
    return manager != nullptr && manager->IsAudioDisabled();
}

AudioManager::AudioManager(MemoryLabel label, CreationRegistration mode) : GlobalGameManager(label, mode)
{
    s_AudioManager = this;
}

AudioManager::~AudioManager()
{
    // A newer manager may have replaced the pointer by now, and destroying the older one must not
    // clear it.
    if (s_AudioManager == this)
        s_AudioManager = nullptr;
}

void AudioManager::Reset()
{
    Super::Reset();
    m_Volume = 1.0f;
    m_RolloffScale = 1.0f;
    m_DopplerFactor = 1.0f;
    m_DefaultSpeakerMode = 2;
    // Zero here and in the buffer size below means that the kit's own value is used, which
    // ConfigureOutput looks up.
    m_SampleRate = 0;
    m_DSPBufferSize = 0;
    m_VirtualVoiceCount = 512;
    m_RealVoiceCount = 32;
    m_SpatializerPlugin = EngineString();
    m_DisableAudio = false;
    m_VirtualizeEffects = true;
    // Neither device GUID is part of Transfer, so both belong to the running session and loading
    // settings does not bring them back.
    m_OutputDeviceGUID = FMOD_GUID{};
    m_StoredOutputDeviceGUID = FMOD_GUID{};
}

void AudioManager::CheckConsistency()
{
    // ConfigureOutput calls this again before it hands the values to the kit, so settings changed
    // after loading are limited as well. Sample rate and buffer size keep 0 as a valid value
    // because it selects the kit's default, while both voice counts need at least 1.
    Super::CheckConsistency();
    m_Volume = Clamp(m_Volume, 0.0f, 1.0f);
    m_RolloffScale = Clamp(m_RolloffScale, 0.0f, 10.0f);
    m_DopplerFactor = Clamp(m_DopplerFactor, 0.0f, 10.0f);
    m_DefaultSpeakerMode = Clamp(m_DefaultSpeakerMode, 1, 7);
    m_SampleRate = Clamp(m_SampleRate, 0, 96000);
    m_DSPBufferSize = Clamp(m_DSPBufferSize, 0, 8192);
    m_VirtualVoiceCount = Clamp(m_VirtualVoiceCount, 1, 4095);
    m_RealVoiceCount = Clamp(m_RealVoiceCount, 1, 255);
}

template <class TransferFunction> void AudioManager::Transfer(TransferFunction& transfer)
{
    // The names are the keys of the stored data, including the ones with spaces, so renaming one
    // loses its saved value. Binary data depends on the order of the calls, and the Align calls
    // pad after the string and after the two booleans, so all of these have to stay in step with
    // existing data.
    Super::Transfer(transfer);
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
    transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
    transfer.Transfer(m_SpatializerPlugin, "m_SpatializerPlugin");
    transfer.Align();
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
    transfer.Transfer(m_VirtualizeEffects, "m_VirtualizeEffects");
    transfer.Align();
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(AudioManager)

bool AudioManager::ReportFMODStartup(FMOD_RESULT result, const char* message)
{
    // A success leaves the last error as it was, so m_LastErrorString describes the latest
    // recorded failure rather than the latest call.
    if (result == FMOD_OK)
        return true;
    m_LastErrorString = FMOD_ErrorString(result);
    m_LastFMODErrorResult = result;
    ReportLogEntry(std::string(message) + m_LastErrorString, "", 16, kLogModeError);
    return false;
}

bool AudioManager::ConfigureOutput()
{
    // The kit takes speaker mode, buffer size, software format and channel count before init, so
    // every setter here precedes it. The same path serves a new system and one that CloseFMOD has
    // closed.
    CheckConsistency();
    int numDrivers = 0;
    if (!ReportFMODStartup(m_FMODSystem->getNumDrivers(&numDrivers),
                           "FMOD failed to get number of drivers ... "))
        return false;
    // A machine without an output device gets the silent output, so the remaining start-up can go
    // on and audio code has a kit to talk to.
    if (numDrivers == 0 || m_DisableAudio)
    {
        if (!ReportFMODStartup(m_FMODSystem->setOutput(FMOD_OUTPUTTYPE_NOSOUND),
                               "FMOD failed to initialize nosound device ... "))
            return false;
    }
    // The kit reports no driver capabilities of its own: the control-panel speaker mode is taken as the
    // kit's current speaker mode.
    int driver = 0;
    m_FMODSystem->getDriver(&driver);
    FMOD_SPEAKERMODE kitMode = FMOD_SPEAKERMODE_STEREO;
    if (m_FMODSystem->getSpeakerMode(&kitMode) == FMOD_OK)
        m_DriverSpeakerMode = std::max<int32_t>(kitMode, m_DefaultSpeakerMode);
    m_ActiveSpeakerMode = m_DefaultSpeakerMode;
    m_ActiveSampleRate = m_SampleRate;
    m_ActiveDSPBufferSize = m_DSPBufferSize;
    m_ActiveVirtualVoiceCount = m_VirtualVoiceCount;
    m_ActiveRealVoiceCount = m_RealVoiceCount;
    m_ActiveVirtualizeEffects = m_VirtualizeEffects;
    // A setting above the driver's mode is lowered to it, for example 5 to 3. Mode 7 is exempt and
    // stays whatever the driver reports.
    if (m_DriverSpeakerMode < m_ActiveSpeakerMode && m_ActiveSpeakerMode != 7)
        m_ActiveSpeakerMode = m_DriverSpeakerMode;
    (void)HasArgument("fmodprofiler");

    // The iOS session of the original device is kept for the record; the kit here has no session.
    const PlayerSettings* player = GetPlayerSettingsPtr();
    struct
    {
        int sessionCategory;
        bool forceSpeakerOutput;
        bool forceMixWithOthers;
    } extraDriverData{1, false, true};
    if (player != nullptr)
    {
        // Recording takes precedence: with both player settings on the category is 4, with only
        // the music override it is 2, otherwise 1. The structure is local and init receives its
        // address, so it has to stay in scope for both init attempts below.
        extraDriverData.sessionCategory =
            player->prepareIOSForRecording ? 4 : (player->overrideIPodMusic ? 2 : 1);
        extraDriverData.forceMixWithOthers = !player->overrideIPodMusic;
    }

    // A refused speaker mode costs only a warning. The start is abandoned only when stereo is
    // refused too.
    if (m_FMODSystem->setSpeakerMode(static_cast<FMOD_SPEAKERMODE>(m_ActiveSpeakerMode)) != FMOD_OK)
    {
        ReportLogEntry(
            "FMOD could not set speaker mode to the one specified in the project settings. Falling "
            "back to stereo.",
            "", 16, kLogModeWarning);
        if (!ReportFMODStartup(m_FMODSystem->setSpeakerMode(FMOD_SPEAKERMODE_STEREO),
                               "FMOD failed to set speaker mode ... "))
            return false;
    }
    unsigned int bufferLength = 0;
    int numBuffers = 0;
    // Remembers the kit's own buffer length once, before the first setDSPBufferSize. On a restart
    // the kit would answer with the length set last time. If the kit starts with 1024 and the
    // project sets 256 and later 0, this value brings back 1024 rather than 256.
    if (m_DefaultDSPBufferSize == 0)
    {
        m_FMODSystem->getDSPBufferSize(&bufferLength, &numBuffers);
        m_DefaultDSPBufferSize = bufferLength;
    }
    // Asked again on each start because the buffer count is needed too: only the length is
    // configurable, and the count goes back to the kit as it came.
    if (!ReportFMODStartup(m_FMODSystem->getDSPBufferSize(&bufferLength, &numBuffers),
                           "FMOD failed to get number of DSP buffers ... "))
        return false;
    const unsigned int wantedLength =
        m_DSPBufferSize != 0 ? static_cast<unsigned int>(m_DSPBufferSize) : m_DefaultDSPBufferSize;
    if (!ReportFMODStartup(m_FMODSystem->setDSPBufferSize(wantedLength, numBuffers),
                           "FMOD failed to set DSP Buffer size ... "))
        return false;

    int rate = 0;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCMFLOAT;
    FMOD_DSP_RESAMPLER resampler = FMOD_DSP_RESAMPLER_LINEAR;
    if (!ReportFMODStartup(
            m_FMODSystem->getSoftwareFormat(&rate, &format, nullptr, nullptr, &resampler, nullptr),
            "FMOD failed to get driver capabilities ... "))
        return false;
    // A setting of 0 takes the kit's rate. A rate that the kit rejects as an invalid parameter is
    // replaced by the kit's rate in a second attempt, while another kind of error ends the start
    // straight away.
    const int wantedRate = m_ActiveSampleRate != 0 ? m_ActiveSampleRate : rate;
    FMOD_RESULT result = m_FMODSystem->setSoftwareFormat(wantedRate, format, 0, kMaxInputChannels, resampler);
    if (result == FMOD_ERR_INVALID_PARAM)
        result = m_FMODSystem->setSoftwareFormat(rate, format, 0, kMaxInputChannels, resampler);
    if (!ReportFMODStartup(result, "FMOD failed to get driver capabilities ... "))
        return false;
    if (!ReportFMODStartup(m_FMODSystem->setSoftwareChannels(m_RealVoiceCount),
                           "FMOD failed to set software channel count ... "))
        return false;
    // The virtual count is the number of channels that may exist, and the real count set above is
    // how many of them are mixed at once. With the defaults, up to 512 can play while 32 are mixed
    // in software.
    result = m_FMODSystem->init(m_VirtualVoiceCount, FMOD_INIT_NORMAL, &extraDriverData);
    if (result != FMOD_OK)
    {
        ReportLogEntry(
            "FMOD failed to initialize the output device, attempting to initialize the null output.", "", 16,
            kLogModeError);
        m_FMODSystem->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
        // The null output on its own device: a driver that just failed is not tried again.
        m_FMODSystem->setDriver(0);
        result = m_FMODSystem->init(m_VirtualVoiceCount, FMOD_INIT_NORMAL, &extraDriverData);
    }
    return ReportFMODStartup(result, "FMOD failed to initialize ... ");
}

// A false result can leave a half-started kit, with m_FMODSystem set but m_SoundManager and some
// groups still null. Code that needs those has to test them and not only the system pointer.
bool AudioManager::InitFMOD()
{
    if (m_DisableAudio)
        return false;
    // The kit has no debug levels; the option is read for the record.
    (void)ReadDebugLevel();
    if (m_FMODSystem == nullptr)
    {
        // The kit accepts its allocator only before it has allocated anything, so this comes
        // before System_Create. A restart keeps the system object and skips the block.
        FMOD::Memory_Initialize(nullptr, 0, &KitAlloc, &KitRealloc, &KitFree, FMOD_MEMORY_ALL);
        FMOD::System* system = nullptr;
        if (!ReportFMODStartup(FMOD::System_Create(&system), "FMOD failed to initialize ... "))
            return false;
        m_FMODSystem = system;
        m_FMODSystem->setFileSystem(&AudioKitFileOpen, &AudioKitFileClose, &AudioKitFileRead,
                                    &AudioKitFileSeek, -1);
        m_FMODSystem->setUserData(this);
    }
    if (!ConfigureOutput())
        return false;
    if (!ReportFMODStartup(m_FMODSystem->setStreamBufferSize(kStreamFileBufferBytes, FMOD_TIMEUNIT_PCMBYTES),
                           "FMOD failed to initialize ... "))
        return false;
    if (!ReportFMODStartup(m_FMODSystem->setCallback(&AudioManager::SystemCallback),
                           "FMOD failed to setup system callbacks ... "))
        return false;
    if (!ReportFMODStartup(m_FMODSystem->set3DRolloffCallback(&SoundChannelInstance::RolloffCallback),
                           "FMOD failed to setup channel callbacks ... "))
        return false;
    const char* const kGroupsFailed = "FMOD failed to setup channel groups ... ";
    if (!ReportFMODStartup(m_FMODSystem->getMasterChannelGroup(&m_ChannelGroup_FMODMaster), kGroupsFailed))
        return false;

    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    unsigned int bufferLength = 0;
    int numBuffers = 0;
    m_FMODSystem->getDSPBufferSize(&bufferLength, &numBuffers);
    unsigned int hi = 0, lo = 0;
    m_FMODSystem->getDSPClock(&hi, &lo);
    // The host state is filled before the master DSP joins the graph, because from then on mixing
    // adds to this clock. The two halves form one 64-bit count: high 1 and low 5 give 4294967301.
    s_HostState.sampleRate.store(static_cast<uint32_t>(rate), std::memory_order_relaxed);
    s_HostState.dspBufferLength.store(bufferLength, std::memory_order_relaxed);
    s_HostState.dspClock.store((static_cast<uint64_t>(hi) << 32) | lo, std::memory_order_relaxed);

    // The definition is made once per process and reused by each restart, while the DSP is created
    // anew for every kit start. Its effect data is the host state that MasterDSPProcess casts
    // back.
    static const EffectPluginRef s_MasterDSP = EffectPluginRef::Create(MakeMasterDSPDefinition());
    m_MasterDSP = s_MasterDSP.CreateDSP(m_FMODSystem, &s_HostState, nullptr);
    if (m_MasterDSP != nullptr)
        TORVO_FMOD_CHECK_TEXT(kAudioManagerSourcePath,
                              m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, nullptr),
                              "m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, NULL)");

    // The chain stops at the first failure and leaves the later group pointers null, a state that
    // CloseFMOD and ApplyMasterVolume accept.
    if (!ReportFMODStartup(m_FMODSystem->createChannelGroup("FX_IgnoreVol", &m_ChannelGroup_FX_IgnoreVolume),
                           kGroupsFailed) ||
        !ReportFMODStartup(m_FMODSystem->createChannelGroup("FX_UseVol", &m_ChannelGroup_FX_UseVolume),
                           kGroupsFailed) ||
        !ReportFMODStartup(
            m_FMODSystem->createChannelGroup("NoFX_IgnoreVol", &m_ChannelGroup_NoFX_IgnoreVolume),
            kGroupsFailed) ||
        !ReportFMODStartup(m_FMODSystem->createChannelGroup("NoFX_UseVol", &m_ChannelGroup_NoFX_UseVolume),
                           kGroupsFailed))
        return false;
    // Builds two branches under the master, each with its UseVol group below its IgnoreVol group.
    // The master volume is set on the UseVol groups alone, so sound in the IgnoreVol groups keeps
    // its level. Listener filters sit on FX_IgnoreVol and therefore also process what arrives from
    // FX_UseVol, while the NoFX branch bypasses them.
    if (!ReportFMODStartup(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_FX_IgnoreVolume),
                           kGroupsFailed) ||
        !ReportFMODStartup(m_ChannelGroup_FX_IgnoreVolume->addGroup(m_ChannelGroup_FX_UseVolume),
                           kGroupsFailed) ||
        !ReportFMODStartup(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_NoFX_IgnoreVolume),
                           kGroupsFailed) ||
        !ReportFMODStartup(m_ChannelGroup_NoFX_IgnoreVolume->addGroup(m_ChannelGroup_NoFX_UseVolume),
                           kGroupsFailed))
        return false;
    // Has to follow the wiring above, since it finds its target by walking the inputs below the
    // master's head.
    RerouteReverbUnits();

    // Keeps the requested settings, not the ones the kit granted, because AfterLoad compares them
    // with the stored values. If a lowered speaker mode or the kit's actual rate were kept here in
    // place of the setting, each later load would look like a change and restart the kit.
    m_ActiveSpeakerMode = m_DefaultSpeakerMode;
    m_ActiveSampleRate = m_SampleRate;
    m_ActiveDSPBufferSize = m_DSPBufferSize;
    m_ActiveVirtualVoiceCount = m_VirtualVoiceCount;
    m_ActiveRealVoiceCount = m_RealVoiceCount;
    m_ActiveVirtualizeEffects = m_VirtualizeEffects;
    // Created near the end, once every step that can fail has passed, so a non-null sound manager
    // is the sign of a complete start.
    m_SoundManager = new SoundManager();
    // The script sample arrays follow the kit's format.
    GetScriptBufferManager().Init();
    return true;
}

void AudioManager::RerouteReverbUnits()
{
    // Finds the unit the master's head outputs to and a target two input steps below that head.
    // Reverb units that feed the outer unit directly are moved to the target, so their sound
    // passes through the same units as the rest of the mix. If part of this path is missing, the
    // graph stays as it is.
    FMOD::DSP* dspMaster = nullptr;
    if (!TORVO_FMOD_CHECK_TEXT(kAudioManagerSourcePath, m_ChannelGroup_FMODMaster->getDSPHead(&dspMaster),
                               "m_ChannelGroup_FMODMaster->getDSPHead(&dspMaster)") ||
        dspMaster == nullptr)
        return;
    FMOD::DSP* dspMasterParent = nullptr;
    FMOD::DSP* dspTarget = nullptr;
    if (!TORVO_FMOD_CHECK_TEXT(kAudioManagerSourcePath, dspMaster->getOutput(0, &dspMasterParent, nullptr),
                               "dspMaster->getOutput(0, &dspMasterParent, NULL)") ||
        dspMasterParent == nullptr)
        return;
    if (!TORVO_FMOD_CHECK_TEXT(kAudioManagerSourcePath, dspMaster->getInput(0, &dspTarget, nullptr),
                               "dspMaster->getInput(0, &dspTarget, NULL)") ||
        dspTarget == nullptr)
        return;
    if (!TORVO_FMOD_CHECK_TEXT(kAudioManagerSourcePath, dspTarget->getInput(0, &dspTarget, nullptr),
                               "dspTarget->getInput(0, &dspTarget, NULL)") ||
        dspTarget == nullptr)
        return;
    int numInputs = 0;
    // A failed query leaves the count at 0, and the loop then does nothing.
    TORVO_FMOD_CHECK_TEXT(kAudioManagerSourcePath, dspMasterParent->getNumInputs(&numInputs),
                          "dspMasterParent->getNumInputs(&numInputs)");
    for (int n = 0; n < numInputs; ++n)
    {
        FMOD::DSP* dspToBeRerouted = nullptr;
        if (!TORVO_FMOD_CHECK_TEXT(kAudioManagerSourcePath,
                                   dspMasterParent->getInput(n, &dspToBeRerouted, nullptr),
                                   "dspMasterParent->getInput(n, &dspToBeRerouted, NULL)") ||
            dspToBeRerouted == nullptr)
            continue;
        char namebuf[32] = {};
        if (!TORVO_FMOD_CHECK_TEXT(kAudioManagerSourcePath,
                                   dspToBeRerouted->getInfo(namebuf, nullptr, nullptr, nullptr, nullptr),
                                   "dspToBeRerouted->getInfo(namebuf, NULL, NULL, NULL, NULL)"))
            continue;
        // Comparing at most the buffer's 32 characters keeps the comparison inside the buffer even
        // when the name fills it completely.
        if (std::strncmp(namebuf, "SFX Reverb", sizeof(namebuf)) != 0)
            continue;
        // Cuts the outputs and keeps the inputs, so the sends that feed the reverb survive the
        // move. With the old output left connected, the reverb would reach the mix by two routes.
        TORVO_FMOD_CHECK_TEXT(kAudioManagerSourcePath, dspToBeRerouted->disconnectAll(false, true),
                              "dspToBeRerouted->disconnectAll(false, true)");
        TORVO_FMOD_CHECK_TEXT(kAudioManagerSourcePath, dspTarget->addInput(dspToBeRerouted, nullptr),
                              "dspTarget->addInput(dspToBeRerouted, NULL)");
    }
}

void AudioManager::CloseFMOD()
{
    // Takes the kit down from its users inward: filters and sources first, then mixers, groups,
    // clips, the sound manager and the system. The system is closed but kept, so m_FMODSystem
    // stays non-null and InitFMOD can start it again without creating another.
    if (m_FMODSystem == nullptr)
        return;
    // Script filters keep their bypass across the restart; their DSPs go with the kit.
    ForEachObjectOfClass<MonoBehaviour>(
        [](MonoBehaviour& behaviour)
        {
            FMOD::DSP* dsp = static_cast<FMOD::DSP*>(behaviour.GetExistingAudioFilter());
            void* userData = nullptr;
            if (dsp == nullptr ||
                !TORVO_FMOD_CHECK_TEXT(kAudioManagerSourcePath, dsp->getUserData(&userData),
                                       "result = dsp->getUserData((void**)&customFilter)") ||
                userData == nullptr)
                return;
            AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(userData);
            // Read before Cleanup, while the DSP can still answer. ReloadFMOD puts the saved value
            // on the DSP it obtains after the restart.
            TORVO_FMOD_CHECK_TEXT(kAudioManagerSourcePath, dsp->getBypass(&filter->m_SavedBypassState),
                                  "result = dsp->getBypass(&customFilter->m_SavedBypassState)");
            filter->Cleanup();
        });
    // Sources stop and give back their own groups before the kit that made them goes.
    ForEachObjectOfClass<AudioSource>(
        [](AudioSource& source)
        {
            source.Stop(true);
            source.ReleaseGroupsAndDSPs();
        });
    for (AudioListener* listener : m_Listeners)
        ReleaseFilterDSPs(listener->GetGameObject());
    // A built-in filter on an object with neither a source nor a listener holds a DSP of this kit too.
    ForEachObjectOfClass<AudioFilter>([](AudioFilter& filter) { filter.ReleaseDSP(); });
    // The mixers' groups hang below the manager's: they go first.
    const std::vector<AudioMixer*> mixers = m_Mixers;
    for (AudioMixer* mixer : mixers)
        mixer->ReleaseRuntime();
    m_Mixers.clear();
    // Release in the order of the tree; a half-started kit may lack any of them.
    FMOD::ChannelGroup** groups[] = {&m_ChannelGroup_FX_IgnoreVolume, &m_ChannelGroup_NoFX_IgnoreVolume,
                                     &m_ChannelGroup_FX_UseVolume, &m_ChannelGroup_NoFX_UseVolume};
    // The pointers are cleared as well as released, because the next start may fail before it
    // creates them all, and later code would then find stale groups.
    for (FMOD::ChannelGroup** group : groups)
    {
        if (*group != nullptr)
            (*group)->release();
        *group = nullptr;
    }
    if (m_MasterDSP != nullptr)
        m_MasterDSP->release();
    m_MasterDSP = nullptr;
    // Only forgotten, not released: the master group came from getMasterChannelGroup and belongs
    // to the system.
    m_ChannelGroup_FMODMaster = nullptr;
    // The clips give up their sounds while the sound manager that made them still exists.
    ForEachObjectOfClass<AudioClip>([](AudioClip& clip) { clip.ReleaseSound(); });
    delete m_SoundManager;
    m_SoundManager = nullptr;
    m_FMODSystem->close();
}

void AudioManager::ReloadFMOD()
{
    if (m_FMODSystem == nullptr)
        return;
    // The sources that sound (or wait paused) now play on from where they were once the kit is back: a
    // device or settings change must not silence the game.
    std::vector<std::pair<PPtr<AudioSource>, AudioSource::RestartPlayback>> playing;
    // Has to run before CloseFMOD, which stops every source and so loses the playback state.
    // Sources are held as PPtr because one may be gone by the time it should resume, and the
    // pointer then resolves to null.
    ForEachObjectOfClass<AudioSource>(
        [&playing](AudioSource& source)
        {
            AudioSource::RestartPlayback playback;
            if (source.CapturePlaybackForRestart(playback))
                playing.emplace_back(PPtr<AudioSource>(&source), playback);
        });
    CloseFMOD();
    InitFMOD();
    // The result of InitFMOD is not looked at, since a null sound manager already tells that it
    // failed. Clips load before the sources are set up, and playback resumes last, because each
    // step uses what the one before has made.
    if (m_SoundManager != nullptr)
        ForEachObjectOfClass<AudioClip>([](AudioClip& clip) { clip.LoadSound(); });
    if (m_SoundManager != nullptr)
    {
        ForEachObjectOfClass<AudioSource>([](AudioSource& source) { source.AfterLoad(0); });
        for (const auto& [pointer, playback] : playing)
            if (AudioSource* source = pointer)
                source->ResumePlaybackAfterRestart(playback);
    }
    ForEachObjectOfClass<MonoBehaviour>(
        [](MonoBehaviour& behaviour)
        {
            FMOD::DSP* dsp = static_cast<FMOD::DSP*>(behaviour.GetAudioFilter());
            void* userData = nullptr;
            if (dsp == nullptr)
                return;
            // A DSP without an AudioCustomFilter has no saved bypass, so its bypass follows the
            // component's enabled state.
            if (!TORVO_FMOD_CHECK_TEXT(kAudioManagerSourcePath, dsp->getUserData(&userData),
                                       "result = dsp->getUserData((void**)&customFilter)") ||
                userData == nullptr)
                dsp->setBypass(!behaviour.GetEnabled());
            else
                dsp->setBypass(static_cast<AudioCustomFilter*>(userData)->m_SavedBypassState);
        });
    // The restart made a new FX_IgnoreVol group, so each listener has to connect its filters
    // again.
    const std::vector<AudioListener*> listeners = m_Listeners;
    for (AudioListener* listener : listeners)
        listener->ApplyFilters();
    // Raised for each restart, so a settings change is announced too. The device flag is left
    // alone, so handlers can tell the two causes apart.
    m_ConfigurationChanged = true;
    ProcessConfigurationChange();
}

void AudioManager::ApplyMasterVolume()
{
    // A half-started kit may lack its groups: such a call counts as made on an invalid handle.
    ReportFMODResult(
        m_ChannelGroup_FX_UseVolume != nullptr ? m_ChannelGroup_FX_UseVolume->setVolume(m_MasterVolume)
                                               : FMOD_ERR_INVALID_HANDLE,
        kAudioManagerSourcePath, __LINE__, "m_ChannelGroup_FX_UseVolume->setVolume(m_MasterVolume)");
    ReportFMODResult(
        m_ChannelGroup_NoFX_UseVolume != nullptr ? m_ChannelGroup_NoFX_UseVolume->setVolume(m_MasterVolume)
                                                 : FMOD_ERR_INVALID_HANDLE,
        kAudioManagerSourcePath, __LINE__, "m_ChannelGroup_NoFX_UseVolume->setVolume(m_MasterVolume)");
}

void AudioManager::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    if (m_DisableAudio)
        return;
    if (m_FMODSystem == nullptr)
    {
        InitFMOD();
        // The first start begins with the listener unpaused; a later load with the kit present
        // keeps the pause state.
        m_ListenerPaused = false;
        if (m_FMODSystem == nullptr)
            return;
    }
    else if (m_ActiveSampleRate == m_SampleRate && m_ActiveDSPBufferSize == m_DSPBufferSize &&
             m_ActiveSpeakerMode == m_DefaultSpeakerMode &&
             m_ActiveVirtualVoiceCount == m_VirtualVoiceCount && m_ActiveRealVoiceCount == m_RealVoiceCount)
    {
        // Only the effect virtualisation changed: every source sets its effects' active state again, forced,
        // so a source whose effects were switched off while its channels were virtual gets them back when
        // virtualisation is turned off (its own updates leave them alone then).
        if (m_ActiveVirtualizeEffects != m_VirtualizeEffects)
        {
            const std::vector<AudioSource*> sources = m_Sources;
            for (AudioSource* source : sources)
                source->UpdateEffectsActiveState(true);
            m_ActiveVirtualizeEffects = m_VirtualizeEffects;
        }
    }
    else
    {
        // At least one of the five values that the kit takes at start-up differs, so it has to be
        // closed and started again for the change to apply.
        ReloadFMOD();
        if (m_FMODSystem == nullptr)
            return;
    }
    // m_Volume is the stored setting and m_MasterVolume the one in force. SetMasterVolume changes
    // only the latter, so loading the settings again discards a volume set at run time. This
    // follows the start because the groups do not exist earlier.
    m_MasterVolume = m_Volume;
    ApplyMasterVolume();
    // The distance factor of 1 makes one world unit count as one metre for the Doppler
    // calculation.
    TORVO_FMOD_CHECK_TEXT(kAudioManagerSourcePath,
                          m_FMODSystem->set3DSettings(m_DopplerFactor, 1.0f, m_RolloffScale),
                          "m_FMODSystem->set3DSettings(m_DopplerFactor, 1, m_RolloffScale)");
}

void AudioManager::SetMasterVolume(float volume)
{
    if (m_FMODSystem == nullptr)
        return;
    m_MasterVolume = volume;
    ApplyMasterVolume();
}

uint64_t AudioManager::GetDSPClock() const
{
    if (m_FMODSystem == nullptr)
        return 0;
    unsigned int hi = 0, lo = 0;
    if (!TORVO_FMOD_CHECK_TEXT(kAudioManagerSourcePath, m_FMODSystem->getDSPClock(&hi, &lo),
                               "m_FMODSystem->getDSPClock(&hiclock, &loclock)"))
        return 0;
    // Zero doubles as the answer for a missing kit or a failed query, so callers cannot tell those
    // from a clock that has not yet advanced.
    return (static_cast<uint64_t>(hi) << 32) | lo;
}

int AudioManager::GetNumOutputDrivers() const
{
    if (m_FMODSystem == nullptr)
        return 0;
    int numDrivers = 0;
    TORVO_FMOD_CHECK_TEXT(kAudioManagerSourcePath, m_FMODSystem->getNumDrivers(&numDrivers),
                          "m_FMODSystem->getNumDrivers (&numDrivers)");
    return numDrivers;
}

bool AudioManager::SetOutputDriver(const FMOD_GUID* guid)
{
    if (m_FMODSystem == nullptr)
        return false;
    // A null or all-zero GUID asks for no particular device: driver 0 is chosen and the remembered
    // device is cleared. This path raises no change flag, so a caller that wants a notification,
    // such as SystemCallback, sets the flags itself.
    if (guid == nullptr || IsZeroGUID(*guid))
    {
        m_OutputDeviceGUID = FMOD_GUID{};
        return m_FMODSystem->setDriver(0) == FMOD_OK;
    }
    int numDrivers = 0;
    int current = 0;
    if (m_FMODSystem->getNumDrivers(&numDrivers) != FMOD_OK || m_FMODSystem->getDriver(&current) != FMOD_OK)
        return false;
    char name[64];
    FMOD_GUID currentGUID{};
    // The wanted device is already in use, so the call succeeds without a switch and without
    // raising a notification.
    if (m_FMODSystem->getDriverInfo(current, name, sizeof(name), &currentGUID) == FMOD_OK &&
        SameGUID(currentGUID, *guid))
        return true;
    for (int i = 0; i < numDrivers; ++i)
    {
        FMOD_GUID driverGUID{};
        if (m_FMODSystem->getDriverInfo(i, name, sizeof(name), &driverGUID) != FMOD_OK ||
            !SameGUID(driverGUID, *guid))
            continue;
        // The GUID identifies the device and the index is looked up for each call, because indices
        // can shift when devices come and go.
        const FMOD_RESULT result = m_FMODSystem->setDriver(i);
        if (result == FMOD_OK)
        {
            m_ConfigurationChanged = true;
            m_DeviceWasChanged = true;
            m_OutputDeviceGUID = *guid;
            return true;
        }
        // The device was found but could not be opened, so the former driver is put back and the
        // search ends. After another error the loop goes on, and the call returns false if no
        // later entry works.
        if (result == FMOD_ERR_OUTPUT_INIT)
        {
            m_FMODSystem->setDriver(current);
            return false;
        }
    }
    return false;
}

void AudioManager::StoreOutputDeviceGUID(const FMOD_GUID* guid)
{
    m_StoredOutputDeviceGUID = guid != nullptr ? *guid : FMOD_GUID{};
}

FMOD_RESULT AudioManager::SystemCallback(FMOD_SYSTEM* system, FMOD_SYSTEM_CALLBACKTYPE type, void*,
                                         void* data2)
{
    if (type == FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
    {
        AudioManager* manager = GetAudioManagerPtr();
        FMOD::System* kit = reinterpret_cast<FMOD::System*>(system);
        int numDrivers = 0;
        if (manager == nullptr || kit == nullptr || kit->getNumDrivers(&numDrivers) != FMOD_OK ||
            numDrivers == 0)
            return FMOD_OK;
        // The copy keeps the argument apart from the member, which SetOutputDriver writes while it
        // still reads the GUID it was given.
        const FMOD_GUID wanted = manager->m_OutputDeviceGUID;
        if (manager->SetOutputDriver(&wanted))
        {
            // Needed for the default device and for a device already in use, since SetOutputDriver
            // returns true for both without setting these flags.
            manager->m_ConfigurationChanged = true;
            manager->m_DeviceWasChanged = true;
        }
        else
        {
            ReportLogEntry(
                Format("Default audio device was changed, but the audio system failed to initialize it "
                       "(%s). Attempting to reset sound system.",
                       FMOD_ErrorString(FMOD_ERR_OUTPUT_INIT)),
                "", 16, kLogModeWarning);
            // Only a request: a restart here would close the kit while it is still executing this
            // callback. Update carries it out after its call into the kit has returned.
            manager->m_ResetRequested = true;
        }
        return FMOD_OK;
    }
    if (static_cast<int>(type) == 7)
        return data2 != nullptr ? FMOD_ERR_INVALID_PARAM : FMOD_OK;
    return FMOD_OK;
}

void AudioManager::SetListenerPause(bool pause)
{
    // Listener and application pause are separate flags and playback is held while either is set.
    // Repeating the current value does nothing, so the pause accounting sees real changes alone.
    if (m_ListenerPaused == pause)
        return;
    m_ListenerPaused = pause;
    UpdatePauseState();
}

void AudioManager::SetApplicationPause(bool pause)
{
    if (m_ApplicationPaused == pause)
        return;
    m_ApplicationPaused = pause;
    UpdatePauseState();
}

void AudioManager::UpdatePauseState()
{
    if (m_FMODSystem == nullptr)
        return;
    const uint64_t now = GetDSPClock();
    if (m_ListenerPaused || m_ApplicationPaused)
    {
        // A start tick of 0 means that no pause is being measured. A second kind of pause that
        // begins during the first keeps the earlier start, so the overlap is counted once.
        if (m_PauseStartTicks == 0)
            m_PauseStartTicks = now;
    }
    else if (m_PauseStartTicks != 0)
    {
        // Reached when both flags are clear. Paused at tick 48000 and resumed at 96000, the total
        // grows by 48000. ScheduledStartTicks adds this total to absolute start times, so pauses
        // push those starts back.
        m_AccumulatedPauseTicks += now - m_PauseStartTicks;
        m_PauseStartTicks = 0;
    }
    // A copy: applying the state may end a source's last channel.
    const std::vector<AudioSource*> sources = m_Sources;
    for (AudioSource* source : sources)
        source->ApplyPauseState();
}

uint64_t AudioManager::ScheduledStartTicks(double t, int sampleRate, uint64_t accumulatedPauseTicks,
                                           uint64_t now)
{
    // A positive time is absolute and a negative one is a delay from now. At 48000 Hz, 2.0 with
    // 24000 paused ticks gives 96000 + 24000 = 120000, and -0.5 at clock 100000 gives 24000 +
    // 100000 = 124000. Zero means no scheduled start, and times that are not finite are treated
    // the same way.
    if (t == 0.0)
        return 0;
    const double ticks = std::fabs(t) * static_cast<double>(sampleRate);
    if (!std::isfinite(ticks))
        return 0;
    constexpr double kMax = 18446744073709549568.0; // the largest double below 2^64
    // Converting a double beyond the range of uint64 is undefined, so such values saturate before
    // the cast.
    const uint64_t whole =
        ticks >= kMax ? std::numeric_limits<uint64_t>::max() : static_cast<uint64_t>(ticks);
    const uint64_t base = t > 0.0 ? accumulatedPauseTicks : now;
    // The room left above the base is compared before adding, because the sum itself would wrap
    // around to an early tick.
    return whole > std::numeric_limits<uint64_t>::max() - base ? std::numeric_limits<uint64_t>::max()
                                                               : whole + base;
}

void AudioManager::ProcessScheduledSources()
{
    if (m_ScheduledSources.empty())
        return;
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    const uint64_t now = GetDSPClock();
    // A copy: the sources' own calls may schedule or unschedule while the list is walked.
    const std::vector<ScheduledSource> scheduled = m_ScheduledSources;
    for (const ScheduledSource& entry : scheduled)
    {
        // An entry with time 0 gets no start tick. One whose time yields 0 ticks is treated the
        // same way further down.
        if (entry.time != 0.0)
        {
            const uint64_t start = ScheduledStartTicks(entry.time, rate, m_AccumulatedPauseTicks, now);
            if (start != 0)
                entry.source->SetScheduledStart(start);
        }
        // Moves the source into the regular list and, through RemoveSource, takes it off the
        // schedule being processed.
        AddSource(entry.source);
        entry.source->UpdateChannels3D();
        // Comes last, so a channel that is allowed to run here already has its start tick and its
        // 3D state.
        entry.source->ApplyPauseState();
    }
    m_ScheduledSources.clear();
}

void AudioManager::Update()
{
    if (m_FMODSystem == nullptr)
        return;
    if (!m_Mixers.empty())
    {
        const TimeManager* time = GetTimeManagerPtr();
        const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
        const float unscaled = time != nullptr ? static_cast<float>(time->GetUnscaledDeltaTime()) : 0.0f;
        const std::vector<AudioMixer*> mixers = m_Mixers;
        // Each mixer chooses its clock, so one that uses unscaled time keeps moving when the
        // game's time scale is 0.
        for (AudioMixer* mixer : mixers)
            mixer->Update(mixer->UpdatesWithUnscaledTime() ? unscaled : dt);
    }
    // Runs before the source loop, so a source that starts in this frame is already in m_Sources
    // and gets its first Update in the same frame.
    ProcessScheduledSources();
    {
        const std::vector<AudioListener*> listeners = m_Listeners;
        // Listeners go first, so that the sources can work with this frame's listener position.
        for (AudioListener* listener : listeners)
            listener->Update();
        const std::vector<AudioSource*> sources = m_Sources;
        for (AudioSource* source : sources)
        {
            // The loop walks a copy, and an earlier source's update may have removed a later one.
            // The test compares pointers without dereferencing them, so a stale entry is skipped.
            if (HasSource(source))
                source->Update();
        }
    }
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    s_HostState.sampleRate.store(static_cast<uint32_t>(rate), std::memory_order_relaxed);
    // Clears bits 0 and 1 and keeps the rest, then sets bit 0 each frame and bit 1 when the player
    // is not running. A value of 6 in a running player becomes 4, then 5. The word is completed in
    // a local and stored once, so readers do not see a half-made state.
    uint32_t flags = s_HostState.flags.load(std::memory_order_relaxed) & ~3u;
    flags |= 1u;
    if (GetPlayerPause() != kPlayerRunning)
        flags |= 2u;
    s_HostState.flags.store(flags, std::memory_order_relaxed);
    // Comes after all the components have run, so the positions and parameters they set take
    // effect in this frame.
    TORVO_FMOD_CHECK_TEXT(kAudioManagerSourcePath, m_FMODSystem->update(), "m_FMODSystem->update()");
    if (m_ResetRequested)
    {
        // Cleared before the restart, so a request that arrives while it runs is kept for the next
        // frame.
        m_ResetRequested = false;
        ReloadFMOD();
    }
    // Announces device switches that needed no restart. After ReloadFMOD the flag is normally
    // already clear, because it makes the announcement itself.
    ProcessConfigurationChange();
}

void AudioManager::FixedUpdate()
{
    if (m_FMODSystem == nullptr)
        return;
    const std::vector<AudioListener*> listeners = m_Listeners;
    for (AudioListener* listener : listeners)
        listener->FixedUpdate();
    const std::vector<AudioSource*> sources = m_Sources;
    for (AudioSource* source : sources)
    {
        // The same membership test as in Update, for sources removed while the copy is being
        // walked.
        if (HasSource(source))
            source->FixedUpdate();
    }
}

void AudioManager::ProcessConfigurationChange()
{
    if (!m_ConfigurationChanged)
        return;
    // Both flags are cleared before the handlers run, so a change made by a handler raises them
    // afresh and is not wiped out afterwards.
    m_ConfigurationChanged = false;
    const bool deviceWasChanged = m_DeviceWasChanged;
    m_DeviceWasChanged = false;
    // Counts nested notifications. A handler that applies a new configuration restarts the kit and
    // comes back here with depth 1, which is still delivered. If that handler does it again, depth
    // is 2 and the error is logged in place of another call, which ends the recursion. Each path
    // lowers the counter again.
    const int32_t depth = m_ConfigurationChangeDepth++;
    if (depth < 2)
        InvokeConfigurationChanged(deviceWasChanged);
    else
        ReportLogEntry(
            "It appears that OnAudioConfigurationChanged is being called recursively and therefore the "
            "calls have been aborted after two recursions. Use the deviceWasChanged argument to only "
            "call AudioSettings.SetConfiguration in response to device changes.",
            "", 16, kLogModeError);
    --m_ConfigurationChangeDepth;
}

void AudioManager::InvokeConfigurationChanged(bool deviceWasChanged)
{
    // Native listeners are told first and in every case. Scripts follow only when the runtime has
    // started and the method was found, so a change during early start-up stays native.
    GetGlobalCallbacks().audioConfigurationChanged.Invoke();
    if (!IsScriptingRuntimeStarted() || GetMonoManagerPtr() == nullptr)
        return;
    const ScriptingMethodPair method = GetAudioScriptingClasses().invokeOnAudioConfigurationChanged;
    if (!method.IsValid())
        return;
    ScriptingInvocation invocation(method);
    invocation.AddBoolean(deviceWasChanged);
    invocation.Invoke(nullptr);
}

SoundHandle::Instance* AudioManager::CreateStreamedSound(AudioClip* clip, IWWWStream* stream,
                                                         int32_t soundType, int32_t format, int32_t frequency,
                                                         int32_t channels, bool streamed, bool compressed)
{
    if (m_FMODSystem == nullptr || m_SoundManager == nullptr)
        return nullptr;
    FMOD_CREATESOUNDEXINFO info;
    std::memset(&info, 0, sizeof(info));
    info.cbsize = sizeof(FMOD_CREATESOUNDEXINFO);
    // Counted in sample frames: 16384 at 44100 Hz is about 372 ms of decoded audio per buffer.
    info.decodebuffersize = 16384;
    info.suggestedsoundtype = static_cast<FMOD_SOUND_TYPE>(soundType);
    info.defaultfrequency = frequency;
    info.format = static_cast<FMOD_SOUND_FORMAT>(format);
    info.numchannels = channels;
    // These callbacks replace, for this sound alone, the file callbacks that InitFMOD installed,
    // so reading goes through the clip's stream.
    info.useropen = &AudioClip::WWWOpenCallback;
    info.userclose = &AudioClip::WWWCloseCallback;
    info.userread = &AudioClip::WWWReadCallback;
    info.userseek = &AudioClip::WWWSeekCallback;
    FMOD_MODE mode = streamed ? 0x020000D1u : (compressed ? 0x02000251u : 0x02000151u);
    // For MPEG data the tags are read instead of skipped, and the kit scans the file for an
    // accurate length.
    if (soundType == FMOD_SOUND_TYPE_MPEG)
        mode = (mode & ~FMOD_IGNORETAGS) | FMOD_MPEGSEARCH;
    // Raw data has no header to read, so the kit relies on the format, channel count and frequency
    // filled in above.
    if (soundType == 16)
        mode |= FMOD_OPENRAW;
    SoundHandle::Instance* instance = nullptr;
    // The stream pointer travels in the name parameter and is not a path: the kit hands it
    // unchanged to the open callback. It must not be treated as text along the way.
    const FMOD_RESULT result = m_SoundManager->CreateFMODSound(
        &instance, reinterpret_cast<const char*>(stream), mode, clip, 0, 0, &info);
    // The error is recorded for later queries but not logged, and the null result leaves the
    // reaction to the caller.
    if (result != FMOD_OK)
    {
        m_LastErrorString = FMOD_ErrorString(result);
        m_LastFMODErrorResult = result;
        return nullptr;
    }
    return instance;
}

SoundHandle::Instance* AudioManager::CreateMovieSound(AudioClip* clip)
{
    if (m_FMODSystem == nullptr || m_SoundManager == nullptr)
        return nullptr;
    FMOD_CREATESOUNDEXINFO info;
    std::memset(&info, 0, sizeof(info));
    info.cbsize = sizeof(FMOD_CREATESOUNDEXINFO);
    // The longest length the field can hold, as the duration is not known in advance. At 22050 Hz,
    // mono and 16 bits, the sound uses 44100 bytes per second, so this lasts about 27 hours.
    info.length = 0xFFFFFFFFu;
    info.decodebuffersize = 4096;
    info.format = FMOD_SOUND_FORMAT_PCM16;
    info.defaultfrequency = 22050;
    info.numchannels = 1;
    // There is no file and the name is null, so the samples come from this callback. A decode
    // buffer of 4096 frames makes it supply about 186 ms at a time.
    info.pcmreadcallback = &AudioClip::moviepcmread;
    SoundHandle::Instance* instance = nullptr;
    const FMOD_RESULT result =
        m_SoundManager->CreateFMODSound(&instance, nullptr, 0x020004D1u, clip, 0, 0, &info);
    if (result != FMOD_OK)
    {
        m_LastErrorString = FMOD_ErrorString(result);
        m_LastFMODErrorResult = result;
        return nullptr;
    }
    return instance;
}

void AudioManager::UpdateListenerAttributes(const FMOD_VECTOR& pos, const FMOD_VECTOR& vel,
                                            const FMOD_VECTOR& forward, const FMOD_VECTOR& up)
{
    if (m_FMODSystem == nullptr)
        return;
    // All listeners write to index 0, so when several are active the last call before the kit's
    // update decides what is heard.
    TORVO_FMOD_CHECK_TEXT(kAudioManagerSourcePath,
                          m_FMODSystem->set3DListenerAttributes(0, &pos, &vel, &forward, &up),
                          "m_FMODSystem->set3DListenerAttributes(0, &pos, &vel, &forward, &up)");
}

void AudioManager::AddSource(AudioSource* source)
{
    // Removing first keeps each source in the list once and moves a re-added one to the end. It
    // also drops a pending schedule entry, so a source added here no longer waits for a start.
    RemoveSource(source);
    m_Sources.push_back(source);
}

void AudioManager::RemoveSource(AudioSource* source)
{
    m_Sources.erase(std::remove(m_Sources.begin(), m_Sources.end(), source), m_Sources.end());
    // Schedule entries hold plain pointers, so a source that leaves must go from this list too, or
    // ProcessScheduledSources would call a source that may be gone.
    UnscheduleSource(source);
}

void AudioManager::ScheduleSource(AudioSource* source, double time)
{
    // One entry per source: scheduling again replaces the earlier time. The sign of the time has
    // the meaning described in ScheduledStartTicks.
    UnscheduleSource(source);
    m_ScheduledSources.push_back({source, time});
}

void AudioManager::UnscheduleSource(AudioSource* source)
{
    m_ScheduledSources.erase(std::remove_if(m_ScheduledSources.begin(), m_ScheduledSources.end(),
                                            [source](const ScheduledSource& s)
                                            { return s.source == source; }),
                             m_ScheduledSources.end());
}

bool AudioManager::IsScheduled(const AudioSource* source) const
{
    return std::any_of(m_ScheduledSources.begin(), m_ScheduledSources.end(),
                       [source](const ScheduledSource& s) { return s.source == source; });
}

bool AudioManager::HasSource(const AudioSource* source) const
{
    return std::find(m_Sources.begin(), m_Sources.end(), source) != m_Sources.end();
}

void AudioManager::AddMixer(AudioMixer* mixer)
{
    // A mixer added twice keeps its first place, unlike sources and listeners, which move to the
    // end.
    if (std::find(m_Mixers.begin(), m_Mixers.end(), mixer) == m_Mixers.end())
        m_Mixers.push_back(mixer);
}

void AudioManager::RemoveMixer(AudioMixer* mixer)
{
    m_Mixers.erase(std::remove(m_Mixers.begin(), m_Mixers.end(), mixer), m_Mixers.end());
}

void AudioManager::ReapplySourceOutputs(const AudioMixer& mixer)
{
    const std::vector<AudioSource*> sources = m_Sources;
    // Reconnects the listed sources whose output group belongs to this mixer, and leaves sources
    // routed elsewhere or without a group untouched.
    for (AudioSource* source : sources)
    {
        const AudioMixerGroup* group = source->OutputAudioMixerGroup;
        if (group != nullptr && group->GetAudioMixer() == &mixer)
            source->ConnectGroups();
    }
}

void AudioManager::AddListener(AudioListener* listener)
{
    // Adding a listener again moves it to the end, which makes it the one GetActiveListener
    // returns.
    RemoveListener(listener);
    m_Listeners.push_back(listener);
}

void AudioManager::RemoveListener(AudioListener* listener)
{
    m_Listeners.erase(std::remove(m_Listeners.begin(), m_Listeners.end(), listener), m_Listeners.end());
}

EffectPluginRef AudioManager::GetSpatializerDefinition() const
{
    if (m_SpatializerPlugin.empty())
        return EffectPluginRef();
    std::vector<EffectPluginRef> spatializers;
    GetSpatializerEffects(spatializers);
    // The first definition whose name matches exactly, including case, is used. A name that
    // matches none gives the same empty reference as having no spatializer selected, so callers
    // handle both alike.
    for (const EffectPluginRef& ref : spatializers)
    {
        const EffectPluginDefinition* definition = ref.GetDefinition();
        // A name may fill its 32 characters without a terminator.
        if (definition != nullptr &&
            std::string_view(definition->name, strnlen(definition->name, sizeof(definition->name))) ==
                std::string_view(m_SpatializerPlugin.data(), m_SpatializerPlugin.size()))
            return ref;
    }
    return EffectPluginRef();
}

AudioListener* AudioManager::GetActiveListener() const
{
    return m_Listeners.empty() ? nullptr : m_Listeners.back();
}

void AudioManager::CleanupBeforeDestroy()
{
    // The lists are emptied first, so closing the kit does not go through components registered
    // earlier. Filters on listener objects are still released, because CloseFMOD also visits every
    // built-in and script filter by class. The mixers stay listed for CloseFMOD to release.
    m_Sources.clear();
    m_Listeners.clear();
    m_ScheduledSources.clear();
    if (m_FMODSystem != nullptr)
    {
        CloseFMOD();
        // The system object is given up only here, after closing. Nulling the pointer makes the
        // methods that test it return early from then on.
        m_FMODSystem->release();
        m_FMODSystem = nullptr;
    }
    // Comes after the kit is closed, so the script buffers outlive the mixing that could use them.
    DestroyScriptBufferManager();
    Super::CleanupBeforeDestroy();
}

void RegisterAudioManagerClassCallbacks()
{
    RegisterClassCallbacks(AudioManager::kClassID, &AudioManager::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
}
