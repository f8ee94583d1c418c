// The level feature, the core power-up and the face renderer switch (the glue effect has its own file).
#pragma once

#include "game/services/TypeNineBehaviour.h"

#include "game/vehicle/parts/BasePart.h"
#include "game/vehicle/parts/GlueEffect.h"

// The level's feature on a part that names it (BasePart::kLevelFeatureKeyword): added and set up
// when the level starts the running vehicle; what it does in the level comes with the level's
// procedural objects.
struct LevelFeature : TorvoEngine::MonoBehaviour
{
    bool m_initialized;

    void Initialize() { m_initialized = true; }
    bool get_Initialized() { return m_initialized; }
};

// The level mode's required part kind: a part whose type and group key the selection highlight of
// BasePart::OnPartSelected compares; none until the modes that name a required part set it.
struct RequiredPartKind
{
    static inline BasePart* s_part = nullptr;
};

// The core power-up's behaviour on a driver part (its effect comes with the power-up screens).
struct CorePowerUp : TorvoEngine::MonoBehaviour
{
    static void RegisterClass(rt::Image* image);
};

// Shows or hides every renderer under the object it refers to (the driver's face while the core
// attachment covers it); nothing when it refers to none.
struct FaceRendererSwitch : TorvoEngine::MonoBehaviour
{
    TorvoEngine::GameObject* m_target;

    void SetRenderersVisible(bool visible);

    static void RegisterClass(rt::Image* image);
};

void RegisterPartStubClasses(rt::Image* image);
