/*
 * Links the engine core to the audio manager. At start-up the registered callback creates the
 * module and puts plain functions into the player loop's audio slots and the pause callback. Those
 * functions look up the module on each call, and for frame, pause, settings and device work the
 * module looks up the audio manager in the same way. With no module or manager, such a call does
 * nothing or gives a fallback answer. Clean-up takes the functions out again before it deletes the
 * module.
 */
#include "engine/audio/AudioModule.h"

#include "engine/audio/AudioCapture.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioCustomFilter.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/WWWAudio.h"
#include "engine/audio/sound/SoundManager.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/WWW.h"

namespace
{
// The cast relies on CreateAudioModule being what publishes the module: anything else passed to
// SetAudioModule would have to be an AudioModule too.
AudioModule* Module()
{
    return static_cast<AudioModule*>(GetAudioModule());
}

void LoopAudioFixedUpdate()
{
    if (AudioModule* module = Module())
        module->FixedUpdate();
}

void LoopAudioUpdate()
{
    if (AudioModule* module = Module())
        module->Update();
}

void LoopAudioPostUpdate()
{
    if (AudioModule* module = Module())
        module->PostUpdate();
}

void OnPlayerPause(bool paused)
{
    if (AudioModule* module = Module())
        module->SetApplicationPause(paused);
}

// Can run again without harm: an existing module is kept, the slots get the same functions, and
// the pause callback is registered once only.
void CreateAudioModule()
{
    if (GetAudioModule() == nullptr)
        SetAudioModule(new AudioModule());
    InstallScriptAudioModule();
    PlayerLoopServices& services = GetPlayerLoopServices();
    services.audioFixedUpdate = &LoopAudioFixedUpdate;
    services.audioUpdate = &LoopAudioUpdate;
    services.audioPostUpdate = &LoopAudioPostUpdate;
    CallbackArray<bool>& pause = GetGlobalCallbacks().pauseStateChanged;
    if (!pause.IsRegistered(&OnPlayerPause))
        pause.Register(&OnPlayerPause);
}

void NoGraphicsStepAudio() {}

// The loop slots, pause callback and script hooks go first, so none of them can reach the module
// while it is being deleted.
void DestroyAudioModule()
{
    PlayerLoopServices& services = GetPlayerLoopServices();
    services.audioFixedUpdate = nullptr;
    services.audioUpdate = nullptr;
    services.audioPostUpdate = nullptr;
    GetGlobalCallbacks().pauseStateChanged.Unregister(&OnPlayerPause);
    RemoveScriptAudioModule();
    delete Module();
    SetAudioModule(nullptr);
}
} // namespace

void AudioModule::SetListenerPause(bool pause)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetListenerPause(pause);
}

void AudioModule::SetApplicationPause(bool pause)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetApplicationPause(pause);
}

void AudioModule::FixedUpdate()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->FixedUpdate();
}

void AudioModule::Update()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return;
    manager->Update();
    // Looked up after the manager's update, so the pointer matches whatever state that update left
    // the kit in.
    if (SoundManager* sounds = GetSoundManager())
        sounds->Update();
    PumpAudioCapture();
}

AudioClip* AudioModule::CreateClipFromDownload(WWW& download, bool streamWhileDownloading,
                                               bool keepCompressed, int32_t soundType)
{
    AudioClip* clip = CreateObjectOfClass<AudioClip>();
    if (clip == nullptr)
        return nullptr;
    clip->GetOrCreateLegacyData();
    clip->Reset();
    download.SetAudioClip(clip);
    WWWAudio* stream = new WWWAudio(download);
    // On success the adapter belongs to the clip. On failure it is still owned here and must be
    // deleted along with the clip.
    if (clip->InitStream(stream, download.GetUrl().c_str(), nullptr, streamWhileDownloading, keepCompressed,
                         soundType))
        return clip;
    // The clip never took the adapter: dropping it releases the download's reference.
    delete stream;
    Object::DeleteInstance(clip);
    return nullptr;
}

bool AudioModule::CanStreamFromURL(const char* text)
{
    return AudioClip::CanStreamFromURL(text);
}

void AudioModule::SetDSPBypass(FMOD::DSP* dsp, bool bypass)
{
    if (dsp != nullptr)
        dsp->setBypass(bypass);
}

void AudioModule::ApplySettings(int32_t loadMode)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AfterLoad(loadMode);
}

bool AudioModule::SetOutputDevice(const FMOD_GUID* guid)
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && manager->SetOutputDriver(guid);
}

void AudioModule::StoreOutputDeviceGUID(const FMOD_GUID* guid)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->StoreOutputDeviceGUID(guid);
}

int AudioModule::GetNumOutputDevices()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetNumOutputDrivers() : 0;
}

// Without a manager audio counts as disabled, in line with the zero devices reported above.
bool AudioModule::IsAudioDisabled()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager == nullptr || manager->IsAudioDisabled();
}

void RegisterAudioModule()
{
    EngineInitCallbacks& callbacks = GetEngineInitCallbacks();
    // The test on the first callback stands for all three, so they must be registered together.
    if (!callbacks.initialize.IsRegistered(&CreateAudioModule))
    {
        callbacks.initialize.Register(&CreateAudioModule);
        callbacks.initializeGraphics.Register(&NoGraphicsStepAudio);
        callbacks.cleanup.Register(&DestroyAudioModule);
    }
}
