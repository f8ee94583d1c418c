/*
 * Turns a script behaviour into an FMOD DSP and runs its script method on the mixer's blocks. The
 * scripting side holds filters as opaque handles and reaches them through s_ScriptAudioModule,
 * which creates, enables and deletes them. The DSP's user data points back at its filter, which is
 * how ProcessCallback and SetBypass find it. The callbacks share one array in s_Buffers, so
 * scripts run one at a time under m_FilterMutex. Until GetScriptBufferManager has created that
 * holder, the callback returns without calling a script.
 */
#include "engine/audio/AudioCustomFilter.h"

#include <algorithm>
#include <cstring>

#include "engine/audio/AudioErrors.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/scripting/BehaviourModules.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScriptCache.h"
#include "engine/scripting/ScriptThreadAttach.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingInvocation.h"

namespace
{
// Null until the first GetScriptBufferManager and again after DestroyScriptBufferManager.
// ProcessCallback tests it before locking, since the mutex lives inside the object.
ScriptBufferManager* s_Buffers = nullptr;
constexpr int kFilterMaxInputChannels = 8;

ScriptingClassPtr FloatClass()
{
    static ScriptingClassPtr s_Class = Scripting::ClassFromName("System", "Single");
    return s_Class;
}

// Makes a float array of `length` held by a strong handle, replacing the previous one.
void ReplaceArray(ScriptingArrayPtr& array, uint32_t& handle, uint32_t length)
{
    // The old array is let go before the new one is made, so a failed allocation leaves nothing
    // cached rather than an array of the old length.
    if (handle != 0)
        Scripting::GCHandleFree(handle);
    handle = 0;
    array = nullptr;
    // The runtime test comes first because FloatClass looks the class up once and keeps the
    // result; asking before the runtime has started must not use up that one lookup.
    if (!IsScriptingRuntimeStarted() || FloatClass() == nullptr)
        return;
    array = Scripting::ArrayNew(FloatClass(), int32_t(length));
    if (array != nullptr)
        handle = Scripting::GCHandleNew(reinterpret_cast<ScriptingObjectPtr>(array));
}

class ScriptAudioModule : public IScriptAudioModule
{
public:
    void* GetDSPFromFilter(void* filterHandle) override
    {
        return filterHandle != nullptr ? static_cast<AudioCustomFilter*>(filterHandle)->GetOrCreateDSP()
                                       : nullptr;
    }
    void* CreateScriptFilter(MonoBehaviour& behaviour) override { return new AudioCustomFilter(behaviour); }
    void ReleaseScriptFilter(void* filterHandle) override
    {
        delete static_cast<AudioCustomFilter*>(filterHandle);
    }
    void* GetExistingDSP(void* filterHandle) override
    {
        return filterHandle != nullptr ? static_cast<AudioCustomFilter*>(filterHandle)->GetDSP() : nullptr;
    }
    void SetBypass(void* dsp, int32_t bypass) override
    {
        FMOD::DSP* kitDSP = static_cast<FMOD::DSP*>(dsp);
        if (kitDSP == nullptr)
            return;
        // A script filter's DSP goes through SetEnabled so that the m_Enabled mirror changes along
        // with the bypass. A DSP without user data has only its bypass flag to set.
        void* userData = nullptr;
        if (kitDSP->getUserData(&userData) == FMOD_OK && userData != nullptr)
            static_cast<AudioCustomFilter*>(userData)->SetEnabled(bypass == 0);
        else
            kitDSP->setBypass(bypass != 0);
    }
};
ScriptAudioModule s_ScriptAudioModule;
} // namespace

AudioCustomFilter::AudioCustomFilter(MonoBehaviour& behaviour) : m_Behaviour(&behaviour)
{
    // The mirror is filled before Init makes the DSP, so a callback cannot see the default false
    // in place of the component's state.
    m_Enabled.store(behaviour.GetEnabled(), std::memory_order_relaxed);
    Init();
}

AudioCustomFilter::~AudioCustomFilter()
{
    Cleanup();
}

// Can be called again: an existing DSP is kept, and without a running kit m_DSP stays null until
// GetOrCreateDSP tries once more.
void AudioCustomFilter::Init()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr)
        return;
    if (m_DSP == nullptr)
    {
        FMOD_DSP_DESCRIPTION description{};
        // The user data is a raw pointer to this filter, so the filter has to outlive its DSP; the
        // destructor sees to that through Cleanup.
        description.read = &AudioCustomFilter::ProcessCallback;
        description.userdata = this;
        if (TORVO_FMOD_CHECK_TEXT(kAudioCustomFilterSourcePath,
                                  manager->GetFMODSystem()->createDSP(&description, &m_DSP),
                                  "GetAudioManager().GetFMODSystem()->createDSP(&dspdesc, &m_DSP)") &&
            m_DSP != nullptr)
            m_DSP->setBypass(true);
    }
    // ProcessCallback attaches the mixer thread to this domain before it touches a script object.
    m_Domain = Scripting::DomainGet();
}

FMOD::DSP* AudioCustomFilter::GetOrCreateDSP()
{
    if (m_DSP == nullptr)
        Init();
    return m_DSP;
}

void AudioCustomFilter::SetEnabled(bool enabled)
{
    m_Enabled.store(enabled, std::memory_order_relaxed);
    if (m_DSP != nullptr)
        m_DSP->setBypass(!enabled);
}

void AudioCustomFilter::Cleanup()
{
    if (m_DSP == nullptr)
        return;
    // A source playing through this filter would keep the released DSP as its main channel.
    if (m_PlayingSource != nullptr)
        m_PlayingSource->Stop(true);
    // Returns once the mixer can no longer call this filter; no buffer lock is held here.
    TORVO_FMOD_CHECK_TEXT(kAudioCustomFilterSourcePath, m_DSP->release(), "m_DSP->release()");
    // Cleared whatever release answered, so a second Cleanup, such as the destructor's after
    // ReleaseFilterDSPs, does nothing and GetOrCreateDSP can make a new DSP.
    m_DSP = nullptr;
}

FMOD_RESULT AudioCustomFilter::ProcessCallback(FMOD_DSP_STATE* state, float* in, float* out,
                                               unsigned int length, int inChannels, int)
{
    void* userData = nullptr;
    if (state == nullptr || state->instance == nullptr ||
        reinterpret_cast<FMOD::DSP*>(state->instance)->getUserData(&userData) != FMOD_OK ||
        userData == nullptr)
        return FMOD_OK;
    AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(userData);
    if (!filter->m_Enabled.load(std::memory_order_relaxed) || s_Buffers == nullptr || inChannels <= 0)
        return FMOD_OK;
    filter->m_InScriptCallback = true;
    ScriptThreadAttach attach(filter->m_Domain);
    {
        std::lock_guard<std::mutex> lock(s_Buffers->m_FilterMutex);
        // The length counts samples per channel: 1024 samples of 2 channels make 2048 interleaved
        // floats.
        const uint32_t n = length * uint32_t(inChannels);
        // Another filter's callback may overwrite or replace this array, so it is fetched, filled
        // and read back under one lock.
        ScriptingArrayPtr array = s_Buffers->GetFilterArray(n);
        ScriptingObjectPtr instance = filter->m_Behaviour->GetInstance();
        const ScriptingMethodPair method = filter->m_Behaviour->GetMethod(kScriptMessageAudioFilterRead);
        if (array != nullptr && instance != nullptr && method.IsValid())
        {
            float* data = static_cast<float*>(Scripting::ArrayElementAddress(array, 0, sizeof(float)));
            std::memcpy(data, in, n * sizeof(float));
            // The script object stays alive for the whole call.
            const uint32_t strong = Scripting::GCHandleNew(instance);
            ScriptingInvocation invocation(method);
            invocation.target = instance;
            invocation.AddArray(array);
            invocation.AddInt(inChannels);
            invocation.contextInstanceID = filter->m_Behaviour->GetInstanceID();
            ScriptingObjectPtr exception = nullptr;
            invocation.Invoke(&exception);
            // The script edits the array in place, so the same memory is read back. After an
            // exception its contents are not copied out.
            if (exception == nullptr)
                std::memcpy(out, data, n * sizeof(float));
            Scripting::GCHandleFree(strong);
        }
    }
    filter->m_InScriptCallback = false;
    return FMOD_OK;
}

ScriptBufferManager::ScriptBufferManager()
{
    Init();
}

ScriptBufferManager::~ScriptBufferManager()
{
    if (m_PCMReadArrayHandle != 0)
        Scripting::GCHandleFree(m_PCMReadArrayHandle);
    if (m_FilterArrayHandle != 0)
        Scripting::GCHandleFree(m_FilterArrayHandle);
}

void ScriptBufferManager::Init()
{
    std::lock_guard<std::mutex> filterLock(m_FilterMutex);
    std::lock_guard<std::mutex> pcmLock(m_PCMReadMutex);
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    unsigned int bufferLength = 1024;
    int numBuffers = 0;
    int outChannels = 2;
    if (system != nullptr)
    {
        system->getDSPBufferSize(&bufferLength, &numBuffers);
        system->getSoftwareFormat(nullptr, nullptr, &outChannels, nullptr, nullptr, nullptr);
    }
    // Room for at least 8 channels: 1024 samples with 2 output channels give 1024 * 8 = 8192
    // elements. The first stereo block then makes GetFilterArray swap in one of 2048.
    m_FilterLength = bufferLength * uint32_t(std::max(outChannels, kFilterMaxInputChannels));
    m_PCMReadLength = 4096;
    ReplaceArray(m_FilterArray, m_FilterArrayHandle, m_FilterLength);
    ReplaceArray(m_PCMReadArray, m_PCMReadArrayHandle, m_PCMReadLength);
}

namespace
{
// The cached array when it has `length` elements (made now when there is none yet); otherwise an array
// for this call only, holding the leading elements both have, left to the collector afterwards. The
// cached one stays, so that a block of another length now and then does not replace it each time.
ScriptingArrayPtr CachedOrOneCallArray(ScriptingArrayPtr& cached, uint32_t& handle, uint32_t& cachedLength,
                                       uint32_t length)
{
    // With nothing cached, the requested length becomes the cached one, so the next request of
    // that length reuses the array.
    if (cached == nullptr)
    {
        cachedLength = length;
        ReplaceArray(cached, handle, length);
        return cached;
    }
    if (length == cachedLength)
        return cached;
    if (FloatClass() == nullptr)
        return nullptr;
    ScriptingArrayPtr array = Scripting::ArrayNew(FloatClass(), int32_t(length));
    // Against a cache of 4096, a request for 1000 elements copies 1000; one for 6000 copies 4096
    // and leaves the other 1904 zero.
    const uint32_t common = std::min(length, cachedLength);
    if (array != nullptr && common > 0)
        std::memcpy(Scripting::ArrayElementAddress(array, 0, sizeof(float)),
                    Scripting::ArrayElementAddress(cached, 0, sizeof(float)), common * sizeof(float));
    return array;
}
} // namespace

ScriptingArrayPtr ScriptBufferManager::GetPCMReadArray(uint32_t length)
{
    return CachedOrOneCallArray(m_PCMReadArray, m_PCMReadArrayHandle, m_PCMReadLength, length);
}

// The mixer's blocks keep one length (the DSP buffer times the channel count), so a block of another
// length than the cache replaces it once instead of making an array for every block.
ScriptingArrayPtr ScriptBufferManager::GetFilterArray(uint32_t length)
{
    // A null array is tried again even at an unchanged length, as after an Init that ran before
    // the scripting runtime started.
    if (m_FilterArray == nullptr || length != m_FilterLength)
    {
        m_FilterLength = length;
        ReplaceArray(m_FilterArray, m_FilterArrayHandle, length);
    }
    return m_FilterArray;
}

ScriptBufferManager& GetScriptBufferManager()
{
    if (s_Buffers == nullptr)
        s_Buffers = new ScriptBufferManager();
    return *s_Buffers;
}

void DestroyScriptBufferManager()
{
    delete s_Buffers;
    s_Buffers = nullptr;
}

void InstallScriptAudioModule()
{
    SetScriptAudioModule(&s_ScriptAudioModule);
}

void RemoveScriptAudioModule()
{
    // Another module installed in the meantime is left in place.
    if (GetScriptAudioModule() == &s_ScriptAudioModule)
        SetScriptAudioModule(nullptr);
}
