// guisystem.Raycaster: the base of the components that turn a pointer position into hits, and
// guisystem.RaycasterRegistry, the list of enabled raycasters that the event system asks, in the order
// they were enabled.
#pragma once

#include <cstdint>
#include <limits>

#include "engine/ui/guisystem/events/EventRecords.h"
#include "engine/ui/guisystem/events/UIComponent.h"

namespace guisystem
{
struct Raycaster : UIComponent
{
    static inline rt::Method* s_Raycast = nullptr;
    static inline rt::Method* s_HitCamera = nullptr;

    void Ctor() { UIComponent::Ctor(); }

    // Appends the hits for the record's pointer position.
    void Raycast(PointerEventRecord* record, rt::List<RaycastResult>* hits)
    {
        rt::Dispatch<void(PointerEventRecord*, rt::List<RaycastResult>*)>(this, s_Raycast, record, hits);
    }
    // The camera the raycaster works through; null when it has none.
    TorvoEngine::Camera* get_hitCamera() { return rt::Dispatch<TorvoEngine::Camera*()>(this, s_HitCamera); }
    // Obsolete; the message that goes with it:
    static constexpr const char* kLegacyPriorityObsolete =
        "Please use sortOrderPriority and renderOrderPriority";
    int32_t get_legacyPriority();
    int32_t get_sortOrderPriority();
    int32_t get_renderOrderPriority();

    int32_t LegacyPriorityBody() { return 0; }
    // A raycaster without a sorting context loses every priority comparison against one with it.
    int32_t SortOrderPriorityBody() { return std::numeric_limits<int32_t>::min(); }
    int32_t RenderOrderPriorityBody() { return std::numeric_limits<int32_t>::min(); }
    void OnEnableOverride();
    void OnDisableOverride();
    rt::String* ToString();
};

struct RaycasterRegistry
{
    static inline rt::List<Raycaster*>* s_raycasters = nullptr;

    static void Add(Raycaster* raycaster);
    static void Remove(Raycaster* raycaster);
    // The live list itself, not a copy.
    static rt::List<Raycaster*>* All();
};

void RegisterRaycasterClasses(rt::Image* image);
} // namespace guisystem
