// The core part (part type 10): the part a vehicle is looked up by when the level stores its run, and
// the one a part-disabling zone switches off for a while. It finds its visual children, draws two
// random timers at initialisation, keeps an enabled flag and switches its body's collision detection
// between continuous (free) and discrete (held inside another part).
#pragma once

#include "game/vehicle/parts/BasePart.h"

struct CorePart : BasePart
{
    float m_factor;
    float m_ratio;
    bool m_enabled;
    bool m_collisionSet;
    float m_statA;
    float m_statB;
    TorvoEngine::Transform* m_visualRoot;
    TorvoEngine::Component* m_visualComponent;
    TorvoEngine::Component* m_childComponent;
    TorvoEngine::Transform* m_visualTip;
    float m_nextTime;
    float m_phase;
    int32_t m_counter;
    bool m_flag;
    rt::Array<TorvoEngine::Component*>* m_cachedComponents;

    // The fixed children: the visual root, its body child (whose renderer is the visual component)
    // and the body's tip.
    static constexpr const char* kVisualRootName = "Visual";
    static constexpr const char* kVisualBodyName = "Body";
    static constexpr const char* kVisualTipName = "Tip";
    // The two timers: the next time is now plus [2, 4] seconds, the phase is drawn from [0, 10].
    static constexpr float kNextTimeMin = 2.0f;
    static constexpr float kNextTimeMax = 4.0f;
    static constexpr float kPhaseMax = 10.0f;
    static constexpr int32_t kCachedKinds = 6;

    void Ctor();

    // The base's initialisation, then the children (a missing one is a null-reference error), the
    // timers and the six cached components of the part's own object.
    void InitializeComponentBody();
    bool IsEnabled() { return m_enabled; }
    void SetEnabled(bool value) { m_enabled = value; }
    float GetStatA() { return m_statA; }
    float GetStatB() { return m_statB; }
    // Held inside another part (the part that owns its cell).
    bool IsEnclosed() { return IsLive(m_linkedBy); }
    bool IsCapable() { return true; }
    // The running copy has its body: continuous detection, unconditionally.
    void OnAssembledBody();
    // The level starts the run: continuous when free, discrete when enclosed; then the base's feature.
    void OnLevelStartedBody();
    // The body's detection mode: 0 discrete, 1 continuous; nothing without a body.
    void SetDetectionMode(int32_t mode);

    static void RegisterClass(rt::Image* image);
};
