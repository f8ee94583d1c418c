// A thin black line between a point fixed on its own object and a point fixed on another transform,
// drawn by a line renderer it makes when it wakes (a tethered lift's visible rope, among others).
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector3.h"

namespace TorvoEngine
{
struct LineRenderer;
struct Material;
struct Transform;
} // namespace TorvoEngine

struct AnchorLine : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Material* m_lineMaterial;
    TorvoEngine::Vector3 m_localPointA;
    TorvoEngine::Vector3 m_localPointB;
    TorvoEngine::Transform* m_otherTransform;
    TorvoEngine::LineRenderer* m_lineRenderer;

    static constexpr float kWidth = 0.05f;

    // Adds the line renderer.
    void Awake();
    // The material, two vertices, the width and the black colour.
    void Start();
    void Show();
    void Hide();
    // Destroys the line renderer.
    void Remove();
    // Vertex 0 at this transform's point A, vertex 1 at the other transform's point B.
    void Update();

    static void RegisterClass(rt::Image* image);
};
