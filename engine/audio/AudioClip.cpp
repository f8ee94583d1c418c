/*
 * Turns a clip's settings and data source into a kit sound held in m_Sound, and hands out channels
 * on it. LoadSound releases the old sound and lets BuildSound pick the source: a download, a
 * movie, script-made samples or else the resource file. The sources outside the resource file keep
 * their state in m_LegacyData, and static callbacks supply their bytes, finding the clip through
 * the sound's user data or the download through a cursor. Queued movie bytes sit behind one mutex
 * shared by all clips. A sound must be released before the stream it reads is deleted.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/audio/AudioCustomFilter.h"
#include "engine/audio/AudioStreamSource.h"
#include "engine/core/utilities/Format.h"
#include "engine/audio/AudioScriptingClasses.h"
#include "engine/scripting/ScriptThreadAttach.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingInvocation.h"

#include "engine/audio/AudioErrors.h"
#include "engine/audio/AudioManager.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/ObjectTransfer.h"

TORVO_IMPLEMENT_CLASS(SampleClip, "SampleClip")
TORVO_IMPLEMENT_CLASS(AudioClip, "AudioClip")

SampleClip::SampleClip(MemoryLabel label, CreationRegistration mode) : NamedObject(label, mode)
{
    // The list node is embedded in the clip, so this back pointer is what leads from a node to its
    // clip.
    m_ModifiedClipsNode.owner = this;
}

SampleClip::~SampleClip()
{
    // The node lives inside this object, so it must leave the modified-clips list before the
    // memory goes; otherwise the list would keep a dangling link.
    m_ModifiedClipsNode.Unlink();
    m_Sound.Release();
}

void SampleClip::CleanupBeforeDestroy()
{
    m_ModifiedClipsNode.Unlink();
    Super::CleanupBeforeDestroy();
}

int32_t SampleClip::GetLoadState() const
{
    // With audio disabled the state is reported as none, whatever m_Sound holds.
    if (IsAudioDisabledBySettings())
        return SoundHandle::kLoadStateNone;
    return m_Sound.GetLoadState();
}

// Builds the kit's creation flags from the stored settings. The load type may be replaced on the
// way, so code that needs to know whether the clip really streams must test the flags returned
// here, as GetLoadFlags does, and not m_LoadType.
FMOD_MODE SampleClip::GetMode() const
{
    FMOD_MODE mode = FMOD_3D | FMOD_LOOP_NORMAL;
    const bool hardware = m_CompressionFormat == 4 || m_CompressionFormat == 5 || m_CompressionFormat == 8;
    mode |= hardware ? FMOD_HARDWARE : FMOD_SOFTWARE;
    // A tracker clip never gets FMOD_NONBLOCKING, even with m_LoadInBackground set. The error is
    // logged on each call, not once per clip.
    if (m_IsTrackerFormat)
    {
        mode |= FMOD_ACCURATETIME;
        if (m_LoadInBackground)
            ReportLogEntry(
                "At present background loading of tracked music files is not supported and will "
                "therefore block the system. Consider changing the load type of the AudioClip such "
                "that it is loaded when the scene is initialized.",
                "", 16, kLogModeError, GetInstanceID());
    }
    else if (m_LoadInBackground)
        mode |= FMOD_NONBLOCKING;

    // The corrections below work on a copy, so the serialized m_LoadType keeps its setting.
    int32_t loadType = m_LoadType;
    // With one or two channels, a clip set to stream but shorter than half a second becomes a
    // compressed sample: 0.3 seconds is changed, exactly 0.5 still streams. With three or more
    // channels, a compressed clip becomes a stream unless its compression format is 0, so a
    // six-channel clip with format 1 streams.
    if (m_Channels < 3)
    {
        if (loadType == kAudioClipStreamed && m_Length < 0.5f)
            loadType = kAudioClipCompressed;
    }
    else if (loadType == kAudioClipCompressed && m_CompressionFormat != 0)
        loadType = kAudioClipStreamed;
    if (loadType == kAudioClipStreamed)
        mode |= FMOD_CREATESTREAM;
    else if (loadType == kAudioClipCompressed)
        mode |= FMOD_CREATECOMPRESSEDSAMPLE;
    else if (loadType == kAudioClipDecoded)
        mode |= FMOD_CREATESAMPLE;
    return mode;
}

// Tells the sound manager when each channel needs a sound of its own. A kit stream has a single
// read position and can only play once at a time, so two channels could not share one.
uint32_t SampleClip::GetLoadFlags() const
{
    if ((GetMode() & FMOD_CREATESTREAM) != 0)
        return kHandleSoundPerChannel;
    // Tests the stored load type, as GetMode can leave a compressed tracker clip without the
    // stream flag caught above.
    if (m_IsTrackerFormat && m_LoadType == kAudioClipCompressed)
        return kHandleSoundPerChannel;
    return 0;
}

// Asks the manager for the sound described by m_Resource. When audio is disabled, the resource
// path is empty or there is no manager, it returns with m_Sound unchanged, so callers must check
// the handle afterwards.
void SampleClip::LoadFromResource()
{
    if (IsAudioDisabledBySettings() || m_Resource.m_Source.empty())
        return;
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr)
        return;
    m_Sound = manager->GetHandle(m_Resource, m_SubsoundIndex, GetMode(), GetLoadFlags(), this, false);
}

// Returns true on both paths, also when LoadFromResource had nothing to load; GetLoadState tells
// how the load went.
bool SampleClip::EnsureLoaded()
{
    if (IsAudioDisabledBySettings())
        return true;
    LoadFromResource();
    // A clip that is not preloaded now departs from its stored setting, so it is put on the
    // modified list. UnloadSound does the same for the opposite case, a preloaded clip that was
    // unloaded, and AudioClip::Reload takes the clip off again.
    if (!m_PreloadAudioData)
    {
        if (SoundManager* manager = GetSoundManager())
            manager->RegisterModifiedClip(this);
    }
    return true;
}

bool SampleClip::UnloadSound()
{
    if (IsAudioDisabledBySettings())
        return true;
    SoundHandle::Instance* instance = m_Sound.GetInstance();
    // Only a sound still on its way triggers the warning; loaded and failed are both end states.
    // The unload goes ahead either way.
    if (instance != nullptr && instance->GetLoadState() != SoundHandle::kLoadStateLoaded &&
        instance->GetLoadState() != SoundHandle::kLoadStateFailed)
        ReportLogEntry(
            "Dynamically unloading a sound that hasn't finished loading yet. If you see this message a "
            "lot, some scripts may be doing too many dynamic load/unload operations which will "
            "negatively affect performance.",
            "", 16, kLogModeWarning, GetInstanceID());
    if (SoundManager* manager = GetSoundManager())
    {
        manager->UnloadClip(this);
        if (m_PreloadAudioData)
            manager->RegisterModifiedClip(this);
    }
    return true;
}

// Loads the sound on demand if the handle is empty. The result can be an invalid channel, with
// audio disabled or when no sound could be made, so the caller has to test it.
SoundChannel SampleClip::CreateChannel(bool paused, uint64_t startTime)
{
    if (IsAudioDisabledBySettings())
        return SoundChannel();
    if (!m_Sound.IsValid())
        LoadFromResource();
    SoundChannel channel = m_Sound.CreateChannel(paused);
    if (channel.IsValid() && startTime != 0)
    {
        // The kit takes the 64-bit DSP clock as two 32-bit halves, high one first: a start time of
        // 0x100000005 is passed as 1 and 5. Zero means no delay was asked for and skips the call.
        const FMOD_RESULT result =
            channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, static_cast<uint32_t>(startTime >> 32),
                              static_cast<uint32_t>(startTime & 0xFFFFFFFFu));
        ReportFMODResult(result, kAudioClipSourcePath, 135,
                         "channel->setDelay (FMOD_DELAYTYPE_DSPCLOCK_START, Torvo_HiWord(startTime), "
                         "Torvo_LoWord(startTime))");
    }
    return channel;
}

// Drops the clip's reference only while it still points at the given instance, so a clip that has
// since moved on to another sound keeps it. The null test stops two empty handles from counting as
// a match.
void SampleClip::ReleaseSoundIfSame(const SoundHandle& handle)
{
    if (m_Sound.GetInstance() != nullptr && m_Sound.GetInstance() == handle.GetInstance())
        m_Sound.Release();
}

template <class TransferFunction> void SampleClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(SampleClip)

AudioClip::AudioClip(MemoryLabel label, CreationRegistration mode) : SampleClip(label, mode) {}

// After CleanupBeforeDestroy the stream pointer is null and its delete does nothing; the legacy
// record itself is freed only here.
AudioClip::~AudioClip()
{
    if (m_LegacyData != nullptr)
    {
        delete m_LegacyData->m_Stream;
        delete m_LegacyData;
    }
}

void AudioClip::CleanupBeforeDestroy()
{
    // The sound goes first because the kit may still be reading the stream deleted below.
    ReleaseSound();
    if (m_LegacyData != nullptr)
    {
        delete m_LegacyData->m_Stream;
        // Cleared so that the destructor does not delete the stream a second time.
        m_LegacyData->m_Stream = nullptr;
    }
    Super::CleanupBeforeDestroy();
}

// Makes the record on first use and keeps it for the clip's life. A non-null m_LegacyData is what
// marks a clip as fed from outside a resource file, and GetLength, GetFrequency and ReleaseSound
// behave differently once it exists.
void AudioClip::GetOrCreateLegacyData()
{
    if (m_LegacyData == nullptr)
        m_LegacyData = new LegacyClipData();
}

// Expects the bare extension without its dot: "MP3" gives 13, while ".mp3" gives 0. Null is
// treated as empty and also gives 0.
int32_t AudioClip::GetTypeFromExtension(const char* extension)
{
    std::string ext = extension != nullptr ? extension : "";
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    if (ext == "ogg")
        return 14;
    if (ext == "mp2" || ext == "mp3")
        return 13;
    if (ext == "wav")
        return 20;
    if (ext == "it")
        return 10;
    if (ext == "xm")
        return 21;
    if (ext == "s3m")
        return 17;
    if (ext == "mod")
        return 12;
    return 0;
}

// Matches the text as a bare extension. It refuses type 14, the "ogg" type, in line with
// InitStream, which rejects that type for downloads.
bool AudioClip::CanStreamFromURL(const char* text)
{
    const int32_t type = GetTypeFromExtension(text);
    return type != 0 && type != 14;
}

namespace
{
// These are the values GetTypeFromExtension gives for "it", "mod", "s3m" and "xm".
bool IsTrackerType(int32_t type)
{
    return type == 10 || type == 12 || type == 17 || type == 21;
}

// Guards the queued movie bytes of every clip.
std::mutex& ClipDataMutex()
{
    // A function-local static is built on first use, and C++ makes that initialization
    // thread-safe, so whichever thread arrives first may create it.
    static std::mutex mutex;
    return mutex;
}

void ReportNonLegacyCall(const char* signature, int32_t instanceID)
{
    ReportLogEntry(Format("Trying to call %s on non-legacy AudioClip!", signature), "", 16, kLogModeError,
                   instanceID);
}

// The text after the last "." of the last path component, empty when there is none.
std::string UrlExtension(const char* url)
{
    std::string text = url != nullptr ? url : "";
    // The query or fragment is cut before the dot is looked for, as it may hold dots or slashes
    // itself: "music/Song.WAV?v=1.2" gives "wav".
    const size_t query = text.find_first_of("?#");
    if (query != std::string::npos)
        text.resize(query);
    const size_t slash = text.find_last_of('/');
    const size_t dot = text.find_last_of('.');
    // A dot before the last slash belongs to a folder name, so "pack.v2/song" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string ext = text.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return ext;
}

// The read cursor the kit gets as its file handle.
struct WWWCursor
{
    IWWWStream* stream;
    uint32_t position;
    uint32_t size;
};

// Holds the stream's partial-data lock for one callback.
struct PartialDataLock
{
    IWWWStream& stream;
    explicit PartialDataLock(IWWWStream& s) : stream(s) { stream.LockPartialData(); }
    ~PartialDataLock() { stream.UnlockPartialData(); }
};
} // namespace

// Projects the full size from the bytes so far: 500 bytes at progress 0.25 give 2000. A zero,
// negative, NaN or infinite progress gives no basis for a projection, and the received count is
// returned instead. Results that do not fit are clamped to 0xFFFFFFFF, since converting an
// out-of-range double to uint32_t is undefined.
uint32_t EstimateDownloadSize(size_t received, float progress)
{
    const double cap = 4294967295.0;
    if (!(progress > 0.0f) || !std::isfinite(progress))
        return received > size_t(0xFFFFFFFFu) ? 0xFFFFFFFFu : uint32_t(received);
    const double estimate = double(received) / double(progress);
    return estimate >= cap || !std::isfinite(estimate) ? 0xFFFFFFFFu : uint32_t(estimate);
}

// Attaches a download, a movie or both. All type checks come before the stream is stored, so after
// a false return the clip has not taken the stream and will not delete it. True means the inputs
// were accepted, not that a sound exists, because the results of LoadSound are not looked at.
bool AudioClip::InitStream(IWWWStream* stream, const char* url, IMovieAudioSource* movie,
                           bool streamWhileDownloading, bool keepCompressed, int32_t soundType)
{
    GetOrCreateLegacyData();
    if (stream != nullptr)
    {
        const std::string ext = UrlExtension(url);
        // A type given by the caller wins; the URL's extension is only consulted when it is 0.
        const int32_t type = soundType != 0 ? soundType : GetTypeFromExtension(ext.c_str());
        if (type == 0)
        {
            ReportLogEntry(
                Format("Unable to determine the audio type from the URL (%s) . Please specify the type.",
                       url != nullptr ? url : ""),
                "", 16, kLogModeError, GetInstanceID());
            return false;
        }
        if (streamWhileDownloading && IsTrackerType(type))
        {
            ReportLogEntry("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully "
                           "downloaded before they can play.",
                           "", 16, kLogModeError, GetInstanceID());
            return false;
        }
        if (type == 14)
        {
            ReportLogEntry(Format("Streaming of '%s' on this platform is not supported", ext.c_str()), "", 16,
                           kLogModeError, GetInstanceID());
            return false;
        }
        m_LegacyData->m_SoundType = type;
        m_LegacyData->m_Stream = stream;
        m_LegacyData->m_ExternalSource = true;
        m_LegacyData->m_StreamWhileDownloading = streamWhileDownloading;
        m_LegacyData->m_KeepCompressed = keepCompressed;
        {
            std::lock_guard<std::mutex> lock(ClipDataMutex());
            // The buffer is shared with the thread that reads queued bytes, so even growing its
            // capacity needs the lock.
            m_LegacyData->m_QueuedData.reserve(65536);
        }
        // Without streamWhileDownloading, an unfinished download leaves the handle empty here, and
        // LoadSound has to be called again once the stream is done.
        LoadSound();
    }
    // Runs for a null movie too, which clears an earlier one. A non-null movie deletes the stream
    // just attached, so the second LoadSound takes the movie branch of BuildSound.
    SetMovie(movie);
    if (movie != nullptr)
    {
        m_LegacyData->m_ExternalSource = true;
        LoadSound();
    }
    return true;
}

void AudioClip::SetMovie(IMovieAudioSource* movie)
{
    if (IsAudioDisabledBySettings())
        return;
    GetOrCreateLegacyData();
    m_LegacyData->m_Movie = movie;
    if (movie == nullptr)
        return;
    m_LegacyData->m_ExternalSource = true;
    if (m_LegacyData->m_Stream != nullptr)
    {
        // The download's sound reads the stream until it is released.
        ReleaseSound();
        delete m_LegacyData->m_Stream;
        m_LegacyData->m_Stream = nullptr;
    }
    // Sets a fixed format for movie audio, mono 16-bit at 22050 Hz, which comes to 44100 bytes per
    // second. Bytes passed to QueueAudioData are stored without conversion, so they must already
    // be in the format the sound is made with.
    m_Frequency = 22050;
    m_Channels = 1;
    m_BitsPerSample = 16;
    m_LegacyData->m_SoundType = 16;
    m_LegacyData->m_SoundFormat = FMOD_SOUND_FORMAT_PCM16;
}

IMovieAudioSource* AudioClip::GetMovie() const
{
    if (IsAudioDisabledBySettings() || m_LegacyData == nullptr)
        return nullptr;
    return m_LegacyData->m_Movie;
}

// Appends to the end of the queue, which GetQueuedAudioData drains from the front, so bytes are
// played in the order queued. On a clip without a legacy record the data is dropped silently.
void AudioClip::QueueAudioData(const void* data, size_t length)
{
    if (m_LegacyData == nullptr || data == nullptr || length == 0)
        return;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    std::lock_guard<std::mutex> lock(ClipDataMutex());
    m_LegacyData->m_QueuedData.insert(m_LegacyData->m_QueuedData.end(), bytes, bytes + length);
}

bool AudioClip::GetQueuedAudioData(void** buffer, unsigned int length)
{
    if (IsAudioDisabledBySettings())
        return false;
    if (m_LegacyData == nullptr)
    {
        ReportNonLegacyCall("bool AudioClip::GetQueuedAudioData(void **, unsigned int)", GetInstanceID());
        return false;
    }
    std::lock_guard<std::mutex> lock(ClipDataMutex());
    std::vector<uint8_t>& queue = m_LegacyData->m_QueuedData;
    // All or nothing: with 3000 bytes queued and 4096 asked for, nothing is copied and
    // moviepcmread answers that the data is not ready.
    if (buffer == nullptr || *buffer == nullptr || queue.size() < length)
        return false;
    std::memcpy(*buffer, queue.data(), length);
    // Erasing at the front moves the remaining bytes down, so the cost of a read grows with the
    // backlog.
    queue.erase(queue.begin(), queue.begin() + long(length));
    return true;
}

// Checks the arguments, records the format and callbacks, then loads. The fields have to be
// complete before LoadSound, because BuildSound reads them and the kit may call the reader while
// the sound is being created.
bool AudioClip::CreateUserSound(int32_t frames, int32_t channels, int32_t frequency, bool streamed,
                                ScriptingDomainPtr domain, ScriptingMethodPair reader,
                                ScriptingMethodPair setPosition)
{
    if (IsAudioDisabledBySettings())
        return false;
    // The kit's record holds the length in bytes of 32-bit samples.
    if (frames <= 0 || channels < 1 || channels > 8 || frequency <= 0 || !reader.IsValid() ||
        uint64_t(frames) * uint64_t(channels) * 4u > 0xFFFFFFFFu)
        return false;
    GetOrCreateLegacyData();
    // BuildSound tests for an external stream or movie before this flag, so the flag takes effect
    // only on a clip that has neither.
    m_LegacyData->m_IsUserSound = true;
    m_LegacyData->m_UserSoundFrames = frames;
    m_LegacyData->m_UserSoundStreamed = streamed;
    m_LegacyData->m_ScriptDomain = domain;
    m_LegacyData->m_PCMReaderCallback = reader;
    m_LegacyData->m_PCMSetPositionCallback = setPosition;
    m_LegacyData->m_SoundFormat = FMOD_SOUND_FORMAT_PCMFLOAT;
    m_Channels = channels;
    m_Frequency = frequency;
    m_BitsPerSample = 32;
    // Length in seconds: 22050 frames at 44100 Hz give 0.5.
    m_Length = float(frames) / float(frequency);
    return LoadSound();
}

bool AudioClip::CreateScriptFedSound(int32_t frames, int32_t channels, int32_t frequency, bool streamed)
{
    const AudioScriptingClasses classes = GetAudioScriptingClasses();
    // Only the reader is required; a missing position callback is accepted, since
    // ScriptPCMSetPositionCallback does nothing without one.
    if (!classes.invokePCMReaderCallback.IsValid())
        return false;
    return CreateUserSound(frames, channels, frequency, streamed, Scripting::DomainGet(),
                           classes.invokePCMReaderCallback, classes.invokePCMSetPositionCallback);
}

namespace
{
// The clip whose sound the kit calls back for: the sound's user data must be a sound instance's record.
AudioClip* ClipOfKitSound(FMOD_SOUND* sound)
{
    void* user = nullptr;
    if (sound == nullptr || reinterpret_cast<FMOD::Sound*>(sound)->getUserData(&user) != FMOD_OK ||
        user == nullptr)
        return nullptr;
    const SoundUserDataGeneric* data = static_cast<const SoundUserDataGeneric*>(user);
    // The tag must match before the object pointer is cast, as user data is an untyped pointer.
    // The dynamic_cast below then gives null for a SampleClip that is not an AudioClip.
    if (data->tag != GetSoundInstanceUserDataTag() || data->object == nullptr)
        return nullptr;
    return dynamic_cast<AudioClip*>(static_cast<SoundHandle::Instance*>(data->object)->GetClip());
}
} // namespace

// Fills one block for the kit by having the script write into a managed float array and copying
// that out. If there is no script object, no array or no reader, or the script throws, the kit's
// buffer is left as it came and the answer is still FMOD_OK.
FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD_SOUND* sound, void* data, unsigned int length)
{
    AudioClip* clip = ClipOfKitSound(sound);
    if (clip == nullptr)
        return FMOD_ERR_FILE_EOF;
    LegacyClipData* legacy = clip->m_LegacyData;
    if (legacy == nullptr)
    {
        ReportNonLegacyCall(
            "static FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD_SOUND *, void *, unsigned int)",
            clip->GetInstanceID());
        return FMOD_ERR_FILE_EOF;
    }
    // Has to come before any script object is touched, because the kit may call from a thread of
    // its own.
    ScriptThreadAttach attach(legacy->m_ScriptDomain);
    ScriptBufferManager& buffers = GetScriptBufferManager();
    // The read array comes from a shared buffer manager, so the lock is held from fetching it
    // until the samples are copied out; another clip's read could otherwise overwrite them.
    std::lock_guard<std::mutex> lock(buffers.m_PCMReadMutex);
    // The kit counts bytes and the array counts floats: 4096 bytes ask for 1024 elements.
    ScriptingArrayPtr array = buffers.GetPCMReadArray(length / 4);
    ScriptingObjectPtr target = clip->GetCachedScriptObject();
    if (array == nullptr || target == nullptr || !legacy->m_PCMReaderCallback.IsValid() || data == nullptr)
        return FMOD_OK;
    ScriptingInvocation invocation(legacy->m_PCMReaderCallback);
    invocation.target = target;
    invocation.AddArray(array);
    invocation.contextInstanceID = clip->GetInstanceID();
    ScriptingObjectPtr exception = nullptr;
    invocation.Invoke(&exception);
    if (exception == nullptr)
    {
        // Never more than the array holds, whatever length the kit asked for.
        const size_t bytes = std::min<size_t>(length, size_t(Scripting::ArrayGetLength(array)) * 4u);
        std::memcpy(data, Scripting::ArrayElementAddress(array, 0, sizeof(float)), bytes);
    }
    return FMOD_OK;
}

// Passes a seek on to the script. It takes no buffer lock, as the position travels as a plain
// integer and not through the shared array.
FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD_SOUND* sound, int, unsigned int position,
                                                    FMOD_TIMEUNIT)
{
    AudioClip* clip = ClipOfKitSound(sound);
    if (clip == nullptr)
        return FMOD_ERR_FILE_COULDNOTSEEK;
    LegacyClipData* legacy = clip->m_LegacyData;
    if (legacy == nullptr)
    {
        ReportNonLegacyCall("static FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD_SOUND *, int, "
                            "unsigned int, FMOD_TIMEUNIT)",
                            clip->GetInstanceID());
        return FMOD_ERR_FILE_COULDNOTSEEK;
    }
    ScriptThreadAttach attach(legacy->m_ScriptDomain);
    ScriptingObjectPtr target = clip->GetCachedScriptObject();
    if (target == nullptr || !legacy->m_PCMSetPositionCallback.IsValid())
        return FMOD_OK;
    ScriptingInvocation invocation(legacy->m_PCMSetPositionCallback);
    invocation.target = target;
    invocation.AddInt(int32_t(position));
    invocation.contextInstanceID = clip->GetInstanceID();
    ScriptingObjectPtr exception = nullptr;
    invocation.Invoke(&exception);
    return FMOD_OK;
}

FMOD_RESULT AudioClip::moviepcmread(FMOD_SOUND* sound, void* data, unsigned int length)
{
    AudioClip* clip = ClipOfKitSound(sound);
    if (clip == nullptr)
        return FMOD_ERR_FILE_NOTFOUND;
    if (clip->m_LegacyData == nullptr)
    {
        ReportNonLegacyCall("static FMOD_RESULT AudioClip::moviepcmread(FMOD_SOUND *, void *, unsigned int)",
                            clip->GetInstanceID());
        return FMOD_ERR_FILE_NOTFOUND;
    }
    // The address of the local pointer is passed only to fit the signature; the bytes land in the
    // kit's own buffer.
    return clip->GetQueuedAudioData(&data, length) ? FMOD_OK : FMOD_ERR_NOTREADY;
}

// Opens a download as if it were a file. The name is not text but the stream pointer itself, so
// the code creating the sound must pass the stream in its place.
FMOD_RESULT AudioClip::WWWOpenCallback(const char* name, int, unsigned int* filesize, void** handle,
                                       void** userdata)
{
    IWWWStream* stream = reinterpret_cast<IWWWStream*>(const_cast<char*>(name));
    if (stream == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    PartialDataLock lock(*stream);
    // Until the first bytes arrive the open is refused as not ready, and no cursor is allocated.
    if (stream->GetReceivedSize() == 0)
        return FMOD_ERR_NOTREADY;
    // The expected size is fixed in the cursor at open and later bounds WWWSeekCallback, even if
    // the stream's estimate changes.
    const uint32_t size = stream->GetExpectedSize();
    if (filesize != nullptr)
        *filesize = size;
    *handle = new WWWCursor{stream, 0, size};
    if (userdata != nullptr)
        *userdata = stream;
    return FMOD_OK;
}

FMOD_RESULT AudioClip::WWWCloseCallback(void* handle, void*)
{
    if (handle == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // Frees the cursor made in WWWOpenCallback; the stream belongs to the clip and stays.
    delete static_cast<WWWCursor*>(handle);
    return FMOD_OK;
}

FMOD_RESULT AudioClip::WWWReadCallback(void* handle, void* buffer, unsigned int sizebytes,
                                       unsigned int* bytesread, void*)
{
    WWWCursor* cursor = static_cast<WWWCursor*>(handle);
    if (cursor == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    PartialDataLock lock(*cursor->stream);
    const size_t received = cursor->stream->GetReceivedSize();
    if (received < cursor->position)
        return FMOD_ERR_NOTREADY;
    // Hands over what has arrived, up to the size asked for. With 10000 bytes received, the cursor
    // at 8000 and 4096 requested, it copies 2000, moves the cursor to 10000 and answers end of
    // file.
    const size_t count = std::min<size_t>(received - cursor->position, sizebytes);
    // The data pointer is fetched anew on each read and used only under the lock, so it is never
    // kept while the download adds bytes.
    if (count > 0)
        std::memcpy(buffer, cursor->stream->GetData() + cursor->position, count);
    if (bytesread != nullptr)
        *bytesread = unsigned(count);
    cursor->position += uint32_t(count);
    // A short read answers the end of the file also while the download runs: the kit tells a download
    // still arriving from a finished one by the file size the open gave it.
    return count < sizebytes ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT AudioClip::WWWSeekCallback(void* handle, unsigned int pos, void*)
{
    WWWCursor* cursor = static_cast<WWWCursor*>(handle);
    if (cursor == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    PartialDataLock lock(*cursor->stream);
    // A seek cannot pass the bytes already received or the size given at open. Landing exactly on
    // either limit is allowed, and a refused seek leaves the cursor where it was.
    if (pos > cursor->stream->GetReceivedSize() || pos > cursor->size)
        return FMOD_ERR_FILE_COULDNOTSEEK;
    cursor->position = pos;
    return FMOD_OK;
}

void AudioClip::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    if (IsAudioDisabledBySettings())
        return;
    // With this bit set, the clip adopts a sound created beforehand instead of loading one, and
    // the preload step below is skipped. The pointer is then cleared, so a second call does not
    // integrate the same sound twice.
    if ((awakeMode & 2) != 0)
    {
        if (m_PendingSound != nullptr)
        {
            if (SoundManager* manager = GetSoundManager())
                m_Sound =
                    manager->IntegrateFMODSound(m_PendingSound, m_Resource, GetLoadFlags(), m_SubsoundIndex,
                                                SoundHandle::kLoadStateLoadingContainer);
            m_PendingSound = nullptr;
        }
        return;
    }
    // Streamed clips are not loaded here even when marked for preloading; CreateChannel loads them
    // when first played. The test uses the stored load type, not the one GetMode corrects.
    if (m_PreloadAudioData && m_LoadType != kAudioClipStreamed)
        LoadSound();
}

// A legacy clip with a sound asks the kit, as a download's real rate may differ from the stored
// field; otherwise the stored value is returned.
uint32_t AudioClip::GetFrequency() const
{
    if (m_LegacyData != nullptr && !IsAudioDisabledBySettings() && m_Sound.IsValid())
        return static_cast<uint32_t>(m_Sound.GetFrequency());
    return static_cast<uint32_t>(m_Frequency);
}

float AudioClip::GetLength() const
{
    if (m_LegacyData == nullptr || IsAudioDisabledBySettings())
        return m_Length;
    // A movie-fed clip reports 0. Other legacy clips convert the kit's milliseconds, so 1500
    // becomes 1.5 seconds.
    if (m_LegacyData->m_Movie != nullptr)
        return 0.0f;
    return m_Sound.GetLengthMS() * 0.001f;
}

void AudioClip::ReleaseSound()
{
    // The clip lets go of its own handle first, then has the manager unload what it holds for the
    // clip.
    m_Sound.Release();
    AudioManager* audio = GetAudioManagerPtr();
    // A clip fed from a download, a movie or script samples has its sounds released here and now, not
    // at a later update: the kit's stream thread reads through them until they are released, and the
    // clip deletes the stream they read (CleanupBeforeDestroy) right after this.
    if ((m_Resource.m_Source.empty() && m_LegacyData == nullptr) ||
        (audio != nullptr && audio->IsAudioDisabled()))
        return;
    if (SoundManager* manager = GetSoundManager())
        manager->UnloadClip(this);
}

bool AudioClip::LoadSound()
{
    if (IsAudioDisabledBySettings())
        return false;
    // The old sound goes before the new one is built, so a failed load leaves an empty handle and
    // not the previous sound.
    ReleaseSound();
    m_Sound = BuildSound();
    return m_Sound.IsValid();
}

// Picks the source in a fixed order: stream, movie, script samples, resource file. An empty handle
// means failure or, for a download that does not play while arriving, that it is not finished yet.
// LoadSound releases m_Sound before calling, which matters for the last two branches, as they work
// on m_Sound and return it.
SoundHandle AudioClip::BuildSound()
{
    if (m_LegacyData != nullptr && m_LegacyData->m_ExternalSource && m_LegacyData->m_Stream != nullptr)
    {
        if (!m_LegacyData->m_StreamWhileDownloading && !m_LegacyData->m_Stream->IsDone())
            return SoundHandle();
        AudioManager* audio = GetAudioManagerPtr();
        SoundManager* sounds = GetSoundManager();
        if (audio == nullptr || sounds == nullptr)
            return SoundHandle();
        SoundHandle::Instance* instance = audio->CreateStreamedSound(
            this, m_LegacyData->m_Stream, m_LegacyData->m_SoundType, m_LegacyData->m_SoundFormat, m_Frequency,
            m_Channels, m_LegacyData->m_StreamWhileDownloading, m_LegacyData->m_KeepCompressed);
        if (instance == nullptr)
            return SoundHandle();
        return sounds->GetHandleFromFMODSound(instance, 0, this);
    }
    if (m_LegacyData != nullptr && m_LegacyData->m_ExternalSource && m_LegacyData->m_Movie != nullptr)
    {
        AudioManager* audio = GetAudioManagerPtr();
        SoundManager* sounds = GetSoundManager();
        if (audio == nullptr || sounds == nullptr)
            return SoundHandle();
        SoundHandle::Instance* instance = audio->CreateMovieSound(this);
        if (instance == nullptr)
            return SoundHandle();
        return sounds->GetHandleFromFMODSound(instance, 0, this);
    }
    if (m_LegacyData != nullptr && m_LegacyData->m_IsUserSound)
    {
        SoundManager* sounds = GetSoundManager();
        if (sounds == nullptr)
            return SoundHandle();
        FMOD_CREATESOUNDEXINFO exinfo;
        // Fields not set below must be zero, which the kit reads as unset, and cbsize tells it the
        // size of the structure.
        std::memset(&exinfo, 0, sizeof(exinfo));
        exinfo.cbsize = sizeof(FMOD_CREATESOUNDEXINFO);
        exinfo.numchannels = m_Channels;
        exinfo.defaultfrequency = m_Frequency;
        exinfo.format = static_cast<FMOD_SOUND_FORMAT>(m_LegacyData->m_SoundFormat);
        exinfo.suggestedsoundtype = static_cast<FMOD_SOUND_TYPE>(m_LegacyData->m_SoundType);
        // Length in bytes of the whole sound: 2 channels of 44100 frames at 4 bytes each give
        // 352800. The check in CreateUserSound keeps the product within 32 bits.
        exinfo.length = uint32_t(uint64_t(m_Channels) * uint64_t(m_LegacyData->m_UserSoundFrames) * 4u);
        exinfo.pcmreadcallback = &AudioClip::ScriptPCMReadCallback;
        exinfo.pcmsetposcallback = &AudioClip::ScriptPCMSetPositionCallback;
        // FMOD_OPENUSER makes the kit take samples from the read callback instead of a file. The
        // two modes differ only in streaming or reading everything into a sample.
        const FMOD_MODE mode =
            m_LegacyData->m_UserSoundStreamed
                ? FMOD_OPENUSER | FMOD_CREATESTREAM | FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_NORMAL
                : FMOD_OPENUSER | FMOD_CREATESAMPLE | FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_NORMAL;
        ReportFMODResult(
            sounds->CreateSoundInternal(GetName(), mode, &exinfo, m_Sound, 0, this), kAudioClipSourcePath,
            868, "GetSoundManager()->CreateSoundInternal (GetName(), mode, &exinfo, m_Sound, 0, this)");
        return m_Sound;
    }
    LoadFromResource();
    return m_Sound;
}

void AudioClip::Reload()
{
    // Taken off the modified list first, as the reload ends the manual load or unload that put the
    // clip there.
    m_ModifiedClipsNode.Unlink();
    LoadSound();
}

template <class TransferFunction> void AudioClip::Transfer(TransferFunction& transfer)
{
    // The NamedObject part, then the clip's own fields (SampleClip adds none to the stored form).
    NamedObject::Transfer(transfer);
    // The order of these calls and the Align calls between them define the stored layout, so
    // moving, adding or dropping one changes how existing data is read.
    transfer.Transfer(m_LoadType, "m_LoadType");
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
    transfer.Transfer(m_Length, "m_Length");
    transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
    transfer.Align();
    transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
    transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
    transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
    transfer.Transfer(m_Legacy3D, "m_Legacy3D");
    // Pads after the three bools above, so the resource that follows starts on an aligned offset.
    transfer.Align();
    transfer.Transfer(m_Resource, "m_Resource");
    transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
    transfer.Align();
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(AudioClip)

void RegisterAudioClipClassCallbacks()
{
    RegisterClassCallbacks(SampleClip::kClassID, &SampleClip::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(AudioClip::kClassID, &AudioClip::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
}
