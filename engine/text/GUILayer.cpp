/*
 * Keeps a shared registry of GUI element instance IDs and uses it to draw the elements over a
 * camera's image and to find the one under a screen position. Elements queue their additions and
 * removals, and Render applies that queue before it draws. HitTest reads the applied set only, so
 * a change queued since the last Render does not affect it yet. InitializeClass must run first:
 * without the registry, queued changes are dropped and both paths find no elements.
 */
#include "engine/text/GUILayer.h"

#include <algorithm>
#include <memory>
#include <set>

#include "engine/camera/Camera.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/textures/screen/ScreenManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"

TORVO_IMPLEMENT_CLASS(GUILayer, "GUILayer")

using TextRenderingPrivate::GUIElement;
using TextRenderingPrivate::TextRect;

namespace
{
struct Registry
{
    // Holds IDs rather than pointers, so each use looks the element up again through Resolve and
    // skips an ID that gives null.
    std::set<int32_t> elements;
    std::vector<std::pair<bool, int32_t>> pending; // (add, instance ID) in order
};
std::unique_ptr<Registry> s_Registry;

float LocalZ(const GUIElement& element)
{
    GameObject* gameObject = element.GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

// The mask with 31 keeps the shift below the width of the word: layer 5 gives 32, and layer 33
// would give 2. Without a game object the result is 0, which matches no culling mask, so the
// element is neither drawn nor hit.
uint32_t LayerBit(const GUIElement& element)
{
    GameObject* gameObject = element.GetGameObjectPtr();
    return gameObject != nullptr ? 1u << (gameObject->GetLayer() & 31u) : 0u;
}

GUIElement* Resolve(int32_t instanceID)
{
    return dynamic_instanceID_cast<GUIElement>(Object::IDToPointer(instanceID));
}

TextRect ToTextRect(const Rectf& rect)
{
    return TextRect{rect.x, rect.y, rect.width, rect.height};
}

// The enabled GUI layer of a camera's game object draws after the camera's image.
void RenderCameraGUILayer(Camera& camera)
{
    GameObject* gameObject = camera.GetGameObjectPtr();
    GUILayer* layer = gameObject != nullptr ? gameObject->QueryComponent<GUILayer>() : nullptr;
    if (layer != nullptr && layer->GetEnabled())
        layer->Render(camera);
}
} // namespace

namespace gui_elements
{
void QueueChange(bool add, int32_t instanceID)
{
    if (s_Registry != nullptr)
        s_Registry->pending.emplace_back(add, instanceID);
}

std::vector<int32_t> ApplyChanges()
{
    if (s_Registry == nullptr)
        return {};
    // Queue order decides the outcome for an ID: add then remove leaves it out, remove then add
    // leaves it in. Adding a present ID or removing an absent one changes nothing.
    for (const auto& [add, id] : s_Registry->pending)
    {
        if (add)
            s_Registry->elements.insert(id);
        else
            s_Registry->elements.erase(id);
    }
    s_Registry->pending.clear();
    return std::vector<int32_t>(s_Registry->elements.begin(), s_Registry->elements.end());
}
} // namespace gui_elements

namespace TextRenderingPrivate
{
void GUIElement::AddToManager()
{
    gui_elements::QueueChange(true, GetInstanceID());
}

void GUIElement::RemoveFromManager()
{
    gui_elements::QueueChange(false, GetInstanceID());
}
} // namespace TextRenderingPrivate

void GUILayer::InitializeClass()
{
    s_Registry = std::make_unique<Registry>();
    GetCameraScriptCallbacks().renderGUILayer = &RenderCameraGUILayer;
}

void GUILayer::CleanupClass()
{
    GetCameraScriptCallbacks().renderGUILayer = nullptr;
    s_Registry.reset();
}

void GUILayer::Render(Camera& camera)
{
    const std::vector<int32_t> ids = gui_elements::ApplyChanges();
    if (ids.empty())
        return;
    std::vector<GUIElement*> elements;
    for (int32_t id : ids)
        if (GUIElement* element = Resolve(id))
            elements.push_back(element);
    // The IDs arrive in ascending order and the sort is stable, so elements of equal z draw in ID
    // order in every frame.
    std::stable_sort(elements.begin(), elements.end(),
                     [](const GUIElement* a, const GUIElement* b) { return LocalZ(*a) < LocalZ(*b); });
    const uint32_t mask = camera.GetCullingMask();
    const TextRect rect = ToTextRect(camera.GetPixelRect());
    GfxDevice* device = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    // The device's sRGB write state is saved here and put back after the loop; a return added in
    // between would leave it off for later drawing.
    const bool sRGB = device != nullptr && device->GetSRGBWrite();
    if (device != nullptr)
        device->SetSRGBWrite(false);
    for (GUIElement* element : elements)
        if ((mask & LayerBit(*element)) != 0)
            element->RenderGUIElement(rect);
    if (device != nullptr)
        device->SetSRGBWrite(sRGB);
}

GUIElement* GUILayer::HitTest(const Vector3f& screenPosition)
{
    GameObject* gameObject = GetGameObjectPtr();
    Camera* camera = gameObject != nullptr ? gameObject->QueryComponent<Camera>() : nullptr;
    if (camera == nullptr)
        return nullptr;
    const Vector3f v =
        camera->ScreenToViewportPoint(Vector3f(screenPosition.x, screenPosition.y, camera->GetNear()));
    // Written as a negated conjunction so that a NaN coordinate is rejected too. The upper edges
    // are exclusive: 0.0 is inside, 1.0 is outside.
    if (!(v.x >= 0.0f && v.x < 1.0f && v.y >= 0.0f && v.y < 1.0f))
        return nullptr;
    const TextRect rect = ToTextRect(camera->GetPixelRect());
    ScreenManager* screen = GetScreenManagerPtr();
    const float px = v.x * (screen != nullptr ? (float)screen->GetWidth() : rect.width);
    const float py = v.y * (screen != nullptr ? (float)screen->GetHeight() : rect.height);
    const uint32_t mask = camera->GetCullingMask() & ~(1u << 2);
    GUIElement* best = nullptr;
    float bestZ = 0.0f;
    // The conditional yields a temporary set, so the loop walks a copy of the registered IDs.
    for (int32_t id : s_Registry != nullptr ? s_Registry->elements : std::set<int32_t>())
    {
        GUIElement* element = Resolve(id);
        if (element == nullptr || (mask & LayerBit(*element)) == 0)
            continue;
        const TextRect r = element->GetCameraScreenRect(rect);
        if (!(r.x <= px && px < r.x + r.width && r.y <= py && py < r.y + r.height))
            continue;
        const float z = LocalZ(*element);
        // IDs ascend and the comparison is strict, so with IDs 10 and 14 both at z 1, 10 stays the
        // best.
        if (best == nullptr || z > bestZ)
        {
            best = element;
            bestZ = z;
        }
    }
    return best;
}
