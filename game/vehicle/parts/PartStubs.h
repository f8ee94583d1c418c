// The glue effect that the vehicle already calls, with only the members it uses (its sides on the
// frame parts), and the level feature, the core power-up and the face renderer switch.
#pragma once

#include "game/services/TypeNineBehaviour.h"

#include "game/vehicle/parts/BasePart.h"

// The glue visual of one frame part: which of its sides (left 1, right 2, up 4, down 8) touch a part.
struct GlueVisual : TorvoEngine::MonoBehaviour
{
    int32_t m_sides;

    static void RegisterClass(rt::Image* image);
};

// The glue power-up on the vehicle's root object.
struct GlueEffect : TorvoEngine::MonoBehaviour
{
    int32_t m_kind;

    int32_t get_Kind() { return m_kind; }
    // For every live part of type 5 or 18: adds its glue visual when missing and sets the sides by
    // the occupied neighbouring cells. A kind below 2 does nothing; the kind is remembered.
    void Apply(Contraption* vehicle, int32_t kind);
    // Removes the glue visuals from the live frame parts.
    static void RemoveFrom(Contraption* vehicle);
    // Whether some live frame part of the vehicle carries its glue visual.
    static bool AnyPartGlued(Contraption* vehicle);

    static void RegisterClass(rt::Image* image);
};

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
