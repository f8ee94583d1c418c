// guisystem.EventSystem: ties input to the UI. It keeps the operational input modules of its object,
// runs one of them a frame, holds the one selected object (sending deselect and select when it
// changes) and collects and orders the hits of every registered raycaster for a pointer.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/ui/guisystem/events/EventRecords.h"

namespace guisystem
{
struct InputModule;

struct EventSystem : TorvoEngine::MonoBehaviour
{
    rt::List<InputModule*>* modules;
    InputModule* activeModule;
    TorvoEngine::GameObject* initialSelection;
    bool navigationEventsEnabled;
    int32_t dragThresholdPixels;
    TorvoEngine::GameObject* selected;
    bool selectionGuard;
    UIEventRecord* plainRecord;

    static inline EventSystem* s_current = nullptr;
    static constexpr int32_t kDefaultDragThreshold = 5;
    // The obsolete getter of the last selected object and its message.
    static constexpr const char* kLastSelectedObsolete = "lastSelectedGameObject is no longer supported";

    void Ctor();

    static EventSystem* get_current() { return s_current; }
    static void set_current(EventSystem* value) { s_current = value; }
    bool get_sendNavigationEvents() { return navigationEventsEnabled; }
    void set_sendNavigationEvents(bool value) { navigationEventsEnabled = value; }
    int32_t get_pixelDragThreshold() { return dragThresholdPixels; }
    void set_pixelDragThreshold(int32_t value) { dragThresholdPixels = value; }
    InputModule* get_activeModule() { return activeModule; }
    TorvoEngine::GameObject* get_InitialSelection() { return initialSelection; }
    void set_InitialSelection(TorvoEngine::GameObject* value) { initialSelection = value; }
    TorvoEngine::GameObject* get_SelectedObject() { return selected; }
    TorvoEngine::GameObject* get_lastSelectedGameObject() { return nullptr; }
    bool get_IsSelectionChanging() { return selectionGuard; }

    void RefreshModules();
    void ChangeSelection(TorvoEngine::GameObject* obj, UIEventRecord* record);
    void ChangeSelection(TorvoEngine::GameObject* obj);
    void CollectHits(PointerEventRecord* record, rt::List<RaycastResult>* hits);
    static int32_t HitOrder(RaycastResult a, RaycastResult b);
    bool IsPointerOverObject(int32_t pointerNumber);
    bool IsPointerOverObject() { return IsPointerOverObject(-1); }
    rt::String* ToString();

    void OnEnable();
    void OnDisable();
    void Update();

private:
    void SwitchTo(InputModule* module);
};

void RegisterEventSystemClasses(rt::Image* image);
} // namespace guisystem
