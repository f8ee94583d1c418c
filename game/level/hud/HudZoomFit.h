// A level's HUD hangs under the level's main camera, which zooms: to the build view that fits the level's
// grid (a race's wide grid takes a wider view than a small level's), with the run's follow zoom and with
// the player's pinch. Under a camera that zooms out, the HUD would shrink towards the screen's middle, the
// parts bar with it. HudZoomFit keeps its object's look on the screen as laid out at the reference size:
// each late update, after the camera has moved for the frame, the object's local scale is the camera's
// orthographic size over the reference, times the shrink a window narrower than 16:9 takes (HudViewFit's,
// which the other levels' HUDs carry and which would fight this scale on the same object).
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

namespace TorvoEngine
{
struct Camera;
}

struct HudZoomFit : TorvoEngine::MonoBehaviour
{
    // The camera size the HUD was laid out at: the build view of a level with a small grid.
    float m_referenceSize;
    TorvoEngine::Camera* m_camera;

    static constexpr float kReferenceSize = 7.0f;

    void Ctor();
    // The nearest camera above the object (its own included); none leaves the object alone.
    void Start();
    void LateUpdate();

    static void RegisterClass(rt::Image* image);
};
