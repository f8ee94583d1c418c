/*
 * Holds the common base of the layout groups and the row and column groups built on it. A round
 * goes in a fixed order: GatherChildren lists the children that take part, the size pass of an
 * axis reads their sizes and stores totals, and the placing pass of that axis turns those totals
 * and the rect's size into positions. Sizes read in the size pass are kept per axis under a stamp,
 * and placing reuses them while the stamp still matches. Setters and events do no layout
 * themselves; they queue the rect with LayoutRebuildTask.
 */
#include "engine/ui/guisystem/layout/LayoutGroup.h"

#include <algorithm>

#include "engine/objects/StructureVersion.h"
#include "engine/scripting/api/core/Attributes.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/core/PropertyAssign.h"
#include "engine/ui/guisystem/core/VertexHelper.h"
#include "engine/ui/guisystem/layout/LayoutRebuildTask.h"
#include "platform/runtime/Runtime.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
// Returns a reference so that SetAxisTotals can write through it. Unlike AxisValue, it takes every
// axis other than 0 as y.
float& AxisRef(TE::Vector2& v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}

// The component of a totals vector; only axes 0 and 1 exist.
float AxisValue(TE::Vector2 v, int32_t axis)
{
    if (axis != 0 && axis != 1)
        rt::RaiseIndexOutOfRangeException();
    return axis == 0 ? v.x : v.y;
}

// NaN fails both comparisons and comes back unchanged.
float GroupClamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// What a group drives of a child it places: both anchors, the position and the size.
constexpr int32_t kPlacedChildDriven =
    static_cast<int32_t>(DrivenProperties::AnchoredPositionX) |
    static_cast<int32_t>(DrivenProperties::AnchoredPositionY) |
    static_cast<int32_t>(DrivenProperties::AnchorMinX) | static_cast<int32_t>(DrivenProperties::AnchorMinY) |
    static_cast<int32_t>(DrivenProperties::AnchorMaxX) | static_cast<int32_t>(DrivenProperties::AnchorMaxY) |
    static_cast<int32_t>(DrivenProperties::SizeDeltaX) | static_cast<int32_t>(DrivenProperties::SizeDeltaY);
} // namespace

// --- LayoutGroupBase ---------------------------------------------------------------------------------------

void LayoutGroupBase::Ctor()
{
    // The lists and arrays exist before UIComponent::Ctor runs, and later code uses the lists
    // without a null test. The arrays start empty and are grown by Room when first needed.
    m_Padding = rt::NewObject<TE::RectOffset>();
    m_RectChildren = rt::NewList<TE::RectTransform*>();
    m_ChildProviders = rt::NewList<TE::Component*>();
    m_ChildProviderStarts = rt::NewList<int32_t>();
    m_ChildProviderRects = rt::NewList<TE::RectTransform*>();
    m_GatheredWidths = rt::NewArray<TE::Vector3>(0);
    m_GatheredHeights = rt::NewArray<TE::Vector3>(0);
    m_Placements = rt::NewArray<TE::Vector2>(0);
    m_TotalMinSize = TE::Vector2{0.0f, 0.0f};
    m_TotalPreferredSize = TE::Vector2{0.0f, 0.0f};
    m_TotalFlexibleSize = TE::Vector2{0.0f, 0.0f};
    UIComponent::Ctor();
    // Tested again after the base constructor, because PaddingSum and StartOffset use m_Padding
    // without a null test.
    if (m_Padding == nullptr)
        m_Padding = rt::NewObject<TE::RectOffset>();
}

// Only replacing the whole object comes through here; changing a side of the current RectOffset
// does not call this setter.
void LayoutGroupBase::set_padding(TE::RectOffset* value)
{
    SetPropertyAndMarkDirty(m_Padding, value);
}

void LayoutGroupBase::set_childAlignment(TE::TextAnchor value)
{
    SetPropertyAndMarkDirty(m_ChildAlignment, value);
}

TE::RectTransform* LayoutGroupBase::get_rectTransform()
{
    // Cached after the first successful lookup; while none is found, each call looks again.
    if (m_Rect == nullptr)
        m_Rect = GetComponent<TE::RectTransform>();
    return m_Rect;
}

// Rebuilds the list of children the group lays out. It is also what the base class registers as
// ComputeHorizontalSizes, so it belongs at the start of a round, before anything reads
// m_RectChildren.
void LayoutGroupBase::GatherChildren()
{
    // Part of the sum in GatherStampNow: raising it makes sizes kept for the previous list count
    // as stale, even if the new list has the same length.
    ++m_ChildrenGathered;
    m_RectChildren->Clear();
    TE::RectTransform* rect = get_rectTransform();
    rt::List<TE::Component*>* excludables = PooledLists<TE::Component*>::Take();
    for (int32_t i = 0; i < rect->get_childCount(); ++i)
    {
        auto* child = rt::As<TE::RectTransform>(rect->GetChild(i));
        // The cast gives null for a child without a rect transform, and such a child is skipped
        // like an inactive one.
        if (TE::Object::op_Equality(child, nullptr) || !child->get_gameObject()->get_activeInHierarchy())
            continue;
        LayoutLookups::ExcludablesOf(child, excludables);
        // A child with no excludable component takes part. Otherwise one component answering false
        // is enough to keep it, and the loop stops there: answers of true and false keep the
        // child, and only true from all of them leaves it out.
        bool takesPart = excludables->get_Count() == 0;
        for (int32_t k = 0; !takesPart && k < excludables->get_Count(); ++k)
            takesPart = !reinterpret_cast<ILayoutExcludable*>(excludables->get_Item(k))->get_IgnoreLayout();
        if (takesPart)
            m_RectChildren->Add(child);
    }
    PooledLists<TE::Component*>::Recycle(excludables);
    // Drops the records of the previous round. The placing passes add a record for each child they
    // place, so a child that has left the list is not recorded again.
    DrivenPropertyTracker::Clear();
}

// Flattens the size providers of all children into one list, with a table of start positions.
// Children with 2, 0 and 1 providers give starts 0, 2, 2, 3: child i owns the entries from
// starts[i] up to, but not including, starts[i + 1].
void LayoutGroupBase::GatherChildProviders()
{
    m_ChildProviders->Clear();
    m_ChildProviderStarts->Clear();
    m_ChildProviderRects->Clear();
    rt::List<TE::Component*>* found = PooledLists<TE::Component*>::Take();
    for (int32_t i = 0; i < m_RectChildren->get_Count(); ++i)
    {
        TE::RectTransform* child = m_RectChildren->get_Item(i);
        // Start and rect are added before the null test, so a null child still takes its place
        // with an empty range and the later indexes stay in line with m_RectChildren.
        m_ChildProviderStarts->Add(m_ChildProviders->get_Count());
        m_ChildProviderRects->Add(child);
        if (TE::Object::op_Equality(child, nullptr))
            continue;
        LayoutLookups::SizeProvidersOf(child, found);
        for (int32_t k = 0; k < found->get_Count(); ++k)
            m_ChildProviders->Add(found->get_Item(k));
    }
    // The closing entry gives the last child an end, since ChildSizesAlongAxis reads the start at
    // index + 1.
    m_ChildProviderStarts->Add(m_ChildProviders->get_Count());
    PooledLists<TE::Component*>::Recycle(found);
    // Ties the tables to the current structure; once the version moves on, ChildSizesAlongAxis
    // stops using them.
    m_ChildProvidersVersion = static_cast<int64_t>(StructureVersion::Get());
}

// Uses the tables from GatherChildProviders only while they still describe this child. A mismatch
// does not refill them: each call then does its own full lookup until they are gathered again.
LayoutSizeQuery::AxisSizes LayoutGroupBase::ChildSizesAlongAxis(int32_t index, int32_t axis)
{
    TE::RectTransform* child = m_RectChildren->get_Item(index);
    // A child gone since (its components with it) or a list changed by a subclass: looked up afresh.
    if (m_ChildProvidersVersion != static_cast<int64_t>(StructureVersion::Get()) ||
        index >= m_ChildProviderRects->get_Count() || m_ChildProviderRects->get_Item(index) != child ||
        TE::Object::op_Equality(child, nullptr))
        return LayoutSizeQuery::SizesAlongAxis(child, axis);
    return LayoutSizeQuery::SizesFromProviders(m_ChildProviders, m_ChildProviderStarts->get_Item(index),
                                               m_ChildProviderStarts->get_Item(index + 1), axis);
}

namespace
{
// Room for `count` items in the array, grown (its items not kept) when short.
template <class T> T* Room(rt::Array<T>*& items, int32_t count)
{
    // Doubling keeps a slowly growing group from allocating every time: length 4 with 5 needed
    // becomes 8, while 20 needed becomes 20. The array is often longer than the request, so
    // callers must go by their own count and not by its length.
    if (items == nullptr || items->Length() < count)
        items = rt::NewArray<T>(std::max(count, items == nullptr ? 0 : items->Length() * 2));
    return items->Data();
}
} // namespace

// Combines everything that can make kept sizes stale into one number: a change in any one of the
// summed counters changes it. Outside a rebuild it is 0, which GatheredChildSizes treats as never
// reusable.
int64_t LayoutGroupBase::GatherStampNow()
{
    const uint64_t rebuild = LayoutLookups::CurrentRebuild();
    if (rebuild == 0)
        return 0;
    return static_cast<int64_t>(rebuild + StructureVersion::Get() + LayoutRebuildTask::DirtyMarks() +
                                static_cast<uint64_t>(m_ChildrenGathered));
}

// Reads the sizes of all listed children on one axis and packs min, preferred and flexible into x,
// y and z. It always reads afresh; GatheredChildSizes is the variant that may reuse the result.
TE::Vector3* LayoutGroupBase::GatherChildSizes(int32_t axis, int32_t* read)
{
    const int32_t count = m_RectChildren->get_Count();
    // Taken before the reads: an answer that marks the layout dirty while read is read again later.
    const int64_t stamp = GatherStampNow();
    // A reference to the field itself, so that an array newly allocated by Room replaces the
    // stored one.
    rt::Array<TE::Vector3>*& store = axis == 0 ? m_GatheredWidths : m_GatheredHeights;
    TE::Vector3* sizes = Room(store, count);
    // The list is counted again at every step, because asking a child for its sizes may change it.
    // If it has shrunk, the caller gets the smaller number through read, while the stored count
    // stays the original one, so the mismatch forces a new read next time.
    for (int32_t i = 0; i < count && i < m_RectChildren->get_Count(); ++i)
    {
        const LayoutSizeQuery::AxisSizes s = ChildSizesAlongAxis(i, axis);
        sizes[i] = TE::Vector3{s.min, s.preferred, s.flexible};
    }
    (axis == 0 ? m_GatheredWidthsStamp : m_GatheredHeightsStamp) = stamp;
    (axis == 0 ? m_GatheredWidthsCount : m_GatheredHeightsCount) = count;
    *read = std::min(count, m_RectChildren->get_Count());
    return sizes;
}

// Lets the placing pass reuse what the size pass read. The pointer leads into the group's own
// array and holds good only until the next gather on that axis.
TE::Vector3* LayoutGroupBase::GatheredChildSizes(int32_t axis, int32_t* read)
{
    const int64_t stamp = axis == 0 ? m_GatheredWidthsStamp : m_GatheredHeightsStamp;
    const int32_t gathered = axis == 0 ? m_GatheredWidthsCount : m_GatheredHeightsCount;
    rt::Array<TE::Vector3>* store = axis == 0 ? m_GatheredWidths : m_GatheredHeights;
    const int32_t count = m_RectChildren->get_Count();
    // Reads again if the sizes were taken outside a rebuild, if any counter in the stamp has
    // moved, if the list has another length, or if the array is too short.
    if (stamp == 0 || stamp != GatherStampNow() || gathered != count || store == nullptr ||
        store->Length() < count)
        return GatherChildSizes(axis, read);
    *read = count;
    return store->Data();
}

// Entries may be left over from an earlier axis or round, so the caller must fill the first count
// of them, x as the position and y as the size, before PlaceChildrenAt.
TE::Vector2* LayoutGroupBase::PlacementsFor(int32_t count)
{
    return Room(m_Placements, count);
}

// Places the first count children in one call, using the placements just written. It works on the
// list's backing array, which can be longer than the list, so count must not exceed the number of
// children or of filled placements.
void LayoutGroupBase::PlaceChildrenAt(int32_t axis, int32_t count)
{
    rt::Array<TE::RectTransform*>* children = m_RectChildren->m_items;
    for (int32_t i = 0; i < count; ++i)
        DrivenPropertyTracker::Add(this, children->Data()[i],
                                   static_cast<DrivenProperties>(kPlacedChildDriven));
    TE::RectTransform::PlaceAllAtParentEdge(children, m_Placements, count,
                                            axis == 0 ? TE::ParentEdge::Left : TE::ParentEdge::Top);
}

void LayoutGroupBase::OnEnableOverride()
{
    UIComponent::OnEnableBody();
    MarkDirty();
}

// Goes to LayoutRebuildTask directly, because MarkDirty could stop at its IsOperational test.
void LayoutGroupBase::OnDisableOverride()
{
    DrivenPropertyTracker::Clear();
    // Queued although the group is no longer active, so that its parent layout and the children it
    // let go are computed again.
    LayoutRebuildTask::MarkLayoutDirty(get_rectTransform());
    UIComponent::OnDisableBody();
}

void LayoutGroupBase::OnDidApplyAnimationPropertiesOverride()
{
    MarkDirty();
}

void LayoutGroupBase::OnRectTransformDimensionsChangeOverride()
{
    UIComponent::OnRectTransformDimensionsChangeBody();
    // An inner group is resized by its parent group, whose rebuild already lays it out.
    if (get_IsRootGroup())
        MarkDirty();
}

void LayoutGroupBase::OnTransformChildrenChanged()
{
    MarkDirty();
}

// Meaningful once the size pass of the axis has called SetAxisTotals; before that it is the 0 from
// the constructor. The total includes the padding, as do the preferred totals.
float LayoutGroupBase::TotalMinSize(int32_t axis)
{
    return AxisValue(m_TotalMinSize, axis);
}

float LayoutGroupBase::TotalPreferredSize(int32_t axis)
{
    return AxisValue(m_TotalPreferredSize, axis);
}

float LayoutGroupBase::TotalFlexibleSize(int32_t axis)
{
    return AxisValue(m_TotalFlexibleSize, axis);
}

float LayoutGroupBase::PaddingSum(int32_t axis)
{
    return static_cast<float>(axis == 0 ? m_Padding->get_horizontal() : m_Padding->get_vertical());
}

// The rect as it is at the moment of the call, so the answer changes when a parent group resizes
// this one.
float LayoutGroupBase::RectSize(int32_t axis)
{
    const TE::Rect r = get_rectTransform()->get_rect();
    return axis == 0 ? r.width : r.height;
}

// The alignment number is read as a 3 by 3 table: the remainder by 3 gives the column, the
// quotient the row, and half of either is the share of the surplus put in front. Alignment 5 gives
// 1 across and 0.5 down. With width 400, 10 of padding on each side and 300 required, the surplus
// is 80 and the start 10 + 80 = 90, so the content ends at 390. A negative surplus moves the start
// outward in the same proportion.
float LayoutGroupBase::StartOffset(int32_t axis, float requiredSpaceWithoutPadding)
{
    const float surplus = RectSize(axis) - (PaddingSum(axis) + requiredSpaceWithoutPadding);
    const int32_t alignment = static_cast<int32_t>(m_ChildAlignment);
    const float factor = 0.5f * static_cast<float>(axis == 0 ? alignment % 3 : alignment / 3);
    const float start = static_cast<float>(axis == 0 ? m_Padding->get_left() : m_Padding->get_top());
    return start + surplus * factor;
}

// Stores the totals as given, without ordering them; ComputeAlongAxis raises preferred to at least
// min before it calls this.
void LayoutGroupBase::SetAxisTotals(float totalMin, float totalPreferred, float totalFlexible, int32_t axis)
{
    AxisRef(m_TotalMinSize, axis) = totalMin;
    AxisRef(m_TotalPreferredSize, axis) = totalPreferred;
    AxisRef(m_TotalFlexibleSize, axis) = totalFlexible;
}

// Places a single child and quietly skips a null one. Position counts from the left edge on axis 0
// and from the top edge on axis 1.
void LayoutGroupBase::PlaceChildAlongAxis(TE::RectTransform* child, int32_t axis, float position, float size)
{
    if (TE::Object::op_Equality(child, nullptr))
        return;
    // The mask covers both axes, although only one is placed per call.
    DrivenPropertyTracker::Add(this, child, static_cast<DrivenProperties>(kPlacedChildDriven));
    child->PlaceAtParentEdge(axis == 0 ? TE::ParentEdge::Left : TE::ParentEdge::Top, position, size);
}

// Looks only at the direct parent: a group further up, with a plain object between, still leaves
// this one a root.
bool LayoutGroupBase::get_IsRootGroup()
{
    TE::Transform* parent = get_transform()->get_parent();
    if (TE::Object::op_Equality(parent, nullptr))
        return true;
    return TE::Object::op_Equality(parent->GetComponent(TE::TypeOf<ILayoutContainer>()), nullptr);
}

void LayoutGroupBase::MarkDirty()
{
    // A group that is not operational queues nothing; enabling it calls MarkDirty again through
    // OnEnableOverride.
    if (!IsOperational())
        return;
    LayoutRebuildTask::MarkLayoutDirty(get_rectTransform());
}

// --- LinearLayoutGroup -------------------------------------------------------------------------------------

void LinearLayoutGroup::Ctor()
{
    // With expansion on by default, every child has a flexible size of at least 1 and so takes a
    // share of surplus room.
    m_ChildForceExpandWidth = true;
    m_ChildForceExpandHeight = true;
    LayoutGroupBase::Ctor();
}

void LinearLayoutGroup::set_spacing(float value)
{
    SetPropertyAndMarkDirty(m_Spacing, value);
}

void LinearLayoutGroup::set_childForceExpandWidth(bool value)
{
    SetPropertyAndMarkDirty(m_ChildForceExpandWidth, value);
}

void LinearLayoutGroup::set_childForceExpandHeight(bool value)
{
    SetPropertyAndMarkDirty(m_ChildForceExpandHeight, value);
}

namespace
{
// Gives names to the x, y and z that GatherChildSizes packs.
struct ChildSizes
{
    float min, preferred, flexible;
};

// Raises flexible to at least 1 when expansion is forced: 0 becomes 1 and 2 stays 2. The kept
// array holds the sizes as read, so both the size pass and the placing pass must apply this, or
// the shares would not match the total.
ChildSizes Expanded(const TE::Vector3& gathered, bool forceExpand)
{
    ChildSizes s{gathered.x, gathered.y, gathered.z};
    if (forceExpand)
        s.flexible = std::max(s.flexible, 1.0f);
    return s;
}
} // namespace

// Adds the children up along the direction they are lined up in and takes the largest across it.
// Totals include the padding, so a group without children reports just that.
void LinearLayoutGroup::ComputeAlongAxis(int32_t axis, bool isVertical)
{
    const float paddingSum = PaddingSum(axis);
    // True for a row on axis 0 and for a column on axis 1.
    const bool mainAxis = isVertical == (axis == 1);
    const bool forceExpand = axis == 0 ? m_ChildForceExpandWidth : m_ChildForceExpandHeight;
    float totalMin = paddingSum;
    float totalPreferred = paddingSum;
    float totalFlexible = 0.0f;
    int32_t count = 0;
    const TE::Vector3* sizes = GatherChildSizes(axis, &count);
    for (int32_t i = 0; i < count; ++i)
    {
        const ChildSizes s = Expanded(sizes[i], forceExpand);
        if (mainAxis)
        {
            // Padding 20, spacing 5 and minimums of 50 and 30 give 20 + 55 + 35 = 110, and 105
            // once the surplus spacing is taken off below.
            totalMin += s.min + m_Spacing;
            totalPreferred += s.preferred + m_Spacing;
            totalFlexible += s.flexible;
        }
        else
        {
            totalMin = std::max(s.min + paddingSum, totalMin);
            totalPreferred = std::max(s.preferred + paddingSum, totalPreferred);
            totalFlexible = std::max(s.flexible, totalFlexible);
        }
    }
    // Spacing lies only between children.
    if (mainAxis && count > 0)
    {
        totalMin -= m_Spacing;
        totalPreferred -= m_Spacing;
    }
    // A child may report a preferred size below its min. Raising the total here keeps the divisor
    // in PlaceChildrenAlongAxis from being negative.
    totalPreferred = std::max(totalMin, totalPreferred);
    SetAxisTotals(totalMin, totalPreferred, totalFlexible, axis);
}

// Needs ComputeAlongAxis to have run for the same axis and with the same isVertical, since it
// shares out the room by the stored totals. All placements are worked out first and applied
// together at the end.
void LinearLayoutGroup::PlaceChildrenAlongAxis(int32_t axis, bool isVertical)
{
    const float size = RectSize(axis);
    const bool mainAxis = isVertical == (axis == 1);
    const bool forceExpand = axis == 0 ? m_ChildForceExpandWidth : m_ChildForceExpandHeight;
    int32_t count = 0;
    const TE::Vector3* sizes = GatheredChildSizes(axis, &count);
    TE::Vector2* placements = PlacementsFor(count);
    if (!mainAxis)
    {
        const float paddingSum = PaddingSum(axis);
        const float innerSize = size - paddingSum;
        // StartOffset's terms, read once: nothing changes them while the placements are worked out.
        const int32_t alignment = static_cast<int32_t>(m_ChildAlignment);
        const float factor = 0.5f * static_cast<float>(axis == 0 ? alignment % 3 : alignment / 3);
        const float start = static_cast<float>(axis == 0 ? m_Padding->get_left() : m_Padding->get_top());
        for (int32_t i = 0; i < count; ++i)
        {
            const ChildSizes s = Expanded(sizes[i], forceExpand);
            // A flexible child may fill the inner size, any other stops at its preferred size.
            // With size 200 and padding 20, a child with min 50 and preferred 80 gets 80, or 180
            // if flexible; a min of 250 gives 250 and overflows.
            const float upper = s.flexible > 0.0f ? size : s.preferred;
            // Below min it becomes min, above the upper bound the upper bound (min wins a crossing).
            const float required = std::max(s.min, std::min(innerSize, upper));
            // For the child of 80 the surplus is 200 - 100 = 100; centred after a leading padding
            // of 10, it starts at 60.
            const float surplus = size - (paddingSum + required);
            placements[i] = TE::Vector2{start + surplus * factor, required};
        }
        PlaceChildrenAt(axis, count);
        return;
    }
    float pos = static_cast<float>(axis == 0 ? m_Padding->get_left() : m_Padding->get_top());
    const float totalMin = TotalMinSize(axis);
    const float totalPreferred = TotalPreferredSize(axis);
    const float totalFlexible = TotalFlexibleSize(axis);
    // Alignment matters along the main axis only when no child takes up the surplus. The padding
    // is taken off the total because StartOffset adds it itself.
    if (totalFlexible == 0.0f && size > totalPreferred)
        pos = StartOffset(axis, totalPreferred - PaddingSum(axis));
    // How far the group is from min to preferred. With totals 105 and 205 and size 155 it is 0.5,
    // so a child between 50 and 110 gets 80. Below the min total it stays 0 and the children
    // overflow at their min sizes. Equal totals are handled apart to avoid dividing by zero.
    const float minMaxLerp =
        totalMin == totalPreferred ? 0.0f : GroupClamp01((size - totalMin) / (totalPreferred - totalMin));
    // Room beyond preferred for each unit of flexible size: size 305, preferred 205 and a flexible
    // total of 2 give 50, so a child with flexible 1 grows by 50.
    const float flexibleUnit =
        size > totalPreferred && totalFlexible > 0.0f ? (size - totalPreferred) / totalFlexible : 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const ChildSizes s = Expanded(sizes[i], forceExpand);
        const float childSize = s.min + (s.preferred - s.min) * minMaxLerp + s.flexible * flexibleUnit;
        placements[i] = TE::Vector2{pos, childSize};
        pos += childSize + m_Spacing;
    }
    PlaceChildrenAt(axis, count);
}

// --- registration ------------------------------------------------------------------------------------------

namespace
{
// Shared by the row and column groups, whose menu entry and four pass methods are taken from the
// type parameter. The passes fill the names left abstract in LayoutGroupBase and replace its
// ComputeHorizontalSizes.
template <class G, class B> void RegisterLinearGroup(rt::Image* image, const char* name)
{
    using namespace rt;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    ClassBuilder<G, B>(image, kNamespace, name, TypeAttr::Public)
        .attribute(Attr<TE::ComponentMenuAttribute>(
            []() -> Object* {
                return NewObject<TE::ComponentMenuAttribute>(StringNew(G::kComponentMenu), G::kComponentMenuOrder);
            }))
        .template constructor<&G::Ctor>()
        .template method<&G::ComputeHorizontalSizesBody>("ComputeHorizontalSizes", V)
        .template method<&G::ComputeVerticalSizesBody>("ComputeVerticalSizes", V)
        .template method<&G::ApplyHorizontalLayoutBody>("ApplyHorizontalLayout", V)
        .template method<&G::ApplyVerticalLayoutBody>("ApplyVerticalLayout", V);
}
} // namespace

void RegisterLayoutGroupClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    constexpr uint32_t FamilyVirtual = MethodAttr::Family | MethodAttr::Virtual;
    using G = LayoutGroupBase;
    // Of the base fields only padding and alignment are serialized. Totals, lists, arrays, stamps
    // and counts are marked NotSerialized, because they are working data that the passes fill
    // again.
    ClassBuilder<G, UIComponent>(image, kNamespace, "LayoutGroupBase", TypeAttr::Public | TypeAttr::Abstract)
        .implements<ILayoutSizeProvider>()
        .implements<ILayoutDriver>()
        .implements<ILayoutContainer>()
        .field("padding", &G::m_Padding, FieldAttr::Family, {Attr<TE::SerializeField>()})
        .field("childAlignment", &G::m_ChildAlignment, FieldAttr::Family, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(G, m_Rect, FieldAttr::Private | FieldAttr::NotSerialized)
        .field("totalMinSize", &G::m_TotalMinSize, FieldAttr::Private | FieldAttr::NotSerialized)
        .field("totalPreferredSize", &G::m_TotalPreferredSize, FieldAttr::Private | FieldAttr::NotSerialized)
        .field("totalFlexibleSize", &G::m_TotalFlexibleSize, FieldAttr::Private | FieldAttr::NotSerialized)
        .field("rectChildren", &G::m_RectChildren, FieldAttr::Family | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(G, m_ChildProviders, FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(G, m_ChildProviderStarts,
               FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(G, m_ChildProviderRects,
               FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(G, m_ChildProvidersVersion,
               FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(G, m_GatheredWidths, FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(G, m_GatheredHeights, FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(G, m_Placements, FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(G, m_GatheredWidthsStamp,
               FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(G, m_GatheredHeightsStamp,
               FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(G, m_ChildrenGathered, FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(G, m_GatheredWidthsCount,
               FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(G, m_GatheredHeightsCount,
               FieldAttr::Private | FieldAttr::NotSerialized)
        .constructor<&G::Ctor>(MethodAttr::Family)
        .TORVO_RT_METHOD(G, get_padding)
        .TORVO_RT_METHOD(G, set_padding)
        .TORVO_RT_METHOD(G, get_childAlignment)
        .TORVO_RT_METHOD(G, set_childAlignment)
        .TORVO_RT_METHOD(G, get_rectTransform, MethodAttr::Family)
        .TORVO_RT_METHOD(G, get_rectChildren, MethodAttr::Family)
        .method<&G::GatherChildren>("ComputeHorizontalSizes", V)
        .abstractMethod<void()>("ComputeVerticalSizes")
        .TORVO_RT_METHOD(G, get_MinWidth, V)
        .TORVO_RT_METHOD(G, get_PreferredWidth, V)
        .TORVO_RT_METHOD(G, get_FlexibleWidth, V)
        .TORVO_RT_METHOD(G, get_MinHeight, V)
        .TORVO_RT_METHOD(G, get_PreferredHeight, V)
        .TORVO_RT_METHOD(G, get_FlexibleHeight, V)
        .TORVO_RT_METHOD(G, get_LayoutPriority, V)
        .abstractMethod<void()>("ApplyHorizontalLayout")
        .abstractMethod<void()>("ApplyVerticalLayout")
        .method<&G::OnEnableOverride>("OnEnable", FamilyVirtual)
        .method<&G::OnDisableOverride>("OnDisable", FamilyVirtual)
        .method<&G::OnDidApplyAnimationPropertiesOverride>("OnDidApplyAnimationProperties", FamilyVirtual)
        .TORVO_RT_METHOD(G, TotalMinSize, MethodAttr::Family)
        .TORVO_RT_METHOD(G, TotalPreferredSize, MethodAttr::Family)
        .TORVO_RT_METHOD(G, TotalFlexibleSize, MethodAttr::Family)
        .TORVO_RT_METHOD(G, StartOffset, MethodAttr::Family)
        .TORVO_RT_METHOD(G, SetAxisTotals, MethodAttr::Family)
        .TORVO_RT_METHOD(G, PlaceChildAlongAxis, MethodAttr::Family)
        .TORVO_RT_METHOD(G, get_IsRootGroup, MethodAttr::Private)
        .method<&G::OnRectTransformDimensionsChangeOverride>("OnRectTransformDimensionsChange", FamilyVirtual)
        .TORVO_RT_METHOD(G, OnTransformChildrenChanged, FamilyVirtual)
        .TORVO_RT_METHOD(G, MarkDirty, MethodAttr::Family);

    using L = LinearLayoutGroup;
    // Abstract: it offers the two shared algorithms to its subclasses but registers none of the
    // four passes.
    ClassBuilder<L, G>(image, kNamespace, "LinearLayoutGroup", TypeAttr::Public | TypeAttr::Abstract)
        .field("spacing", &L::m_Spacing, FieldAttr::Family, {Attr<TE::SerializeField>()})
        .field("childForceExpandWidth", &L::m_ChildForceExpandWidth, FieldAttr::Family, {Attr<TE::SerializeField>()})
        .field("childForceExpandHeight", &L::m_ChildForceExpandHeight, FieldAttr::Family, {Attr<TE::SerializeField>()})
        .constructor<&L::Ctor>(MethodAttr::Family)
        .TORVO_RT_METHOD(L, get_spacing)
        .TORVO_RT_METHOD(L, set_spacing)
        .TORVO_RT_METHOD(L, get_childForceExpandWidth)
        .TORVO_RT_METHOD(L, set_childForceExpandWidth)
        .TORVO_RT_METHOD(L, get_childForceExpandHeight)
        .TORVO_RT_METHOD(L, set_childForceExpandHeight)
        .TORVO_RT_METHOD(L, ComputeAlongAxis, MethodAttr::Family)
        .TORVO_RT_METHOD(L, PlaceChildrenAlongAxis, MethodAttr::Family);
    // Registered after LinearLayoutGroup, which both name as their base.
    RegisterLinearGroup<HorizontalLayoutGroup, L>(image, "HorizontalLayoutGroup");
    RegisterLinearGroup<VerticalLayoutGroup, L>(image, "VerticalLayoutGroup");
}
} // namespace guisystem
