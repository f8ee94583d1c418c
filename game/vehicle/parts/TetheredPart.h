// A part that hangs on a string from the part directly above it in the building grid (part type 9 once
// running). One placed part stands for up to three hanging bodies: when the run starts it makes one
// copy of itself with one body fewer, which makes the next, so a count of three hangs three bodies.
// Each hangs on a spring joint at its own offset and draws a two-point line to its holder. Releasing
// the tether (the player's press on the part) kicks the holder up and the hanging body down. A part
// with nothing above it to hang from stays loose on the loose-parts layer and gets no joint.
#pragma once

#include "engine/scripting/api/math/Vector3.h"
#include "game/vehicle/parts/BasePart.h"

namespace TorvoEngine
{
struct SpringJoint;
struct LineRenderer;
struct Material;
} // namespace TorvoEngine

struct TetheredPart : BasePart
{
    bool m_flagA;
    TorvoEngine::Vector3 m_direction;
    int32_t m_count;
    bool m_detached;
    TorvoEngine::Material* m_lineMaterial;
    TorvoEngine::GameObject* m_runVisual;
    TorvoEngine::GameObject* m_buildVisual;
    BasePart* m_holder;
    TorvoEngine::Vector3 m_anchor;

    static constexpr int32_t kRunningType = 9;
    // A part of this type holds a tethered part whatever its own support answers (the driver).
    static constexpr int32_t kHolderType = 10;
    static constexpr float kRadius = 0.13f;
    static constexpr TorvoEngine::Vector3 kColliderCentre{0.0f, -0.1f, 0.0f};
    static constexpr float kDrag = 1.0f;
    static constexpr float kAngularDrag = 10.0f;
    // Position z frozen, rotations x and y frozen (8 + 16 + 32).
    static constexpr int32_t kConstraints = 56;
    static constexpr TorvoEngine::Vector3 kJointAnchor{0.0f, 0.5f, 0.0f};
    static constexpr float kSpring = 100.0f;
    static constexpr float kDamper = 10.0f;
    static constexpr float kLineWidth = 0.05f;
    // The line starts this far along the part's own up direction.
    static constexpr float kLineStart = 0.4f;
    static constexpr float kHolderImpulse = 5.0f;
    static constexpr float kBodyImpulse = -4.0f;
    static constexpr const char* kLooseLayer = "LooseParts";

    // Where the body of a count hangs (added to its grid position) and how far its string reaches.
    struct Hang
    {
        TorvoEngine::Vector3 offset;
        float maxDistance;
    };
    static Hang HangOf(int32_t count);

    void Ctor();

    // --- overrides of the part base ---
    // The base set-up, then the build visual shown and the run visual hidden.
    void InitializeComponentBody();
    void OnAssembledBody() { Attach(); }
    // The player's press on the running part lets go of the tether.
    void OnPressBody() { Release(); }
    int32_t GetNeighbourSupportBody() { return 0; }

    // --- own operations ---
    void Attach();
    bool IsAttached() { return !m_detached; }
    // Lets go once: the working-part count goes down, the part moves to the loose layer, the holder
    // gets an upward kick and this body a downward one, and the joint and line go.
    void Release();
    // Every frame while running: the base's frame work, then the line from the part's top to the
    // hanging point on the holder.
    void UpdateLine();

    static void RegisterClass(rt::Image* image);

private:
    BasePart* FindHolder();
    void MoveToLooseLayer();
};
