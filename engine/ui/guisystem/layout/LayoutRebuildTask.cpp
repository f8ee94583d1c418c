/*
 * Turns a change on one rect into a queued layout rebuild and carries that rebuild out. A mark
 * climbs from the changed rect through parents with an active container and queues an entry for
 * the last one reached. Rebuild then walks the subtree four times, sizes and placement for each
 * axis, with one set of component look-ups shared by the walks. Entries are drawn from a static
 * pool, must be bound to a rect before use, and go back to the pool when refused, when run
 * directly, or when the registry reports the layout done.
 */
#include "engine/ui/guisystem/layout/LayoutRebuildTask.h"

#include <string>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/core/VertexHelper.h"
#include "platform/runtime/Delegate.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
using ComponentList = rt::List<TE::Component*>;

// The components of the rect that implement the interface, inactive behaviours removed.
template <class I> void FillActive(TE::RectTransform* rect, ComponentList* list)
{
    rect->GetComponentsForListInternal(TE::TypeOf<I>(), list);
    LayoutRebuildTask::RemoveInactiveBehaviours(list);
}

// Gives null for a transform that is not a rect transform, which ends the recursion or the climb
// at that point.
TE::RectTransform* AsRect(TE::Transform* t)
{
    return rt::As<TE::RectTransform>(t);
}

// Children are handled before the rect's own providers, so a provider that reads its children's
// sizes finds them already computed. A rect with no active provider ends the descent: providers
// below it are not asked in this pass.
template <class Action> void ComputeSizesRecursive(TE::RectTransform* rect, Action action)
{
    if (TE::Object::op_Equality(rect, nullptr))
        return;
    // Each level takes its own list, because the list is still needed after the calls for the
    // children return.
    ComponentList* list = PooledLists<TE::Component*>::Take();
    LayoutLookups::SizeProvidersOf(rect, list);
    LayoutRebuildTask::RemoveInactiveBehaviours(list);
    if (list->get_Count() > 0)
    {
        for (int32_t i = 0; i < rect->get_childCount(); ++i)
            ComputeSizesRecursive(AsRect(rect->GetChild(i)), action);
        for (int32_t i = 0; i < list->get_Count(); ++i)
            action(reinterpret_cast<ILayoutSizeProvider*>(list->get_Item(i)));
    }
    PooledLists<TE::Component*>::Recycle(list);
}

// The reverse order of the sizing walk: a rect's drivers run before its children are visited, so
// each child starts from the size its parent gave it. A rect whose drivers are all inactive ends
// the descent just like one with none.
template <class Action> void ApplyLayoutRecursive(TE::RectTransform* rect, Action action)
{
    if (TE::Object::op_Equality(rect, nullptr))
        return;
    // Nothing drives the rect: nothing to apply here or below (most rects of a layout are its leaves).
    if (LayoutLookups::KnownToHaveNoDrivers(rect))
        return;
    ComponentList* list = PooledLists<TE::Component*>::Take();
    LayoutLookups::DriversOf(rect, list);
    LayoutRebuildTask::RemoveInactiveBehaviours(list);
    if (list->get_Count() > 0)
    {
        // Self drivers (the fitters) size their own rect before the others place anything.
        for (int32_t i = 0; i < list->get_Count(); ++i)
            if (rt::As<ILayoutSelfDriver>(list->get_Item(i)) != nullptr)
                action(reinterpret_cast<ILayoutDriver*>(list->get_Item(i)));
        for (int32_t i = 0; i < list->get_Count(); ++i)
            if (rt::As<ILayoutSelfDriver>(list->get_Item(i)) == nullptr)
                action(reinterpret_cast<ILayoutDriver*>(list->get_Item(i)));
        for (int32_t i = 0; i < rect->get_childCount(); ++i)
            ApplyLayoutRecursive(AsRect(rect->GetChild(i)), action);
    }
    PooledLists<TE::Component*>::Recycle(list);
}

bool HasActive(TE::RectTransform* rect, ComponentList* scratch, bool container)
{
    if (TE::Object::op_Equality(rect, nullptr))
        return false;
    if (container)
        FillActive<ILayoutContainer>(rect, scratch);
    else
        FillActive<ILayoutDriver>(rect, scratch);
    return scratch->get_Count() > 0;
}
} // namespace

void LayoutRebuildTask::MarkLayoutDirty(TE::RectTransform* rect)
{
    // Counted before the null test, so a call with a null rect also makes answers kept under the
    // old count stale.
    ++s_dirtyMarks;
    if (TE::Object::op_Equality(rect, nullptr))
        return;
    ComponentList* scratch = PooledLists<TE::Component*>::Take();
    TE::RectTransform* candidate = rect;
    // Climbs one parent at a time while the parent has an active container. With a label in a row
    // in a column, both of them groups, the candidate moves from label to row to column; a parent
    // without a container ends the climb even if a group sits higher up.
    while (true)
    {
        TE::RectTransform* parent = AsRect(candidate->get_parent());
        if (!HasActiveContainer(parent, scratch))
            break;
        candidate = parent;
    }
    // If the climb moved, a container is known to exist and the second test is skipped. If it did
    // not, the rect is queued only when it has an active driver of its own, as otherwise there is
    // nothing to apply.
    if (candidate != rect || HasActiveDriver(rect, scratch))
        QueueLayoutRoot(candidate);
    PooledLists<TE::Component*>::Recycle(scratch);
}

// Rebuilds at once, past the registry. LayoutRebuildDone is therefore not involved and the entry
// is returned to the pool here.
void LayoutRebuildTask::RebuildLayoutNow(TE::RectTransform* layoutRoot)
{
    if (TE::Object::op_Equality(layoutRoot, nullptr))
        return;
    LayoutRebuildTask* entry = s_taskPool.Take();
    entry->Bind(layoutRoot);
    entry->Rebuild(RebuildPhase::Layout);
    s_taskPool.Return(entry);
}

void LayoutRebuildTask::QueueLayoutRoot(TE::RectTransform* layoutRoot)
{
    if (TE::Object::op_Equality(layoutRoot, nullptr))
        return;
    LayoutRebuildTask* entry = s_taskPool.Take();
    entry->Bind(layoutRoot);
    // An entry the registry refuses goes straight back to the pool. An accepted one stays out
    // until LayoutRebuildDone returns it.
    if (!CanvasRebuildRegistry::TryQueueLayoutRebuild(reinterpret_cast<IRebuildable*>(entry)))
        s_taskPool.Return(entry);
}

void LayoutRebuildTask::RemoveInactiveBehaviours(ComponentList* components)
{
    // Runs from the end so that RemoveAt shifts only items already looked at. Components that are
    // not behaviours have no enabled state and stay.
    for (int32_t i = components->get_Count() - 1; i >= 0; --i)
    {
        auto* behaviour = rt::As<TE::Behaviour>(components->get_Item(i));
        if (behaviour != nullptr && !behaviour->get_isActiveAndEnabled())
            components->RemoveAt(i);
    }
}

bool LayoutRebuildTask::HasActiveContainer(TE::RectTransform* rect, ComponentList* scratch)
{
    return HasActive(rect, scratch, true);
}

bool LayoutRebuildTask::HasActiveDriver(TE::RectTransform* rect, ComponentList* scratch)
{
    return HasActive(rect, scratch, false);
}

namespace
{
void OnReapplyDrivenProperties(TE::RectTransform* driven)
{
    LayoutRebuildTask::MarkLayoutDirty(driven);
}
} // namespace

void LayoutRebuildTask::SubscribeToDrivenProperties()
{
    static bool subscribed = false;
    if (subscribed)
        return;
    // Without the flag a second call would add a second delegate, and each notification would mark
    // the layout twice.
    subscribed = true;
    TE::RectTransform::add_reapplyDrivenProperties(
        rt::NewDelegate<TE::ReapplyDrivenProperties, &OnReapplyDrivenProperties>());
}

void LayoutRebuildTask::Rebuild(RebuildPhase phase)
{
    if (phase != RebuildPhase::Layout)
        return;
    // Must be declared before the passes and outlive them, since the look-ups are kept only while
    // it exists.
    LayoutLookups::RebuildScope lookups;
    // The order of the four passes matters: widths are applied before heights are computed, so a
    // height that depends on the width, as with wrapped text, is worked out from the new width.
    ComputeSizesRecursive(root, [](ILayoutSizeProvider* p) { p->ComputeHorizontalSizes(); });
    ApplyLayoutRecursive(root, [](ILayoutDriver* d) { d->ApplyHorizontalLayout(); });
    ComputeSizesRecursive(root, [](ILayoutSizeProvider* p) { p->ComputeVerticalSizes(); });
    ApplyLayoutRecursive(root, [](ILayoutDriver* d) { d->ApplyVerticalLayout(); });
}

bool LayoutRebuildTask::Equals(rt::Object* other)
{
    auto* entry = rt::As<LayoutRebuildTask>(other);
    // Compares the stored ID, the same value GetHashCode returns, so equal entries also hash
    // alike.
    return entry != nullptr && entry->rootHash == rootHash;
}

rt::String* LayoutRebuildTask::ToString()
{
    const std::string text = "Layout rebuild of " + rt::StringToUtf8(rt::ObjectToString(root));
    return rt::StringNew(text.c_str());
}

void LayoutRebuildTask::Bind(TE::RectTransform* value)
{
    root = value;
    // The ID is copied so that hash and equality stay the same for a queued entry even if its root
    // is destroyed meanwhile. The value must not be null.
    rootHash = value->GetInstanceID();
}

void LayoutRebuildTask::Unbind()
{
    // Drops the reference so that a pooled entry does not hold on to a rect.
    root = nullptr;
    rootHash = 0;
}

void RegisterLayoutRebuildTaskClasses(rt::Image* image)
{
    using namespace rt;
    using T = LayoutRebuildTask;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual | MethodAttr::Final;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    ClassBuilder<T>(image, kNamespace, "LayoutRebuildTask", TypeAttr::Public)
        .implements<IRebuildable>()
        .TORVO_RT_FIELD(T, root, FieldAttr::Private)
        .TORVO_RT_FIELD(T, rootHash, FieldAttr::Private)
        .TORVO_RT_METHOD(T, MarkLayoutDirty, S)
        .TORVO_RT_METHOD(T, RebuildLayoutNow, S)
        .TORVO_RT_METHOD(T, QueueLayoutRoot, MethodAttr::Private | MethodAttr::Static)
        .TORVO_RT_METHOD(T, Rebuild, V)
        .TORVO_RT_METHOD(T, get_transform, V)
        .TORVO_RT_METHOD(T, LayoutRebuildDone, V)
        .TORVO_RT_METHOD(T, GraphicRebuildDone, V)
        .TORVO_RT_METHOD(T, IsDestroyed, V)
        .TORVO_RT_METHOD(T, Equals, MethodAttr::Public | MethodAttr::Virtual)
        .TORVO_RT_METHOD(T, GetHashCode, MethodAttr::Public | MethodAttr::Virtual)
        .TORVO_RT_METHOD(T, ToString, MethodAttr::Public | MethodAttr::Virtual);
}
} // namespace guisystem
