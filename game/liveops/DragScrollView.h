// A tall content object scrolled vertically: dragged by a finger, coasting with inertia after the finger
// lifts, scrolled by an input axis and, until a touch, drifting upward by itself; scaled with the
// screen's aspect and held between bounds that depend on the content's height. Its continue button
// leaves the screen to one of two destinations.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "platform/runtime/List.h"

// One frame's drag movement and the engine time it was made.
struct DragSample : rt::Object
{
    float m_time;
    float m_dx;
    float m_dy;
    float m_dz;
};

struct DragScrollView : TorvoEngine::MonoBehaviour
{
    int32_t m_mode;
    TorvoEngine::GameObject* m_reference;
    TorvoEngine::GameObject* m_content;
    TorvoEngine::Vector3 m_position;
    bool m_autoScroll;
    TorvoEngine::Vector3 m_lastPoint;
    rt::List<DragSample*>* m_samples;
    TorvoEngine::Vector3 m_velocity;
    float m_referenceHeight;

    static constexpr const char* kCameraTag = "HUDCamera";
    static constexpr const char* kAxis = "Mouse ScrollWheel";
    // The progress key of a continue is the session's current text followed by this suffix.
    static constexpr const char* kContinueSuffix = "_continued";
    static constexpr int32_t kLocalStore = 1;

    void Ctor();
    void Start();
    void Update();
    void AddSample(float dx, float dy, float dz);
    // Leaves the screen: mode 1 to the home scene; mode 0 to the session's named scene when this text
    // was continued before, else to the first level of episode 0. The key is marked continued after.
    void OnContinuePressed();
    // The content's scale on a screen of that size: its aspect over 4:3; a screen of height 0 counts
    // as square.
    static float AspectScale(int32_t width, int32_t height);
    // The scroll bounds for a content of height `contentHeight` and a view at `y`.
    float MaxY(float scale, float contentHeight) const
    {
        return 1.3f * scale * m_referenceHeight + 0.5f * contentHeight - 10.0f;
    }
    static float LowerY(float contentHeight, float y);
    // One coasting frame of `deltaTime`: the movement of the velocity before it decays.
    float Coast(float deltaTime);

    static void RegisterClass(rt::Image* image);
};
