// guisystem.LayoutGroupBase and the linear groups: a group arranges the child rects of its own rect.
// The base gathers the children that take part, keeps the group's own min / preferred / flexible
// totals per axis (so a group is a size provider for its parent) and places one child along one axis;
// LinearLayoutGroup shares one row or column by those sizes, HorizontalLayoutGroup and
// VerticalLayoutGroup pick its main axis.
#pragma once

#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/math/Vector3.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/api/text/Text.h"
#include "engine/ui/guisystem/core/PropertyAssign.h"
#include "engine/ui/guisystem/events/UIComponent.h"
#include "engine/ui/guisystem/layout/LayoutInterfaces.h"

namespace guisystem
{
// Which rect-transform values a component drives (the editor shows them read-only).
enum class DrivenProperties : int32_t
{
    None = 0,
    AnchoredPositionX = 2,
    AnchoredPositionY = 4,
    AnchorMinX = 128,
    AnchorMinY = 256,
    AnchorMaxX = 512,
    AnchorMaxY = 1024,
    SizeDeltaX = 4096,
    SizeDeltaY = 8192,
    // Both size deltas, both anchors and both positions: what an aspect fitter drives in fit and cover.
    FitAndCover = 16134,
};

// The record of driven rect values an editor reads. It keeps nothing in the player (so no component
// holds one): adding and clearing do nothing, and a component may call them freely.
struct DrivenPropertyTracker
{
    static void Add(TorvoEngine::Object* /*driver*/, TorvoEngine::RectTransform* /*rect*/,
                    DrivenProperties /*what*/)
    {
    }
    static void Clear() {}
};

// childAlignment (TextAnchor): column = value mod 3, row = value div 3.
struct LayoutGroupBase : UIComponent
{
    TorvoEngine::RectOffset* m_Padding;
    TorvoEngine::TextAnchor m_ChildAlignment;
    TorvoEngine::RectTransform* m_Rect;
    TorvoEngine::Vector2 m_TotalMinSize;
    TorvoEngine::Vector2 m_TotalPreferredSize;
    TorvoEngine::Vector2 m_TotalFlexibleSize;
    rt::List<TorvoEngine::RectTransform*>* m_RectChildren;
    // The children's size providers, looked up once a rebuild: child i's are items start[i] to
    // start[i + 1] of the flat list, kept for the rect named at i while the hierarchy's count stays.
    rt::List<TorvoEngine::Component*>* m_ChildProviders;
    rt::List<int32_t>* m_ChildProviderStarts;
    rt::List<TorvoEngine::RectTransform*>* m_ChildProviderRects;
    int64_t m_ChildProvidersVersion;
    // Each child's min, preferred and flexible size on an axis (x, y, z), read once when the group sums
    // them and kept for its placement on that axis in the same rebuild while nothing that could change
    // an answer happened: no hierarchy change, no layout marked dirty, the same children.
    rt::Array<TorvoEngine::Vector3>* m_GatheredWidths;
    rt::Array<TorvoEngine::Vector3>* m_GatheredHeights;
    // Where the placement puts each child on the axis (x: from the edge, y: size), handed to the engine
    // in one call.
    rt::Array<TorvoEngine::Vector2>* m_Placements;
    // Each axis's stamp: the sum of the counters that move with every change that could change an
    // answer (the rebuild's number, the hierarchy's count, the dirty marks, GatherChildren's runs), all
    // only ever growing, so an equal sum means none moved; and the children counted.
    int64_t m_GatheredWidthsStamp;
    int64_t m_GatheredHeightsStamp;
    int64_t m_ChildrenGathered;
    int32_t m_GatheredWidthsCount;
    int32_t m_GatheredHeightsCount;

    void Ctor();

    TorvoEngine::RectOffset* get_padding() { return m_Padding; }
    void set_padding(TorvoEngine::RectOffset* value);
    TorvoEngine::TextAnchor get_childAlignment() { return m_ChildAlignment; }
    void set_childAlignment(TorvoEngine::TextAnchor value);
    TorvoEngine::RectTransform* get_rectTransform();
    rt::List<TorvoEngine::RectTransform*>* get_rectChildren() { return m_RectChildren; }

    // Virtual: the override of the object's class, through the layout interfaces' slots.
    void ComputeHorizontalSizes() { AsProvider()->ComputeHorizontalSizes(); }
    void ComputeVerticalSizes() { AsProvider()->ComputeVerticalSizes(); }
    void ApplyHorizontalLayout() { reinterpret_cast<ILayoutDriver*>(this)->ApplyHorizontalLayout(); }
    void ApplyVerticalLayout() { reinterpret_cast<ILayoutDriver*>(this)->ApplyVerticalLayout(); }
    ILayoutSizeProvider* AsProvider() { return reinterpret_cast<ILayoutSizeProvider*>(this); }
    // The base horizontal step: gathers the children that take part.
    void GatherChildren();
    // Looks up the size providers of the children gathered, for ChildSizesAlongAxis.
    void GatherChildProviders();
    // LayoutSizeQuery::SizesAlongAxis of the child at `index` of the children, from the providers
    // gathered when they are still the child's, else by looking them up.
    LayoutSizeQuery::AxisSizes ChildSizesAlongAxis(int32_t index, int32_t axis);
    // The stamp a gathering of the sizes takes (0 outside a rebuild: nothing is kept then).
    int64_t GatherStampNow();
    // Every child's sizes on the axis (axis 0 horizontal, any other vertical) read now, in child order;
    // `count` is how many there are (fewer than the children if a provider's code changed the list).
    TorvoEngine::Vector3* GatherChildSizes(int32_t axis, int32_t* count);
    // The sizes GatherChildSizes read last on the axis while they still stand, else read again.
    TorvoEngine::Vector3* GatheredChildSizes(int32_t axis, int32_t* count);
    // Room for `count` placements in m_Placements.
    TorvoEngine::Vector2* PlacementsFor(int32_t count);
    // Places the first `count` children on the axis where m_Placements says, in order, in one call to
    // the engine (each as PlaceChildAlongAxis would).
    void PlaceChildrenAt(int32_t axis, int32_t count);

    float get_MinWidth() { return m_TotalMinSize.x; }
    float get_PreferredWidth() { return m_TotalPreferredSize.x; }
    float get_FlexibleWidth() { return m_TotalFlexibleSize.x; }
    float get_MinHeight() { return m_TotalMinSize.y; }
    float get_PreferredHeight() { return m_TotalPreferredSize.y; }
    float get_FlexibleHeight() { return m_TotalFlexibleSize.y; }
    int32_t get_LayoutPriority() { return 0; }

    void OnEnableOverride();
    void OnDisableOverride();
    void OnDidApplyAnimationPropertiesOverride();
    void OnRectTransformDimensionsChangeOverride();
    void OnTransformChildrenChanged();

    float TotalMinSize(int32_t axis);
    float TotalPreferredSize(int32_t axis);
    float TotalFlexibleSize(int32_t axis);
    float StartOffset(int32_t axis, float requiredSpaceWithoutPadding);
    void SetAxisTotals(float totalMin, float totalPreferred, float totalFlexible, int32_t axis);
    void PlaceChildAlongAxis(TorvoEngine::RectTransform* child, int32_t axis, float position, float size);
    bool get_IsRootGroup();
    void MarkDirty();
    template <class T> void SetPropertyAndMarkDirty(T& field, T value);

    // padding.horizontal for axis 0, padding.vertical otherwise.
    float PaddingSum(int32_t axis);
    // The group's current rect size on the axis.
    float RectSize(int32_t axis);
};

template <class T> void LayoutGroupBase::SetPropertyAndMarkDirty(T& field, T value)
{
    bool changed;
    if constexpr (std::is_pointer_v<T>)
        changed = PropertyAssign::SetReference(field, value);
    else
        changed = PropertyAssign::SetValue(field, value);
    if (changed)
        MarkDirty();
}

struct LinearLayoutGroup : LayoutGroupBase
{
    float m_Spacing;
    bool m_ChildForceExpandWidth;
    bool m_ChildForceExpandHeight;

    void Ctor();

    float get_spacing() { return m_Spacing; }
    void set_spacing(float value);
    bool get_childForceExpandWidth() { return m_ChildForceExpandWidth; }
    void set_childForceExpandWidth(bool value);
    bool get_childForceExpandHeight() { return m_ChildForceExpandHeight; }
    void set_childForceExpandHeight(bool value);

    void ComputeAlongAxis(int32_t axis, bool isVertical);
    void PlaceChildrenAlongAxis(int32_t axis, bool isVertical);
};

struct HorizontalLayoutGroup : LinearLayoutGroup
{
    static constexpr const char* kComponentMenu = "Layout/Horizontal Layout Group";
    static constexpr int32_t kComponentMenuOrder = 150;
    void Ctor() { LinearLayoutGroup::Ctor(); }
    void ComputeHorizontalSizesBody()
    {
        GatherChildren();
        GatherChildProviders();
        ComputeAlongAxis(0, false);
    }
    void ComputeVerticalSizesBody() { ComputeAlongAxis(1, false); }
    void ApplyHorizontalLayoutBody() { PlaceChildrenAlongAxis(0, false); }
    void ApplyVerticalLayoutBody() { PlaceChildrenAlongAxis(1, false); }
};

struct VerticalLayoutGroup : LinearLayoutGroup
{
    static constexpr const char* kComponentMenu = "Layout/Vertical Layout Group";
    static constexpr int32_t kComponentMenuOrder = 151;
    void Ctor() { LinearLayoutGroup::Ctor(); }
    void ComputeHorizontalSizesBody()
    {
        GatherChildren();
        GatherChildProviders();
        ComputeAlongAxis(0, true);
    }
    void ComputeVerticalSizesBody() { ComputeAlongAxis(1, true); }
    void ApplyHorizontalLayoutBody() { PlaceChildrenAlongAxis(0, true); }
    void ApplyVerticalLayoutBody() { PlaceChildrenAlongAxis(1, true); }
};

void RegisterLayoutGroupClasses(rt::Image* image);
} // namespace guisystem
