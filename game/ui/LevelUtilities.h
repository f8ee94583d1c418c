// Small components of level and screen prefabs: `OutlineCollider` gives a terrain piece its physics
// collider by extruding the terrain's closed outline into a band of quads; `PointGizmos` draws two point
// lists in the editor; `TwoRendererReveal` keeps two child renderers hidden until told to show them with
// their assigned materials.
#pragma once

#include <vector>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/math/Vector3.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct Material;
struct Renderer;
} // namespace TorvoEngine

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

void RegisterLevelUtilityClasses(rt::Image* image);
