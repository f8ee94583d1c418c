/*
 * Holds one shared list of clippers and runs their clips in list order, and does the rectangle
 * arithmetic behind nested masks. The registry is created on first use, so the static register and
 * unregister calls need no instance made beforehand. ApplyAll works on that instance and reaches
 * each clipper through ApplyClip, which dispatches to the clipper's own implementation.
 */
#include "engine/ui/guisystem/core/ClipRegistry.h"

#include "engine/ui/guisystem/core/RectMask2D.h"

#include <algorithm>

#include "engine/ui/guisystem/GuiSystem.h"

namespace guisystem
{
void IRectClipper::ApplyClip()
{
    rt::Dispatch<void()>(this, s_ApplyClip);
}

ClipRegistry* ClipRegistry::Instance()
{
    if (s_instance == nullptr)
        s_instance = rt::NewObject<ClipRegistry>();
    return s_instance;
}

void ClipRegistry::Register(IRectClipper* clipper)
{
    if (clipper == nullptr)
        return;
    Instance()->clippers->AddUnique(clipper);
}

void ClipRegistry::Unregister(IRectClipper* clipper)
{
    Instance()->clippers->Remove(clipper);
}

void ClipRegistry::ApplyAll()
{
    for (int32_t i = 0; i < clippers->get_Count(); ++i)
        clippers->get_Item(i)->ApplyClip();
}

TorvoEngine::Rect ClipRectUtility::IntersectRects(TorvoEngine::Rect a, TorvoEngine::Rect b)
{
    const float xMin = std::max(a.x, b.x);
    const float xMax = std::min(a.x + a.width, b.x + b.width);
    const float yMin = std::max(a.y, b.y);
    const float yMax = std::min(a.y + a.height, b.y + b.height);
    if (xMax >= xMin && yMax >= yMin)
        return TorvoEngine::Rect{xMin, yMin, xMax - xMin, yMax - yMin};
    return TorvoEngine::Rect{0.0f, 0.0f, 0.0f, 0.0f};
}

TorvoEngine::Rect ClipRectUtility::CombinedClipRect(rt::List<RectMask2D*>* masks, bool* valid)
{
    const TorvoEngine::Rect none{0.0f, 0.0f, 0.0f, 0.0f};
    *valid = false;
    if (masks->get_Count() == 0)
        return none;
    TorvoEngine::Rect r = masks->get_Item(0)->get_CanvasRect();
    // Starting at index 0 intersects the first rectangle with itself, so a lone mask with a
    // negative width already collapses to the zero rect.
    for (int32_t i = 0; i < masks->get_Count(); ++i)
        r = IntersectRects(r, masks->get_Item(i)->get_CanvasRect());
    // One test after the loop is enough, since a rectangle without area never regains it by
    // further intersections. Masks spanning x 0 to 10 and 20 to 30 give xMin 20 and xMax 10, hence
    // the zero rect, and a third mask cannot widen that.
    if (r.width <= 0.0f || r.height <= 0.0f)
        return none;
    *valid = true;
    return TorvoEngine::Rect::MinMaxRect(r.x, r.y, r.x + r.width, r.y + r.height);
}

void RegisterClipRegistryClasses(rt::Image* image)
{
    using namespace rt;
    ClassBuilder<IRectClipper>(image, kNamespace, "IRectClipper", TypeAttr::Public | TypeAttr::Interface)
        .abstractMethod<void()>("ApplyClip", &IRectClipper::s_ApplyClip);
    using C = ClipRegistry;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    ClassBuilder<C>(image, kNamespace, "ClipRegistry", TypeAttr::Public)
        .TORVO_RT_FIELD(C, clippers, FieldAttr::Private)
        .staticField("instance", &C::s_instance, FieldAttr::Private)
        .constructor<&C::Ctor>(MethodAttr::Family)
        .TORVO_RT_METHOD(C, Instance, S)
        .TORVO_RT_METHOD(C, Register, S)
        .TORVO_RT_METHOD(C, Unregister, S)
        .TORVO_RT_METHOD(C, ApplyAll);
}
} // namespace guisystem
