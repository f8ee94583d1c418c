// A level prop that switches on and off. While on it covers an area (a circle, or a cone opening along
// the prop's up direction) with trigger colliders on its collider child, whose trigger handler acts on
// what is inside; switching grows or shrinks its visual along a curve. The prop has no mesh of its own:
// the prop mesh batcher gives it its bones (the main visual, and a cone's second disc) and then calls
// Initialise. A visual is hidden by moving its bone 100 units along z.
#pragma once

#include "game/core/GameBehaviour.h"
#include "platform/runtime/Coroutine.h"

namespace TorvoEngine
{
struct AnimationCurve;
struct SphereCollider;
struct Transform;
} // namespace TorvoEngine
struct GameAction;
struct PropTriggerHandler;

struct PropController : GameBehaviour
{
    int32_t m_shape;
    float m_size;
    float m_margin;
    float m_coneAngle;
    float m_coneExtent;
    int32_t m_segments;
    float m_activeRadius;
    TorvoEngine::Vector3 m_colliderCenter;
    TorvoEngine::Transform* m_mainBone;
    TorvoEngine::Transform* m_secondBone;
    float m_secondSize;
    TorvoEngine::AnimationCurve* m_growCurve;
    TorvoEngine::AnimationCurve* m_shrinkCurve;
    GameAction* m_onDeactivated;
    GameAction* m_onActivated;
    bool m_active;
    float m_inactiveRadius;
    bool m_reportContacts;
    bool m_useColliders;
    bool m_keepCollidersEnabled;
    bool m_animate;
    TorvoEngine::SphereCollider* m_colliderA;
    TorvoEngine::SphereCollider* m_colliderB;
    TorvoEngine::SphereCollider* m_colliderC;
    PropTriggerHandler* m_triggerHandler;
    // Switches since construction that turned the prop on.
    int32_t m_activations;
    // What a message relay next to the prop reads: contacts are relayed only while m_relayMuted is
    // clear and m_relayContacts is set (and the prop is on); m_autoOn switches the prop on at the
    // relay's start.
    bool m_relayMuted;
    bool m_relayContacts;
    bool m_autoOn;

    static constexpr int32_t kCircle = 0;
    static constexpr int32_t kCone = 1;
    // The layer of the props' trigger colliders, the name suffix of a made collider child and the
    // distance along z that hides a visual.
    static constexpr const char* kTriggerLayer = "PropTrigger";
    static constexpr const char* kColliderSuffix = "_Colliders";
    static constexpr float kHiddenZ = 100.0f;
    // The default curves run linearly over this many seconds.
    static constexpr float kSwitchTime = 0.3f;

    void Ctor();
    // Stores the state; switching on puts the collider child on the trigger layer; then the grow or
    // shrink animation starts (again when the state is unchanged).
    void SetActiveState(bool on);
    bool get_IsActive() { return m_active; }
    bool get_Active() { return m_active; }
    // Called by the batcher once the bones exist: places the bones for the state, then (with colliders
    // wanted) finds or makes the collider child with its sphere colliders and trigger handler.
    void Initialise();
    void ApplyLayer();
    void Refresh();
    // The colliders' radii for a state, and a cone's enabled flags (unless kept enabled).
    void ApplyColliderState(bool on);
    // The collider radius of A, B and C that ApplyColliderState gives for a state.
    float ColliderRadius(int32_t which, bool on);
    rt::Iterator AnimateState();
    // How long switching on animates: the time of the grow curve's last key.
    float GetGrowTime();
    // The grow and shrink curves; a prop whose scene sets none has the defaults, linear from 0 to 1 and
    // from 1 to 0 over kSwitchTime, made on first use.
    TorvoEngine::AnimationCurve* get_GrowCurve();
    TorvoEngine::AnimationCurve* get_ShrinkCurve();

    static void RegisterClass(rt::Image* image);

private:
    void SetupConeCollider(TorvoEngine::SphereCollider* collider, TorvoEngine::Vector3 center);
};
