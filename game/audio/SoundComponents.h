// Sound components placed on objects: the mute button's two icons that show and toggle the audio
// manager's mute setting, the base of the sound-effect components, which plays its virtual Play from one
// of two engine messages, the random-pitch sound effect, the sound library's named sound and the
// random-interval sound.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/GameBehaviour.h"

namespace TorvoEngine
{
struct AudioSource;
struct Collider;
} // namespace TorvoEngine
struct GameAudioManager;
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Coroutine.h"

struct MuteButton : TorvoEngine::MonoBehaviour
{
    // The icon shown while muted and the one shown while not: children found by these names.
    static constexpr const char* kMutedIconName = "MutedIcon";
    static constexpr const char* kSoundIconName = "SoundIcon";

    TorvoEngine::GameObject* m_mutedIcon;
    TorvoEngine::GameObject* m_soundIcon;

    void Ctor() { MonoBehaviour::Ctor(); }
    // Follows the mute setting, finds its icons, hides both, then shows the one of the setting.
    void Awake();
    void OnDestroy();
    void OnMuteChanged(bool muted);
    // The muted icon while the audio manager exists and is muted, else the sound icon.
    void Refresh();
    // The screen's button: toggles the setting.
    void OnPressed();

    static void RegisterClass(rt::Image* image);
};

struct SoundBehaviour : TorvoEngine::MonoBehaviour
{
    // 0: plays from Start; 1: plays each time the object is enabled; any other value: never by itself.
    int32_t m_playMode;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Start();
    void OnEnable();
    void Play() { rt::Virtual<&SoundBehaviour::PlayBody>(this); }
    void PlayBody() {}
    // True when its own object carries no audio source.
    bool HasNoAudioSource();

    static void RegisterClass(rt::Image* image);
};

// A sound effect whose play gives the audio source on its object a random pitch, so that repeated sounds
// vary: drawn in [min, max], the minimum clamped down to the maximum and both to [-3, 3]. It does not
// start the sound itself.
struct RandomPitchSound : SoundBehaviour
{
    float m_minPitch;
    float m_maxPitch;

    void Ctor() { SoundBehaviour::Ctor(); }
    void PlayOverride();

    static void RegisterClass(rt::Image* image);
};

// How loud a sounding object is to listeners such as the level's creatures: its loudness setting scaled
// by how far its audio source has faded from the volume it woke with. Heard at a point it falls off with
// the distance.
struct AudioLoudness : TorvoEngine::MonoBehaviour
{
    float m_loudness;
    float m_baseVolume; // the audio source's volume when the object woke

    void Ctor() { MonoBehaviour::Ctor(); }
    void Awake();
    // The setting times the source's current volume over the woken volume; 0 without a source or when
    // the source woke silent (no ratio to scale by).
    float GetLoudness();
    // The object's loudness over (distance from the object to the point + 0.1); 0 when the object has no
    // loudness component or its loudness is not above 0.
    static float LoudnessAt(TorvoEngine::GameObject* object, TorvoEngine::Vector3 point);

    static void RegisterClass(rt::Image* image);
};

// A box trigger that plays its object's audio source when a vehicle part (target kind 0) or the driver
// (kind 1) enters: a looping source as a loop of the audio manager, stopped in place when the object
// leaves; any other as a plain one-shot. Nothing starts while its source already plays.
struct TriggerZoneSound : TorvoEngine::MonoBehaviour
{
    int32_t m_targetKind;
    TorvoEngine::Component* m_collider;
    TorvoEngine::AudioSource* m_source;
    GameAudioManager* m_manager;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Awake();
    bool IsTarget(TorvoEngine::Collider* collider);
    void OnTriggerEnter(TorvoEngine::Collider* collider);
    void OnTriggerExit(TorvoEngine::Collider* collider);

    static void RegisterClass(rt::Image* image);
};

// Plays a named sound of the game's sound library (the key object's name selects it) through the audio
// manager: when it starts, if asked, and whenever other code calls PlaySound. A name the library does
// not hold plays nothing.
struct LibrarySound : GameBehaviour
{
    rt::Object* m_soundKey;
    bool m_playOnStart;

    void Ctor() { GameBehaviour::Ctor(); }
    void Start();
    void PlaySound();

    static void RegisterClass(rt::Image* image);
};

// Replays the audio source of its object as a one-shot at random intervals of game time (the first after
// the first wait): riding on this object when attached, else a plain one-shot of the audio manager. Stop
// ends the loop after the current wait and its sound. Without an audio source it says so once and plays
// nothing.
struct RandomIntervalSound : TorvoEngine::MonoBehaviour
{
    float m_minInterval;
    float m_maxInterval;
    bool m_attached;
    TorvoEngine::AudioSource* m_source;
    bool m_active;

    static inline bool s_reportedMissingSource = false;

    void Ctor();
    void Start();
    void Stop() { m_active = false; }
    rt::Iterator IntervalLoop();

    static void RegisterClass(rt::Image* image);
};
