// The elastic link (part type 28): it hangs on one partner body through a soft, spring-limited joint of
// its own that travels a little along the link's up axis, draws a band between the two anchor points
// and tears off when they are stretched more than 3 units apart. Without a partner on its free side it
// makes its own loose end body from a prefab.
#pragma once

#include "game/vehicle/parts/BasePart.h"

namespace TorvoEngine
{
struct ConfigurableJoint;
struct Rigidbody;
} // namespace TorvoEngine

struct ElasticLinkPart : BasePart
{
    TorvoEngine::Object* m_endPrefab;
    TorvoEngine::Rigidbody* m_connectedBody;
    TorvoEngine::GameObject* m_band;
    TorvoEngine::Vector3 m_localAnchor;
    TorvoEngine::Vector3 m_connectedAnchor;
    bool m_detached;
    TorvoEngine::ConfigurableJoint* m_joint;

    // The soft joint: its spring, damper and travel, and the break force of a joint to a partner.
    static constexpr float kSpring = 250.0f;
    static constexpr float kDamper = 20.0f;
    static constexpr float kTravel = 0.1f;
    static constexpr float kBounciness = 1.0f;
    static constexpr float kBreakForce = 250.0f;
    // The anchors lie half a unit from the link's centre, and further apart than this they tear.
    static constexpr float kAnchorOffset = 0.5f;
    static constexpr float kTearDistance = 3.0f;
    // The child drawn between the anchors.
    static constexpr const char* kBandName = "Band";

    void Ctor();

    // --- overrides of the part base ---
    // The base set-up, then the band found and the link whole.
    void InitializeComponentBody();
    // The base body, with continuous collision detection.
    void CreateRigidbodyBody();
    TorvoEngine::Component* CreateCustomJointBody(BasePart* other);

    // --- own operations ---
    // Joins the link to the partner's body and answers the joint (break force 250).
    TorvoEngine::Component* ConnectTo(BasePart* partner);
    // Makes a loose end body from the prefab and hangs the link on it; a link that had an end already
    // gets the new one half a unit from the old one toward the link.
    TorvoEngine::GameObject* SpawnEndBody();
    // Breaks the part off, and a frame later hangs a fresh end body on it when no partner joint was
    // made.
    rt::IEnumerator* DetachAndRespawn(float delay);
    // Each frame: the base's rolling sound, the tear-off test, then the band.
    void Update();
    void UpdateBand();
    void CheckStretch();
    // The link's anchor and the other end's anchor in world space.
    TorvoEngine::Vector3 OwnAnchor();
    TorvoEngine::Vector3 OtherAnchor();

    static void RegisterClass(rt::Image* image);

private:
    TorvoEngine::ConfigurableJoint* AddSoftJoint(TorvoEngine::Rigidbody* body);
    // The link's lower end in the frame of the transform.
    TorvoEngine::Vector3 LowerEndIn(TorvoEngine::Transform* frame);
};

// The coroutine of ElasticLinkPart::DetachAndRespawn: state 0 not started, 1 waiting a frame, -1 done.
struct ElasticLinkRespawnRoutine : rt::Object
{
    ElasticLinkPart* m_link;
    float m_delay;
    int32_t m_state;
    rt::Object* m_current;

    bool MoveNext();
    rt::Object* get_Current() { return m_current; }
    void Reset();
    void Dispose() { m_state = -1; }
};

void RegisterElasticLinkClasses(rt::Image* image);
