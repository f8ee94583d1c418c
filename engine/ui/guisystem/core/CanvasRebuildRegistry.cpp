/*
 * Collects elements that need rebuilding in two queues and works through both in one run, started
 * by the canvas event that the constructor subscribes to. Dead elements leave first, then layout
 * runs from the shallowest transform to the deepest, then clipping, then graphics. Two flags mark
 * which queue is being walked and make the add and remove methods refuse changes that would
 * disturb it, except that layout additions are accepted. The single registry is created on first
 * use, and element calls go through method slots that registration fills.
 */
#include "engine/ui/guisystem/core/CanvasRebuildRegistry.h"

#include <string>

#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/ui/Canvas.h"
#include "engine/ui/guisystem/core/ClipRegistry.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "platform/runtime/Delegate.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
// Null until RegisterRebuildRegistryClasses has run; IndexedListDefinition returns it as it
// stands.
rt::Class* s_indexedListDefinition = nullptr;

std::string TextOf(rt::Object* obj)
{
    return rt::StringToUtf8(rt::ObjectToString(obj));
}

void LogRefusal(const std::string& message)
{
    TE::Debug::LogError(rt::StringNew(message.c_str()));
}

// Runs one phase over the queue by index, re-reading the count each step: an element added during the
// walk is visited in this phase too. A failing rebuild is logged with the element's transform and the
// walk goes on.
void RunPhase(IndexedList<IRebuildable*>* queue, RebuildPhase phase)
{
    for (int32_t i = 0; i < queue->get_Count(); ++i)
    {
        IRebuildable* element = queue->get_Item(i);
        // A skipped element stays in the queue until the run clears it; the test is repeated for
        // each phase because an earlier rebuild may have destroyed the element.
        if (!CanvasRebuildRegistry::IsUsable(element))
            continue;
        // Catches managed exceptions alone; any other C++ exception leaves the run.
        try
        {
            element->Rebuild(phase);
        }
        catch (const rt::ManagedException& e)
        {
            TE::Debug::LogException(static_cast<rt::Exception*>(e.Get()), element->get_transform());
        }
    }
}
// Walks from the last index down, so that the swap-removal skips nothing: null elements leave, destroyed
// ones leave and then hear that they are done.
void DropDead(IndexedList<IRebuildable*>* queue, void (IRebuildable::*done)())
{
    // With A, null and C queued, C is checked first, then removing the null moves C into slot 1. C
    // is not looked at again, and A follows at slot 0.
    for (int32_t i = queue->get_Count() - 1; i >= 0; --i)
    {
        IRebuildable* element = queue->get_Item(i);
        if (element == nullptr)
            queue->RemoveAt(i);
        else if (element->IsDestroyed())
        {
            // Removal comes before the callback, so the element is already out of this queue when
            // it hears that it is done.
            queue->RemoveAt(i);
            (element->*done)();
        }
    }
}
} // namespace

rt::Class* IndexedListDefinition()
{
    return s_indexedListDefinition;
}

// --- IRebuildable ------------------------------------------------------------------------------------

void IRebuildable::Rebuild(RebuildPhase phase)
{
    // Forwards to the implementing class through the slot that registration stores, so the
    // interface must be registered before this or its sibling calls are used.
    rt::Dispatch<void(RebuildPhase)>(this, s_Rebuild, phase);
}

TE::Transform* IRebuildable::get_transform()
{
    return rt::Dispatch<TE::Transform*()>(this, s_GetTransform);
}

void IRebuildable::LayoutRebuildDone()
{
    rt::Dispatch<void()>(this, s_LayoutRebuildDone);
}

void IRebuildable::GraphicRebuildDone()
{
    rt::Dispatch<void()>(this, s_GraphicRebuildDone);
}

bool IRebuildable::IsDestroyed()
{
    return rt::Dispatch<bool()>(this, s_IsDestroyed);
}

// --- CanvasRebuildRegistry ---------------------------------------------------------------------------

void CanvasRebuildRegistry::Ctor()
{
    // Both queues must exist before the subscription below, because RunRebuilds uses them without
    // a null check.
    layoutQueue = rt::NewObject<IndexedList<IRebuildable*>>();
    graphicQueue = rt::NewObject<IndexedList<IRebuildable*>>();
    TE::Canvas::add_willRenderCanvases(
        rt::NewDelegate<TE::WillRenderCanvases, &CanvasRebuildRegistry::RunRebuilds>(this));
}

CanvasRebuildRegistry* CanvasRebuildRegistry::Instance()
{
    // The first call of any static entry point, even a plain query such as IsLayoutRebuilding,
    // creates the registry and with it the event subscription. There is no lock around the check.
    if (s_instance == nullptr)
        s_instance = rt::NewObject<CanvasRebuildRegistry>();
    return s_instance;
}

void CanvasRebuildRegistry::Dequeue(IRebuildable* element)
{
    // Each queue decides for itself: during a layout rebuild the layout removal is refused and
    // logged, while the graphic removal still goes through.
    CanvasRebuildRegistry* registry = Instance();
    registry->RemoveLayout(element);
    registry->RemoveGraphic(element);
}

bool CanvasRebuildRegistry::AddLayout(IRebuildable* element)
{
    // Gives false for an element that is already waiting. There is no refusal during a layout
    // rebuild: an element added in the Layout phase gets Layout and AfterLayout in the same run,
    // but not BeforeLayout.
    if (layoutQueue->Contains(element))
        return false;
    return layoutQueue->AddUnique(element);
}

bool CanvasRebuildRegistry::AddGraphic(IRebuildable* element)
{
    // Unlike layout, additions are refused while the graphic queue is being walked; the caller
    // gets false and an error is logged.
    if (graphicRebuilding)
    {
        LogRefusal("Cannot queue " + TextOf(element) +
                   " for a graphic rebuild while a graphic rebuild is running.");
        return false;
    }
    return graphicQueue->AddUnique(element);
}

void CanvasRebuildRegistry::RemoveLayout(IRebuildable* element)
{
    // Removing while RunRebuilds walks this queue by index could make it skip an element.
    if (layoutRebuilding)
    {
        LogRefusal("Cannot remove " + TextOf(element) + " from the layout queue while a layout rebuild is running.");
        return;
    }
    // The element is told it is done before it leaves the queue, and without a test of whether it
    // was queued at all.
    element->LayoutRebuildDone();
    layoutQueue->Remove(element);
}

void CanvasRebuildRegistry::RemoveGraphic(IRebuildable* element)
{
    if (graphicRebuilding)
    {
        LogRefusal("Cannot remove " + TextOf(element) +
                   " from the graphic queue while a graphic rebuild is running.");
        return;
    }
    // Same order as for layout: the callback first, then the removal, whether or not the element
    // was waiting.
    element->GraphicRebuildDone();
    graphicQueue->Remove(element);
}

void CanvasRebuildRegistry::DropDeadElements()
{
    // Both queues are emptied of dead elements before the rebuild flags are set, so a done
    // callback can still queue or dequeue elements here.
    DropDead(layoutQueue, &IRebuildable::LayoutRebuildDone);
    DropDead(graphicQueue, &IRebuildable::GraphicRebuildDone);
}

RebuildRunCounts& GetRebuildRunCounts()
{
    // One instance for the process, zeroed at first use and returned by reference, so RunRebuilds
    // updates it in place.
    static RebuildRunCounts s_Counts;
    return s_Counts;
}

void CanvasRebuildRegistry::RunRebuilds()
{
    if (running)
        return;
    running = true;
    DropDeadElements();

    layoutRebuilding = true;
    // Orders parents before their descendants. Elements added during the phases are appended after
    // this sort and are not reordered.
    layoutQueue->Sort(&CompareByDepth);
    // The whole queue finishes one phase before the next begins, so a Layout step can rely on
    // BeforeLayout having been run for the elements queued at the start.
    for (RebuildPhase phase : {RebuildPhase::BeforeLayout, RebuildPhase::Layout, RebuildPhase::AfterLayout})
        RunPhase(layoutQueue, phase);
    RebuildRunCounts& counts = GetRebuildRunCounts();
    // Counted after the phases, so elements added during them are included.
    counts.lastLayoutRebuilds = layoutQueue->get_Count();
    for (int32_t i = 0; i < layoutQueue->get_Count(); ++i)
        layoutQueue->get_Item(i)->LayoutRebuildDone();
    // The flag stays set until the queue is empty, which stops a done callback from removing
    // elements during the loop above.
    layoutQueue->Clear();
    layoutRebuilding = false;

    // Placed between the queues so that clipping sees finished layout, and graphics it queues are
    // still handled in this run because the graphic flag is not yet set.
    ClipRegistry::Instance()->ApplyAll();

    graphicRebuilding = true;
    // This queue is not sorted; elements are rebuilt in the order it holds them.
    for (RebuildPhase phase : {RebuildPhase::BeforeRender, RebuildPhase::LateBeforeRender})
        RunPhase(graphicQueue, phase);
    counts.lastGraphicRebuilds = graphicQueue->get_Count();
    for (int32_t i = 0; i < graphicQueue->get_Count(); ++i)
        graphicQueue->get_Item(i)->GraphicRebuildDone();
    graphicQueue->Clear();
    ++counts.runs;
    counts.layoutRebuilds += counts.lastLayoutRebuilds;
    counts.graphicRebuilds += counts.lastGraphicRebuilds;
    // Counts runs that had work: 3 layout and 0 graphic elements add one, an empty run adds none.
    if (counts.lastLayoutRebuilds + counts.lastGraphicRebuilds > 0)
        ++counts.runsWithRebuilds;
    graphicRebuilding = false;
    running = false;
}

bool CanvasRebuildRegistry::IsUsable(IRebuildable* element)
{
    if (element == nullptr)
        return false;
    // The pointer is known to be non-null here, so engine objects are tested with the engine's own
    // equality against null. Elements that are not engine objects count as usable.
    if (rt::As<TE::Object>(element) != nullptr)
        return !TE::Object::op_Equality(rt::As<TE::Object>(element), nullptr);
    return true;
}

int32_t CanvasRebuildRegistry::AncestorCount(TE::Transform* t)
{
    // A missing transform counts 0, the same as a root, so such elements sort to the front.
    if (TE::Object::op_Equality(t, nullptr))
        return 0;
    int32_t count = 0;
    // Walks up to the root: for root, panel and button, the button gives 2. The sort repeats this
    // walk for each comparison, so the cost grows with the depth of the hierarchy.
    for (TE::Transform* parent = t->get_parent(); parent != nullptr; parent = parent->get_parent())
        ++count;
    return count;
}

int32_t CanvasRebuildRegistry::CompareByDepth(IRebuildable* a, IRebuildable* b)
{
    // Negative puts a first: a panel at depth 1 against a text at depth 3 gives -2. Both counts
    // are zero or more, so the subtraction cannot overflow.
    return AncestorCount(a->get_transform()) - AncestorCount(b->get_transform());
}

void RegisterRebuildRegistryClasses(rt::Image* image)
{
    using namespace rt;
    // The definition is kept so that IndexedListDefinition can hand it out later.
    s_indexedListDefinition = detail::RegisterGenericDefinition(image, kNamespace, "IndexedList`1", 1,
                                                                TypeAttr::Public, &detail::g_classSlot<Object>, nullptr);
    ClassBuilder<RebuildPhase>(image, kNamespace, "RebuildPhase")
        .value("BeforeLayout", RebuildPhase::BeforeLayout)
        .value("Layout", RebuildPhase::Layout)
        .value("AfterLayout", RebuildPhase::AfterLayout)
        .value("BeforeRender", RebuildPhase::BeforeRender)
        .value("LateBeforeRender", RebuildPhase::LateBeforeRender);
    // Each abstract method receives the address of its static slot; the IRebuildable forwarding
    // methods dispatch through these slots.
    ClassBuilder<IRebuildable>(image, kNamespace, "IRebuildable", TypeAttr::Public | TypeAttr::Interface)
        .abstractMethod<void(RebuildPhase)>("Rebuild", &IRebuildable::s_Rebuild)
        .abstractMethod<TE::Transform*()>("get_transform", &IRebuildable::s_GetTransform)
        .abstractMethod<void()>("LayoutRebuildDone", &IRebuildable::s_LayoutRebuildDone)
        .abstractMethod<void()>("GraphicRebuildDone", &IRebuildable::s_GraphicRebuildDone)
        .abstractMethod<bool()>("IsDestroyed", &IRebuildable::s_IsDestroyed);
    using R = CanvasRebuildRegistry;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    // The constructor is registered with family access, in keeping with Instance being the way to
    // obtain the registry.
    ClassBuilder<R>(image, kNamespace, "CanvasRebuildRegistry", TypeAttr::Public)
        .TORVO_RT_FIELD(R, layoutRebuilding, FieldAttr::Private)
        .TORVO_RT_FIELD(R, graphicRebuilding, FieldAttr::Private)
        .TORVO_RT_FIELD(R, running, FieldAttr::Private)
        .TORVO_RT_FIELD(R, layoutQueue, FieldAttr::Private)
        .TORVO_RT_FIELD(R, graphicQueue, FieldAttr::Private)
        .staticField("instance", &R::s_instance, FieldAttr::Private)
        .constructor<&R::Ctor>(MethodAttr::Family)
        .TORVO_RT_METHOD(R, Instance, S)
        .TORVO_RT_METHOD(R, QueueLayoutRebuild, S)
        .TORVO_RT_METHOD(R, TryQueueLayoutRebuild, S)
        .TORVO_RT_METHOD(R, QueueGraphicRebuild, S)
        .TORVO_RT_METHOD(R, Dequeue, S)
        .TORVO_RT_METHOD(R, IsLayoutRebuilding, S)
        .TORVO_RT_METHOD(R, IsGraphicRebuilding, S)
        .TORVO_RT_METHOD(R, AddLayout, MethodAttr::Private)
        .TORVO_RT_METHOD(R, AddGraphic, MethodAttr::Private)
        .TORVO_RT_METHOD(R, RemoveLayout, MethodAttr::Private)
        .TORVO_RT_METHOD(R, RemoveGraphic, MethodAttr::Private)
        .TORVO_RT_METHOD(R, RunRebuilds, MethodAttr::Private)
        .TORVO_RT_METHOD(R, DropDeadElements, MethodAttr::Private)
        .TORVO_RT_METHOD(R, IsUsable, MethodAttr::Private | MethodAttr::Static)
        .TORVO_RT_METHOD(R, AncestorCount, MethodAttr::Private | MethodAttr::Static)
        .TORVO_RT_METHOD(R, CompareByDepth, MethodAttr::Private | MethodAttr::Static);
}
} // namespace guisystem
