#include "engine/ui/guisystem/events/GraphicRaycaster.h"

#include <limits>
#include <vector>

#include "engine/core/utilities/BoundedIntroSort.h"
#include "engine/scripting/api/core/Attributes.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/physics/Physics2D.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/api/ui/RectTransform.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/events/ObjectText.h"
#include "engine/ui/guisystem/core/Graphic.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
constexpr TE::Vector3 kForward{0.0f, 0.0f, 1.0f};
constexpr float kOverlayBlockingDistance = 100.0f;

bool Has(BlockerKinds kinds, BlockerKinds bit)
{
    return (static_cast<int32_t>(kinds) & static_cast<int32_t>(bit)) != 0;
}

bool InPixelRange(float f)
{
    return f > -2147483648.0f && f < 2147483648.0f;
}
} // namespace

void GraphicRaycaster::Ctor()
{
    m_IgnoreReversedGraphics = true;
    m_BlockingObjects = BlockerKinds::None;
    m_BlockingMask = TE::LayerMask{-1};
    m_Hits = rt::NewList<Graphic*>();
    Raycaster::Ctor();
}

void GraphicRaycaster::StaticSetup()
{
    SortedScratch = rt::NewList<Graphic*>();
}

TE::Canvas* GraphicRaycaster::get_CachedCanvas()
{
    if (TE::Object::op_Equality(m_Canvas, nullptr))
        m_Canvas = GetComponent<TE::Canvas>();
    return m_Canvas;
}

bool GraphicRaycaster::OverlayMode()
{
    return get_CachedCanvas()->get_renderMode() == TE::RenderMode::ScreenSpaceOverlay;
}

int32_t GraphicRaycaster::SortOrderPriorityOverride()
{
    return OverlayMode() ? get_CachedCanvas()->get_sortingOrder() : std::numeric_limits<int32_t>::min();
}

int32_t GraphicRaycaster::RenderOrderPriorityOverride()
{
    return OverlayMode() ? get_CachedCanvas()->get_renderOrder() : std::numeric_limits<int32_t>::min();
}

TE::Camera* GraphicRaycaster::HitCameraOverride()
{
    TE::Canvas* canvas = get_CachedCanvas();
    const TE::RenderMode mode = canvas->get_renderMode();
    if (mode == TE::RenderMode::ScreenSpaceOverlay)
        return nullptr;
    TE::Camera* camera = canvas->get_worldCamera();
    if (mode == TE::RenderMode::ScreenSpaceCamera && !Exists(camera))
        return nullptr;
    return Exists(camera) ? camera : TE::Camera::get_main();
}

void GraphicRaycaster::RaycastOverride(PointerEventRecord* record, rt::List<RaycastResult>* results)
{
    TE::Canvas* canvas = get_CachedCanvas();
    if (!Exists(canvas))
        return;

    // The display the pointer is on; positions on other displays are relative to theirs. The display
    // query takes whole pixels: a position that is no number or lies past any pixel is on no screen.
    const TE::Vector2 q = record->pointerPosition;
    if (!InPixelRange(q.x) || !InPixelRange(q.y))
        return;
    const TE::Vector3 relative = TE::Display::RelativeMouseAt(TE::Vector3{q.x, q.y, 0.0f});
    const int32_t display = canvas->get_targetDisplay();
    if (relative.z != static_cast<float>(display))
        return;
    const TE::Vector3 e = relative.z == 0.0f ? TE::Vector3{q.x, q.y, 0.0f} : relative;

    TE::Camera* camera = get_hitCamera();

    // Outside the camera's viewport or the screen nothing is hit (a NaN position fails every test).
    TE::Vector2 v;
    if (camera == nullptr)
    {
        float w = static_cast<float>(TE::Screen::get_width());
        float h = static_cast<float>(TE::Screen::get_height());
        rt::Array<TE::Display*>* displays = TE::Display::displays;
        if (display > 0 && displays != nullptr && display < displays->Length())
        {
            w = static_cast<float>((*displays)[display]->get_systemWidth());
            h = static_cast<float>((*displays)[display]->get_systemHeight());
        }
        v = TE::Vector2{e.x / w, e.y / h};
    }
    else
    {
        const TE::Vector3 viewport = camera->ScreenToViewportPoint(e);
        v = TE::Vector2{viewport.x, viewport.y};
    }
    if (!(v.x >= 0.0f && v.x <= 1.0f && v.y >= 0.0f && v.y <= 1.0f))
        return;

    // The nearest blocker along the camera ray.
    float hitDistance = std::numeric_limits<float>::max();
    const TE::Ray ray = camera != nullptr ? camera->ScreenPointToRay(e) : TE::Ray{};
    const bool overlay = canvas->get_renderMode() == TE::RenderMode::ScreenSpaceOverlay;
    if (!overlay && m_BlockingObjects != BlockerKinds::None)
    {
        const float dist = camera != nullptr ? camera->get_farClipPlane() - camera->get_nearClipPlane()
                                             : kOverlayBlockingDistance;
        const int32_t mask = TE::LayerMask::op_Implicit(m_BlockingMask);
        if (Has(m_BlockingObjects, BlockerKinds::ThreeD))
        {
            TE::RaycastHit hit{};
            if (TE::Physics::Raycast(ray, hit, dist, mask))
                hitDistance = hit.get_distance();
        }
        if (Has(m_BlockingObjects, BlockerKinds::TwoD))
        {
            const TE::RaycastHit2D hit = TE::Physics2D::Raycast(
                TE::Vector2{ray.m_Origin.x, ray.m_Origin.y}, TE::Vector2{ray.m_Direction.x, ray.m_Direction.y},
                dist, mask);
            if (Exists(hit.get_collider()))
                hitDistance = hit.get_fraction() * dist;
        }
    }

    m_Hits->Clear();
    CollectCanvasHits(canvas, camera, TE::Vector2{e.x, e.y}, m_Hits);
    const TE::Vector3 cameraForward =
        camera != nullptr ? camera->get_transform()->get_rotation() * kForward : kForward;
    // Nothing in the loop runs code that could change the canvas's sorting.
    const int32_t sortLayerId = canvas->get_sortingLayerID();
    const int32_t sortOrder = canvas->get_sortingOrder();
    for (int32_t i = 0; i < m_Hits->get_Count(); ++i)
    {
        Graphic* graphic = m_Hits->get_Item(i);
        TE::GameObject* obj = graphic->get_gameObject();
        TE::Transform* t = obj->get_transform();
        if (m_IgnoreReversedGraphics)
        {
            // Strictly facing the camera (or the screen): edge-on graphics are skipped too.
            const TE::Vector3 facing = t->get_rotation() * kForward;
            if (!(TE::Vector3::Dot(cameraForward, facing) > 0.0f))
                continue;
        }
        float distance = 0.0f;
        if (camera != nullptr && !overlay)
        {
            const TE::Vector3 n = t->get_forward();
            distance = TE::Vector3::Dot(n, t->get_position() - ray.m_Origin) / TE::Vector3::Dot(n, ray.m_Direction);
            if (distance < 0.0f)
                continue;
        }
        if (distance >= hitDistance)
            continue;
        RaycastResult hit{};
        hit.m_GameObject = obj;
        hit.raycaster = this;
        hit.hitDistance = distance;
        hit.hitIndex = static_cast<float>(results->get_Count());
        hit.graphicDepth = graphic->get_Depth();
        hit.sortLayerId = sortLayerId;
        hit.sortOrder = sortOrder;
        hit.screenPoint = TE::Vector2{e.x, e.y};
        results->Add(hit);
    }
}

int32_t GraphicRaycaster::DepthDescending(Graphic* a, Graphic* b)
{
    const int32_t da = a->get_Depth();
    const int32_t db = b->get_Depth();
    return db < da ? -1 : (db > da ? 1 : 0);
}

void GraphicRaycaster::CollectCanvasHits(TE::Canvas* canvas, TE::Camera* camera, TE::Vector2 point,
                                         rt::List<Graphic*>* out)
{
    IndexedList<Graphic*>* graphics = CanvasGraphicTable::GraphicsOf(canvas);
    // Each hit's depth (its canvas renderer's, an engine call) is read once; the sort orders the hits'
    // positions by those copies, deepest first, as comparing the graphics themselves would.
    std::vector<int32_t> depths;
    for (int32_t i = 0; i < graphics->get_Count(); ++i)
    {
        Graphic* graphic = graphics->get_Item(i);
        const int32_t depth = graphic->get_Depth();
        if (depth == -1 || !graphic->get_AcceptsHits())
            continue;
        if (!TE::RectTransformUtility::RectangleContainsScreenPoint(graphic->get_CachedRectTransform(), point,
                                                                    camera))
            continue;
        if (!graphic->AcceptsHitAt(point, camera))
            continue;
        SortedScratch->Add(graphic);
        depths.push_back(depth);
    }
    std::vector<int32_t> order(depths.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int32_t>(i);
    BoundedIntroSort(order.data(), order.data() + order.size(),
                     [&](int32_t a, int32_t b) { return depths[static_cast<size_t>(b)] < depths[static_cast<size_t>(a)]; });
    for (int32_t i : order)
        out->Add(SortedScratch->get_Item(i));
    SortedScratch->Clear();
}

void RegisterGraphicRaycasterClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    ClassBuilder<BlockerKinds>(image, kNamespace, "BlockerKinds")
        .value("None", BlockerKinds::None)
        .value("TwoD", BlockerKinds::TwoD)
        .value("ThreeD", BlockerKinds::ThreeD)
        .value("All", BlockerKinds::All);
    using G = GraphicRaycaster;
    ClassBuilder<G, Raycaster>(image, kNamespace, "GraphicRaycaster", TypeAttr::Public)
        .attribute(Attr<TE::ComponentMenuAttribute>(
            []() -> Object* { return NewObject<TE::ComponentMenuAttribute>(StringNew(G::kComponentMenu)); }))
        .field("m_IgnoreReversedGraphics", &G::m_IgnoreReversedGraphics, FieldAttr::Private,
               {Attr<TE::SerializeField>()})
        .field("m_BlockingObjects", &G::m_BlockingObjects, FieldAttr::Family, {Attr<TE::SerializeField>()})
        .field("m_BlockingMask", &G::m_BlockingMask, FieldAttr::Family, {Attr<TE::SerializeField>()})
        .field("m_Canvas", &G::m_Canvas, FieldAttr::Private | FieldAttr::NotSerialized)
        .field("m_Hits", &G::m_Hits, FieldAttr::Private | FieldAttr::NotSerialized)
        .staticField("SortedScratch", &G::SortedScratch, FieldAttr::Private)
        .constructor<&G::Ctor>(MethodAttr::Family)
        .method<&G::get_IgnoreReversedGraphics>("get_IgnoreReversedGraphics")
        .method<&G::set_IgnoreReversedGraphics>("set_IgnoreReversedGraphics")
        .method<&G::get_BlockingObjects>("get_BlockingObjects")
        .method<&G::set_BlockingObjects>("set_BlockingObjects")
        .method<&G::get_CachedCanvas>("get_CachedCanvas", MethodAttr::Private)
        .method<&G::SortOrderPriorityOverride>("get_sortOrderPriority", V)
        .method<&G::RenderOrderPriorityOverride>("get_renderOrderPriority", V)
        .method<&G::HitCameraOverride>("get_hitCamera", V)
        .method<&G::RaycastOverride>("Raycast", V)
        .method<&G::CollectCanvasHits>("CollectCanvasHits", MethodAttr::Private | MethodAttr::Static)
        .method<&G::DepthDescending>("DepthDescending", MethodAttr::Private | MethodAttr::Static);
}
} // namespace guisystem
