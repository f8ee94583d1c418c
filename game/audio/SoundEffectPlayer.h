// The game's sound-effect player, a persistent singleton (the start-up objects make it at the first
// start). It is also the level end's indicator: its highlight flag switches the display between state 3
// (resting) and state 2 (highlighted: the display object shown, its animation playing and its texts
// set). It ticks the counters' sounds, and spawns bursts of effects: `Enable` makes its object live for
// them, and `Burst` places that many copies of its burst effect at random points within its radius
// around an object (each goes after its lifetime), then runs the caller's callback.
#pragma once

#include "game/core/Singleton.h"
#include "platform/runtime/List.h"

struct GameAction;
namespace TorvoEngine
{
struct Animation;
struct AudioClip;
struct TextMesh;
} // namespace TorvoEngine

struct SoundEffectPlayer : Singleton<SoundEffectPlayer>
{
    bool m_highlight;
    int32_t m_displayState;
    // The highlight's look: the object shown (the player's own when unset), the animation it plays
    // (the display's own when unset) and the texts it writes the highlight text into.
    TorvoEngine::GameObject* m_display;
    TorvoEngine::Animation* m_animation;
    rt::List<TorvoEngine::TextMesh*>* m_texts;
    rt::String* m_highlightText;
    // The counter's tick, played through the audio manager (none: silent).
    TorvoEngine::AudioClip* m_counterSound;
    // The counter sounds asked for: how many, and the last count and delay.
    int32_t m_counterSounds;
    int32_t m_lastCount;
    float m_lastDelay;
    // The burst's effect prefab, the radius around the object, and each copy's lifetime in seconds.
    TorvoEngine::GameObject* m_burstEffect;
    float m_burstRadius;
    float m_burstLifetime;
    // The effect set: the effects played at a position, by id.
    rt::List<TorvoEngine::GameObject*>* m_effects;
    // Whether Enable ran, and the effects spawned by bursts so far.
    bool m_enabled;
    int32_t m_burstSpawned;

    void Ctor();
    // Becomes the instance and stays across scene loads.
    void Awake() { SetAsPersistentInstance(); }
    void SetHighlight(bool value);
    // The counter's tick for the object, with the count reached and a delay: the counter clip plays
    // (with an audio manager) and the counter's listeners get the running count.
    void PlayCounterSound(TorvoEngine::GameObject* object, int32_t count, float delay);
    // Sets the enabled flag and makes the object live; answers the player.
    SoundEffectPlayer* Enable();
    // The number of effects spawned (0 without an effect prefab, a live object or a positive count); the
    // callback runs once in every case.
    int32_t Burst(TorvoEngine::GameObject* around, int32_t count, GameAction* done);
    // A burst of copies of the prefab around the player's own object; the number spawned.
    int32_t PlayBurst(TorvoEngine::GameObject* prefab, int32_t count);
    // A copy of the effect set's entry at the position, its size scaled by the value, gone after the
    // burst lifetime; null without the entry.
    TorvoEngine::GameObject* PlayEffectAt(int32_t effect, TorvoEngine::Vector3 position, float value);
    bool get_Highlight() { return m_highlight; }
    int32_t get_DisplayState() { return m_displayState; }

    static void RegisterClass(rt::Image* image);

private:
    int32_t SpawnBurst(TorvoEngine::GameObject* prefab, TorvoEngine::GameObject* around, int32_t count);
};
