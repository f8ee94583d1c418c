#pragma once
// Script audio filters: a script component with "OnAudioFilterRead" becomes a kit DSP whose process
// callback, on the kit's mixer thread, hands each mixed block to the script method as a float array and
// copies what the script leaves in it to the output. ScriptBufferManager holds the shared script arrays
// (the filter array and the PCM-reader array) with their locks: filter first, then PCM, never the other
// way round; no DSP is released while either is held.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "engine/scripting/ScriptingTypes.h"
#include "platform/audiokit/AudioKit.h"

class MonoBehaviour;
class AudioSource;
class AudioListener;

class AudioCustomFilter
{
public:
    explicit AudioCustomFilter(MonoBehaviour& behaviour);
    virtual ~AudioCustomFilter();
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    void Init();
    FMOD::DSP* GetOrCreateDSP();
    FMOD::DSP* GetDSP() const { return m_DSP; }
    // The component's enabled state as the mixer sees it, and the DSP's bypass with it.
    void SetEnabled(bool enabled);
    void Cleanup();

    static FMOD_RESULT ProcessCallback(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length,
                                       int inChannels, int outChannels);

    ScriptingDomainPtr m_Domain = nullptr;
    FMOD::DSP* m_DSP = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
    bool m_InScriptCallback = false;
    bool m_SavedBypassState = false;
    AudioSource* m_PlayingSource = nullptr;
    AudioListener* m_Listener = nullptr;
    // A mirror of the component's enabled flag that the mixer thread reads.
    std::atomic<bool> m_Enabled{false};
};

class ScriptBufferManager
{
public:
    ScriptBufferManager();
    ~ScriptBufferManager();
    ScriptBufferManager(const ScriptBufferManager&) = delete;
    ScriptBufferManager& operator=(const ScriptBufferManager&) = delete;

    // Sizes both arrays from the kit's current format (after every kit start).
    void Init();
    // The arrays, of exactly `length` elements; callers hold the matching mutex. A PCM read of another
    // length than the cache gets an array for the call only; a filter block of another length
    // replaces the cached filter array.
    ScriptingArrayPtr GetPCMReadArray(uint32_t length);
    ScriptingArrayPtr GetFilterArray(uint32_t length);
    uint32_t GetFilterLength() const { return m_FilterLength; }
    uint32_t GetPCMReadLength() const { return m_PCMReadLength; }

    std::mutex m_FilterMutex;
    std::mutex m_PCMReadMutex;

private:
    ScriptingArrayPtr m_PCMReadArray = nullptr;
    uint32_t m_PCMReadArrayHandle = 0;
    uint32_t m_PCMReadLength = 4096;
    ScriptingArrayPtr m_FilterArray = nullptr;
    uint32_t m_FilterArrayHandle = 0;
    uint32_t m_FilterLength = 0;
};

// The holder the audio manager keeps; created on first use.
ScriptBufferManager& GetScriptBufferManager();
void DestroyScriptBufferManager();

// The scripting bridge's way to the filters (installed with the audio module).
void InstallScriptAudioModule();
void RemoveScriptAudioModule();
