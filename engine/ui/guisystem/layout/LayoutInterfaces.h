// The layout interfaces (axis 0 horizontal, axis 1 vertical) and guisystem.LayoutSizeQuery, the one
// way components read how large a rect wants to be: every enabled size provider on the rect's object
// is consulted and the highest priority with an opinion (a size of 0 or more) speaks.
#pragma once

#include <cstdint>

#include "engine/scripting/api/ui/RectTransform.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/List.h"

namespace guisystem
{
struct ILayoutSizeProvider : rt::Object
{
    static inline rt::Method* s_ComputeHorizontalSizes = nullptr;
    static inline rt::Method* s_ComputeVerticalSizes = nullptr;
    static inline rt::Method* s_MinWidth = nullptr;
    static inline rt::Method* s_PreferredWidth = nullptr;
    static inline rt::Method* s_FlexibleWidth = nullptr;
    static inline rt::Method* s_MinHeight = nullptr;
    static inline rt::Method* s_PreferredHeight = nullptr;
    static inline rt::Method* s_FlexibleHeight = nullptr;
    static inline rt::Method* s_LayoutPriority = nullptr;

    void ComputeHorizontalSizes() { rt::Dispatch<void()>(this, s_ComputeHorizontalSizes); }
    void ComputeVerticalSizes() { rt::Dispatch<void()>(this, s_ComputeVerticalSizes); }
    float get_MinWidth() { return rt::Dispatch<float()>(this, s_MinWidth); }
    float get_PreferredWidth() { return rt::Dispatch<float()>(this, s_PreferredWidth); }
    float get_FlexibleWidth() { return rt::Dispatch<float()>(this, s_FlexibleWidth); }
    float get_MinHeight() { return rt::Dispatch<float()>(this, s_MinHeight); }
    float get_PreferredHeight() { return rt::Dispatch<float()>(this, s_PreferredHeight); }
    float get_FlexibleHeight() { return rt::Dispatch<float()>(this, s_FlexibleHeight); }
    int32_t get_LayoutPriority() { return rt::Dispatch<int32_t()>(this, s_LayoutPriority); }
};

struct ILayoutDriver : rt::Object
{
    static inline rt::Method* s_ApplyHorizontalLayout = nullptr;
    static inline rt::Method* s_ApplyVerticalLayout = nullptr;
    void ApplyHorizontalLayout() { rt::Dispatch<void()>(this, s_ApplyHorizontalLayout); }
    void ApplyVerticalLayout() { rt::Dispatch<void()>(this, s_ApplyVerticalLayout); }
};

// Markers: a driver of its children (every layout group) and a driver of its own rect (the fitters).
struct ILayoutContainer : rt::Object
{
};
struct ILayoutSelfDriver : rt::Object
{
};

struct ILayoutExcludable : rt::Object
{
    static inline rt::Method* s_IgnoreLayout = nullptr;
    bool get_IgnoreLayout() { return rt::Dispatch<bool()>(this, s_IgnoreLayout); }
};

struct LayoutSizeQuery
{
    using Selector = float (*)(ILayoutSizeProvider*);

    static float MinWidthOf(TorvoEngine::RectTransform* rect);
    static float PreferredWidthOf(TorvoEngine::RectTransform* rect);
    static float FlexibleWidthOf(TorvoEngine::RectTransform* rect);
    static float MinHeightOf(TorvoEngine::RectTransform* rect);
    static float PreferredHeightOf(TorvoEngine::RectTransform* rect);
    static float FlexibleHeightOf(TorvoEngine::RectTransform* rect);
    static float MinSizeOf(TorvoEngine::RectTransform* rect, int32_t axis);
    static float PreferredSizeOf(TorvoEngine::RectTransform* rect, int32_t axis);
    static float FlexibleSizeOf(TorvoEngine::RectTransform* rect, int32_t axis);
    static float ResolveLayoutValue(TorvoEngine::RectTransform* rect, Selector selector, float defaultValue);
    // MinSizeOf, PreferredSizeOf and FlexibleSizeOf of one axis from one pass over the element's
    // providers (each provider's priority and getters read once; a getter is skipped where the
    // single queries would skip it).
    struct AxisSizes
    {
        float min, preferred, flexible;
    };
    static AxisSizes SizesAlongAxis(TorvoEngine::RectTransform* rect, int32_t axis);
    // The same from an element's size providers already looked up (items begin to end of the list).
    static AxisSizes SizesFromProviders(rt::List<TorvoEngine::Component*>* providers, int32_t begin,
                                        int32_t end, int32_t axis);
    static float ResolveLayoutValue(TorvoEngine::RectTransform* rect, Selector selector, float defaultValue,
                                    ILayoutSizeProvider** source);

    static float MinWidth(ILayoutSizeProvider* p) { return p->get_MinWidth(); }
    static float PreferredWidth(ILayoutSizeProvider* p) { return p->get_PreferredWidth(); }
    static float FlexibleWidth(ILayoutSizeProvider* p) { return p->get_FlexibleWidth(); }
    static float MinHeight(ILayoutSizeProvider* p) { return p->get_MinHeight(); }
    static float PreferredHeight(ILayoutSizeProvider* p) { return p->get_PreferredHeight(); }
    static float FlexibleHeight(ILayoutSizeProvider* p) { return p->get_FlexibleHeight(); }
};

// The size providers, layout drivers and layout excludables of rects. While a layout rebuild runs each
// rect's script components are looked up once (while the hierarchy keeps its shape) and all three kinds
// kept: the rebuild's four passes and the groups' child queries ask for the same rects again and again. Each
// answer is the engine's look-up as it stood (inactive behaviours included, in component order); callers drop
// the inactive ones when they read. Nothing is kept once the outermost rebuild ends.
struct LayoutLookups
{
    static void SizeProvidersOf(TorvoEngine::RectTransform* rect, rt::List<TorvoEngine::Component*>* out);
    static void DriversOf(TorvoEngine::RectTransform* rect, rt::List<TorvoEngine::Component*>* out);
    static void ExcludablesOf(TorvoEngine::RectTransform* rect, rt::List<TorvoEngine::Component*>* out);
    // True while a rebuild runs and the rect has no driver at all (enabled or not); false when unknown.
    static bool KnownToHaveNoDrivers(TorvoEngine::RectTransform* rect);

    // A number for the rebuild running, a new one each time a rebuild starts (a nested one too, so that
    // answers kept by an outer one are known to be older), 0 while none runs.
    static uint64_t CurrentRebuild();

    // Keeps the look-ups for as long as it lives (nested rebuilds share the outer one's).
    class RebuildScope
    {
    public:
        RebuildScope();
        ~RebuildScope();
        RebuildScope(const RebuildScope&) = delete;
        RebuildScope& operator=(const RebuildScope&) = delete;
    };
};

void RegisterLayoutInterfaceClasses(rt::Image* image);
} // namespace guisystem
