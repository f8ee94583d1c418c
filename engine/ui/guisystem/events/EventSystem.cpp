/*
 * Drives the UI's input modules from Update and settles which one is active. A frame on the
 * current system ticks the live modules, picks one through SwitchTo and lets it process the frame
 * unless it has just taken over. Update walks the list that RefreshModules fills, so a module
 * added to the object takes part after the next refresh. ChangeSelection sends its two events
 * under a guard that refuses nested changes. CollectHits lets the raycasters append to one list
 * and sorts it by HitOrder. OnEnable claims the shared current instance if it is free, and
 * OnDisable gives it up.
 */
#include "engine/ui/guisystem/events/EventSystem.h"

#include <cmath>
#include <string>

#include "engine/core/utilities/BoundedIntroSort.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/events/EventDispatch.h"
#include "engine/ui/guisystem/events/InputModule.h"
#include "engine/ui/guisystem/events/ObjectText.h"
#include "engine/ui/guisystem/events/Raycaster.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
// Layer ids only tell layers apart; their order comes from the value looked up here.
int32_t LayerValueOf(int32_t layerId)
{
    return TE::icall::Call<TE::icall::Id::SortingLayer_GetLayerValueFromID>(layerId);
}

// The higher value first.
int32_t HigherFirst(int32_t a, int32_t b)
{
    // Compared rather than subtracted: render and sort priorities can be the smallest int32_t, and
    // a difference with it would overflow.
    return b < a ? -1 : (b > a ? 1 : 0);
}

// The float comparison of the class library: NaN is smaller than every number and equal to NaN.
int32_t CompareFloats(float a, float b)
{
    if (a < b)
        return -1;
    if (a > b)
        return 1;
    if (a == b)
        return 0;
    // Only a NaN operand gets this far, since it fails all three tests above. CompareFloats(NaN,
    // 1) gives -1, (1, NaN) gives 1 and (NaN, NaN) gives 0.
    const bool aNaN = std::isnan(a);
    const bool bNaN = std::isnan(b);
    return aNaN == bNaN ? 0 : (aNaN ? -1 : 1);
}
} // namespace

void EventSystem::Ctor()
{
    MonoBehaviour::Ctor();
    modules = rt::NewList<InputModule*>();
    navigationEventsEnabled = true;
    dragThresholdPixels = kDefaultDragThreshold;
}

void EventSystem::RefreshModules()
{
    GetComponents<InputModule>(modules);
    // Walked from the end, so that RemoveAt shifts only entries already checked.
    for (int32_t i = modules->get_Count() - 1; i >= 0; --i)
    {
        InputModule* module = modules->get_Item(i);
        if (!Exists(module) || !module->IsOperational())
            modules->RemoveAt(i);
    }
}

void EventSystem::ChangeSelection(TE::GameObject* obj, UIEventRecord* record)
{
    // Set while the deselect and select receivers run: a receiver that changes the selection again
    // gets a logged error and no change, instead of recursing.
    if (selectionGuard)
    {
        const std::string message =
            "Attempting to select " + TextOf(obj) + " while already selecting an object.";
        TE::Debug::LogError(rt::StringNew(message.c_str()));
        return;
    }
    selectionGuard = true;
    if (TE::Object::op_Equality(obj, selected))
    {
        // Each way out after the guard is set has to clear it, or every later selection would be
        // refused.
        selectionGuard = false;
        return;
    }
    // The order is visible to receivers: during deselect get_SelectedObject still returns the old
    // object, during select already the new one.
    EventDispatch::Send<IDeselectReceiver>(selected, record, EventDispatch::get_DeselectFunctor());
    selected = obj;
    EventDispatch::Send<ISelectReceiver>(obj, record, EventDispatch::get_SelectFunctor());
    selectionGuard = false;
}

void EventSystem::ChangeSelection(TE::GameObject* obj)
{
    // Made on first use and then shared by all selection changes that come without a record of
    // their own.
    if (plainRecord == nullptr)
        plainRecord = rt::NewObject<UIEventRecord>(this);
    ChangeSelection(obj, plainRecord);
}

void EventSystem::CollectHits(PointerEventRecord* record, rt::List<RaycastResult>* hits)
{
    // The caller's list is emptied first. Raycasters then append to it, so a raycaster can number
    // its hits by the list's running count.
    hits->Clear();
    rt::List<Raycaster*>* raycasters = RaycasterRegistry::All();
    for (int32_t i = 0; i < raycasters->get_Count(); ++i)
    {
        Raycaster* raycaster = raycasters->get_Item(i);
        if (!Exists(raycaster))
            continue;
        if (raycaster->IsOperational())
            raycaster->Raycast(record, hits);
    }
    // The hit order is not a strict weak order (the camera and priority keys compare only between
    // raycasters, a NaN depth always wins): the bounded sort never leaves the list for it.
    BoundedIntroSort(hits->begin(), hits->end(),
                     [](const RaycastResult& a, const RaycastResult& b) { return HitOrder(a, b) < 0; });
}

// A negative result puts a first. The keys run from coarse to fine, and a later key is read only
// when the earlier ones tie or don't apply.
int32_t EventSystem::HitOrder(RaycastResult a, RaycastResult b)
{
    if (TE::Object::op_Inequality(a.raycaster, b.raycaster))
    {
        TE::Camera* aCamera = a.raycaster == nullptr ? nullptr : a.raycaster->get_hitCamera();
        TE::Camera* bCamera = b.raycaster == nullptr ? nullptr : b.raycaster->get_hitCamera();
        // Camera depth counts only when both sides have a camera; an overlay canvas has none and
        // is ranked by the priorities below. The higher depth comes first: with depths 0 and 1 the
        // result is 1, so b leads.
        if (Exists(aCamera) && Exists(bCamera))
        {
            const float aDepth = aCamera->get_depth();
            const float bDepth = bCamera->get_depth();
            if (aDepth != bDepth)
                return aDepth < bDepth ? 1 : -1;
        }
        // An overlay canvas with sorting order 0 beats a camera canvas here, because
        // GraphicRaycaster reports the smallest int32_t for the latter. Two camera canvases tie
        // and go on to the layers.
        const int32_t aSort = a.raycaster == nullptr ? 0 : a.raycaster->get_sortOrderPriority();
        const int32_t bSort = b.raycaster == nullptr ? 0 : b.raycaster->get_sortOrderPriority();
        if (aSort != bSort)
            return HigherFirst(aSort, bSort);
        const int32_t aRender = a.raycaster == nullptr ? 0 : a.raycaster->get_renderOrderPriority();
        const int32_t bRender = b.raycaster == nullptr ? 0 : b.raycaster->get_renderOrderPriority();
        if (aRender != bRender)
            return HigherFirst(aRender, bRender);
    }
    if (a.sortLayerId != b.sortLayerId)
        return HigherFirst(LayerValueOf(a.sortLayerId), LayerValueOf(b.sortLayerId));
    if (a.sortOrder != b.sortOrder)
        return HigherFirst(a.sortOrder, b.sortOrder);
    if (a.graphicDepth != b.graphicDepth)
        return HigherFirst(a.graphicDepth, b.graphicDepth);
    // Unlike the keys above, the smaller value wins here: the nearer hit comes first.
    if (const int32_t byDistance = CompareFloats(a.hitDistance, b.hitDistance); byDistance != 0)
        return byDistance;
    // The last tie-break keeps the order in which the hits were added.
    return CompareFloats(a.hitIndex, b.hitIndex);
}

bool EventSystem::IsPointerOverObject(int32_t pointerNumber)
{
    if (activeModule == nullptr)
        return false;
    return activeModule->IsPointerOverObject(pointerNumber);
}

rt::String* EventSystem::ToString()
{
    std::string text = "<b>Selected:</b>" + TextOf(selected) + "\n\n\n";
    text += activeModule != nullptr ? TextOf(activeModule) : std::string("No module");
    return rt::StringNew(text.c_str());
}

void EventSystem::OnEnable()
{
    // The first system enabled stays current; one enabled later doesn't displace it.
    if (s_current == nullptr)
        s_current = this;
}

void EventSystem::OnDisable()
{
    if (activeModule != nullptr)
    {
        activeModule->Deactivate();
        activeModule = nullptr;
    }
    if (s_current == this)
        s_current = nullptr;
}

void EventSystem::SwitchTo(InputModule* module)
{
    if (module == activeModule)
        return;
    // The old module is shut down before the new one starts, and activeModule changes after both
    // calls, so code run by either still sees the old module as active.
    if (activeModule != nullptr)
        activeModule->Deactivate();
    if (module != nullptr)
        module->Activate();
    activeModule = module;
}

void EventSystem::Update()
{
    if (s_current != this)
        return;
    // Inactive modules are ticked too, before any of them is asked whether it wants to take over.
    for (int32_t i = 0; i < modules->get_Count(); ++i)
        if (InputModule* module = modules->get_Item(i); Exists(module))
            module->Tick();

    bool switched = false;
    for (int32_t i = 0; i < modules->get_Count(); ++i)
    {
        InputModule* module = modules->get_Item(i);
        if (!Exists(module) || !module->IsSupported() || !module->WantsActivation())
            continue;
        if (module != activeModule)
        {
            SwitchTo(module);
            switched = true;
        }
        // The first supported module that wants activation settles the choice, even if it is
        // already active, so list order is priority order.
        break;
    }
    // With nothing active and no module asking, the first supported one is taken as a default. It
    // processes nothing yet, since the method returns.
    if (activeModule == nullptr)
    {
        for (int32_t i = 0; i < modules->get_Count(); ++i)
        {
            InputModule* module = modules->get_Item(i);
            if (Exists(module) && module->IsSupported())
            {
                SwitchTo(module);
                return;
            }
        }
    }
    // A module that took over in this frame starts processing in the next one.
    if (!switched && activeModule != nullptr)
        activeModule->ProcessFrame();
}

void RegisterEventSystemClasses(rt::Image* image)
{
    using namespace rt;
    using S = EventSystem;
    constexpr uint32_t St = MethodAttr::Public | MethodAttr::Static;
    // Overloaded members are registered with their full signature, as the name alone doesn't pick
    // one.
    ClassBuilder<S, TE::MonoBehaviour>(image, kNamespace, "EventSystem")
        .TORVO_RT_FIELD(S, modules, FieldAttr::Private)
        .TORVO_RT_FIELD(S, activeModule, FieldAttr::Private)
        .TORVO_RT_FIELD(S, initialSelection)
        .TORVO_RT_FIELD(S, navigationEventsEnabled)
        .TORVO_RT_FIELD(S, dragThresholdPixels)
        .TORVO_RT_FIELD(S, selected, FieldAttr::Private)
        .TORVO_RT_FIELD(S, selectionGuard, FieldAttr::Private)
        .TORVO_RT_FIELD(S, plainRecord, FieldAttr::Private)
        .staticField("current", &S::s_current, FieldAttr::Private)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, get_current, St)
        .TORVO_RT_METHOD(S, set_current, St)
        .TORVO_RT_METHOD(S, get_sendNavigationEvents)
        .TORVO_RT_METHOD(S, set_sendNavigationEvents)
        .TORVO_RT_METHOD(S, get_pixelDragThreshold)
        .TORVO_RT_METHOD(S, set_pixelDragThreshold)
        .TORVO_RT_METHOD(S, get_activeModule)
        .TORVO_RT_METHOD(S, get_InitialSelection)
        .TORVO_RT_METHOD(S, set_InitialSelection)
        .TORVO_RT_METHOD(S, get_SelectedObject)
        .TORVO_RT_METHOD(S, get_lastSelectedGameObject, MethodAttr::Public,
            {Attr<ObsoleteAttribute>(&ObsoleteWith<S::kLastSelectedObsolete>)})
        .TORVO_RT_METHOD(S, get_IsSelectionChanging)
        .TORVO_RT_METHOD(S, RefreshModules)
        .TORVO_RT_OVERLOAD(S, ChangeSelection, (void (S::*)(TE::GameObject*, UIEventRecord*)))
        .TORVO_RT_OVERLOAD(S, ChangeSelection, (void (S::*)(TE::GameObject*)))
        .TORVO_RT_METHOD(S, CollectHits)
        .TORVO_RT_METHOD(S, HitOrder, MethodAttr::Private | MethodAttr::Static)
        .TORVO_RT_OVERLOAD(S, IsPointerOverObject, (bool (S::*)(int32_t)))
        .TORVO_RT_OVERLOAD(S, IsPointerOverObject, (bool (S::*)()))
        .TORVO_RT_METHOD(S, ToString, MethodAttr::Public | MethodAttr::Virtual)
        .TORVO_RT_METHOD(S, OnEnable, MethodAttr::Family)
        .TORVO_RT_METHOD(S, OnDisable, MethodAttr::Family)
        .TORVO_RT_METHOD(S, Update, MethodAttr::Family);
}
} // namespace guisystem
