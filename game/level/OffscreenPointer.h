// A short line at the edge of the view that points towards an object that has left the screen (the
// running vehicle), fading in while the object is out of sight and out again when it comes back. It draws
// with a line renderer of two points, white at an animated opacity.
#pragma once

#include "engine/scripting/api/math/Vector3.h"
#include "game/core/GameBehaviour.h"

namespace TorvoEngine
{
struct LineRenderer;
struct Material;
} // namespace TorvoEngine

struct OffscreenPointer : GameBehaviour
{
    TorvoEngine::Material* m_material;
    TorvoEngine::LineRenderer* m_line;
    TorvoEngine::Transform* m_target;
    float m_alpha;
    TorvoEngine::Component* m_anchor;

    // The followed object's tag, and the anchor's: the pointer starts from the camera of the object
    // tagged as the main camera.
    static constexpr const char* kFollowedTag = "Contraption";
    static constexpr const char* kAnchorTag = "MainCamera";
    // Opacity per second, and the distance from the view under which the pointer fades out.
    static constexpr float kFadeRate = 5.0f;
    static constexpr float kNearDistance = 1.0f;

    void Ctor() { GameBehaviour::Ctor(); }
    void Start();
    void Update();
    // The point where the segment from `from` to `to` leaves the main camera's view (`to` when it stays
    // inside; the nearest point of the view to `to` when the segment misses it).
    static TorvoEngine::Vector3 ClipToView(TorvoEngine::Vector3 from, TorvoEngine::Vector3 to);

    static void RegisterClass(rt::Image* image);
};
