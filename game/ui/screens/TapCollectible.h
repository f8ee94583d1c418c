// A level item the player collects by tapping it: it hangs from a pivot through a hanging motion it adds
// to itself, and a tap whose ray meets it first on the collectibles' layer plays the collect sound and
// effect and removes it.
#pragma once

#include "game/core/GameBehaviour.h"

struct HangingMotion;

struct TapCollectible : GameBehaviour
{
    float m_motionValue;
    TorvoEngine::Transform* m_pivot;
    HangingMotion* m_motion;

    static constexpr const char* kPivotName = "HangPivot";
    static constexpr const char* kLayerName = "TapCollectible";

    void Ctor()
    {
        GameBehaviour::Ctor();
        m_motionValue = 0.0f;
        m_pivot = nullptr;
        m_motion = nullptr;
    }
    // Adds and sets up the hanging motion (making a pivot 2.5 below when none is set).
    void Awake();
    // The last touch that began this frame is cast from the camera; a hit on this item collects it.
    void Update();
    void Collect();

    static void RegisterClass(rt::Image* image);
};
