// A custom part hidden in a level: the player taps it a set number of times (3 by default) to collect it.
// Collecting stores the object's own flag in the local progress, grants its custom part (nothing when it
// is owned already), bursts its particles and turns its renderers off (its collider stays). A collected
// pickup is removed whenever its level loads again.
#pragma once

#include "game/core/GameBehaviour.h"

struct BasePart;

struct HiddenPartPickup : GameBehaviour
{
    rt::String* m_progressKey;
    int32_t m_tapsNeeded;
    BasePart* m_customPart;
    TorvoEngine::Component* m_tapAnimation;     // an Animation, optional
    TorvoEngine::Component* m_collectParticles; // a ParticleSystem, optional
    TorvoEngine::Camera* m_camera;

    static constexpr const char* kDefaultKey = "HiddenPartFound";
    static constexpr const char* kLogSuffix = " found";
    static constexpr const char* kUnlockSource = "hidden_part";
    // The taps' ray meets only objects of this layer.
    static constexpr const char* kTapLayer = "HiddenParts";
    static constexpr int32_t kCollectParticles = 5;

    void Ctor();
    void Start();
    void Update();
    void Collect();

    static void RegisterClass(rt::Image* image);
};
