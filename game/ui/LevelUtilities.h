// Small components of level and screen prefabs: `OutlineCollider` gives a terrain piece its physics
// collider by extruding the terrain's closed outline into a band of quads; `PointGizmos` draws two point
// lists in the editor; `TwoRendererReveal` keeps two child renderers hidden until told to show them with
// their assigned materials; `LevelItemMarker` reports a marked level item at its start;
// `PropMessageRelay` passes a prop's contacts on as a message.
#pragma once

#include <vector>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/math/Vector3.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct Collider;
struct Material;
struct Renderer;
struct Transform;
} // namespace TorvoEngine
struct PropController;

struct OutlineCollider : TorvoEngine::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
    // Builds the collider from the terrain component on the same object; nothing without one.
    void Start();
    // The band of the closed outline (2n vertices, 6n indices) becomes the shared mesh of the mesh
    // collider on the object's collider child (made when missing); the child's pose is reset and it moves
    // to the terrain collider layer. Nothing without an object or with fewer than two points.
    static void BuildCollider(TorvoEngine::GameObject* object, rt::List<TorvoEngine::Vector2>* outline);
    static void BuildColliderFrom(TorvoEngine::GameObject* object,
                                  const std::vector<TorvoEngine::Vector2>& outline);

    static void RegisterClass(rt::Image* image);
};

struct PointGizmos : TorvoEngine::MonoBehaviour
{
    static constexpr float kPointRadius = 0.01f;
    static constexpr float kMarkedRadius = 0.1f;

    rt::List<TorvoEngine::Vector3>* m_points;
    rt::List<TorvoEngine::Vector3>* m_markedPoints;

    void Ctor();
    void Start() {}
    void Update() {}
    // A small wire sphere at every point in the current colour, then a larger red one at every marked point.
    void OnDrawGizmos();

    static void RegisterClass(rt::Image* image);
};

struct TwoRendererReveal : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kFirstChild = "RevealFirst";
    static constexpr const char* kSecondChild = "RevealSecond";

    TorvoEngine::Material* m_firstMaterial;
    TorvoEngine::Material* m_secondMaterial;
    TorvoEngine::Renderer* m_firstRenderer;
    TorvoEngine::Renderer* m_secondRenderer;

    void Ctor() { MonoBehaviour::Ctor(); }
    // Finds the two named direct children's renderers and hides each one found.
    void Awake();
    // Shows each renderer that has both a renderer and a material, with that material.
    void Reveal();

    static void RegisterClass(rt::Image* image);
};

// The editor's marker of an object: a fixed icon at its world position, not scaled with the view.
struct GizmoIcon : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kIconName = "LevelMarker.png";

    void Ctor() { MonoBehaviour::Ctor(); }
    void OnDrawGizmos();

    static void RegisterClass(rt::Image* image);
};

// Stands where the current level goes: at start the session's current level object is cloned into the
// scene and the placeholder's own object is destroyed (also when there is no level to clone).
struct LevelPlaceholder : TorvoEngine::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
    void Start();

    static void RegisterClass(rt::Image* image);
};

// A button action that makes the session's pending mode current (nothing without a session or a pending
// mode).
struct PendingModeTrigger : TorvoEngine::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
    void Start() {}
    void Update() {}
    void Apply();

    static void RegisterClass(rt::Image* image);
};

// A level item that reports at its start when the level data marks it for the session's level set:
// item n (from 1; 0 is none) sends the collected-item notice, an IntFlagPair of 31 and true.
struct LevelItemMarker : TorvoEngine::MonoBehaviour
{
    int32_t m_itemIndex;

    static constexpr int32_t kCollectedNotice = 31;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Start() { ReportCollected(); }
    void ReportCollected();

    static void RegisterClass(rt::Image* image);
};

// Beside a prop, on an object with a trigger collider: while the prop is on (and its relay settings
// allow), an object entering the trigger gets the relay message; one staying in it gets it every physics
// step while it lies within the prop's reach (inside half the cone angle of the prop's up axis, or within
// the prop's size plus margin, in the x-y plane). At its start it switches on a prop set to come on by
// itself.
struct PropMessageRelay : TorvoEngine::MonoBehaviour
{
    PropController* m_prop;
    TorvoEngine::Transform* m_transform;

    static constexpr const char* kRelayMessage = "OnPropRelay";

    void Ctor() { MonoBehaviour::Ctor(); }
    PropController* get_Prop() { return m_prop; }
    void set_Prop(PropController* prop) { m_prop = prop; }
    void Awake();
    void Start();
    void OnTriggerEnter(TorvoEngine::Collider* other) { OnContact(other); }
    void OnTriggerStay(TorvoEngine::Collider* other) { OnContactInReach(other); }
    void OnContact(TorvoEngine::Collider* other);
    void OnContactInReach(TorvoEngine::Collider* other);

    static void RegisterClass(rt::Image* image);

private:
    bool Relays();
    void Send(TorvoEngine::Collider* other);
};

void RegisterLevelUtilityClasses(rt::Image* image);
