#pragma once
// The audio module: the one object through which the engine core reaches the audio bridge. The player
// loop drives audio through it once per frame and once per fixed step, the player's pause state reaches
// the audio manager through it, and the scripting bridge reaches the script filters' kit effects.
#include <cstdint>

#include "platform/audiokit/AudioKit.h"

class AudioClip;
class WWW;

class IAudio
{
public:
    virtual ~IAudio() = default;
    virtual void SetListenerPause(bool pause) = 0;
    virtual void SetApplicationPause(bool pause) = 0;
    virtual void FixedUpdate() = 0;
    virtual void Update() = 0;
    // The media-player entries: no media player registers with this player.
    virtual void ShutdownAudioPlayback() = 0;
    virtual void PostUpdate() = 0;
    virtual void AudioPrepareSceneSwitch() = 0;
    virtual void MediaPlayerEntry4() = 0;
    virtual void MediaPlayerEntry5() = 0;
    // A clip that reads its sound data from the download (while it arrives when streamWhileDownloading
    // is set); soundType 0 takes the type from the URL's extension. Null, with the error logged and no
    // reference kept on the download, when the type cannot be played from a download.
    virtual AudioClip* CreateClipFromDownload(WWW& download, bool streamWhileDownloading, bool keepCompressed,
                                              int32_t soundType) = 0;
    // Whether the text is one of the type words a download can be streamed as ("wav", "mp3", ...).
    virtual bool CanStreamFromURL(const char* text) = 0;
    virtual void SetDSPBypass(FMOD::DSP* dsp, bool bypass) = 0;
    virtual void ApplySettings(int32_t loadMode) = 0;
    virtual bool SetOutputDevice(const FMOD_GUID* guid) = 0;
    virtual void StoreOutputDeviceGUID(const FMOD_GUID* guid) = 0;
    virtual int GetNumOutputDevices() = 0;
    virtual bool IsAudioDisabled() = 0;
};

class AudioModule : public IAudio
{
public:
    void SetListenerPause(bool pause) override;
    void SetApplicationPause(bool pause) override;
    void FixedUpdate() override;
    void Update() override;
    void ShutdownAudioPlayback() override {}
    void PostUpdate() override {}
    void AudioPrepareSceneSwitch() override {}
    void MediaPlayerEntry4() override {}
    void MediaPlayerEntry5() override {}
    AudioClip* CreateClipFromDownload(WWW& download, bool streamWhileDownloading, bool keepCompressed,
                                      int32_t soundType) override;
    bool CanStreamFromURL(const char* text) override;
    void SetDSPBypass(FMOD::DSP* dsp, bool bypass) override;
    void ApplySettings(int32_t loadMode) override;
    bool SetOutputDevice(const FMOD_GUID* guid) override;
    void StoreOutputDeviceGUID(const FMOD_GUID* guid) override;
    int GetNumOutputDevices() override;
    bool IsAudioDisabled() override;
};

// The registrar the player's start-up runs: creates the module at initialisation (publishing it with
// SetAudioModule and filling the player loop's audio steps) and frees it at clean-up.
void RegisterAudioModule();
