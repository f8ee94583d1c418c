// A vehicle part that the player switches on and off. While on it shakes its visual, loops a running
// sound whose pitch rises with the number of engine parts in the vehicle and plays its two particle
// effects. A detached part is broken for good and stays off.
#pragma once

#include "game/vehicle/parts/BasePart.h"

namespace TorvoEngine
{
struct ParticleSystem;
}
struct GameAudioManager;

struct EnginePart : BasePart
{
    bool m_running;
    TorvoEngine::Transform* m_visual;
    TorvoEngine::Vector3 m_visualRestPosition;
    bool m_broken;
    TorvoEngine::GameObject* m_soundInstance;
    TorvoEngine::GameObject* m_soundPrefab;
    GameAudioManager* m_audio;
    TorvoEngine::ParticleSystem* m_effect1;
    TorvoEngine::ParticleSystem* m_effect2;

    // The customisation name that gives a type-25 part the fourth running sound.
    static constexpr const char* kSoundDFeature = "engine_sound_d";
    // How far the visual shakes from its rest position.
    static constexpr float kShakeRadius = 0.1f;

    void Ctor();
    void Start();
    void Update();

    // The part's switch: a broken part never runs.
    void SetRunning(bool on);
    bool get_Running() { return m_running; }
    bool get_Broken() { return m_broken; }
    // The pitch of the running sound for a vehicle with `engineCount` engine parts.
    static float PitchFor(int32_t engineCount);

    // Overrides of the base part.
    bool CanBeActivatedBody() { return true; }
    int32_t IsToggleBody() { return 1; }
    int32_t GetPowerUnitsBody() { return 1; }
    bool IsListedInRunBody() { return true; }
    bool IsActiveBody() { return m_running; }
    void SetPoweredBody(bool on) { SetRunning(on); }
    // Initialisation when the running vehicle is assembled: counts the part and finds its visual.
    void OnAssembledBody();
    // The player's activation: the whole group of the part's index switches, or this part alone.
    void OnPressBody();
    void BreakBody();

    static void RegisterClass(rt::Image* image);
};
