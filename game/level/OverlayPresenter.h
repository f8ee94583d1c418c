// Shows a full-screen overlay in front of a tagged object (the main camera unless the scene names
// another tag): the overlay is moved `m_distance` along the tagged object's forward, activated, and
// started (its animation played from the beginning when it has one). The scene's presenter is found
// through `s_instance`; without a presenter, an overlay or a tagged object nothing is shown.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct OverlayPresenter : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kDefaultTag = "MainCamera";
    static constexpr float kDefaultDistance = 1.0f;

    static inline OverlayPresenter* s_instance = nullptr;

    TorvoEngine::GameObject* m_overlay; // the overlay object of the scene (inactive until shown)
    rt::String* m_targetTag;            // the tag of the object it shows in front of
    float m_distance;                   // how far in front

    void Ctor();
    void Awake();
    void OnDestroy();
    // Shows the scene presenter's overlay; false when nothing could be shown.
    static bool Show();
    // Shows this presenter's overlay.
    bool ShowOverlay();

    static void RegisterClass(rt::Image* image);
};
