/*
 * Decides whether a touch at a control's centre would reach it, and scripts the touch or activates
 * the button only if so. TapPointOf turns the control into a window point; TapBlocker turns that
 * point back into an engine pixel and puts it through four checks, each answering with an empty
 * string or a reason. CheckTap prints the first reason, sets the shared exit code and quits the
 * player. Tap and CheckedPress both go through CheckTap before they act.
 */
#include "tools/player/TapCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/flow/PressButton.h"
#include "game/services/Ads.h"
#include "game/services/InputLockRegistry.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/WidgetHitTest.h"
#include "game/ui/UIElement.h"
#include "tools/player/PilotPoints.h"

namespace TE = TorvoEngine;

namespace pilot
{
namespace
{
// Set to 1 by a failed CheckTap and not reset here, so one blocked tap marks the whole run.
int32_t s_exitCode = 0;

std::string NameOf(TE::GameObject* go)
{
    return TE::Object::op_Implicit(go) ? "'" + rt::StringToUtf8(go->get_name()) + "'" : std::string("(none)");
}

// The root counts as part of its own subtree; a null start gives false.
bool InSubtree(TE::Transform* t, TE::Transform* root)
{
    for (; TE::Object::op_Implicit(t); t = t->get_parent())
        if (t == root)
            return true;
    return false;
}

// The engine's screen pixel (y up) under a window point.
TE::Vector3 PixelOf(const ak::Point& point)
{
    // Undoes the scaling and the y flip of TapPointOf. With a scale of 0.5 and a screen 750 pixels
    // high, the point (100, 75) becomes the pixel (200, 600).
    const double scale = PointsPerPixel();
    return TE::Vector3{static_cast<float>(point.x / scale),
                       static_cast<float>(TE::Screen::get_height() - point.y / scale), 0.0f};
}

// A renderer a player would see: enabled, in an active object, not fully transparent.
bool Visible(TE::Renderer* renderer)
{
    if (!TE::Object::op_Implicit(renderer) || !renderer->get_enabled() ||
        !renderer->get_gameObject()->get_activeInHierarchy())
        return false;
    TE::Material* material = renderer->get_sharedMaterial();
    // A material without the main colour property has no alpha to ask for, so its renderer counts
    // as visible.
    if (TE::Object::op_Implicit(material) && material->HasProperty(rt::StringNew(TE::kMainColorName)))
        return material->get_color().a > 0.02f;
    return true;
}

bool SeesLayer(TE::Camera* camera, int32_t layer)
{
    // One mask bit per layer: layer 5 is tested with 1 << 5, which is 32.
    return (camera->get_cullingMask() & (1 << layer)) != 0;
}

// Whether the renderer's bounds, seen through the camera, cover the pixel; its depth along the camera's
// view when they do. Bounds wholly before the camera's near plane or past its far plane are not drawn by it.
bool Covers(TE::Camera* camera, TE::Renderer* renderer, TE::Vector3 pixel, float* depth)
{
    // The test uses the screen rectangle around the eight projected corners of the bounds, not the
    // sprite's outline, so a rotated sprite covers its whole enclosing rectangle.
    const TE::Bounds bounds = renderer->get_bounds();
    const TE::Vector3 c = bounds.get_center(), e = bounds.get_extents();
    // The minimums start at the largest float and the maximums at its negative, so the first
    // corner replaces them all.
    float minX = std::numeric_limits<float>::max(), minY = minX, maxX = -minX, maxY = -minX, nearest = minX,
          farthest = -minX;
    for (int corner = 0; corner < 8; ++corner)
    {
        // The three bits of the corner number pick the signs: corner 5 (binary 101) is +x, -y, +z.
        const TE::Vector3 p{c.x + ((corner & 1) ? e.x : -e.x), c.y + ((corner & 2) ? e.y : -e.y),
                            c.z + ((corner & 4) ? e.z : -e.z)};
        const TE::Vector3 s = camera->WorldToScreenPoint(p);
        minX = std::min(minX, s.x);
        maxX = std::max(maxX, s.x);
        minY = std::min(minY, s.y);
        maxY = std::max(maxY, s.y);
        nearest = std::min(nearest, s.z);
        farthest = std::max(farthest, s.z);
    }
    if (farthest < camera->get_nearClipPlane() || nearest > camera->get_farClipPlane())
        return false;
    // Bounds with a corner at or behind the camera are rejected whole, because a projection from
    // there gives no usable x and y. A pixel exactly on the rectangle's edge counts as covered.
    if (nearest <= 0.0f || pixel.x < minX || pixel.x > maxX || pixel.y < minY || pixel.y > maxY)
        return false;
    // The camera may fill only part of the screen, and a pixel outside its rectangle shows nothing
    // of it. The depth is then taken at the centre of the bounds, not at the nearest corner.
    const TE::Rect view = camera->get_pixelRect();
    if (pixel.x < view.x || pixel.x > view.x + view.width || pixel.y < view.y || pixel.y > view.y + view.height)
        return false;
    *depth = camera->WorldToScreenPoint(c).z;
    return true;
}

// The cheapest check: reads only the control's own components. An empty answer means no objection,
// as in the three checks after it.
std::string EnabledProblem(TE::GameObject* control)
{
    if (!control->get_activeInHierarchy())
        return "it is not active";
    auto* collider = control->GetComponent<TE::Collider>();
    if (!TE::Object::op_Implicit(collider) || !collider->get_enabled())
        return "it has no enabled collider to take the touch";
    auto* widget = control->GetComponent<UIElement>();
    if (!TE::Object::op_Implicit(widget) || !widget->get_enabled())
        return "it has no enabled widget";
    // A press button is optional; a control with just a collider and a widget passes.
    if (auto* button = control->GetComponent<PressButton>(); TE::Object::op_Implicit(button))
    {
        if (!button->m_buttonEnabled)
            return "its button is disabled";
        if (button->m_busy)
            return "its button is busy";
    }
    return std::string();
}

// Asks which widget the input registry finds at the pixel and accepts only the control itself, so
// a widget on a child object counts as another one.
std::string HitProblem(TE::GameObject* control, TE::Vector3 pixel)
{
    // IsInstantiated is asked first so that get_Instance is called only when a registry already
    // exists.
    InputLockRegistry* input = InputLockRegistry::IsInstantiated() ? InputLockRegistry::get_Instance() : nullptr;
    if (input == nullptr)
        return "no input manager takes touches in this scene";
    TE::GameObject* hitObject = nullptr;
    UIElement* widget = WidgetUnderPoint(input, pixel, &hitObject);
    if (widget != nullptr && widget->get_gameObject() == control)
        return std::string();
    if (widget != nullptr)
        return "the touch reaches widget " + NameOf(widget->get_gameObject()) + " in front of it";
    // No widget: say what swallowed the ray, if anything did.
    TE::Camera* camera = InputLockRegistry::FindGuiCamera();
    // Repeats the ray on the GUI camera's layer only to word the message. If it hits nothing, or
    // the control's own collider, the general reason below is given.
    TE::RaycastHit hit{};
    if (TE::Object::op_Implicit(camera) &&
        TE::Physics::Raycast(camera->ScreenPointToRay(pixel), hit, InputLockRegistry::kRayLength,
                             1 << camera->get_gameObject()->get_layer()) &&
        TE::Object::op_Implicit(hit.get_collider()) && hit.get_collider()->get_gameObject() != control)
        return "the touch stops at " + NameOf(hit.get_collider()->get_gameObject()) + " in front of it";
    return "the touch reaches no widget there (behind a modal layer, or out of the ray's reach)";
}

// Works in two passes over cameras and renderers: the first finds where the control itself is
// drawn at the pixel, the second looks for a renderer outside its subtree that is drawn over that.
std::string DrawnProblem(TE::GameObject* control, TE::Vector3 pixel)
{
    rt::Array<TE::Camera*>* cameras = TE::Object::FindObjectsOfType<TE::Camera>();
    rt::Array<TE::Renderer*>* renderers = TE::Object::FindObjectsOfType<TE::Renderer>();
    if (cameras == nullptr || renderers == nullptr)
        return "nothing is drawn";
    TE::Transform* root = control->get_transform();
    // The control as drawn: the last camera that shows a part of it there, and its nearest part's depth.
    TE::Camera* own = nullptr;
    float ownDepth = 0.0f;
    for (int32_t c = 0; c < cameras->Length(); ++c)
    {
        TE::Camera* camera = (*cameras)[c];
        if (!camera->get_enabled() || !camera->get_gameObject()->get_activeInHierarchy())
            continue;
        for (int32_t r = 0; r < renderers->Length(); ++r)
        {
            TE::Renderer* renderer = (*renderers)[r];
            float depth = 0.0f;
            if (!Visible(renderer) || !InSubtree(renderer->get_transform(), root) ||
                !SeesLayer(camera, renderer->get_gameObject()->get_layer()) || !Covers(camera, renderer, pixel, &depth))
                continue;
            // A camera of higher depth takes over and restarts ownDepth with its own part. If a
            // camera of depth 1 shows parts at 10 and 8, ownDepth is 8; a camera of depth 2
            // showing a part at 12 then makes it 12. Of two cameras with equal depth the first
            // found stays.
            if (own == nullptr || camera->get_depth() > own->get_depth())
            {
                own = camera;
                ownDepth = depth;
            }
            else if (camera == own)
                ownDepth = std::min(ownDepth, depth);
        }
    }
    if (own == nullptr)
        return "nothing of it is drawn there";
    // Sprites lying in the control's own plane must not count as covering it. With ownDepth 5, a
    // sprite at 4.9995 passes and one at 4.99 is reported.
    constexpr float kSameDepth = 1e-3f;
    for (int32_t c = 0; c < cameras->Length(); ++c)
    {
        TE::Camera* camera = (*cameras)[c];
        if (!camera->get_enabled() || !camera->get_gameObject()->get_activeInHierarchy() ||
            camera->get_depth() < own->get_depth())
            continue;
        for (int32_t r = 0; r < renderers->Length(); ++r)
        {
            TE::Renderer* renderer = (*renderers)[r];
            float depth = 0.0f;
            if (!Visible(renderer) || InSubtree(renderer->get_transform(), root) ||
                !SeesLayer(camera, renderer->get_gameObject()->get_layer()) || !Covers(camera, renderer, pixel, &depth))
                continue;
            // Distance decides only within the control's own camera; for a camera of higher depth,
            // being drawn later is enough.
            const bool later = camera != own && camera->get_depth() > own->get_depth();
            if (later || (camera == own && depth < ownDepth - kSameDepth))
                return "covered by sprite " + NameOf(renderer->get_gameObject()) +
                       (later ? " of camera " + NameOf(camera->get_gameObject()) + ", drawn later" : "");
        }
    }
    return std::string();
}

std::string BannerProblem(TE::Vector3 pixel)
{
    // The list of shown banners belongs to LocalAds. With another ads service, or none, the cast
    // gives null and the check has no objection.
    auto* ads = dynamic_cast<game::LocalAds*>(OnlineServicesManager::get_Ads());
    const float w = static_cast<float>(TE::Screen::get_width()), h = static_cast<float>(TE::Screen::get_height());
    if (ads == nullptr || w <= 0.0f || h <= 0.0f)
        return std::string();
    // Banner rectangles are normalised with the origin at the top-left corner.
    const float x = pixel.x / w, y = (h - pixel.y) / h;
    // The rectangle is read as left, top, width, height, and the size test guards the indexing. On
    // a screen 750 high, pixel y 700 becomes 50 / 750, about 0.067, which lies inside a banner
    // with top 0 and height 0.1.
    for (const game::LocalAds::ShownBanner& banner : ads->shownBanners())
        if (banner.creative != nullptr && banner.rect.size() == 4 && x >= banner.rect[0] &&
            x <= banner.rect[0] + banner.rect[2] && y >= banner.rect[1] && y <= banner.rect[1] + banner.rect[3])
            return "covered by the ad banner of placement '" + banner.placement + "'";
    return std::string();
}
} // namespace

bool TapPointOf(TE::GameObject* control, ak::Point* point)
{
    if (!TE::Object::op_Implicit(control))
        return false;
    TE::Vector3 world = control->get_transform()->get_position();
    // The collider's centre is preferred because it can lie away from the transform's position,
    // and the collider is what the touch has to hit.
    if (auto* collider = control->GetComponent<TE::Collider>(); TE::Object::op_Implicit(collider))
        world = collider->get_bounds().get_center();
    TE::Camera* camera = InputLockRegistry::FindGuiCamera();
    // Without a GUI camera the answer, and whether there is one, is left to ViewPointOf.
    if (!TE::Object::op_Implicit(camera))
        return ViewPointOf(world, point);
    const TE::Vector3 screen = camera->WorldToScreenPoint(world);
    const double scale = PointsPerPixel();
    *point = ak::Point{screen.x * scale, (static_cast<double>(TE::Screen::get_height()) - screen.y) * scale};
    return true;
}

std::string TapBlocker(TE::GameObject* control, const ak::Point& point)
{
    if (!TE::Object::op_Implicit(control))
        return "there is no such control";
    const TE::Vector3 pixel = PixelOf(point);
    // The braced list runs all four checks before the loop starts, so each of them must cope with
    // a control that an earlier one rejects. The order only decides which reason is reported.
    for (const std::string& problem :
         {EnabledProblem(control), HitProblem(control, pixel), DrawnProblem(control, pixel), BannerProblem(pixel)})
        if (!problem.empty())
            return problem;
    return std::string();
}

bool CheckTap(const char* pilotName, TE::GameObject* control)
{
    ak::Point point{};
    const bool placed = TapPointOf(control, &point);
    const std::string problem = placed ? TapBlocker(control, point) : "it has no place on the screen";
    if (problem.empty())
        return true;
    std::printf("%s: failed: tap on %s at %s: %s\n", pilotName, NameOf(control).c_str(),
                PointText(point).c_str(), problem.c_str());
    // Pushes the failure line out before the quit is requested.
    std::fflush(stdout);
    s_exitCode = 1;
    TE::Application::Quit();
    return false;
}

// Returns as soon as the touch is scripted, so true means the tap is on its way, not that the
// control has answered.
bool Tap(const char* pilotName, TE::GameObject* control)
{
    if (!CheckTap(pilotName, control))
        return false;
    ak::Point point{};
    // CheckTap keeps its point to itself, so the same point is computed again here.
    TapPointOf(control, &point);
    const uint64_t k = NextPilotRefresh();
    // With k at 120 the script reads "120:touch 1 <point>;124:lift 1".
    AddPilotScript(pilotName, std::to_string(k) + ":touch 1 " + PointText(point) + ";" + std::to_string(k + 4) +
                                  ":lift 1");
    return true;
}

// True says that the check passed; a control without a press button gets no activation.
bool CheckedPress(const char* pilotName, TE::GameObject* control)
{
    if (!CheckTap(pilotName, control))
        return false;
    if (auto* button = control->GetComponent<PressButton>(); TE::Object::op_Implicit(button))
        button->Activate();
    return true;
}

int32_t TapCheckExitCode()
{
    return s_exitCode;
}
} // namespace pilot
