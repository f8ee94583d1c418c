#include "engine/ui/guisystem/layout/LayoutInterfaces.h"

#include <algorithm>
#include <limits>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/core/VertexHelper.h"

namespace guisystem
{
namespace TE = TorvoEngine;

float LayoutSizeQuery::MinWidthOf(TE::RectTransform* rect)
{
    return ResolveLayoutValue(rect, &MinWidth, 0.0f);
}

float LayoutSizeQuery::PreferredWidthOf(TE::RectTransform* rect)
{
    return std::max(ResolveLayoutValue(rect, &MinWidth, 0.0f), ResolveLayoutValue(rect, &PreferredWidth, 0.0f));
}

float LayoutSizeQuery::FlexibleWidthOf(TE::RectTransform* rect)
{
    return ResolveLayoutValue(rect, &FlexibleWidth, 0.0f);
}

float LayoutSizeQuery::MinHeightOf(TE::RectTransform* rect)
{
    return ResolveLayoutValue(rect, &MinHeight, 0.0f);
}

float LayoutSizeQuery::PreferredHeightOf(TE::RectTransform* rect)
{
    return std::max(ResolveLayoutValue(rect, &MinHeight, 0.0f), ResolveLayoutValue(rect, &PreferredHeight, 0.0f));
}

float LayoutSizeQuery::FlexibleHeightOf(TE::RectTransform* rect)
{
    return ResolveLayoutValue(rect, &FlexibleHeight, 0.0f);
}

float LayoutSizeQuery::MinSizeOf(TE::RectTransform* rect, int32_t axis)
{
    return axis == 0 ? MinWidthOf(rect) : MinHeightOf(rect);
}

float LayoutSizeQuery::PreferredSizeOf(TE::RectTransform* rect, int32_t axis)
{
    return axis == 0 ? PreferredWidthOf(rect) : PreferredHeightOf(rect);
}

float LayoutSizeQuery::FlexibleSizeOf(TE::RectTransform* rect, int32_t axis)
{
    return axis == 0 ? FlexibleWidthOf(rect) : FlexibleHeightOf(rect);
}

float LayoutSizeQuery::ResolveLayoutValue(TE::RectTransform* rect, Selector selector, float defaultValue)
{
    ILayoutSizeProvider* source = nullptr;
    return ResolveLayoutValue(rect, selector, defaultValue, &source);
}

float LayoutSizeQuery::ResolveLayoutValue(TE::RectTransform* rect, Selector selector, float defaultValue,
                                          ILayoutSizeProvider** source)
{
    *source = nullptr;
    if (TE::Object::op_Equality(rect, nullptr))
        return 0.0f;
    rt::List<TE::Component*>* components = PooledLists<TE::Component*>::Take();
    rect->GetComponentsForListInternal(TE::TypeOf<ILayoutSizeProvider>(), components);
    float best = defaultValue;
    int32_t bestPriority = std::numeric_limits<int32_t>::min();
    for (int32_t i = 0; i < components->get_Count(); ++i)
    {
        TE::Component* component = components->get_Item(i);
        if (auto* behaviour = rt::As<TE::Behaviour>(component); behaviour != nullptr && !behaviour->get_isActiveAndEnabled())
            continue;
        auto* provider = reinterpret_cast<ILayoutSizeProvider*>(component);
        const int32_t priority = provider->get_LayoutPriority();
        if (priority < bestPriority)
            continue;
        const float value = selector(provider);
        if (value < 0.0f)
            continue;
        if (priority > bestPriority)
        {
            best = value;
            bestPriority = priority;
            *source = provider;
        }
        else if (value > best)
        {
            best = value;
            *source = provider;
        }
    }
    PooledLists<TE::Component*>::Recycle(components);
    return best;
}

namespace
{
// One value's choice over the providers, as ResolveLayoutValue makes it with the default 0.
struct BestValue
{
    float value = 0.0f;
    int32_t priority = std::numeric_limits<int32_t>::min();

    template <class Read> void Offer(int32_t providerPriority, Read read)
    {
        if (providerPriority < priority)
            return;
        const float v = read();
        if (v < 0.0f)
            return;
        if (providerPriority > priority)
        {
            value = v;
            priority = providerPriority;
        }
        else if (v > value)
            value = v;
    }
};
} // namespace

LayoutSizeQuery::AxisSizes LayoutSizeQuery::SizesAlongAxis(TE::RectTransform* rect, int32_t axis)
{
    if (TE::Object::op_Equality(rect, nullptr))
        return AxisSizes{0.0f, 0.0f, 0.0f};
    rt::List<TE::Component*>* components = PooledLists<TE::Component*>::Take();
    rect->GetComponentsForListInternal(TE::TypeOf<ILayoutSizeProvider>(), components);
    const AxisSizes sizes = SizesFromProviders(components, 0, components->get_Count(), axis);
    PooledLists<TE::Component*>::Recycle(components);
    return sizes;
}

LayoutSizeQuery::AxisSizes LayoutSizeQuery::SizesFromProviders(rt::List<TE::Component*>* providers,
                                                               int32_t begin, int32_t end, int32_t axis)
{
    BestValue min, preferred, flexible;
    const bool horizontal = axis == 0;
    for (int32_t i = begin; i < end; ++i)
    {
        TE::Component* component = providers->get_Item(i);
        if (auto* behaviour = rt::As<TE::Behaviour>(component); behaviour != nullptr && !behaviour->get_isActiveAndEnabled())
            continue;
        auto* provider = reinterpret_cast<ILayoutSizeProvider*>(component);
        const int32_t priority = provider->get_LayoutPriority();
        min.Offer(priority, [&] { return horizontal ? provider->get_MinWidth() : provider->get_MinHeight(); });
        preferred.Offer(priority,
                        [&] { return horizontal ? provider->get_PreferredWidth() : provider->get_PreferredHeight(); });
        flexible.Offer(priority,
                       [&] { return horizontal ? provider->get_FlexibleWidth() : provider->get_FlexibleHeight(); });
    }
    return AxisSizes{min.value, std::max(min.value, preferred.value), flexible.value};
}

void RegisterLayoutInterfaceClasses(rt::Image* image)
{
    using namespace rt;
    using P = ILayoutSizeProvider;
    constexpr uint32_t I = TypeAttr::Public | TypeAttr::Interface;
    ClassBuilder<P>(image, kNamespace, "ILayoutSizeProvider", I)
        .abstractMethod<void()>("ComputeHorizontalSizes", &P::s_ComputeHorizontalSizes)
        .abstractMethod<void()>("ComputeVerticalSizes", &P::s_ComputeVerticalSizes)
        .abstractMethod<float()>("get_MinWidth", &P::s_MinWidth)
        .abstractMethod<float()>("get_PreferredWidth", &P::s_PreferredWidth)
        .abstractMethod<float()>("get_FlexibleWidth", &P::s_FlexibleWidth)
        .abstractMethod<float()>("get_MinHeight", &P::s_MinHeight)
        .abstractMethod<float()>("get_PreferredHeight", &P::s_PreferredHeight)
        .abstractMethod<float()>("get_FlexibleHeight", &P::s_FlexibleHeight)
        .abstractMethod<int32_t()>("get_LayoutPriority", &P::s_LayoutPriority);
    ClassBuilder<ILayoutDriver>(image, kNamespace, "ILayoutDriver", I)
        .abstractMethod<void()>("ApplyHorizontalLayout", &ILayoutDriver::s_ApplyHorizontalLayout)
        .abstractMethod<void()>("ApplyVerticalLayout", &ILayoutDriver::s_ApplyVerticalLayout);
    ClassBuilder<ILayoutContainer>(image, kNamespace, "ILayoutContainer", I).implements<ILayoutDriver>();
    ClassBuilder<ILayoutSelfDriver>(image, kNamespace, "ILayoutSelfDriver", I).implements<ILayoutDriver>();
    ClassBuilder<ILayoutExcludable>(image, kNamespace, "ILayoutExcludable", I)
        .abstractMethod<bool()>("get_IgnoreLayout", &ILayoutExcludable::s_IgnoreLayout);
}
} // namespace guisystem
