// guisystem.InputModule: the base of the components that read one kind of input and turn it into UI
// events. It binds to the event system on its own object, caches the records it hands out, and holds
// the shared steps: the first valid hit, the direction of an axis movement, the common ancestor of two
// objects and the hover update that sends enter and exit.
#pragma once

#include "engine/ui/guisystem/events/EventRecords.h"
#include "engine/ui/guisystem/events/UIComponent.h"

namespace guisystem
{
struct InputModule : UIComponent
{
    rt::List<RaycastResult>* hitCache;
    MoveEventRecord* moveRecord;
    EventSystem* ownerSystem;
    UIEventRecord* uiRecord;

    static inline rt::Method* s_ProcessFrame = nullptr;
    static constexpr float kDefaultDeadZone = 0.6f;

    void Ctor();

    // Virtual operations (the bodies below are the base's).
    void ProcessFrame() { rt::Dispatch<void()>(this, s_ProcessFrame); }
    MoveEventRecord* MakeMoveRecord(float x, float y, float deadZone);
    UIEventRecord* MakeUIRecord();
    bool IsPointerOverObject(int32_t pointerNumber);
    bool WantsActivation();
    void Deactivate();
    void Activate();
    void Tick();
    bool IsSupported();

    MoveEventRecord* MakeMoveRecordBody(float x, float y, float deadZone);
    UIEventRecord* MakeUIRecordBody();
    bool IsPointerOverObjectBody(int32_t) { return false; }
    bool WantsActivationBody();
    void DeactivateBody() {}
    void ActivateBody() {}
    void TickBody() {}
    bool IsSupportedBody() { return true; }
    void OnEnableOverride();
    void OnDisableOverride();

    EventSystem* get_OwnerSystem() { return ownerSystem; }

    static RaycastResult FirstValidHit(rt::List<RaycastResult>* hits);
    static NavDirection DirectionOf(float x, float y) { return DirectionOf(x, y, kDefaultDeadZone); }
    static NavDirection DirectionOf(float x, float y, float deadZone);
    static TorvoEngine::GameObject* SharedAncestor(TorvoEngine::GameObject* a, TorvoEngine::GameObject* b);
    void UpdateHover(PointerEventRecord* record, TorvoEngine::GameObject* target);
};

void RegisterInputModuleClasses(rt::Image* image);
} // namespace guisystem
