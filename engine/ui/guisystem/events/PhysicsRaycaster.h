// guisystem.PhysicsRaycaster: lets pointer events reach 3D objects with colliders: the pointer's ray from
// a camera into the 3D physics scene, every hit reported nearest first.
// guisystem.Physics2DRaycaster: the same against 2D colliders, in the physics engine's order, with the
// sorting of the hit object's sprite renderer.
#pragma once

#include "engine/ui/guisystem/events/Raycaster.h"

namespace guisystem
{
struct PhysicsRaycaster : Raycaster
{
    TorvoEngine::Camera* cachedCamera;
    int32_t eventMask;

    static constexpr const char* kComponentMenu = "Event/Physics Raycaster";
    // The camera depth reported when there is no camera.
    static constexpr int32_t kNoCameraDepth = 0xFFFFFF;

    void Ctor()
    {
        eventMask = -1;
        Raycaster::Ctor();
    }

    TorvoEngine::Camera* HitCameraOverride();
    int32_t get_cameraDepth();
    int32_t get_effectiveMask();
    int32_t get_eventMask() { return eventMask; }
    void set_eventMask(int32_t value) { eventMask = value; }
    void RaycastOverride(PointerEventRecord* record, rt::List<RaycastResult>* hits);

protected:
    // The camera's ray through the pointer and the length of its view; false without a camera.
    bool PointerRay(PointerEventRecord* record, TorvoEngine::Camera** camera, TorvoEngine::Ray* ray, float* length);
};

struct Physics2DRaycaster : PhysicsRaycaster
{
    static constexpr const char* kComponentMenu = "Event/Physics 2D Raycaster";

    void Ctor() { PhysicsRaycaster::Ctor(); }
    void RaycastOverride(PointerEventRecord* record, rt::List<RaycastResult>* hits);
};

void RegisterPhysicsRaycasterClasses(rt::Image* image);
} // namespace guisystem
