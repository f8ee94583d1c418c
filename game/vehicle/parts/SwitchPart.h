// Three small part kinds: the switch flips between two visuals when pressed and reports an achievement
// the first time; the rolling-sound part owns a looping rolling sound whose volume follows its speed
// while it touches the ground; the decoupler shows one of four visuals for its rotation instead of
// turning, and pressed during a run it cuts every joint it holds, once, so that the vehicle splits
// there.
#pragma once

#include "game/vehicle/parts/BasePart.h"

namespace TorvoEngine
{
struct AudioSource;
} // namespace TorvoEngine

struct SwitchPart : BasePart
{
    TorvoEngine::GameObject* m_onVisual;
    TorvoEngine::GameObject* m_offVisual;
    bool m_isOn;
    bool m_achievementDone;

    static constexpr const char* kAchievementKey = "achievement_switch";

    void Ctor() { BasePart::Ctor(); }

    // --- overrides of the part base ---
    // The base set-up, the visual of the state, and whether the achievement still needs a report.
    void InitializeComponentBody();
    bool CanBeActivatedBody() { return true; }
    int32_t IsToggleBody() { return 1; }
    bool IsActiveBody() { return m_isOn; }
    void OnFlipChangedBody() { BasePart::OnFlipChangedBody(); }
    // The switch sound, the other state, and the achievement on the first press.
    void OnPressBody();

    static void RegisterClass(rt::Image* image);

private:
    void ShowState();
};

struct RollingSoundPart : BasePart
{
    TorvoEngine::AudioSource* m_rollSource;
    float m_targetVolume;

    // The volume closes this share of its gap per second.
    static constexpr float kVolumeRate = 5.0f;

    void Ctor() { BasePart::Ctor(); }

    // The running copy starts its rolling sound.
    void OnAssembledBody() { StartRollingSound(); }
    // The body's drags, and the loop made under the part, silent, playing.
    void StartRollingSound();
    void Update() { UpdateRollingSound(); }
    // The volume eases toward the speed (at most 1) on the ground, toward 0 in the air.
    void UpdateRollingSoundBody();

    static void RegisterClass(rt::Image* image);
};

struct DecouplerPart : BasePart
{
    bool m_released;
    rt::List<TorvoEngine::Component*>* m_joints;
    rt::Array<TorvoEngine::GameObject*>* m_rotationVisuals;

    static constexpr const char* kVisualNames[4] = {"Rotation0", "Rotation1", "Rotation2", "Rotation3"};

    void Ctor();

    // --- overrides of the part base ---
    int32_t GetFacingDirectionBody() { return m_rotation % 4; }
    // Keeps the value without turning the transform, then shows its visual.
    void SetRotationBody(int32_t rotation);
    void InitializeComponentBody();
    // On the running vehicle: the joints it holds recorded, and the part counted.
    void OnVehicleBuiltBody();
    // The release, once: the count taken back and every joint it holds cut.
    void OnPressBody();

    void ShowRotationVisual();

    static void RegisterClass(rt::Image* image);
};

void RegisterSwitchClasses(rt::Image* image);
