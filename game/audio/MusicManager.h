// Decides which music track plays: at most one live music instance (a long-lived source of the audio
// manager, so the mute setting reaches it), started from a queue ordered by game time, faded out
// linearly in game time, its position remembered per track for a later resumed start, and silenced
// (still playing) while the device's own music player plays. Mode changes and level-state changes of
// the event bus pick the tracks from the game's sound library and the current episode.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/Events.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Collections.h"

namespace TorvoEngine
{
struct AudioSource;
}
struct GameAudioSettings;

struct MusicManager : TorvoEngine::MonoBehaviour
{
    // A track waiting for its start time (game time).
    struct QueuedMusic : rt::Object
    {
        float m_startTime;
        TorvoEngine::AudioSource* m_source;
        bool m_resume;

        static void RegisterClass(rt::Image* image);
    };

    GameAudioSettings* m_soundLibrary;
    rt::List<QueuedMusic*>* m_queue;
    TorvoEngine::GameObject* m_currentMusic;
    TorvoEngine::GameObject* m_currentPrefab;
    int32_t m_currentTrackId;
    rt::Dictionary<int32_t, float>* m_savedPositions;
    float m_volumeFactor;
    bool m_fading;
    float m_fadeRate;
    static inline bool s_systemMusicPlaying = false;
    // The device music player's answer; nothing plays one on this platform unless the shell sets it.
    static inline bool (*s_musicPlayerQuery)() = nullptr;

    // The settings key of the music volume factor.
    static constexpr const char* kVolumeKey = "MusicVolume";
    // Fades: 0.4 s on a mode change with the new track 0.6 s later; 0.5 s on level states, the new
    // level track 0.7 s later.
    static constexpr float kModeFade = 0.4f;
    static constexpr float kModeDelay = 0.6f;
    static constexpr float kStateFade = 0.5f;
    static constexpr float kStateDelay = 0.7f;
    // Editor keys: M toggles the volume factor, P pretends the device music player started or stopped.
    static constexpr int32_t kVolumeKeyCode = 109;
    static constexpr int32_t kSystemMusicKeyCode = 112;

    void Ctor();
    void Awake();
    void QueueMusic(TorvoEngine::AudioSource* source, bool resume, float delay);
    void PlayMusic(QueuedMusic* entry);
    void StopMusic();
    void FadeOutMusic(float duration);
    void SetSystemMusicPlaying(bool playing);
    void CheckSystemMusic();
    static bool IsSystemMusicPlaying();
    void OnApplicationPause(bool paused);
    void OnApplicationFocus(bool focus);
    void Update();
    void OnModeChanged(ModeChangedEvent event);
    void OnLevelStateChanged(GameStateChangedEvent event);
    // The live source's volume (0 without a live instance).
    float get_LiveVolume();

    static void RegisterClass(rt::Image* image);

private:
    GameAudioSettings* Library();
    void QueueTrack(TorvoEngine::GameObject* track, bool resume, float delay);
    void ApplyVolume();
};
