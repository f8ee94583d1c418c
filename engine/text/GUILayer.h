#pragma once
// GUILayer (class 92): put next to a camera, it draws the enabled screen-space GUI elements after the
// camera has rendered, in the order of their transforms' z, and hit-tests a screen position against
// them. The element registry it reads is filled by the elements as they enter and leave the managers;
// the changes wait for the next render.
#include <cstdint>
#include <vector>

#include "engine/core/math/Vector3.h"
#include "engine/objects/Behaviour.h"
#include "engine/text/GUIText.h"

class Camera;

class GUILayer : public Behaviour
{
    TORVO_DECLARE_CLASS(GUILayer, Behaviour, 92)

public:
    GUILayer(MemoryLabel label, CreationRegistration mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}

    // Draws the registered elements whose layer the camera's culling mask holds, over its pixel rectangle.
    void Render(Camera& camera);
    // The element under a screen position: the highest z wins, equal z the lower instance ID; elements on
    // layer 2 are never hit; null outside the camera's viewport.
    TextRenderingPrivate::GUIElement* HitTest(const Vector3f& screenPosition);

    // The registry's class steps: made before the first scene, gone at shut-down.
    static void InitializeClass();
    static void CleanupClass();
};

// The registry of GUI elements: changes queued by the elements, applied by the next GUILayer::Render.
namespace gui_elements
{
void QueueChange(bool add, int32_t instanceID);
// Applies the queued changes; the registered instance IDs in ascending order.
std::vector<int32_t> ApplyChanges();
} // namespace gui_elements
