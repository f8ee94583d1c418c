// The in-level HUD panel: twelve HUD objects set in the scene and handed out to the level flow, and
// five counter slots that show the stored power-up counts, their locks and whether each power-up is
// on. The slots follow the stored counts on enable and then their game events. The panel shows and
// hides itself on two UI commands and keeps the glue feature on while a type-36 part of subtype 4 is
// in the vehicle.
#pragma once

#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"

struct Contraption;
struct CounterWidget;
struct LevelGameMode;
struct LevelHudPanel;
struct PartButton;

// On a counter widget's object: the panel that owns the widget.
struct CounterWidgetOwner : TorvoEngine::MonoBehaviour
{
    LevelHudPanel* m_owner;

    static void RegisterClass(rt::Image* image);
};

// The HUD's feature widget: the entry it shows now, which a feature panel opened over the level
// remembers and building restores.
struct FeatureWidget : GameBehaviour
{
    rt::Object* m_currentEntry;

    rt::Object* get_CurrentEntry() { return m_currentEntry; }
    void set_CurrentEntry(rt::Object* value) { m_currentEntry = value; }
    static void RegisterClass(rt::Image* image);
};

struct LevelHudPanel : GameBehaviour
{
    TorvoEngine::GameObject* m_object1;
    CounterWidget* m_slot1Widget;
    CounterWidget* m_slot2Widget;
    CounterWidget* m_slot3Widget;
    CounterWidget* m_slot4Widget;
    CounterWidget* m_slot5Widget;
    TorvoEngine::GameObject* m_object7;
    TorvoEngine::GameObject* m_object8;
    TorvoEngine::GameObject* m_object9;
    TorvoEngine::GameObject* m_flagOffObject;
    TorvoEngine::GameObject* m_flagOnObject;
    TorvoEngine::GameObject* m_object12;
    TorvoEngine::GameObject* m_hiddenOnEnable;
    LevelGameMode* m_modeObject;
    // The buttons the number keys press, in key order; when the scene sets none, the scene's part
    // buttons of the running vehicle are the gadget buttons.
    rt::List<PartButton*>* m_gadgetButtons;
    FeatureWidget* m_featureWidget;

    // The part that carries the glue feature, the child of the flag-off object that shows the fourth
    // count and the progress key suffix of the fourth slot's flag.
    static constexpr int32_t kFeaturePartType = 36;
    static constexpr int32_t kFeaturePartKey = 4;
    static constexpr const char* kCountTextChild = "CountText";
    static constexpr const char* kFlagSuffix = "_hud_flag";
    // The UI commands that show and hide the panel, and the state in which it stays hidden.
    static constexpr int32_t kShowCommand = 32;
    static constexpr int32_t kHideCommand = 31;
    static constexpr int32_t kCompletedState = 8;

    // The accessors, in their declaration order.
    TorvoEngine::GameObject* get_FlagOnObject() { return m_flagOnObject; }
    TorvoEngine::GameObject* get_FlagOffObject() { return m_flagOffObject; }
    TorvoEngine::GameObject* get_Object9() { return m_object9; }
    TorvoEngine::GameObject* get_Object12() { return m_object12; }
    CounterWidget* get_Slot5Widget() { return m_slot5Widget; }
    CounterWidget* get_Slot4Widget() { return m_slot4Widget; }
    CounterWidget* get_Slot3Widget() { return m_slot3Widget; }
    CounterWidget* get_Slot2Widget() { return m_slot2Widget; }
    CounterWidget* get_Slot1Widget() { return m_slot1Widget; }
    TorvoEngine::GameObject* get_Object7() { return m_object7; }
    TorvoEngine::GameObject* get_Object1() { return m_object1; }
    TorvoEngine::GameObject* get_Object8() { return m_object8; }

    rt::List<PartButton*>* GetGadgetButtons();

    void Awake();
    void Start();
    void OnEnable();
    void OnDisable();
    void OnDestroy();

    // The stored count of slot 1 to 5.
    static int32_t GetSlotCount(int32_t slot);
    // The count in decimal; a count of 0 shows nothing while the purchase manager exists.
    static void SetCountText(CounterWidget* widget, int32_t count);
    static TorvoEngine::Transform* FindChildRecursive(TorvoEngine::Transform* parent, rt::String* name);
    void InitCountText();
    // The five slots again from their stored counts, none highlighted.
    void Refresh();
    void ApplyFlagObjects(bool flag);

    void OnUICommand(UICommandEvent event);
    void OnPartPlaced(PartPlacedEvent event);
    void OnPartRemoved(PartRemovedEvent event);
    void OnFeatureStateA(FeatureStateEventA event);
    void OnFeatureStateB(FeatureStateEventB event);
    void OnFeatureStateC(FeatureStateEventC event);
    void OnProgressFlagSet(ProgressFlagSetEvent event);
    void OnFeatureStateD(FeatureStateEventD event);
    // The purchase manager's first notification (its ready flag), heard while the panel is enabled on
    // platform variant 0; the panel does nothing with it.
    void OnPurchaseEvent(bool) {}

    static void RegisterClass(rt::Image* image);

private:
    void SetSlot(CounterWidget* widget, int32_t count, bool highlighted);
    Contraption* ModeContraption();
};
